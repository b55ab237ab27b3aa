// The search field of the main window: the list's search state, its keys,
// reviewing among results, and the marks on matched words.

#include "categories.h"
#include "main_window.h"
#include "notes_list.h"
#include "notes_list_view.h"
#include "notes_search.h"
#include "window_files_fixture.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QTextCursor>

class TestMainWindowSearch : public QObject
{
    Q_OBJECT

private slots:
    void init() { StartWindowTest(); }
    void cleanup() { SetDialogRunner({}); }

    void searchListsMatchesOfTheFocusedCategory();
    void clearingKeepsTheSelection();
    void keysMoveIntoResultsAndMarkMatches();
    void learnReviewsOnlyDueResults();
    void answerStaysHiddenUntilRevealed();
    void resultsDuringTheFirstBuildSayTheyMayBeIncomplete();
    void deletingFromResultsKeepsTheIndexCurrent();
};

namespace {

const QString IdA = QStringLiteral("aaaaaaaaaa");
const QString IdB = QStringLiteral("bbbbbbbbbb");

struct Files : WindowFiles
{
    Files() : WindowFiles({{QStringLiteral("b"), IdB}, {QStringLiteral("a"), IdA}}, true) { }
};

// The titles of the note rows in list order, with their group's caption before each group.
QStringList rows(const TNotesList &list)
{
    QStringList out;
    for (QModelIndex r = list.index(0, 0); r.isValid(); r = list.rowAfter(r))
        out << (list.isGroupRow(r) ? QStringLiteral("[%1]").arg(list.row(r)->Group) : r.data().toString());
    return out;
}

void typeSearch(TfrmMain &w, const QString &text)
{
    w.searchField()->setText(text);
    w.ApplySearch();
}

QString infoText(const TfrmMain &w)
{
    const auto *label = w.findChild<QLabel *>(QStringLiteral("lblSearchInfo"));
    return label->isHidden() ? QString() : label->text();
}

bool categoryColumnShown(const TfrmMain &w)
{
    return !w.notesView()->header()->isSectionHidden(TNotesList::columnOfTag(ColumnTagCategory));
}

QStringList marked(const QTextBrowser *pane)
{
    QStringList out;
    for (const QTextEdit::ExtraSelection &s : pane->extraSelections())
        out << s.cursor.selectedText();
    return out;
}

// The window's index built.
void waitForIndex(TfrmMain &w)
{
    w.search().waitForBuild();
    QVERIFY(w.search().failure().isEmpty());
}

// The window on screen with its index built and the category focused.
void showSearchable(TfrmMain &w, const QString &categoryId)
{
    w.show();
    waitForIndex(w);
    SelectCategory(w.categories(), categoryId);
}

} // namespace

void TestMainWindowSearch::searchListsMatchesOfTheFocusedCategory()
{
    Files files;
    addNote(IdA, QStringLiteral("Paris is the capital"), 0);
    addNote(IdA, QStringLiteral("Berlin"), 1);
    addNote(IdB, QStringLiteral("Café au lait in Paris"), 30);
    addNote(IdB, QStringLiteral("Tea"), 0);
    addNote(TrashCategoryId, QStringLiteral("Paris, thrown away"), 0);
    Items().Save();
    TfrmMain w;
    showSearchable(w, QString());
    TNotesList &list = w.notesList();

    // All: every category but the Trash, under the due groups, saying where each note is.
    typeSearch(w, QStringLiteral("PARIS"));
    QCOMPARE(rows(list),
             (QStringList {QStringLiteral("[2]"), QStringLiteral("Paris is the capital"), QStringLiteral("[6]"),
                           QStringLiteral("Café au lait in Paris")}));
    QVERIFY(categoryColumnShown(w));
    QCOMPARE(infoText(w), QStringLiteral("2 notes found"));

    // The search stays as the focus moves: one category, then the Trash's own notes, flat.
    SelectCategory(w.categories(), IdA);
    QCOMPARE(rows(list), (QStringList {QStringLiteral("[2]"), QStringLiteral("Paris is the capital")}));
    QVERIFY(categoryColumnShown(w));
    SelectCategory(w.categories(), TrashCategoryId);
    QVERIFY(list.isFlat());
    QCOMPARE(rows(list), QStringList {QStringLiteral("Paris, thrown away")});

    // Accents aside, by word starts only; text with nothing to look for lists everything.
    SelectCategory(w.categories(), QString());
    typeSearch(w, QStringLiteral("cafe"));
    QCOMPARE(rows(list), (QStringList {QStringLiteral("[6]"), QStringLiteral("Café au lait in Paris")}));
    typeSearch(w, QStringLiteral("aris"));
    QCOMPARE(rows(list), QStringList());
    QCOMPARE(infoText(w), QStringLiteral("0 notes found"));
    typeSearch(w, QStringLiteral("\"*( -"));
    QVERIFY(!list.isFiltered());
    QCOMPARE(rows(list).size(), 4 + 3);
    QCOMPARE(infoText(w), QString());
}

