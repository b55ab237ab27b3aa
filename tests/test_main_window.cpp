/*
 * Widget tests of TfrmMain, the main window: the category tree with All, Trash and user
 * categories, the notes list grouped into Due, Tomorrow and Later, the question and note panes,
 * actions and their enabled state, drag and drop, and the layout and options kept across starts.
 * StartWindowTest runs before each test, and cleanup clears the dialog runner so a fake dialog set
 * by one test cannot answer dialogs in the next. Most tests add notes with addNote and call
 * Items().Save() before creating the window, which reads the tables at construction, then drive it
 * with QTest keys and mouse events and read the results back through its models, views and
 * Items(). files.boxes records questions, warnings and errors instead of showing them, and answers
 * questions with whatever its answer field holds.
 */
#include "application.h"
#include "categories.h"
#include "category_view.h"
#include "dark_palette.h"
#include "due_groups.h"
#include "main_window.h"
#include "message_boxes.h"
#include "metafile_render.h"
#include "modal_dialog.h"
#include "notes_list.h"
#include "notes_list_view.h"
#include "notes_on_disk.h"
#include "options.h"
#include "paths.h"
#include "shown_boxes.h"
#include "shown_note.h"
#include "single_instance.h"
#include "url_catcher.h"
#include "window_files_fixture.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QScreen>
#include <QPushButton>
#include <QLabel>
#include <QHeaderView>
#include <QGuiApplication>
#include <QFileInfo>
#include <QDir>
#include <QApplication>
#include <QDialog>
#include <QDesktopServices>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QSplitter>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolBar>
#include <QUrl>

#include <csignal>

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    // StartWindowTest runs before each test, so every test begins from the same start as the
    // window would see.
    void init() { StartWindowTest(); }
    // A test's dialog runner would otherwise go on answering dialogs in later tests.
    void cleanup() { SetDialogRunner({}); }

    void firstStartWithoutFiles();
    void allListsNotesOfNoCategoryThenByCategoryName();
    void trashIsFlatAndDisablesAdding();
    void deletingMovesToTrashAndDeletesForGoodOnlyAfterAsking();
    void droppingNotesOnACategoryMovesThem();
    void categoriesDropOnlyOnAllOrTrash();
    void newCategoryIsNamedInPlaceAndSorted();
    void arrowKeysStepOverCollapsedGroups();
    void rightClickSelectsOnlyOutsideTheSelection();
    void deletingATrashedCategoryForGoodLeavesNoFocus();
    void showingANoteHoldsTheAnswerBack();
    void largeNoteShowsItsFirstPartUntilAsked_data();
    void largeNoteShowsItsFirstPartUntilAsked();
    void clickedLinkOpensOnTheDesktop_data();
    void clickedLinkOpensOnTheDesktop();
    void metafilesComeInAfterTheNoteShows();
    void questionPaneTakesHalfTheNotePanelOnResize();
    void questionPaneNeverHoldsTheWindowLarge();
    void groupsFromTheKeyboard();
    void rightClickOnAGroupActsOnItsNotes();
    void unreadableNoteClearsPanesAndButtons();
    void editFromTheKeysAndADoubleClick_data();
    void editFromTheKeysAndADoubleClick();
    void refillsKeepOpenGroupsAndTheSelection();
    void midnightRegroupsKeepingTheSelection();
    void darkPaletteKeepsNoteTextReadable();
    void layoutIsKeptAndCheckedAgainstTheScreen();
    void firstWindowIsCentredAtTwoThirds();
    void closingEmptiesTheTrashAndRemembersTheCategory();
    void endSignalClosesLikeTheCloseBox();
    void startUpStopsWithAMessageAndExitCodeZero();
};

namespace {

// Ten-character ids in the form of the store's unique ids; they appear as CategoryId values in the
// saved notes.
const QString IdA = QStringLiteral("aaaaaaaaaa");
const QString IdB = QStringLiteral("bbbbbbbbbb");

// Files as a user left them: categories "b" and "a" under All, the clock on
// Wednesday; notes are added by each test and written before the window starts.
struct Files : WindowFiles
{
    // Given with b before a, so a tree that lists a first has sorted the categories by name rather
    // than kept the stored order.
    Files() : WindowFiles({{QStringLiteral("b"), IdB}, {QStringLiteral("a"), IdA}}, false) { }
};

// Names of the enabled actions from this fixed list, in the list's order, so comparisons depend on
// that order; actions not in the list are never looked at.
QStringList enabledActions(const TfrmMain &w)
{
    QStringList out;
    for (const char *name : {"acCategoryAdd", "acCategoryRename", "acCategoryDelete", "acNoteDelete", "acNotePostpone",
                             "acNoteRestart", "acFileImport"}) {
        if (action(w, name)->isEnabled())
            out << QLatin1String(name);
    }
    return out;
}

// Column 0 texts of the rows under parent; with no parent these are the top-level rows, which are
// group captions in a grouped list and notes in the flat Trash list.
QStringList titles(const TNotesList &list, const QModelIndex &parent = {})
{
    QStringList out;
    for (int r = 0; r < list.rowCount(parent); ++r)
        out << list.index(r, 0, parent).data().toString();
    return out;
}

// The tests pass an empty id to focus All.
void focusCategory(TfrmMain &w, const QString &id)
{
    SelectCategory(w.categories(), id);
}

// Select-all takes the rows on view, group rows among them.
void selectAllNotes(TfrmMain &w)
{
    // Rows inside a collapsed group would be left out without opening every group first.
    w.notesView()->expandAll();
    w.notesView()->selectAll();
}

// Sends a drag over a point of the category view and, when taken, the drop.
bool dropOnCategories(TfrmMain &w, const QString &mimeType, const QPoint &point)
{
    // Enter, move, then drop, the order a real drag sends; the move event's acceptance decides
    // whether the view would take the drop.
    QWidget *viewport = w.categoryView()->viewport();
    QMimeData mime;
    mime.setData(mimeType, QByteArray());
    QDragEnterEvent enter(point, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &enter);
    QDragMoveEvent move(point, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &move);
    // A refused move means no drop is sent, as a refused drag never drops.
    if (!move.isAccepted())
        return false;
    QDropEvent drop(point, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &drop);
    return drop.isAccepted();
}

QPoint centreOf(TfrmMain &w, const QModelIndex &category)
{
    // The middle of the row, away from the edges where the drop is refused.
    return w.categoryView()->visualRect(category).center();
}

} // namespace

