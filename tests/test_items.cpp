/*
 * Tests of the note store reached through Items(): adding notes and their first schedule, title
 * limits, saving with one backup generation, loading, due checks, bookmarks across deletions,
 * category deletions, behaviour when file writes fail, refusal of unsafe ids, and change
 * announcements. Items() is one shared store, so init empties its table before every test, and
 * each test opens an AppFolderFixture before touching files. Tests that check derived dates pin
 * the clock with SetNowForTesting and the random draw with SetRandomForTesting, so the expected
 * values can be written out exactly. Records are reached through Bookmark handles, and some tests
 * write record fields directly to set up cases the store's own calls would not produce.
 */
#include "app_error.h"
#include "app_folder_fixture.h"
#include "file_size_limit.h"
#include "clock.h"
#include "items.h"
#include "notes_on_disk.h"
#include "paths.h"
#include "random.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>

namespace {

// Wednesday 16 December 2026, 10:30.
const TDateTime Wednesday = ToDateTime(QDateTime(QDate(2026, 12, 16), QTime(10, 30)));

// Copies the table's bookmarks in its iteration order, so tests can index loaded notes by position
// and compare orders after deletions, saves and loads.
QList<Bookmark> bookmarks()
{
    QList<Bookmark> out;
    for (Bookmark b : Items().Table())
        out << b;
    return out;
}

} // namespace

class TestItems : public QObject
{
    Q_OBJECT

private slots:
    // The store outlives each test, so without a fresh table records from one test would show up
    // in the next.
    void init() { Items().CreateTable(); }

    void addItemGivesTheFirstSchedule();
    void titlesAreCutAt128Characters();
    void saveKeepsOneBackupGeneration();
    void loadReadsWhatSaveWrote();
    void isDue_data();
    void isDue();
    void bookmarksStayValidWhileOthersGo();
    void deleteCategoryItems();
    void unreadableTableStopsTheLoadAndIsLeftAlone();
    void failedSaveLeavesTheTableInPlace();
    void failedContentWriteLeavesTheOldContent();
    void unsafeIdsNeverBecomeFileNames();
    void storeAnnouncesItsChanges();
};

void TestItems::addItemGivesTheFirstSchedule()
{
    AppFolderFixture folder;
    SetNowForTesting(Wednesday);
    // Always returns the largest possible draw, bound - 1, so the first due date lands at the late
    // end of its spread.
    SetRandomForTesting([](int bound) { return bound - 1; });
    const QByteArray content = "{\\rtf1 hello}";
    const Bookmark b = Items().AddItem(QStringLiteral("cat0000001"), QStringLiteral("hello"), content);
    QVERIFY(b);

    const NoteRecord &r = Items().Table().record(b);
    QCOMPARE(r.createdDate, Wednesday);
    // With the largest draw the offset past one day is 32767/32768 of a twelfth of a day, so the
    // note falls due just under two hours after this time tomorrow.
    QCOMPARE(r.dueDate, Wednesday + 1 + (32767.0 / 32768.0) / 12);
    QCOMPARE(r.easiness, 2.5);
    QCOMPARE(r.iterations, 1);
    QCOMPARE(r.lastGrade, 4);
    QCOMPARE(r.status, 1);
    QCOMPARE(r.lastInterval, 0);
    QCOMPARE(Items().GetCategoryId(b), QStringLiteral("cat0000001"));
    // The unique id is ten characters long, and the content file is named from it.
    QCOMPARE(Items().GetUniqueId(b).size(), 10);
    // The content goes to its own file at once, unlike the table, which stays in memory until a
    // save.
    QCOMPARE(readFile(GetItemFileName(Items().GetUniqueId(b))), content);
    // Due only from tomorrow onwards, so a fresh note is neither due nor completed.
    QVERIFY(!Items().IsDue(b));
    QVERIFY(!Items().IsCompleted(b));

    // With the smallest draw the note is due exactly a day later.
    SetRandomForTesting([](int) { return 0; });
    // An empty category id and empty content are both accepted.
    const Bookmark early = Items().AddItem(QString(), QStringLiteral("x"), QByteArray());
    QCOMPARE(Items().GetDueDate(early), Wednesday + 1);
    QCOMPARE(Items().Table().count(), 2);
    // Nothing is written to the table file by adding.
    QVERIFY(!QFile::exists(GetItemsFileName()));
}