void TestMainWindowSearch::clearingKeepsTheSelection()
{
    Files files;
    addNote(IdA, QStringLiteral("verb one"), 0);
    const Bookmark chosen = addNote(IdA, QStringLiteral("verb two"), 1);
    addNote(IdA, QStringLiteral("noun"), 1);
    Items().Save();
    TfrmMain w;
    showSearchable(w, IdA);
    TNotesList &list = w.notesList();
    typeSearch(w, QStringLiteral("verb"));
    SelectNoteById(list, Items().GetUniqueId(chosen));
    QCOMPARE(w.notePane()->toPlainText(), QStringLiteral("verb two note"));

    // The clear button empties the field: the whole category again, the note still chosen and shown.
    w.searchField()->clear();
    QVERIFY(!list.isFiltered());
    QCOMPARE(rows(list),
             (QStringList {QStringLiteral("[2]"), QStringLiteral("verb one"), QStringLiteral("[3]"),
                           QStringLiteral("verb two"), QStringLiteral("noun")}));
    QCOMPARE(list.selectedNotes(), QList<Bookmark> {chosen});
    QCOMPARE(list.bookmark(list.selectionModel()->currentIndex()), chosen);
    QCOMPARE(w.notePane()->toPlainText(), QStringLiteral("verb two note"));
    QVERIFY(!categoryColumnShown(w));
    QVERIFY(marked(w.notePane()).isEmpty());
}

void TestMainWindowSearch::keysMoveIntoResultsAndMarkMatches()
{
    Files files;
    addNote(IdA, QStringLiteral("Straße und Strasse"), 0);
    addNote(IdA, QStringLiteral("Gasse"), 0);
    Items().Save();
    TfrmMain w;
    w.show();
    QApplication::setActiveWindow(&w);
    waitForIndex(w);
    SelectCategory(w.categories(), IdA);
    TNotesList &list = w.notesList();

    // Ctrl+F from anywhere, then typing; Down takes the first result and shows it.
    w.notesView()->setFocus();
    QTest::keyClick(&w, Qt::Key_F, Qt::ControlModifier);
    QVERIFY(w.searchField()->hasFocus());
    QTest::keyClicks(w.searchField(), QStringLiteral("strass"));
    QTest::keyClick(w.searchField(), Qt::Key_Down);
    QVERIFY(w.notesView()->hasFocus());
    QCOMPARE(list.bookmark(list.selectionModel()->currentIndex()), *Items().Table().begin());
    QCOMPARE(w.notePane()->toPlainText(), QStringLiteral("Straße und Strasse note"));
    // Both spellings are marked on screen; the document itself carries no mark.
    QCOMPARE(marked(w.notePane()), (QStringList {QStringLiteral("Straße"), QStringLiteral("Strasse")}));
    QTextCursor plain(w.notePane()->document());
    plain.setPosition(1);
    QCOMPARE(plain.charFormat().background().style(), Qt::NoBrush);

    // Esc empties the field, and Esc in an empty field goes back to the list.
    w.searchField()->setFocus();
    QTest::keyClick(w.searchField(), Qt::Key_Escape);
    QCOMPARE(w.searchField()->text(), QString());
    QVERIFY(!list.isFiltered());
    QTest::keyClick(w.searchField(), Qt::Key_Escape);
    QVERIFY(w.notesView()->hasFocus());

    // Enter runs the search at once and shows the first result.
    w.searchField()->setFocus();
    QTest::keyClicks(w.searchField(), QStringLiteral("gas"));
    QTest::keyClick(w.searchField(), Qt::Key_Return);
    QCOMPARE(rows(list), (QStringList {QStringLiteral("[2]"), QStringLiteral("Gasse")}));
    QCOMPARE(w.notePane()->toPlainText(), QStringLiteral("Gasse note"));
}