void TestMainWindow::firstStartWithoutFiles()
{
    // Only the folder fixture, with no Files, so the window starts with no tables of its own.
    AppFolderFixture folder;
    TfrmMain w;
    w.show();
    const TCategoryTree &tree = w.categories();
    // Two top-level rows, All and Trash, whatever categories exist.
    QCOMPARE(tree.rowCount(), 2);
    QCOMPARE(tree.index(0, 0).data().toString(), QStringLiteral("All"));
    QCOMPARE(tree.index(1, 0).data().toString(), QStringLiteral("Trash"));
    // The one category of a first start teaches, its notes due at once.
    QCOMPARE(tree.rowCount(AllNode(tree)), 1);
    QCOMPARE(tree.index(0, 0, AllNode(tree)).data().toString(), QStringLiteral("Getting Started"));
    QVERIFY(w.categoryView()->isExpanded(AllNode(tree)));
    QCOMPARE(w.categories().selectionModel()->currentIndex(), tree.index(0, 0, AllNode(tree)));
    QCOMPARE(w.notesList().rowCount(), 1);
    // The notes of the first-start category all sit in the Due group, and there are at least six
    // of them.
    QVERIFY(w.notesList().rowCount(w.notesList().groupRow(GroupDue)) >= 6);
    // Nothing is selected, so the note pane stays disabled.
    QVERIFY(!w.notePane()->isEnabled());
    QVERIFY(!w.questionPane()->isVisible());
    // With a category focused and no note selected, the category commands and import are on and
    // every note command is off.
    QCOMPARE(enabledActions(w),
             (QStringList {QStringLiteral("acCategoryAdd"), QStringLiteral("acCategoryRename"),
                           QStringLiteral("acCategoryDelete"), QStringLiteral("acFileImport")}));
    QVERIFY(action(w, "acShowCategoriesTree")->isChecked());

    // No empty toolbar button, and every one shows its caption too.
    auto *toolbar = w.findChild<QToolBar *>(QStringLiteral("tbMain"));
    QCOMPARE(toolbar->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    int buttons = 0;
    for (QAction *a : toolbar->actions()) {
        if (a->isSeparator())
            continue;
        ++buttons;
        // Each button's icon has to give a pixmap at 16 by 16.
        QVERIFY(!a->icon().pixmap(16, 16).isNull());
        QVERIFY(!a->text().isEmpty());
    }
    // Categories, Add Category, Add Note, Statistics, Learn.
    QCOMPARE(buttons, 5);
    QVERIFY(!toolbar->isMovable());

    // Hiding the tree through its toggle, and the option follows.
    action(w, "acShowCategoriesTree")->trigger();
    QVERIFY(!w.categoryView()->isVisible());
    QVERIFY(!Options().ShowCategoriesTree);
    QVERIFY(!action(w, "acShowCategoriesTree")->isChecked());
}

void TestMainWindow::allListsNotesOfNoCategoryThenByCategoryName()
{
    Files files;
    // The last number sets the due date that many days on, which places the note in Due, Tomorrow
    // or a later group.
    addNote(IdB, QStringLiteral("b note"), 0);
    addNote(IdA, QStringLiteral("a note"), 0);
    addNote(QString(), QStringLiteral("loose note"), 0);
    addNote(IdA, QStringLiteral("a tomorrow"), 1);
    Items().Save();

    TfrmMain w;
    w.show();
    const TNotesList &list = w.notesList();
    const int categoryColumn = TNotesList::columnOfTag(ColumnTagCategory);
    const QModelIndex due = list.groupRow(GroupDue);
    // Under All the groups are built from every category's notes, and the Due caption carries its
    // count of three.
    QCOMPARE(titles(list), (QStringList {QStringLiteral("Due (3)"), QStringLiteral("Tomorrow")}));
    QCOMPARE(titles(list, due),
             (QStringList {QStringLiteral("loose note"), QStringLiteral("a note"), QStringLiteral("b note")}));
    // A note of no category shows "All" in the category column.
    QCOMPARE(list.index(0, categoryColumn, due).data().toString(), QStringLiteral("All"));
    QCOMPARE(list.index(2, categoryColumn, due).data().toString(), QStringLiteral("b"));
    QVERIFY(!w.notesView()->isColumnHidden(categoryColumn));

    focusCategory(w, IdA);
    QCOMPARE(titles(list, list.groupRow(GroupDue)), QStringList {QStringLiteral("a note")});
    QCOMPARE(titles(list, list.groupRow(GroupTomorrow)), QStringList {QStringLiteral("a tomorrow")});
    // With a single category focused every note belongs to it, so the category column is hidden.
    QVERIFY(w.notesView()->isColumnHidden(categoryColumn));
    QCOMPARE(enabledActions(w),
             (QStringList {QStringLiteral("acCategoryAdd"), QStringLiteral("acCategoryRename"),
                           QStringLiteral("acCategoryDelete"), QStringLiteral("acFileImport")}));
}

void TestMainWindow::trashIsFlatAndDisablesAdding()
{
    Files files;
    addNote(TrashCategoryId, QStringLiteral("old 1"), 0);
    addNote(TrashCategoryId, QStringLiteral("old 2"), 20);
    Items().Save();
    TfrmMain w;
    w.show();
    focusCategory(w, TrashCategoryId);
    const TNotesList &list = w.notesList();
    // In the Trash the top-level rows are the notes themselves, with no group rows.
    QCOMPARE(titles(list), (QStringList {QStringLiteral("old 1"), QStringLiteral("old 2")}));
    QVERIFY(w.notesView()->isColumnHidden(TNotesList::columnOfTag(ColumnTagCategory)));
    // With the Trash focused and no note selected, every command in the list is off, category
    // commands and import included.
    QCOMPARE(enabledActions(w), QStringList());

    // Once a trashed note is focused, only the note commands come on.
    w.notesList().focusRow(list.index(1, 0));
    QCOMPARE(enabledActions(w),
             (QStringList {QStringLiteral("acNoteDelete"), QStringLiteral("acNotePostpone"),
                           QStringLiteral("acNoteRestart")}));
}

void TestMainWindow::deletingMovesToTrashAndDeletesForGoodOnlyAfterAsking()
{
    Files files;
    QList<Bookmark> notes;
    for (int i = 0; i < 3; ++i)
        notes << addNote(IdA, QStringLiteral("n%1").arg(i), 0);
    Items().Save();
    QStringList contentFiles;
    for (const Bookmark b : notes)
        contentFiles << Items().ContentFileName(b);

    TfrmMain w;
    w.show();
    // The tester checks the model's signals and structure while rows are moved and removed.
    QAbstractItemModelTester tester(&w.notesList(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    focusCategory(w, IdA);
    selectAllNotes(w);
    // Deleting notes from an ordinary category moves them to the Trash without asking.
    QTest::keyClick(w.notesView(), Qt::Key_Delete);
    QCOMPARE(files.boxes.questions, QStringList());
    QCOMPARE(w.notesList().rowCount(w.notesList().groupRow(GroupDue)), 0);
    // The records are all kept, each moved to the Trash category.
    QCOMPARE(Items().Table().count(), 3);
    for (const Bookmark b : Items().Table())
        QCOMPARE(Items().GetCategoryId(b), TrashCategoryId);

    focusCategory(w, TrashCategoryId);
    QCOMPARE(w.notesList().rowCount(), 3);
    w.notesList().focusRow(w.notesList().index(0, 0));
    // Declining the question leaves every trashed note in place.
    files.boxes.answer = false;
    action(w, "acNoteDelete")->trigger();
    QCOMPARE(files.boxes.questions.size(), 1);
    QCOMPARE(Items().Table().count(), 3);

    selectAllNotes(w);
    files.boxes.answer = true;
    // Accepting deletes the selected notes for good.
    action(w, "acNoteDelete")->trigger();
    QCOMPARE(files.boxes.questions.size(), 2);
    QCOMPARE(Items().Table().count(), 0);
    QCOMPARE(w.notesList().rowCount(), 0);
    // The content files are already gone once the action returns.
    for (const QString &f : contentFiles)
        QVERIFY(!QFile::exists(f));
    QVERIFY(!w.notePane()->isEnabled());
}

void TestMainWindow::droppingNotesOnACategoryMovesThem()
{
    Files files;
    addNote(QString(), QStringLiteral("one"), 0);
    addNote(QString(), QStringLiteral("two"), 0);
    addNote(QString(), QStringLiteral("three"), 0);
    Items().Save();
    TfrmMain w;
    w.show();
    TNotesList &list = w.notesList();
    QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::QtTest);
    const QModelIndex due = list.groupRow(GroupDue);
    // Selects the first two notes in Due, "one" and "two", leaving "three" out.
    list.selectionModel()->select(QItemSelection(list.index(0, 0, due), list.index(1, 0, due)),
                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);

    const QModelIndex a = FindCategory(w.categories(), IdA);
    // Not in the gap at a row's edge, nor below the last row.
    const QRect rowRect = w.categoryView()->visualRect(a);
    // The top edge of the row is the gap between rows, where the drop is refused.
    QVERIFY(!dropOnCategories(w, NotesMimeType, QPoint(rowRect.center().x(), rowRect.top())));
    // Near the bottom of the viewport, below the last row.
    QVERIFY(!dropOnCategories(w, NotesMimeType, QPoint(5, w.categoryView()->viewport()->height() - 2)));
    QVERIFY(dropOnCategories(w, NotesMimeType, centreOf(w, a)));

    // All stays focused; the refill shows the two under "a".
    QVERIFY(IsAllFocused(w.categories()));
    const int categoryColumn = TNotesList::columnOfTag(ColumnTagCategory);
    const QModelIndex newDue = list.groupRow(GroupDue);
    // "three" still has no category and comes first; the two moved notes follow under category a.
    QCOMPARE(titles(list, newDue),
             (QStringList {QStringLiteral("three"), QStringLiteral("one"), QStringLiteral("two")}));
    QCOMPARE(list.index(1, categoryColumn, newDue).data().toString(), QStringLiteral("a"));
    QCOMPARE(list.index(2, categoryColumn, newDue).data().toString(), QStringLiteral("a"));
    // The move is saved at once: two notes on disk carry a's id.
    QCOMPARE(NotesOnDisk().count("CategoryId=\"aaaaaaaaaa\""), 2);
}

void TestMainWindow::categoriesDropOnlyOnAllOrTrash()
{
    Files files;
    TfrmMain w;
    w.show();
    TCategoryTree &tree = w.categories();
    // The dragged category is the focused one, b.
    focusCategory(w, IdB);
    // A category cannot be dropped onto another category.
    QVERIFY(!dropOnCategories(w, CategoryMimeType, centreOf(w, FindCategory(tree, IdA))));
    // Dropped on the Trash, b moves under it and stays focused.
    QVERIFY(dropOnCategories(w, CategoryMimeType, centreOf(w, TrashNode(tree))));
    QCOMPARE(FindCategory(tree, IdB).parent(), TrashNode(tree));
    QCOMPARE(FocusedCategoryId(tree), IdB);
    // Delete stays on for a trashed category; deleting one from the Trash asks first, as a later
    // test shows.
    QCOMPARE(enabledActions(w).contains(QStringLiteral("acCategoryDelete")), true);

    // Back under All, in its alphabetical place.
    QVERIFY(dropOnCategories(w, CategoryMimeType, centreOf(w, AllNode(tree))));
    // Back under All, b sits at index 1 after a.
    QCOMPARE(FindCategory(tree, IdB), tree.index(1, 0, AllNode(tree)));
    QCOMPARE(FocusedCategoryId(tree), IdB);

    // All and Trash are never dragged.
    focusCategory(w, QString());
    QVERIFY(!dropOnCategories(w, CategoryMimeType, centreOf(w, TrashNode(tree))));
}

void TestMainWindow::newCategoryIsNamedInPlaceAndSorted()
{
    Files files;
    TfrmMain w;
    w.show();
    // The window has to be on screen for the name editor to take the keyboard focus.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    TCategoryTree &tree = w.categories();
    // Adds "New Category" under All, writes it to the categories file at once and opens an editor
    // on its name.
    action(w, "acCategoryAdd")->trigger();
    QVERIFY(IsCategoryFocused(tree));
    QCOMPARE(FocusedCategoryName(tree), QStringLiteral("New Category"));
    QVERIFY(readFile(GetCategoriesFileName()).contains("New Category"));
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(editor);
    // Selecting the default name first makes the typed name replace it.
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("Alpha"));
    QTest::keyClick(editor, Qt::Key_Return);
    // Named, written, and sorted into place when the edit ends.
    auto names = [&tree] {
        QStringList out;
        for (int r = 0; r < tree.rowCount(AllNode(tree)); ++r)
            out << tree.index(r, 0, AllNode(tree)).data().toString();
        return out;
    };
    // Sorting ignores case: "a" is a prefix of "alpha" and both come before "b"; a case-sensitive
    // order would put "Alpha" first. QTRY waits for the edit to end and the tree to sort.
    QTRY_COMPARE(names(), (QStringList {QStringLiteral("a"), QStringLiteral("Alpha"), QStringLiteral("b")}));
    QCOMPARE(FocusedCategoryName(tree), QStringLiteral("Alpha"));
    QVERIFY(readFile(GetCategoriesFileName()).contains("Alpha"));

    // All and Trash keep their names.
    focusCategory(w, QString());
    QVERIFY(!action(w, "acCategoryRename")->isEnabled());
    w.categoryView()->setFocus();
    // F2 on All opens no editor either.
    QTest::keyClick(w.categoryView(), Qt::Key_F2);
    QVERIFY(!qobject_cast<QLineEdit *>(QApplication::focusWidget()));
    QCOMPARE(tree.index(0, 0).data().toString(), QStringLiteral("All"));
}

void TestMainWindow::arrowKeysStepOverCollapsedGroups()
{
    Files files;
    addNote(QString(), QStringLiteral("due 1"), 0);
    const Bookmark lastDue = addNote(QString(), QStringLiteral("due 2"), 0);
    addNote(QString(), QStringLiteral("tomorrow 1"), 1);
    addNote(QString(), QStringLiteral("tomorrow 2"), 1);
    Items().Save();
    TfrmMain w;
    w.show();
    TNotesList &list = w.notesList();
    TNotesListView *view = w.notesView();
    // Selecting a note opens its group; the Tomorrow group stays closed.
    SelectNoteById(list, Items().GetUniqueId(lastDue));
    const QModelIndex due = list.groupRow(GroupDue);
    const QModelIndex tomorrow = list.groupRow(GroupTomorrow);
    QVERIFY(view->isExpanded(due));
    QVERIFY(!view->isExpanded(tomorrow));

    // Down from the last note of Due goes to the first note of the closed Tomorrow group and opens
    // it.
    QTest::keyClick(view, Qt::Key_Down);
    QCOMPARE(view->currentIndex(), list.index(0, 0, tomorrow));
    QVERIFY(view->isExpanded(tomorrow));
    QCOMPARE(list.selectionModel()->selectedRows(), QModelIndexList {list.index(0, 0, tomorrow)});
    // Each note added by addNote holds its title followed by " note".
    QCOMPARE(w.notePane()->toPlainText(), QStringLiteral("tomorrow 1 note"));

    // Up goes back to the last Due note, and the selection follows the focus alone.
    QTest::keyClick(view, Qt::Key_Up);
    QCOMPARE(view->currentIndex(), list.index(1, 0, due));
    QCOMPARE(list.selectionModel()->selectedRows(), QModelIndexList {list.index(1, 0, due)});

    // Collapsing a group lets go of the focused note and empties the pane.
    view->collapse(due);
    QVERIFY(!list.selectionModel()->hasSelection());
    QVERIFY(!w.notePane()->isEnabled());
}

void TestMainWindow::rightClickSelectsOnlyOutsideTheSelection()
{
    Files files;
    for (int i = 0; i < 4; ++i)
        addNote(QString(), QStringLiteral("n%1").arg(i), 0);
    Items().Save();
    TfrmMain w;
    w.show();
    TNotesList &list = w.notesList();
    const QModelIndex due = list.groupRow(GroupDue);
    // Rows 0 to 2 of the four are selected, leaving row 3 out.
    w.notesView()->expand(due);
    list.selectionModel()->select(QItemSelection(list.index(0, 0, due), list.index(2, 0, due)),
                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QWidget *viewport = w.notesView()->viewport();
    auto rightPress = [&](int row) {
        QTest::mousePress(viewport, Qt::RightButton, {}, w.notesView()->visualRect(list.index(row, 0, due)).center());
        QTest::mouseRelease(viewport, Qt::RightButton, {}, w.notesView()->visualRect(list.index(row, 0, due)).center());
    };
    // A right press inside the selection keeps all three rows selected and only moves the focus.
    rightPress(1);
    QCOMPARE(list.selectionModel()->selectedRows().size(), 3);
    QCOMPARE(w.notesView()->currentIndex(), list.index(1, 0, due));
    // A right press outside the selection replaces it with the pressed row.
    rightPress(3);
    QCOMPARE(list.selectionModel()->selectedRows(), QModelIndexList {list.index(3, 0, due)});
    QCOMPARE(w.notesView()->currentIndex(), list.index(3, 0, due));
    // Closes the pop-up menus the presses opened.
    for (QMenu *menu : w.findChildren<QMenu *>())
        menu->close();
}

void TestMainWindow::deletingATrashedCategoryForGoodLeavesNoFocus()
{
    Files files;
    const Bookmark inA = addNote(IdA, QStringLiteral("in a"), 0);
    const Bookmark loose = addNote(QString(), QStringLiteral("loose"), 0);
    Items().Save();
    TfrmMain w;
    w.show();
    TCategoryTree &tree = w.categories();
    focusCategory(w, IdA);
    // The first delete of an ordinary category moves it to the Trash without asking, and its notes
    // go with it.
    action(w, "acCategoryDelete")->trigger();
    QCOMPARE(FindCategory(tree, IdA).parent(), TrashNode(tree));
    QCOMPARE(FocusedCategoryId(tree), IdA);
    QCOMPARE(files.boxes.questions, QStringList());
    // The trashed category still shows its note.
    QCOMPARE(titles(w.notesList(), w.notesList().groupRow(GroupDue)), QStringList {QStringLiteral("in a")});

    files.boxes.answer = true;
    // Deleting a category that is already in the Trash asks, and the answer true deletes it and
    // its notes for good.
    action(w, "acCategoryDelete")->trigger();
    QCOMPARE(files.boxes.questions.size(), 1);
    QVERIFY(!FindCategory(tree, IdA).isValid());
    // No category is focused afterwards.
    QVERIFY(!tree.selectionModel()->currentIndex().isValid());
    QCOMPARE(w.notesList().rowCount(), 0);
    QVERIFY(!Items().Table().isValid(inA));
    // Notes of other categories, and of none, survive.
    QVERIFY(Items().Table().isValid(loose));
    // The id is also gone from the categories file.
    QVERIFY(!readFile(GetCategoriesFileName()).contains("aaaaaaaaaa"));
    // With no category focused, the commands that need one are off, the rest on.
    QCOMPARE(enabledActions(w), (QStringList {QStringLiteral("acCategoryAdd"), QStringLiteral("acFileImport")}));
}

void TestMainWindow::showingANoteHoldsTheAnswerBack()
{
    Files files;
    // The fourth argument gives the note a question, so the note is shown as a question with its
    // answer held back.
    const Bookmark qa = addNote(QString(), QStringLiteral("answer"), 0, QStringLiteral("the question"));
    const Bookmark plain = addNote(QString(), QStringLiteral("plain"), 0);
    const Bookmark lost = addNote(QString(), QStringLiteral("lost"), 0);
    Items().Save();
    // Removed after the save, so the table still lists the note but its file is gone.
    QFile::remove(Items().ContentFileName(lost));
    TfrmMain w;
    w.show();
    TNotesList &list = w.notesList();

    SelectNoteById(list, Items().GetUniqueId(qa));
    QVERIFY(w.questionPane()->isVisible());
    QCOMPARE(w.questionPane()->toPlainText(), QStringLiteral("the question"));
    // The note pane stays empty, but enabled, while the answer waits in AnswerBuffer.
    QCOMPARE(w.notePane()->toPlainText(), QString());
    QVERIFY(w.notePane()->isEnabled());
    QCOMPARE(w.notePane()->viewport()->backgroundRole(), QPalette::Base);
    QVERIFY(!w.AnswerBuffer().isEmpty());

    SelectNoteById(list, Items().GetUniqueId(plain));
    QVERIFY(!w.questionPane()->isVisible());
    // A note without a question hides the question pane and shows its text directly.
    QCOMPARE(w.notePane()->toPlainText(), QStringLiteral("plain note"));

    // A note without its file is listed, but shows nothing.
    SelectNoteById(list, Items().GetUniqueId(lost));
    QVERIFY(!w.notePane()->isEnabled());
    QCOMPARE(w.notePane()->toPlainText(), QString());
    // The empty note pane takes the Button background, unlike the Base background of a shown note.
    QCOMPARE(w.notePane()->viewport()->backgroundRole(), QPalette::Button);

    // Two rows selected: nothing shown.
    SelectNoteById(list, Items().GetUniqueId(plain));
    // Adds a second row to the selection, after which no single note is shown.
    list.selectionModel()->select(list.index(0, 0, list.groupRow(GroupDue)),
                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QVERIFY(!w.notePane()->isEnabled());
}

void TestMainWindow::largeNoteShowsItsFirstPartUntilAsked_data()
{
    QTest::addColumn<bool>("question");
    QTest::addRow("a note") << false;
    QTest::addRow("the answer to a question") << true;
}

// A note too large to show at once shows its first part, and the whole on
// request, read while the window goes on answering; its file stays as it was.
void TestMainWindow::largeNoteShowsItsFirstPartUntilAsked()
{
    QFETCH(bool, question);
    Files files;
    // Notes larger than 4000 bytes are shown in part; the guard restores the default when the test
    // ends.
    SetWholeNoteBytesForTesting(4000);
    const auto reset = qScopeGuard([] { SetWholeNoteBytesForTesting(std::nullopt); });
    QStringList lines;
    for (int i = 0; i < 200; ++i)
        lines << QStringLiteral("line %1 of the note").arg(i);
    // The address on the last line lets the test check that the whole text also gets its links.
    lines << QStringLiteral("the end at https://example.org/end");
    const QString text = lines.join(u'\n');
    // PlainTextToRichText returns a pointer-like value; it is dereferenced to join the note with a
    // question or to write it as RTF.
    const auto note = PlainTextToRichText(text);
    const Bookmark large = Items().AddItem(
        IdA, QStringLiteral("large"),
        question ? JoinQuestionAndNote(*PlainTextToRichText(QStringLiteral("the question")), *note) : WriteRtf(*note));
    const Bookmark other = addNote(IdA, QStringLiteral("other"), 0);
    Items().Save();
    // Kept to check at the end that showing the note never rewrote its file.
    const QByteArray stored = readFile(Items().ContentFileName(large));
    TfrmMain w;
    w.show();
    focusCategory(w, IdA);
    auto *whole = w.findChild<QPushButton *>(QStringLiteral("btnShowWholeNote"));
    QVERIFY(whole);
    // For a question the whole-note button stays hidden until the answer is shown with
    // btnShowAnswer.
    const auto showLarge = [&] {
        SelectNoteById(w.notesList(), Items().GetUniqueId(large));
        if (question) {
            QCOMPARE(w.questionPane()->toPlainText(), QStringLiteral("the question"));
            QVERIFY(whole->isHidden());
            w.findChild<QPushButton *>(QStringLiteral("btnShowAnswer"))->click();
        }
    };
    showLarge();
    QVERIFY(whole->isVisible());
    QCOMPARE(whole->text(), QStringLiteral("Show the whole note"));
    const QString first = w.notePane()->toPlainText();
    // The first part is under half of the text and ends at a line break.
    QVERIFY(!first.isEmpty() && first.size() < text.size() / 2);
    QVERIFY(text.startsWith(first + u'\n'));

    // The reading waits for the event loop; another note taken meanwhile stays on view.
    whole->click();
    // The button is disabled while the read is pending, and the pane still shows the first part.
    QVERIFY(!whole->isEnabled());
    QCOMPARE(w.notePane()->toPlainText(), first);
    SelectNoteById(w.notesList(), Items().GetUniqueId(other));
    // Gives the pending read time to finish; its result has to be dropped, as another note is on
    // view by then.
    QTest::qWait(50);
    QCOMPARE(w.notePane()->toPlainText(), QStringLiteral("other note"));
    // The other note needs no whole-note button.
    QVERIFY(whole->isHidden());

    showLarge();
    whole->click();
    // This time the read is left to finish, after which the button goes.
    QTRY_VERIFY(whole->isHidden());
    QCOMPARE(w.notePane()->toPlainText(), text);
    // The address on the last line is a link in the whole text.
    const QTextCursor address = w.notePane()->document()->find(QStringLiteral("https://example.org/end"));
    QCOMPARE(address.charFormat().anchorHref(), QStringLiteral("https://example.org/end"));
    QCOMPARE(readFile(Items().ContentFileName(large)), stored);
}

void TestMainWindow::clickedLinkOpensOnTheDesktop_data()
{
    QTest::addColumn<QByteArray>("rtf"); // "$DIR" stands for the data folder
    QTest::addColumn<QString>("word");
    QTest::addColumn<QUrl>("opened");
    QTest::addColumn<QString>("question"); // part of the question asked, or none asked
    QTest::addColumn<QString>("warning"); // part of the warning shown, or none shown
    // word is a word inside the link's text; the test clicks inside it.
    QTest::addRow("address in the text") << QByteArray("{\\rtf1 read https://example.org/page\\par}")
                                         << QStringLiteral("example")
                                         << QUrl(QStringLiteral("https://example.org/page")) << QString() << QString();
    QTest::addRow("www. without a scheme") << QByteArray("{\\rtf1 see www.debian.org\\par}") << QStringLiteral("debian")
                                           << QUrl(QStringLiteral("http://www.debian.org")) << QString() << QString();
    QTest::addRow("e-mail address") << QByteArray("{\\rtf1 write to bob@example.org\\par}") << QStringLiteral("bob")
                                    << QUrl(QStringLiteral("mailto:bob@example.org")) << QString() << QString();
    // A target with no scheme cannot be opened, and a warning names it.
    QTest::addRow("relative target cannot open")
        << QByteArray("{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"notes/list.txt\"}{\\fldrslt the list}}\\par}")
        << QStringLiteral("list") << QUrl() << QString()
        << QStringLiteral("The link \"notes/list.txt\" cannot be opened.");
    QTest::addRow("file asks first, and stays shut when declined")
        << QByteArray("{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"file://$DIR/plan.txt\"}{\\fldrslt the plan}}\\par}")
        << QStringLiteral("plan") << QUrl() << QStringLiteral("$DIR/plan.txt") << QString();
    QTest::addRow("detected file: address asks first")
        << QByteArray("{\\rtf1 see file://$DIR/plan.txt\\par}") << QStringLiteral("plan") << QUrl()
        << QStringLiteral("$DIR/plan.txt") << QString();
    QTest::addRow("script refused, its address shown")
        << QByteArray("{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"javascript:alert(1)\"}{\\fldrslt click me}}\\par}")
        << QStringLiteral("click") << QUrl() << QString() << QStringLiteral("javascript:alert(1)");
    // An address of over 100000 characters is refused with a warning about its length, and nothing
    // opens.
    QTest::addRow("address too long to keep, refused rather than cut")
        << QByteArray("{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"https://example.org/") + QByteArray(100000, 'a')
            + QByteArray("\"}{\\fldrslt long}}\\par}")
        << QStringLiteral("long") << QUrl() << QString() << QStringLiteral("characters long");
}

void TestMainWindow::clickedLinkOpensOnTheDesktop()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, word);
    QFETCH(QUrl, opened);
    QFETCH(QString, question);
    QFETCH(QString, warning);
    Files files;
    const QString folder = files.folder.path();
    writeFile(folder + QStringLiteral("/plan.txt"), "the plan\n");
    // $DIR stands for the test folder in both the note and the expected question.
    rtf.replace("$DIR", folder.toUtf8());
    question.replace(QLatin1String("$DIR"), folder);
    // The note is added before the save, so the window reads it at construction.
    const Bookmark b = Items().AddItem(IdA, QStringLiteral("link"), rtf);
    Items().Save();
    TfrmMain w;
    // A fixed size keeps the link laid out inside the visible pane.
    w.resize(800, 600);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    SelectNoteById(w.notesList(), Items().GetUniqueId(b));
    QTextBrowser *pane = w.notePane();
    QTextCursor inLink = pane->document()->find(word);
    QVERIFY(!inLink.isNull());
    // Inside the word, not at its edge, where the link may end.
    inLink.setPosition(inLink.selectionStart() + 2);
    const QPoint point = pane->cursorRect(inLink).center();
    // Makes sure the point really lies on a link before clicking it.
    QVERIFY(!pane->anchorAt(point).isEmpty());

    UrlCatcher catcher;
    const QStringList schemes {"http", "https", "mailto", "file", "javascript"};
    // Calls to QDesktopServices::openUrl for these schemes go to the catcher's open slot, so
    // nothing is opened outside the test.
    for (const QString &scheme : schemes)
        QDesktopServices::setUrlHandler(scheme, &catcher, "open");
    // Only the boxes shown by the click are counted.
    files.boxes.warnings.clear();
    files.boxes.questions.clear();
    QTest::mouseClick(pane->viewport(), Qt::LeftButton, {}, point);
    // A second click away from the link, in empty space near the bottom, which must open and show
    // nothing more.
    QTest::mouseClick(pane->viewport(), Qt::LeftButton, {}, QPoint(2, pane->viewport()->height() - 2));
    for (const QString &scheme : schemes)
        QDesktopServices::unsetUrlHandler(scheme);
    // At most one address is opened, and none where the row expects none.
    QCOMPARE(catcher.urls, opened.isValid() ? QList<QUrl> {opened} : QList<QUrl>());
    QCOMPARE(files.boxes.questions.size(), question.isEmpty() ? 0 : 1);
    if (!question.isEmpty())
        QVERIFY2(files.boxes.questions.first().contains(question), qPrintable(files.boxes.questions.first()));
    QCOMPARE(files.boxes.warnings.size(), warning.isEmpty() ? 0 : 1);
    if (!warning.isEmpty())
        QVERIFY2(files.boxes.warnings.first().contains(warning), qPrintable(files.boxes.warnings.first().left(300)));
}

// The size of the one picture the pane shows.
QSize shownPictureSize(const QTextBrowser *pane)
{
    // Walks every fragment of every block and returns the size of the first picture found, or an
    // empty size when there is none.
    const QTextDocument &doc = *pane->document();
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (const QTextCharFormat format = it.fragment().charFormat(); format.isImageFormat())
                return PictureImage(doc, format.toImageFormat()).size();
    return {};
}

// The note shows before its chart is drawn, with a placeholder in its place;
// the chart follows, and is there at once when the note is shown again.
void TestMainWindow::metafilesComeInAfterTheNoteShows()
{
    Files files;
    // A note holding an EMF chart, which the pane shows only once the metafile helper has drawn
    // it.
    QFile chart(QStringLiteral(TEST_DATA_DIR "/rtf/metafile_chart_emf.rtf"));
    QVERIFY(chart.open(QIODevice::ReadOnly));
    const Bookmark withChart = Items().AddItem(IdA, QStringLiteral("chart"), chart.readAll());
    const Bookmark plain = addNote(IdA, QStringLiteral("plain"), 0);
    Items().Save();
    const QString gate = files.folder.path() + QStringLiteral("/gate");
    // The helper is started through the shell, which waits for the gate file before running the
    // real helper, so drawing cannot end before the placeholder is checked.
    SetMetafileHelper(QStringLiteral("/bin/sh"),
                      {QStringLiteral("-c"),
                       QStringLiteral("while [ ! -e '%1' ]; do sleep 0.02; done; exec '%2'")
                           .arg(gate, QStringLiteral(METAFILE_HELPER))});
    // A long timeout keeps the wait for the gate from counting as a failure; the guard sets the
    // helper back to none and the timeout to 3000.
    SetMetafileTimeout(30000);
    const auto restore = qScopeGuard([] {
        SetMetafileHelper(QString());
        SetMetafileTimeout(3000);
    });
    TfrmMain w;
    w.show();
    SelectNoteById(w.notesList(), Items().GetUniqueId(withChart));
    // The 48 by 48 placeholder stands in the chart's place while it is being drawn.
    QCOMPARE(shownPictureSize(w.notePane()), QSize(48, 48));

    // Creating the gate file lets the helper go on.
    writeFile(gate, QByteArray());
    // The drawn chart replaces the placeholder at 302 by 227.
    QTRY_COMPARE_WITH_TIMEOUT(shownPictureSize(w.notePane()), QSize(302, 227), 30000);
    SelectNoteById(w.notesList(), Items().GetUniqueId(plain));
    SelectNoteById(w.notesList(), Items().GetUniqueId(withChart));
    // Shown again, the chart is there at once, with no wait.
    QCOMPARE(shownPictureSize(w.notePane()), QSize(302, 227));
}

void TestMainWindow::questionPaneTakesHalfTheNotePanelOnResize()
{
    AppFolderFixture folder;
    TfrmMain w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto *panel = w.findChild<QWidget *>(QStringLiteral("pnlNote"));
    // Already on the first showing, before any resize by the user.
    QTRY_COMPARE(w.questionPane()->maximumHeight(), (panel->height() - w.buttonPanel()->height()) / 2);
    QVERIFY(w.questionPane()->maximumHeight() > 50);
    // The odd height 701 checks the integer halving as well.
    for (const QSize size : {QSize(700, 500), QSize(900, 701)}) {
        w.resize(size);
        QTRY_COMPARE(w.questionPane()->maximumHeight(), (panel->height() - w.buttonPanel()->height()) / 2);
    }
    const int height = w.questionPane()->maximumHeight();
    auto *splitter = w.findChild<QSplitter *>(QStringLiteral("spltItemsList"));
    // Moving the splitter by code leaves the maximum as it was, checked at once with no wait.
    splitter->setSizes({300, splitter->height() - 300});
    QCOMPARE(w.questionPane()->maximumHeight(), height);
}

// A question shown in a large window does not hold the window at that size.
void TestMainWindow::questionPaneNeverHoldsTheWindowLarge()
{
    Files files;
    const Bookmark qa = addNote(QString(), QStringLiteral("qa"), 0, QStringLiteral("the question"));
    Items().Save();
    TfrmMain w;
    w.resize(1200, 1000);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    SelectNoteById(w.notesList(), Items().GetUniqueId(qa));
    QVERIFY(w.questionPane()->isVisible());
    // In the large window the question pane grows well past 250 pixels.
    QTRY_VERIFY(w.questionPane()->height() > 250);
    w.resize(640, 400);
    // The window shrinks to exactly the asked size, so the question pane's height does not hold it
    // larger.
    QTRY_COMPARE(w.size(), QSize(640, 400));
    QVERIFY(w.questionPane()->height() < 250);
}

// Group rows take the focus from the keyboard: arrows step in and out,
// Left and Right (and - and +) close and open, Space toggles.
void TestMainWindow::groupsFromTheKeyboard()
{
    Files files;
    addNote(QString(), QStringLiteral("due 1"), 0);
    addNote(QString(), QStringLiteral("due 2"), 0);
    addNote(QString(), QStringLiteral("tomorrow 1"), 1);
    addNote(QString(), QStringLiteral("tomorrow 2"), 1);
    Items().Save();
    TfrmMain w;
    w.show();
    TNotesList &list = w.notesList();
    TNotesListView *view = w.notesView();
    view->setFocus();
    const QModelIndex due = list.groupRow(GroupDue);
    const QModelIndex tomorrow = list.groupRow(GroupTomorrow);
    // Nothing has the focus yet, and both groups start closed.
    QVERIFY(!view->currentIndex().isValid());
    // A key and what must hold after it: the focused row and whether each group is open.
    struct Step
    {
        Qt::Key key;
        QModelIndex focused;
        bool dueOpen;
        bool tomorrowOpen;
    };
    // Down reaches the closed Due group, Right opens it and Right again steps to its first note;
    // Left from a note goes back to the group and closes it; Down from a closed group goes into
    // its first note, opening it.
    const Step steps[] = {
        {Qt::Key_Down, due, false, false},
        {Qt::Key_Right, due, true, false},
        {Qt::Key_Right, list.index(0, 0, due), true, false},
        {Qt::Key_Left, due, false, false},
        {Qt::Key_Down, list.index(0, 0, due), true, false},
        {Qt::Key_Down, list.index(1, 0, due), true, false},
        {Qt::Key_Down, list.index(0, 0, tomorrow), true, true},
        {Qt::Key_Minus, tomorrow, true, false},
        {Qt::Key_Plus, tomorrow, true, true},
        {Qt::Key_Space, tomorrow, true, false},
        {Qt::Key_Up, list.index(1, 0, due), true, false},
        {Qt::Key_Up, list.index(0, 0, due), true, false},
        {Qt::Key_Up, due, true, false},
    };
    for (const Step &step : steps) {
        QTest::keyClick(view, step.key);
        // The current index may sit in another column of the row, so column 0 is compared.
        QCOMPARE(view->currentIndex().siblingAtColumn(0), step.focused);
        QCOMPARE(view->isExpanded(due), step.dueOpen);
        QCOMPARE(view->isExpanded(tomorrow), step.tomorrowOpen);
        // A group row is never selected; a note row is, alone, and shown.
        if (list.isGroupRow(step.focused)) {
            QVERIFY(!list.selectionModel()->hasSelection());
            QVERIFY(!w.notePane()->isEnabled());
        } else {
            QCOMPARE(list.selectionModel()->selectedRows(), QModelIndexList {step.focused});
            QCOMPARE(w.notePane()->toPlainText(), step.focused.data().toString() + QStringLiteral(" note"));
        }
    }
}

void TestMainWindow::rightClickOnAGroupActsOnItsNotes()
{
    Files files;
    const Bookmark shown = addNote(QString(), QStringLiteral("due"), 0);
    const Bookmark t1 = addNote(QString(), QStringLiteral("tomorrow 1"), 1);
    const Bookmark t2 = addNote(QString(), QStringLiteral("tomorrow 2"), 1);
    Items().Save();
    TfrmMain w;
    w.show();
    TNotesList &list = w.notesList();
    SelectNoteById(list, Items().GetUniqueId(shown));
    const QModelIndex tomorrow = list.groupRow(GroupTomorrow);
    // The Tomorrow group is closed when its caption is right-clicked.
    QVERIFY(!w.notesView()->isExpanded(tomorrow));
    const QPoint caption = w.notesView()->visualRect(tomorrow).center();
    QTest::mousePress(w.notesView()->viewport(), Qt::RightButton, {}, caption);
    QTest::mouseRelease(w.notesView()->viewport(), Qt::RightButton, {}, caption);
    // Closes the pop-up menu that the right click opened.
    for (QMenu *menu : w.findChildren<QMenu *>())
        menu->close();
    // A right click on a group's caption selects all its notes, even while the group is closed,
    // and shows none of them.
    QCOMPARE(list.selectedNoteRows(), (QModelIndexList {list.index(0, 0, tomorrow), list.index(1, 0, tomorrow)}));
    QVERIFY(!w.notePane()->isEnabled());

    const TDateTime before = Items().GetDueDate(shown);
    // Postpone acts on the selected notes only: the Due note shown before keeps its date.
    action(w, "acNotePostpone")->trigger();
    QCOMPARE(Items().GetDueDate(shown), before);
    for (const Bookmark b : {t1, t2})
        QCOMPARE(Items().GetDueDate(b), Wednesday + 1.0);
}

// The file of the note focused next cannot be read: the error shows, and
// nothing of the note before stays, its grade buttons least of all.
void TestMainWindow::unreadableNoteClearsPanesAndButtons()
{
    Files files;
    files.boxes.errorFails = false;
    const Bookmark qa = addNote(QString(), QStringLiteral("qa"), 0, QStringLiteral("the question"));
    const Bookmark broken = addNote(QString(), QStringLiteral("broken"), 0);
    Items().Save();
    const QString file = Items().ContentFileName(broken);
    // A directory of the same name replaces the content file, so reading the note fails.
    QVERIFY(QFile::remove(file));
    QVERIFY(QDir().mkdir(file));
    TfrmMain w;
    w.show();
    TNotesList &list = w.notesList();
    SelectNoteById(list, Items().GetUniqueId(qa));
    QTest::keyClick(w.notesView(), Qt::Key_A);
    // After the A key the grade buttons are on view for the question note.
    QVERIFY(w.findChild<QPushButton *>(QStringLiteral("btnGrade4"))->isVisible());

    SelectNoteById(list, Items().GetUniqueId(broken));
    QCOMPARE(files.boxes.errors.size(), 1);
    // The error names the unreadable file.
    QVERIFY(files.boxes.errors.first().contains(QFileInfo(file).fileName()));
    QVERIFY(!w.questionPane()->isVisible());
    QCOMPARE(w.questionPane()->toPlainText(), QString());
    QCOMPARE(w.notePane()->toPlainText(), QString());
    QVERIFY(!w.notePane()->isEnabled());
    // Every direct child of the button panel is hidden, grade buttons included.
    for (QWidget *control : w.buttonPanel()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        QVERIFY2(!control->isVisible(), qPrintable(control->objectName()));
    // A grade key now grades nothing: both notes keep one iteration.
    QTest::keyClick(w.notesView(), Qt::Key_4);
    QCOMPARE(Items().GetIterations(broken), 1);
    QCOMPARE(Items().GetIterations(qa), 1);
}

void TestMainWindow::editFromTheKeysAndADoubleClick_data()
{
    QTest::addColumn<int>("key"); // 0: a double-click
    QTest::addRow("enter") << int(Qt::Key_Return);
    QTest::addRow("F2") << int(Qt::Key_F2);
    QTest::addRow("double-click") << 0;
}

void TestMainWindow::editFromTheKeysAndADoubleClick()
{
    QFETCH(int, key);
    Files files;
    const Bookmark note = addNote(QString(), QStringLiteral("next week"), 7);
    Items().Save();
    TfrmMain w;
    w.show();
    QStringList opened;
    // Records the name of each dialog opened and rejects it, so no dialog blocks the test.
    SetDialogRunner([&](QDialog &dialog) {
        opened << dialog.objectName();
        return int(QDialog::Rejected);
    });
    TNotesListView *view = w.notesView();
    // As the desktop sends it: a click, then the second press as a double-click.
    auto doubleClick = [view](const QPoint &at) {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, at);
    };
    // On a group row nothing opens.
    const QModelIndex group = w.notesList().index(0, 0);
    if (key == 0) {
        doubleClick(view->visualRect(group).center());
    } else {
        // Focuses the group row so the key goes to it.
        w.notesList().focusGroup(group);
        QTest::keyClick(view, Qt::Key(key));
    }
    QCOMPARE(opened, QStringList());

    const QModelIndex row = SelectNoteById(w.notesList(), Items().GetUniqueId(note));
    if (key == 0)
        doubleClick(view->visualRect(row).center());
    else
        QTest::keyClick(view, Qt::Key(key));
    // On a note the same key or double-click opens AddItemsDialog once.
    QCOMPARE(opened, QStringList {QStringLiteral("AddItemsDialog")});
}

// Adding, importing, dropping: the list is filled anew, and shows what it showed.
void TestMainWindow::refillsKeepOpenGroupsAndTheSelection()
{
    Files files;
    addNote(IdA, QStringLiteral("due 1"), 0);
    const Bookmark due2 = addNote(IdA, QStringLiteral("due 2"), 0);
    addNote(IdA, QStringLiteral("tomorrow 1"), 1);
    const Bookmark tomorrow2 = addNote(IdA, QStringLiteral("tomorrow 2"), 1);
    addNote(IdA, QStringLiteral("later"), 30);
    Items().Save();
    TfrmMain w;
    w.show();
    focusCategory(w, IdA);
    TNotesList &list = w.notesList();
    // Selecting the note opens Tomorrow and focuses the note.
    SelectNoteById(list, Items().GetUniqueId(tomorrow2));
    const QModelIndex due = list.groupRow(GroupDue);
    w.notesView()->expand(due);
    // Adds the second Due note to the selection, keeping the focus on the Tomorrow note.
    list.selectionModel()->select(list.index(1, 0, due), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Later is opened and closed again, so it has to come back closed.
    w.notesView()->expand(list.groupRow(GroupLater));
    w.notesView()->collapse(list.groupRow(GroupLater));

    Items().AddItem(IdA, QStringLiteral("added"), "{\\rtf1 added}");
    // The list is filled anew after a note was added outside the window.
    w.RefreshKeepingSelection();
    QVERIFY(w.notesView()->isExpanded(list.groupRow(GroupDue)));
    QVERIFY(w.notesView()->isExpanded(list.groupRow(GroupTomorrow)));
    QVERIFY(!w.notesView()->isExpanded(list.groupRow(GroupLater)));
    // The focused note after the refill is still the Tomorrow note.
    QCOMPARE(SelectedNoteId(list), Items().GetUniqueId(tomorrow2));
    // Both selected notes are selected again.
    QCOMPARE(list.selectedNotes(), (QList<Bookmark> {due2, tomorrow2}));

    // Another category opens the same groups.
    focusCategory(w, QString());
    QVERIFY(w.notesView()->isExpanded(list.groupRow(GroupDue)));
    QVERIFY(!w.notesView()->isExpanded(list.groupRow(GroupLater)));
}

// Left open overnight: at midnight the groups are today's, the rows lose
// their graded look, the counts start again, and the selection stays.
void TestMainWindow::midnightRegroupsKeepingTheSelection()
{
    Files files;
    // One minute before midnight on Wednesday.
    const TDateTime lateWednesday = ToDateTime(QDateTime(QDate(2026, 12, 16), QTime(23, 59)));
    SetNowForTesting(lateWednesday);
    const Bookmark graded = addNote(IdA, QStringLiteral("graded"), -1);
    const Bookmark thursday = addNote(IdA, QStringLiteral("thursday"), 1);
    Items().Save();
    TfrmMain w;
    w.show();
    focusCategory(w, IdA);
    TNotesList &list = w.notesList();
    SelectNoteById(list, Items().GetUniqueId(graded));
    // After the L key on this note, the counts show one note reviewed today.
    QTest::keyClick(w.notesView(), Qt::Key_L);
    SelectNoteById(list, Items().GetUniqueId(thursday));
    QCOMPARE(list.row(list.selectionModel()->currentIndex())->Bookmark, thursday);
    QCOMPARE(list.selectionModel()->currentIndex().parent(), list.groupRow(GroupTomorrow));
    auto counts = [&w] { return w.findChild<QLabel *>(QStringLiteral("lblTodayCounts"))->text(); };
    // Nothing is due now; the note from yesterday counts as reviewed and the Thursday note as due
    // tomorrow.
    QCOMPARE(counts(), QStringLiteral("Due now: 0 · Reviewed today: 1 · Due tomorrow: 1"));

    w.CheckNewDay(); // still Wednesday: nothing changes
    QCOMPARE(list.selectionModel()->currentIndex().parent(), list.groupRow(GroupTomorrow));

    // 2 / 1440 of a day is two minutes, so the clock reads 00:01 on Thursday.
    SetNowForTesting(lateWednesday + 2.0 / 1440);
    w.CheckNewDay();
    const QModelIndex focused = list.selectionModel()->currentIndex();
    QCOMPARE(list.bookmark(focused), thursday);
    // The Thursday note now sits in Due, still focused and alone in the selection.
    QCOMPARE(focused.parent(), list.groupRow(GroupDue));
    QCOMPARE(list.selectionModel()->selectedRows(), QModelIndexList {focused});
    QCOMPARE(w.notePane()->toPlainText(), QStringLiteral("thursday note"));
    // The counts start again: the Thursday note is due now and nothing is reviewed yet today.
    QCOMPARE(counts(), QStringLiteral("Due now: 1 · Reviewed today: 0 · Due tomorrow: 0"));
}

// Under a dark theme the note pane is dark and text stored without a colour
// is light; the note's file stays as it was.
void TestMainWindow::darkPaletteKeepsNoteTextReadable()
{
    Files files;
    const Bookmark note = addNote(QString(), QStringLiteral("WWWWWWWW"), 0);
    Items().Save();
    const QByteArray fileBefore = readFile(Items().ContentFileName(note));
    // The dark palette lasts until this object goes out of scope at the end of the test.
    const DarkApplicationPalette dark;
    TfrmMain w;
    w.resize(800, 600);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    SelectNoteById(w.notesList(), Items().GetUniqueId(note));
    const QImage image = w.notePane()->viewport()->grab().toImage();
    // A pixel near the bottom right, away from the text, shows that the background is dark.
    QVERIFY(qGray(image.pixel(image.width() - 3, image.height() - 3)) < 60);
    int light_pixels = 0;
    // Counts light pixels in the top 40 rows, where the line of W's is drawn.
    for (int y = 0; y < std::min(image.height(), 40); ++y)
        for (int x = 0; x < image.width(); ++x)
            light_pixels += qGray(image.pixel(x, y)) > 150;
    QVERIFY2(light_pixels > 30, qPrintable(QString::number(light_pixels)));
    // The light text is only how the note is shown; the file keeps its bytes.
    QCOMPARE(readFile(Items().ContentFileName(note)), fileBefore);
}

// Splitters, column widths and closed groups come back at the next start;
// stored values that do not fit the screen are left for the defaults.
void TestMainWindow::layoutIsKeptAndCheckedAgainstTheScreen()
{
    Files files;
    addNote(QString(), QStringLiteral("due"), 0);
    addNote(QString(), QStringLiteral("later"), 30);
    Items().Save();
    const int dueColumn = TNotesList::columnOfTag(ColumnTagDueDate);
    QList<int> treeSizes;
    QList<int> listSizes;
    {
        TfrmMain w;
        w.resize(700, 500);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto *tree = w.findChild<QSplitter *>(QStringLiteral("spltCategoriesTree"));
        auto *items = w.findChild<QSplitter *>(QStringLiteral("spltItemsList"));
        // Stored widths are set by code so that they differ from the defaults.
        tree->setSizes({260, tree->width() - 260});
        items->setSizes({230, items->height() - 230});
        treeSizes = tree->sizes();
        listSizes = items->sizes();
        w.notesView()->header()->resizeSection(dueColumn, 211);
        w.notesView()->expand(w.notesList().groupRow(GroupLater));
        // Closing stores the layout in the options.
        QVERIFY(w.close());
    }
    // Resetting the options in memory makes the next window read the stored ones.
    Options().SetDefaults();
    {
        TfrmMain w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The splitters settle only after the window is shown, so QTRY waits for them.
        QTRY_COMPARE(w.findChild<QSplitter *>(QStringLiteral("spltCategoriesTree"))->sizes(), treeSizes);
        QTRY_COMPARE(w.findChild<QSplitter *>(QStringLiteral("spltItemsList"))->sizes(), listSizes);
        QCOMPARE(w.notesView()->columnWidth(dueColumn), 211);
        QVERIFY(w.notesView()->isExpanded(w.notesList().groupRow(GroupLater)));
        // Due is closed again, as it was when the first window closed.
        QVERIFY(!w.notesView()->isExpanded(w.notesList().groupRow(GroupDue)));
        QVERIFY(w.close());
    }

    // Far wider than any screen: the defaults.
    Options().SetDefaults();
    // Values that cannot fit: a tree wider than a screen, a negative size and a column of 100000
    // pixels.
    Options().CategoriesTreeSizes = {99999, 300};
    Options().NotesListSizes = {-4, 300};
    Options().NotesColumnWidths = {0, 100000, 0};
    Options().Save();
    // The bad values are saved, then cleared from memory, so the window has to read them from the
    // file.
    Options().SetDefaults();
    TfrmMain w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const int screenWidth = QGuiApplication::primaryScreen()->availableGeometry().width();
    QVERIFY(w.findChild<QSplitter *>(QStringLiteral("spltCategoriesTree"))->sizes().first() < screenWidth / 2);
    QVERIFY(w.findChild<QSplitter *>(QStringLiteral("spltItemsList"))->sizes().first() > 16);
    QVERIFY(w.notesView()->columnWidth(dueColumn) < screenWidth / 2);
    // The stored column widths are refused, leaving no user widths.
    QCOMPARE(w.notesView()->userColumnWidths(), (QList<int> {0, 0, 0}));
}

void TestMainWindow::firstWindowIsCentredAtTwoThirds()
{
    AppFolderFixture folder;
    TfrmMain w;
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // Two thirds of the available area, by integer division: a 1920 by 1040 area gives 1280 by
    // 693.
    QCOMPARE(w.geometry().size(), QSize(area.width() * 2 / 3, area.height() * 2 / 3));
    // The centre may be a pixel or two off from the rounding.
    QVERIFY((w.geometry().center() - area.center()).manhattanLength() <= 2);
}

void TestMainWindow::closingEmptiesTheTrashAndRemembersTheCategory()
{
    Files files;
    const Bookmark trashed = addNote(TrashCategoryId, QStringLiteral("trashed"), 0);
    addNote(IdB, QStringLiteral("kept"), 0);
    Items().Save();
    const QString trashedFile = Items().ContentFileName(trashed);
    {
        TfrmMain w;
        w.show();
        focusCategory(w, IdB);
        // Closing the window empties the Trash and stores the focused category.
        QVERIFY(w.close());
    }
    QVERIFY(!QFile::exists(trashedFile));
    QVERIFY(readFile(GetOptionsFileName()).contains("SelectedCategory=bbbbbbbbbb"));

    // Clearing the table and the options makes the next window read everything from the files.
    Items().CreateTable();
    Options().SetDefaults();
    TfrmMain again;
    // The window reads the tables at construction, before it is shown; only the kept note is left.
    QCOMPARE(Items().Table().count(), 1);
    QCOMPARE(FocusedCategoryId(again.categories()), IdB);
    QCOMPARE(titles(again.notesList(), again.notesList().groupRow(GroupDue)), QStringList {QStringLiteral("kept")});
}

void TestMainWindow::endSignalClosesLikeTheCloseBox()
{
    Files files;
    addNote(TrashCategoryId, QStringLiteral("trashed"), 0);
    Items().Save();
    TfrmMain w;
    w.show();
    focusCategory(w, IdA);
    // The guard reacts to the end signal by closing the window.
    SessionEndGuard guard(&w);
    ::raise(SIGTERM);
    QTRY_VERIFY(!w.isVisible());
    // The Trash was emptied, as on a close from the close box.
    QCOMPARE(Items().Table().count(), 0);
    QVERIFY(readFile(GetOptionsFileName()).contains("SelectedCategory=aaaaaaaaaa"));
    // The window's own section was written as well.
    QVERIFY(readFile(GetOptionsFileName()).contains("[frmMain]"));
}

void TestMainWindow::startUpStopsWithAMessageAndExitCodeZero()
{
    ShownBoxes boxes;
    AppFolderFixture folder;
    QTemporaryDir runtime;
    // A private runtime folder keeps the single-instance check away from other running copies; the
    // guard restores the old value.
    const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    const auto restore = qScopeGuard([&oldRuntime] { qputenv("XDG_RUNTIME_DIR", oldRuntime); });
    auto &app = *static_cast<TApplication *>(QCoreApplication::instance());

    // An unreadable table stops the start-up.
    writeFile(GetItemsFileName(), "not a table");
    // The start-up ends with exit code 0 after one message naming the table file.
    QCOMPARE(RunProgram(app, &boxes), 0);
    QCOMPARE(boxes.shown.size(), 1);
    QVERIFY2(boxes.shown[0].contains(QLatin1String("Items.xml")), qPrintable(boxes.shown[0]));
    QCOMPARE(readFile(GetItemsFileName()), QByteArray("not a table"));
    // Nothing else is written when the start-up stops: neither options nor categories.
    QVERIFY(!QFile::exists(GetOptionsFileName()));
    QVERIFY(!QFile::exists(GetCategoriesFileName()));

    // Takes the single-instance lock in the same runtime folder, so the next start finds another
    // copy already running.
    SingleInstanceGuard running(runtime.path());
    QVERIFY(running.tryAcquire());
    boxes.shown.clear();
    QCOMPARE(RunProgram(app, &boxes), 0);
    QCOMPARE(boxes.shown, QStringList {QStringLiteral("Another copy of this program is already running!")});
}

int main(int argc, char **argv)
{
    // The program's own application object, so that failures reach its error handling.
    TApplication app(argc, argv);
    // One test object runs every test of this file through QTest::qExec.
    TestMainWindow test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_main_window.moc"
