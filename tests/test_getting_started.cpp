/*
 * Tests AddGettingStarted, which seeds a collection with a "Getting Started" category of lesson
 * notes. Before each test, init recreates the item table. Each test then builds a Store, which
 * holds a temporary app folder, a category tree with its roots and a clock fixed at Wednesday.
 * Stored notes are read back from their RTF into hidden documents. The tests check that the
 * category sits under All and its notes are due at once, that it is trashed and deleted like any
 * category, that it is added only to an empty collection, and that a failed write leaves nothing
 * behind.
 */
#include "app_error.h"
#include "app_folder_fixture.h"
#include "categories.h"
#include "clock.h"
#include "collection_state.h"
#include "getting_started.h"
#include "items.h"
#include "link_scan.h"
#include "message_boxes.h"
#include "rich_text.h"
#include "rtf_reader.h"

#include <QItemSelectionModel>
#include <QScopeGuard>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

#include <memory>

class TestGettingStarted : public QObject
{
    Q_OBJECT

private slots:
    // QTest runs init before every test slot, so each test starts from a freshly created item
    // table; the zero counts in failedWriteTakesItAllOutAgain depend on that.
    void init() { Items().CreateTable(); }

    void addsLessonsDueAtOnce();
    void goesWithItsCategoryLikeAnyOther();
    void addedToAnEmptyCollectionOnly_data();
    void addedToAnEmptyCollectionOnly();
    void failedWriteTakesItAllOutAgain();
};

namespace {

// Wednesday 16 December 2026, 10:30.
const TDateTime Wednesday = ToDateTime(QDateTime(QDate(2026, 12, 16), QTime(10, 30)));

// Says yes to every question.
struct YesBoxes : MessageBoxHandler
{
    // Registers itself as the message box handler for its own lifetime and unregisters in the
    // destructor, so it must stay alive across every call that may ask a question; askChoice
    // always picks the first choice.
    YesBoxes() { SetMessageBoxHandler(this); }
    ~YesBoxes() override { SetMessageBoxHandler(nullptr); }
    bool askYesNo(const QString &, const QString &) override { return true; }
    int askChoice(const QString &, const QString &, const QStringList &) override { return 0; }
    void showWarning(const QString &) override { }
    void showInformation(const QString &) override { }
    void showError(const QString &) override { }
};

struct Store
{
    AppFolderFixture folder;
    TCategoryTree tree;
    // Fixing the clock makes Now() the same Wednesday in every test, so due dates compare against
    // a known moment.
    Store()
    {
        CreateCategoryRoots(tree);
        SetNowForTesting(Wednesday);
    }
};

// Scans the whole table and keeps the notes whose category id equals the argument; an empty id
// matches notes in no category.
QList<Bookmark> notesOf(const QString &categoryId)
{
    QList<Bookmark> out;
    for (const Bookmark b : Items().Table()) {
        if (Items().GetCategoryId(b) == categoryId)
            out << b;
    }
    return out;
}

// A stored note's two parts, each read back from its RTF.
struct Read
{
    std::unique_ptr<QTextDocument> question = CreateHiddenEditor();
    std::unique_ptr<QTextDocument> note = CreateHiddenEditor();
    bool hasQuestion = false;
};

// The question part is read only when its RTF is non-empty; otherwise hasQuestion stays false and
// the question document stays empty.
Read readBack(Bookmark b)
{
    QByteArray note;
    QByteArray question;
    SplitQuestionAndNote(Items().ContentFileName(b), note, question);
    Read r;
    ReadRtf(*r.note, note);
    r.hasQuestion = !question.isEmpty();
    if (r.hasQuestion)
        ReadRtf(*r.question, question);
    return r;
}

// Walks every fragment of every block and stops at the first one with an image format.
bool hasPicture(const QTextDocument &document)
{
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().isImageFormat())
                return true;
        }
    }
    return false;
}

} // namespace

void TestGettingStarted::addsLessonsDueAtOnce()
{
    Store store;
    QVERIFY(IsCollectionEmpty(store.tree));
    const QString id = AddGettingStarted(store.tree);
    QVERIFY(!IsCollectionEmpty(store.tree));

    const QModelIndex category = FindCategory(store.tree, id);
    QVERIFY(category.isValid());
    QCOMPARE(category.parent(), AllNode(store.tree));
    QCOMPARE(store.tree.node(category)->Name, QStringLiteral("Getting Started"));
    QCOMPARE(store.tree.node(category)->Kind, CategoryKindUser);

    const QList<Bookmark> notes = notesOf(id);
    // The lesson count may vary between 6 and 8; on failure the message prints the actual count.
    QVERIFY2(notes.size() >= 6 && notes.size() <= 8, qPrintable(QString::number(notes.size())));
    int questions = 0;
    int pictures = 0;
    int links = 0;
    QStringList titles;
    for (const Bookmark b : notes) {
        const Read r = readBack(b);
        const QString text = r.note->toPlainText();
        QVERIFY2(!text.trimmed().isEmpty(), qPrintable(Items().GetTitle(b)));
        titles << Items().GetTitle(b);
        // A bool adds 0 or 1, so each counter ends as the number of notes with that feature.
        questions += r.hasQuestion && !r.question->toPlainText().trimmed().isEmpty();
        pictures += hasPicture(*r.note);
        links += !FindLinks(text).isEmpty();
        // Learn starts on them straight away.
        QVERIFY(Items().IsDue(b));
        // Now() is the fixed Wednesday, so every lesson must be due no later than that moment.
        QVERIFY(Items().GetDueDate(b) <= Now());
        QCOMPARE(Items().GetStatus(b), StatusActive);
    }
    QVERIFY(questions >= 1);
    QVERIFY(pictures >= 1);
    QVERIFY(links >= 1);
    for (const QString &title : titles)
        QVERIFY2(!title.trimmed().isEmpty() && title != QLatin1String("Picture"), qPrintable(titles.join(u'|')));

    // Both files hold them, as after any change.
    TCategoryTree again;
    // A fresh tree and a recreated, reloaded table hold only what was written, so the equal counts
    // prove the write reached both stores.
    LoadCategories(again);
    QCOMPARE(CategoryName(again, id), QStringLiteral("Getting Started"));
    Items().CreateTable();
    Items().Load();
    QCOMPARE(notesOf(id).size(), notes.size());
}