void TestMainWindowSearch::learnReviewsOnlyDueResults()
{
    Files files;
    const Bookmark first = addNote(IdA, QStringLiteral("river one"), -1);
    addNote(IdA, QStringLiteral("mountain"), -1);
    const Bookmark second = addNote(IdA, QStringLiteral("river two"), 0);
    addNote(IdA, QStringLiteral("river later"), 5);
    Items().Save();
    TfrmMain w;
    showSearchable(w, IdA);
    TNotesList &list = w.notesList();
    typeSearch(w, QStringLiteral("river"));

    action(w, "acNoteLearn")->trigger();
    QCOMPARE(list.bookmark(list.selectionModel()->currentIndex()), first);
    w.findChild<QPushButton *>(QStringLiteral("btnLearn"))->click();
    QCOMPARE(list.bookmark(list.selectionModel()->currentIndex()), second);
    w.findChild<QPushButton *>(QStringLiteral("btnLearn"))->click();
    // The due note outside the results was not reviewed.
    action(w, "acNoteLearn")->trigger();
    QCOMPARE(files.boxes.information.size() + files.boxes.questions.size(), 1);
    QCOMPARE(Items().GetIterations(first), 2);
    QCOMPARE(Items().GetIterations(second), 2);
    for (const Bookmark b : Items().Table()) {
        if (Items().GetTitle(b) == QLatin1String("mountain"))
            QCOMPARE(Items().GetIterations(b), 1);
    }
}

void TestMainWindowSearch::answerStaysHiddenUntilRevealed()
{
    Files files;
    addNote(IdA, QStringLiteral("Canberra"), 0, QStringLiteral("Which city is the capital of Australia?"));
    Items().Save();
    TfrmMain w;
    showSearchable(w, IdA);
    // The answer matches: the note is found, and the answer still waits for Show Answer.
    typeSearch(w, QStringLiteral("canb"));
    QTest::keyClick(w.searchField(), Qt::Key_Down);
    QCOMPARE(w.notePane()->toPlainText(), QString());
    QVERIFY(marked(w.questionPane()).isEmpty());
    w.findChild<QPushButton *>(QStringLiteral("btnShowAnswer"))->click();
    QCOMPARE(marked(w.notePane()), QStringList {QStringLiteral("Canberra")});

    typeSearch(w, QStringLiteral("capital austral"));
    QTest::keyClick(w.searchField(), Qt::Key_Down);
    QCOMPARE(marked(w.questionPane()), (QStringList {QStringLiteral("capital"), QStringLiteral("Australia")}));
}

void TestMainWindowSearch::resultsDuringTheFirstBuildSayTheyMayBeIncomplete()
{
    Files files;
    addNote(IdA, QStringLiteral("harbour"), 0);
    Items().Save();
    TfrmMain w;
    w.show();
    SelectCategory(w.categories(), IdA);
    // No event has run since the window started its build, so it is still on.
    QVERIFY(w.search().isBuilding());
    typeSearch(w, QStringLiteral("harb"));
    QVERIFY(infoText(w).contains(QStringLiteral("incomplete")));
    // When the build ends the search runs again by itself.
    waitForIndex(w);
    QCOMPARE(rows(w.notesList()), (QStringList {QStringLiteral("[2]"), QStringLiteral("harbour")}));
    QCOMPARE(infoText(w), QStringLiteral("1 note found"));
}

void TestMainWindowSearch::deletingFromResultsKeepsTheIndexCurrent()
{
    Files files;
    files.boxes.answer = true;
    addNote(IdA, QStringLiteral("island"), 0);
    addNote(IdA, QStringLiteral("isle"), 0);
    Items().Save();
    TfrmMain w;
    showSearchable(w, QString());
    TNotesList &list = w.notesList();
    typeSearch(w, QStringLiteral("isl"));
    QCOMPARE(rows(list), (QStringList {QStringLiteral("[2]"), QStringLiteral("island"), QStringLiteral("isle")}));

    // To the Trash: gone from All's results, found among the Trash's.
    list.selectAllNotes();
    action(w, "acNoteDelete")->trigger();
    w.RefreshKeepingSelection();
    QCOMPARE(rows(list), QStringList());
    SelectCategory(w.categories(), TrashCategoryId);
    QCOMPARE(rows(list), (QStringList {QStringLiteral("island"), QStringLiteral("isle")}));
    // Deleted for good: the index lets them go.
    list.selectAllNotes();
    action(w, "acNoteDelete")->trigger();
    w.RefreshKeepingSelection();
    QCOMPARE(rows(list), QStringList());
    QCOMPARE(w.search().search(QStringLiteral("isl"))->size(), 0);
}

QTEST_MAIN(TestMainWindowSearch)
#include "test_main_window_search.moc"