void TestItems::titlesAreCutAt128Characters()
{
    AppFolderFixture folder;
    const QString longTitle(300, QLatin1Char('x'));
    const Bookmark b = Items().AddItem(QString(), longTitle, QByteArray());
    QCOMPARE(Items().GetTitle(b), longTitle.left(128));
    Items().SetTitle(b, QString(200, QLatin1Char('y')));
    QCOMPARE(Items().GetTitle(b), QString(128, QLatin1Char('y')));
    // An emoji across the limit goes whole rather than leaving half of it.
    const QString emoji = QString(127, QLatin1Char('z')) + QStringLiteral(u"\U0001F600 more");
    Items().SetTitle(b, emoji);
    // The 127 z's take places 1 to 127, and the emoji's two UTF-16 units would take 128 and 129,
    // so the cut at 128 drops the emoji and all that follows it.
    QCOMPARE(Items().GetTitle(b), QString(127, QLatin1Char('z')));
}

void TestItems::saveKeepsOneBackupGeneration()
{
    AppFolderFixture folder;
    Items().AddItem(QString(), QStringLiteral("first"), QByteArray());
    // Compact writes the table file; on this first write there is no earlier table to keep, so no
    // backup appears.
    Items().Compact();
    QVERIFY(QFile::exists(GetItemsFileName()));
    QVERIFY(!QFile::exists(GetItemsBackupFileName()));
    const QByteArray firstSave = readFile(GetItemsFileName());

    const Bookmark b = Items().AddItem(QString(), QStringLiteral("second"), QByteArray());
    Items().Compact();
    // The second write turns the previous table file into the backup.
    QCOMPARE(readFile(GetItemsBackupFileName()), firstSave);
    const QByteArray secondSave = readFile(GetItemsFileName());
    QVERIFY(secondSave.contains("second"));

    // A changed title reaches the file only at the next write.
    Items().SetTitle(b, QStringLiteral("renamed"));
    // SetTitle only changes the record in memory.
    QVERIFY(!readFile(GetItemsFileName()).contains("renamed"));
    Items().Compact();
    // Each write keeps just the one table before it: the first save is no longer anywhere.
    QCOMPARE(readFile(GetItemsBackupFileName()), secondSave);
    QVERIFY(readFile(GetItemsFileName()).contains("renamed"));

    // The folder holds the table, its backup and the content files; nothing half written.
    const QStringList left = QDir(GetDataFolder()).entryList(QDir::Files);
    // The filter keeps only names containing "Items.xml", so exactly the table and its backup
    // match.
    QCOMPARE(left.filter(QStringLiteral("Items.xml")), (QStringList {"Items.xml", "Items.xml.Backup"}));
    // Four files: the table, its backup and the two notes' content files, even though both notes
    // were added with empty content.
    QCOMPARE(left.size(), 4);
    // The backup before the last is removed off the save's path, and soon.
    QTRY_COMPARE(QDir(GetDataFolder()).entryList(QDir::Files | QDir::Hidden).size(), 4);
}