void TestGettingStarted::goesWithItsCategoryLikeAnyOther()
{
    Store store;
    // Any confirmation DeleteCategoryWithNotes asks for is answered yes.
    YesBoxes boxes;
    const QString id = AddGettingStarted(store.tree);
    const QString kept = QStringLiteral("keptkeptke");
    // A second user category with one note must survive the deletion; it leaves the table count at
    // 1 and the collection non-empty.
    store.tree.appendChild(AllNode(store.tree), {QStringLiteral("Mine"), CategoryKindUser, kept});
    Items().AddItem(kept, QStringLiteral("mine"), QByteArray("{\\rtf1 mine}"));

    // To the Trash with its notes, then gone for good and its notes with it.
    for (const int step : {CategoryTrashed, CategoryDeleted}) {
        // The category is looked up again on each pass because after the first step it sits under
        // the Trash at a different index.
        const QModelIndex node = FindCategory(store.tree, id);
        store.tree.selectionModel()->setCurrentIndex(node, QItemSelectionModel::ClearAndSelect);
        // The first call reports CategoryTrashed and the second CategoryDeleted.
        QCOMPARE(DeleteCategoryWithNotes(store.tree), step);
    }
    QVERIFY(!FindCategory(store.tree, id).isValid());
    QVERIFY(notesOf(id).isEmpty());
    QCOMPARE(Items().Table().count(), 1);
    QVERIFY(!IsCollectionEmpty(store.tree));
}

void TestGettingStarted::addedToAnEmptyCollectionOnly_data()
{
    // Each row names what the collection holds before seeding and whether that counts as empty; a
    // trashed category or a trashed note still makes it non-empty.
    QTest::addColumn<QString>("holds");
    QTest::addColumn<bool>("empty");
    QTest::addRow("nothing") << "" << true;
    QTest::addRow("a category") << "category" << false;
    QTest::addRow("a category in the Trash") << "trashed category" << false;
    QTest::addRow("a note in no category") << "note" << false;
    QTest::addRow("a note in the Trash") << "trashed note" << false;
}

void TestGettingStarted::addedToAnEmptyCollectionOnly()
{
    QFETCH(QString, holds);
    QFETCH(bool, empty);
    Store store;
    const QString id = QStringLiteral("abcdefghij");
    // The "nothing" row matches no branch and adds nothing; a QString() category id makes a note
    // in no category.
    if (holds == QLatin1String("category"))
        store.tree.appendChild(AllNode(store.tree), {QStringLiteral("Mine"), CategoryKindUser, id});
    else if (holds == QLatin1String("trashed category"))
        store.tree.appendChild(TrashNode(store.tree), {QStringLiteral("Mine"), CategoryKindUser, id});
    else if (holds == QLatin1String("note"))
        Items().AddItem(QString(), QStringLiteral("one"), QByteArray("{\\rtf1 one}"));
    else if (holds == QLatin1String("trashed note"))
        Items().AddItem(TrashCategoryId, QStringLiteral("one"), QByteArray("{\\rtf1 one}"));
    QCOMPARE(IsCollectionEmpty(store.tree), empty);
    const int categories = store.tree.rowCount(AllNode(store.tree));
    const qsizetype notes = Items().Table().count();
    const QString added = AddGettingStarted(store.tree);
    QCOMPARE(added.isEmpty(), !empty);
    // int(empty) adds 1 or 0, so an empty collection gains exactly one category under All, and any
    // other gains none and no notes, with an empty id returned.
    QCOMPARE(store.tree.rowCount(AllNode(store.tree)), categories + int(empty));
    QCOMPARE(Items().Table().count() > notes, empty);
}

void TestGettingStarted::failedWriteTakesItAllOutAgain()
{
    Store store;
    SetCollectionReadOnly(true);
    // The guard makes the collection writable again even when a failed check returns early, so
    // later tests can write.
    const auto writable = qScopeGuard([] { SetCollectionReadOnly(false); });
    QVERIFY_THROWS_EXCEPTION(AppError, AddGettingStarted(store.tree));
    // After the AppError nothing the call added remains: no category under All and no notes.
    QCOMPARE(store.tree.rowCount(AllNode(store.tree)), 0);
    QCOMPARE(Items().Table().count(), 0);
    QVERIFY(IsCollectionEmpty(store.tree));
}

QTEST_MAIN(TestGettingStarted)
#include "test_getting_started.moc"