void TestItems::loadReadsWhatSaveWrote()
{
    AppFolderFixture folder;
    SetNowForTesting(ToDateTime(QDateTime(QDate(2026, 12, 16), QTime(0, 0))));
    // Markup characters, a line break, a backslash and a non-ASCII letter all have to survive
    // writing to the file and reading back.
    const QString title = QStringLiteral(u"<&> line\nbreak \\ \u00e9");
    const Bookmark b = Items().AddItem(QStringLiteral("cat0000001"), title, QByteArray());
    Items().AddItem(TrashCategoryId, QStringLiteral("in the trash"), QByteArray());
    // The expected value after the load is this same float-rounded number, so whatever precision
    // the file keeps must give it back exactly.
    Items().Table().record(b).easiness = double(2.6f);
    Items().Compact();
    const QByteArray saved = readFile(GetItemsFileName());
    // The creation date is stored as a date alone, year, month and day, with no time.
    QVERIFY(saved.contains("CreatedDate=\"20261216\""));

    // Emptying the table first makes sure that every record seen afterwards came from the file.
    Items().CreateTable();
    Items().Load();
    const QList<Bookmark> loaded = bookmarks();
    // The trashed note is loaded as well; a load does not drop the Trash.
    QCOMPARE(loaded.size(), 2);
    const NoteRecord &r = Items().Table().record(loaded[0]);
    QCOMPARE(r.title, title);
    QCOMPARE(r.createdDate, ToDateTime(QDateTime(QDate(2026, 12, 16), QTime(0, 0))));
    QCOMPARE(r.easiness, double(2.6f));
    QCOMPARE(r.categoryId, QStringLiteral("cat0000001"));
    QCOMPARE(Items().GetCategoryId(loaded[1]), TrashCategoryId);
    Items().Save();
    // A save straight after the load reproduces the file byte for byte, so nothing is lost or
    // reformatted on the way through.
    QCOMPARE(readFile(GetItemsFileName()), saved);

    // Neither the file nor its backup: an empty table.
    QFile::remove(GetItemsFileName());
    QFile::remove(GetItemsBackupFileName());
    Items().Load();
    // Both files missing is not an error: the load gives an empty table.
    QVERIFY(Items().Table().isEmpty());
}

void TestItems::isDue_data()
{
    // Each row sets a due date and a status for a note checked at the fixed time Wednesday 10:30.
    QTest::addColumn<QDateTime>("due");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("isDue");
    // Due is judged by day: anything up to the end of today counts, and 00:00 tomorrow does not.
    QTest::addRow("23:59 today") << QDateTime(QDate(2026, 12, 16), QTime(23, 59)) << 1 << true;
    QTest::addRow("a week ago") << QDateTime(QDate(2026, 12, 9), QTime(8, 0)) << 1 << true;
    QTest::addRow("00:00 tomorrow") << QDateTime(QDate(2026, 12, 17), QTime(0, 0)) << 1 << false;
    // Only status 1 can be due; status 2 counts as completed and status 0 as neither.
    QTest::addRow("completed, a week ago") << QDateTime(QDate(2026, 12, 9), QTime(8, 0)) << 2 << false;
    QTest::addRow("no status") << QDateTime(QDate(2026, 12, 9), QTime(8, 0)) << 0 << false;
}

void TestItems::isDue()
{
    QFETCH(QDateTime, due);
    QFETCH(int, status);
    QFETCH(bool, isDue);
    AppFolderFixture folder;
    SetNowForTesting(Wednesday);
    const Bookmark b = Items().AddItem(QString(), QStringLiteral("n"), QByteArray());
    // The fields are written straight into the record, so the check sees exactly the row's date
    // and status.
    Items().Table().record(b).dueDate = ToDateTime(due);
    Items().Table().record(b).status = status;
    QCOMPARE(Items().IsDue(b), isDue);
    QCOMPARE(Items().IsCompleted(b), status == 2);
}

void TestItems::bookmarksStayValidWhileOthersGo()
{
    AppFolderFixture folder;
    QList<Bookmark> added;
    for (int i = 0; i < 5; ++i)
        added << Items().AddItem(QString(), QString::number(i), QByteArray());
    // Read before the deletion, while the bookmark still names a live record.
    const QString deletedFile = Items().ContentFileName(added[1]);
    QVERIFY(QFile::exists(deletedFile));
    Items().DeleteItem(added[1]);
    Items().DeleteItem(added[3]);
    // The text goes once no table on disk names the note any more.
    QVERIFY(QFile::exists(deletedFile));
    // The save writes a table without the deleted notes, and only then are their content files
    // removed.
    Items().Save();
    QVERIFY(!QFile::exists(deletedFile));
    QCOMPARE(Items().GetTitle(added[4]), QStringLiteral("4"));
    // A bookmark of a deleted record throws instead of reaching another record.
    QVERIFY_THROWS_EXCEPTION(AppError, Items().GetTitle(added[1]));

    // A new note goes last, even where an old record's place is reused, and
    // the old note's bookmark stays dead.
    const Bookmark later = Items().AddItem(QString(), QStringLiteral("5"), QByteArray());
    // Even if the new note reuses the freed slot, the old bookmark stays invalid.
    QVERIFY(!Items().Table().isValid(added[3]));
    QStringList order;
    for (Bookmark b : bookmarks())
        order << Items().GetTitle(b);
    // Deleted notes leave no gaps, and the new note comes after every older one.
    QCOMPARE(order, (QStringList {"0", "2", "4", "5"}));
    QCOMPARE(Items().GetTitle(later), QStringLiteral("5"));

    // The order survives a save and a load.
    Items().Save();
    // The load replaces the table, so these bookmarks are newly read.
    Items().Load();
    order.clear();
    for (Bookmark b : bookmarks())
        order << Items().GetTitle(b);
    QCOMPARE(order, (QStringList {"0", "2", "4", "5"}));
}

void TestItems::deleteCategoryItems()
{
    AppFolderFixture folder;
    const QString category = QStringLiteral("cat0000001");
    QList<Bookmark> inCategory;
    for (int i = 0; i < 3; ++i)
        inCategory << Items().AddItem(category, QStringLiteral("c%1").arg(i), "text");
    const Bookmark other = Items().AddItem(QString(), QStringLiteral("other"), "text");
    const Bookmark trashed = Items().AddItem(TrashCategoryId, QStringLiteral("trashed"), "text");
    QStringList files;
    for (Bookmark b : inCategory)
        files << Items().ContentFileName(b);
    // This content file is gone before the deletion starts, and the deletion must still go
    // through.
    QVERIFY(QFile::remove(files[1])); // a missing content file is no error

    // Deletes the category's three notes and their content files, while the untouched category and
    // the Trash keep theirs.
    Items().DeleteCategoryItems(category);
    // Two records are left: the note of no category and the trashed one.
    QCOMPARE(Items().Table().count(), 2);
    for (const QString &f : files)
        QVERIFY(!QFile::exists(f));
    QVERIFY(QFile::exists(Items().ContentFileName(other)));
    QVERIFY(QFile::exists(Items().ContentFileName(trashed)));
    // The deletions are on disk.
    const QByteArray saved = NotesOnDisk();
    // Titles as attributes: a random id may hold "c0" too.
    QVERIFY(saved.contains("Title=\"other\"") && saved.contains("Title=\"trashed\"")
            && !saved.contains("Title=\"c0\""));
}

void TestItems::unreadableTableStopsTheLoadAndIsLeftAlone()
{
    AppFolderFixture folder;
    // A document cut off in the middle of an element, so it cannot be parsed.
    const QByteArray broken = "<?xml version=\"1.0\"?><DATAPACKET><METADATA><FIELDS><FIELD attrname=\"Title\"";
    writeFile(GetItemsFileName(), broken);
    try {
        Items().Load();
        QFAIL("a broken table was accepted");
    } catch (const AppError &e) {
        // The error names the file in native separators and says why the load failed.
        QVERIFY2(e.message().contains(QDir::toNativeSeparators(GetItemsFileName())), qPrintable(e.message()));
        QVERIFY2(e.message().contains(QStringLiteral("not a valid XML document")), qPrintable(e.message()));
    }
    // Nothing from the broken file gets into the table.
    QVERIFY(Items().Table().isEmpty());
    // The unreadable file is left as it was, and no backup is made from it.
    QCOMPARE(readFile(GetItemsFileName()), broken);
    QVERIFY(!QFile::exists(GetItemsBackupFileName()));
}

void TestItems::failedSaveLeavesTheTableInPlace()
{
    AppFolderFixture folder;
    Items().AddItem(QString(), QStringLiteral("first"), QByteArray());
    Items().Compact();
    Items().AddItem(QString(), QStringLiteral("second"), QByteArray());
    Items().Compact();
    const QByteArray table = readFile(GetItemsFileName());
    const QByteArray backup = readFile(GetItemsBackupFileName());

    // Fifty more rows make the next table larger than the limit set just below.
    for (int i = 0; i < 50; ++i)
        Items().AddItem(QString(), QStringLiteral("a note that makes the table grow"), QByteArray());
    {
        // Sized 100 bytes above the current table, which the added rows outgrow, so the write of
        // the new table fails while this object lives.
        const FileSizeLimit full(table.size() + 100);
        QVERIFY_THROWS_EXCEPTION(AppError, Items().Compact());
    }
    // Both the table and the backup are as they were before the failed write.
    QCOMPARE(readFile(GetItemsFileName()), table);
    QCOMPARE(readFile(GetItemsBackupFileName()), backup);
    // No half-written file named after the table stays behind.
    QCOMPARE(QDir(GetDataFolder()).entryList({QStringLiteral("Items.xml*")}, QDir::Files).size(), 2);

    // Once there is room again, the save goes through.
    Items().Compact();
    // Outside the limit the write succeeds, and the table from before becomes the backup.
    QCOMPARE(readFile(GetItemsBackupFileName()), table);
}

void TestItems::failedContentWriteLeavesTheOldContent()
{
    AppFolderFixture folder;
    const Bookmark b = Items().AddItem(QString(), QStringLiteral("n"), "old text");
    {
        // A limit of 4 bytes, which both the new content and the added note's content exceed.
        const FileSizeLimit full(4);
        // The failed write throws, and the old content file must survive it.
        QVERIFY_THROWS_EXCEPTION(AppError, Items().WriteContent(b, "new text that does not fit"));
        // The note whose content could not be written is not kept in the table either.
        QVERIFY_THROWS_EXCEPTION(AppError, Items().AddItem(QString(), QStringLiteral("m"), "another long text"));
    }
    QCOMPARE(Items().Table().count(), 1);
    QCOMPARE(readFile(Items().ContentFileName(b)), QByteArray("old text"));
    // The data folder holds only the first note's content file, with no partial file from either
    // failure.
    QCOMPARE(QDir(GetDataFolder()).entryList(QDir::Files).size(), 1);
}

void TestItems::unsafeIdsNeverBecomeFileNames()
{
    AppFolderFixture folder;
    // A file that a crafted id would reach outside the data folder.
    const QString victim = folder.path() + QStringLiteral("/victim.rtf");
    writeFile(victim, "keep me");
    // A table with one row whose UniqueId holds a relative path and one row with no UniqueId at
    // all.
    writeFile(GetItemsFileName(),
              "<DATAPACKET><METADATA><FIELDS>"
              "<FIELD attrname=\"Title\" fieldtype=\"string.uni\" WIDTH=\"256\"/>"
              "<FIELD attrname=\"CategoryId\" fieldtype=\"string\" WIDTH=\"10\"/>"
              "<FIELD attrname=\"UniqueId\" fieldtype=\"string\" WIDTH=\"10\"/>"
              "</FIELDS></METADATA><ROWDATA>"
              "<ROW Title=\"crafted\" CategoryId=\"cat0000001\" UniqueId=\"../victim\"/>"
              "<ROW Title=\"no id\" CategoryId=\"cat0000001\"/>"
              "</ROWDATA></DATAPACKET>");
    Items().Load();
    const QList<Bookmark> loaded = bookmarks();
    // Both rows still load; the bad id makes the note lose its content file, not its record.
    QCOMPARE(loaded.size(), 2);
    // An unusable id gives no file name at all, so no path can be built from it.
    QVERIFY(Items().ContentFileName(loaded[0]).isEmpty());
    QVERIFY(Items().ContentFileName(loaded[1]).isEmpty());
    // Writing content to such a note throws rather than writing anywhere.
    QVERIFY_THROWS_EXCEPTION(AppError, Items().WriteContent(loaded[0], "overwrite"));
    // Deleting the notes removes their records without removing any file for them.
    Items().DeleteCategoryItems(QStringLiteral("cat0000001"));
    QVERIFY(Items().Table().isEmpty());
    QCOMPARE(readFile(victim), QByteArray("keep me"));
}

// Whoever shows or indexes notes learns of every change from the store: one
// announcement per change, or per batch of changes, naming the notes.
void TestItems::storeAnnouncesItsChanges()
{
    AppFolderFixture folder;
    // The notesChanged argument is the list of unique ids of the changed notes.
    QSignalSpy changed(&Items(), &TItems::notesChanged);
    QSignalSpy replaced(&Items(), &TItems::tableReplaced);
    const Bookmark a = Items().AddItem(QStringLiteral("cat0000001"), QStringLiteral("a"), "{\\rtf1 a}");
    const QString idA = Items().GetUniqueId(a);
    QCOMPARE(changed.size(), 1);
    // A single add gives one signal, naming the new note.
    QCOMPARE(changed.takeFirst().at(0).toStringList(), QStringList {idA});

    Bookmark b;
    {
        // While a batch is open no signal is sent; nested batches only add to it, and the signal
        // comes when the outermost batch ends.
        const TItems::ChangeBatch batch(Items());
        b = Items().AddItem(QStringLiteral("cat0000001"), QStringLiteral("b"), "{\\rtf1 b}");
        Items().GradeItem(a, 5);
        {
            const TItems::ChangeBatch inner(Items());
            Items().SetTitle(b, QStringLiteral("b2"));
        }
        // The inner batch has ended, but the outer one is still open, so nothing has been sent
        // yet.
        QCOMPARE(changed.size(), 0);
    }
    QCOMPARE(changed.size(), 1);
    QStringList ids = changed.takeFirst().at(0).toStringList();
    // The new note appears more than once, as added and as renamed, so duplicates are dropped
    // before the ids are compared in order of first change.
    ids.removeDuplicates();
    QCOMPARE(ids, (QStringList {Items().GetUniqueId(b), idA}));

    // A failed note is taken out again and never announced.
    {
        const FileSizeLimit full(4);
        QVERIFY_THROWS_EXCEPTION(
            AppError, Items().AddItem(QStringLiteral("cat0000001"), QStringLiteral("c"), "{\\rtf1 too long}"));
    }
    // The note whose content write failed is removed again without any signal.
    QCOMPARE(changed.size(), 0);

    const QString idB = Items().GetUniqueId(b);
    Items().DeleteItem(b);
    // A deletion is announced with the id the note had.
    QCOMPARE(changed.takeFirst().at(0).toStringList(), QStringList {idB});

    // A load announces the whole table once, when it is read.
    Items().Save();
    // Writing the table does not count as replacing it.
    QCOMPARE(replaced.size(), 0);
    Items().Load();
    // A load sends tableReplaced once and no notesChanged for its rows.
    QCOMPARE(replaced.size(), 1);
    QCOMPARE(changed.size(), 0);
}

// QTEST_GUILESS_MAIN runs these tests without a GUI application, as the store needs no widgets.
QTEST_GUILESS_MAIN(TestItems)
#include "test_items.moc"
