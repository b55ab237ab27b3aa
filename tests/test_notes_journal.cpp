/*
 * Tests how notes are saved: each save appends a small record to a journal beside the table file,
 * compaction folds that journal into the table, and a load after a crash, a damaged journal, a
 * foreign file or a journal replaced by another program gives back only the saved notes. dayOfWork
 * performs a sequence of saves and records the files and the in-memory notes after each one. Tests
 * then put chosen files back with putFiles and reload them through loadedNotes. Notes are always
 * compared as savePacket bytes. init resets the table, options and clock before each test, and
 * cleanup clears the global read-only flag after it.
 */
#include "app_error.h"
#include "app_folder_fixture.h"
#include "clock.h"
#include "collection_state.h"
#include "file_size_limit.h"
#include "items.h"
#include "notes_journal.h"
#include "notes_on_disk.h"
#include "options.h"
#include "paths.h"
#include "shown_boxes.h"
#include "snapshot_points.h"
#include "snapshots.h"

#include <QDir>
#include <QScopeGuard>
#include <QTest>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// A fixed time that init sets as now, so every run dates its saves the same way.
const TDateTime Wednesday = ToDateTime(QDateTime(QDate(2026, 12, 16), QTime(10, 30)));

// What a crash may leave in the data folder: the two files, each possibly missing.
struct DiskFiles
{
    // nullopt means the file did not exist, which is not the same as an empty file.
    std::optional<QByteArray> table;
    std::optional<QByteArray> journal;
};

// Reads only the files that exist, so putFiles can later recreate the same absence as well as the
// same contents.
DiskFiles filesNow()
{
    DiskFiles files;
    if (QFile::exists(GetItemsFileName()))
        files.table = readFile(GetItemsFileName());
    if (QFile::exists(GetItemsJournalFileName()))
        files.journal = readFile(GetItemsJournalFileName());
    return files;
}

void putFiles(const DiskFiles &files)
{
    // Both files are removed first, so a file absent from the snapshot is also absent on disk
    // afterwards rather than left over from an earlier state.
    QFile::remove(GetItemsFileName());
    QFile::remove(GetItemsJournalFileName());
    if (files.table)
        writeFile(GetItemsFileName(), *files.table);
    if (files.journal)
        writeFile(GetItemsJournalFileName(), *files.journal);
}

// The notes in memory, in the table file's layout.
QByteArray notesInMemory()
{
    // Both the notes loaded from disk and the notes in memory pass through this serialization, so
    // comparing the resulting bytes compares the whole collection.
    return Items().Table().savePacket();
}

// Returns the first note with this title in table order, or a default Bookmark when none has it;
// the test at 461 relies on that default being false.
Bookmark noteTitled(const QString &title)
{
    for (const Bookmark b : Items().Table()) {
        if (Items().GetTitle(b) == title)
            return b;
    }
    return {};
}

// A day's work, one save after each change: the files after each save that
// returned, and the notes each of them stands for.
struct Step
{
    DiskFiles files;
    QByteArray notes;
};

// Produces nine steps: index 0 after the first save, index 1 after Compact, and indexes 2 to 8
// after one save each. Each step's notes are the state that a reload of its files must reproduce.
std::vector<Step> dayOfWork()
{
    std::vector<Step> steps;
    const auto saved = [&steps] {
        // The files are captured only after Save has returned, so each step is a state the program
        // reported as saved.
        Items().Save();
        steps.push_back({filesNow(), notesInMemory()});
    };
    for (const char *title : {"alpha", "beta", "gamma"})
        Items().AddItem(QStringLiteral("cat0000001"), QLatin1String(title), "{\\rtf1 x}");
    saved();
    // Compaction is recorded without a save; step 1 therefore has a table file and no journal,
    // which savesAppendOnlyTheChange checks.
    Items().Compact();
    steps.push_back({filesNow(), notesInMemory()});
    Items().GradeItem(noteTitled(QStringLiteral("alpha")), 4);
    saved();
    // Two notes in one save come back in their order.
    Items().AddItem(QString(), QStringLiteral("delta"), "{\\rtf1 d}");
    Items().AddItem(QString(), QStringLiteral("epsilon"), "{\\rtf1 e}");
    saved();
    Items().SetTitle(noteTitled(QStringLiteral("beta")), QStringLiteral(u"beta \u00e9dit\u00e9e <&>"));
    Items().SetCategoryId(noteTitled(QStringLiteral("gamma")), QStringLiteral("cat0000002"));
    saved();
    Items().PostponeItem(noteTitled(QStringLiteral("delta")));
    saved();
    Items().RestartItem(noteTitled(QStringLiteral("epsilon")), 2.5f);
    saved();
    Items().DeleteItem(noteTitled(QStringLiteral("alpha")));
    saved();
    Items().GradeItem(noteTitled(QStringLiteral("gamma")), 2);
    saved();
    return steps;
}

QByteArray loadedNotes()
{
    // The table is emptied before loading, so the result comes from disk alone. This also makes a
    // second call a genuine fresh reload.
    Items().CreateTable();
    Items().Load();
    return notesInMemory();
}

// Sets or clears the file's append-only flag, which refuses its removal but
// not its appends; false where the file system or the user's rights have none.
bool setAppendOnly(const QString &fileName, bool on)
{
    const int fd = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    // The chained result means the flags are never set from an unread value. The descriptor is
    // closed whether or not the calls succeed.
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? flags | FS_APPEND_FL : flags & ~FS_APPEND_FL;
    done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return done;
}

// Answers every question with the button given, keeping the texts asked.
struct ChoiceBoxes : ShownBoxes
{
    // The handler is registered for the object's lifetime and cleared in the destructor, so no
    // later test's questions reach a destroyed object.
    explicit ChoiceBoxes(int choice) : choice(choice) { SetMessageBoxHandler(this); }
    ~ChoiceBoxes() override { SetMessageBoxHandler(nullptr); }
    int askChoice(const QString &, const QString &text, const QStringList &) override
    {
        asked << text;
        return choice;
    }
    int choice;
    QStringList asked;
};

} // namespace

// QTest runs each private slot as a test; a slot ending in _data supplies the rows for the test of
// the same name.
class TestNotesJournal : public QObject
{
    Q_OBJECT

private slots:
    void init();
    // Some tests make the collection read-only through global state, so it is cleared after every
    // test to keep it from affecting the next one.
    void cleanup() { SetCollectionReadOnly(false); }

    void savesAppendOnlyTheChange();
    void crashPoints_data();
    void crashPoints();
    void tornTailIsCutOffBeforeTheNextAppend();
    void damageBeforeTheEndAsksFirst_data();
    void damageBeforeTheEndAsksFirst();
    void damagedJournalWaysOn_data();
    void damagedJournalWaysOn();
    void wholeTableWhereTheJournalCannotServe_data();
    void wholeTableWhereTheJournalCannotServe();
    void journalLeftBesideAWholeTableIsNeverOlder();
    void compactsOnceTheJournalGrows();
    void failedAppendLeavesTheJournalWhole();
    void journalChangedElsewhereIsKeptAside();
    void snapshotsHoldTheWholeCollection();
    void readOnlyCollectionReadsTheJournalAndWritesNothing();
};

void TestNotesJournal::init()
{
    // Drops any notes a previous test left in memory.
    Items().CreateTable();
    Options().SetDefaults();
    // The day's snapshot would fold the journal in at unforeseen saves.
    Options().SnapshotsKept = 0;
    SetNowForTesting(Wednesday);
}

void TestNotesJournal::savesAppendOnlyTheChange()
{
    AppFolderFixture folder;
    const std::vector<Step> steps = dayOfWork();
    const Step &compacted = steps[1];
    QVERIFY(compacted.files.table && !compacted.files.journal);
    const Step &last = steps.back();
    // The table stays as compacted; the journal grows by a small record per save.
    QCOMPARE(last.files.table, compacted.files.table);
    QVERIFY(last.files.journal);
    // The loop starts at 3 because step 1 has no journal, so step 2 is the first step with a
    // journal to compare against. For example, i = 3 measures what the save after adding delta and
    // epsilon appended to step 2's journal.
    for (size_t i = 3; i < steps.size(); ++i) {
        const qsizetype grown = steps[i].files.journal->size() - steps[i - 1].files.journal->size();
        QVERIFY2(grown > 0 && grown < 400, qPrintable(QString::number(grown)));
        // The old journal must be a prefix of the new one: every save only appends.
        QVERIFY(steps[i].files.journal->startsWith(*steps[i - 1].files.journal));
    }
    QCOMPARE(Items().UnsavedNoteCount(), 0);
    QCOMPARE(loadedNotes(), last.notes);
    // The deleted note's text went once the journal said so.
    QCOMPARE(QDir(GetDataFolder()).entryList({QStringLiteral("*.rtf")}).size(), 4);

    // Folded in, Items.xml alone holds the collection.
    Items().Compact();
    QVERIFY(!QFile::exists(GetItemsJournalFileName()));
    NotesTable table;
    table.loadPacket(readFile(GetItemsFileName()));
    QCOMPARE(table.savePacket(), last.notes);
    // The backup holds the table as compacted at step 1, which is the table this compaction
    // replaced.
    QCOMPARE(readFile(GetItemsBackupFileName()), *compacted.files.table);
}

void TestNotesJournal::crashPoints_data()
{
    // "-" stands for an absent file, since a QByteArray column cannot hold an optional.
    QTest::addColumn<QByteArray>("table"); // "-": no file
    QTest::addColumn<QByteArray>("journal");
    QTest::addColumn<QByteArray>("strayFile"); // a table half written, left under its new name
    QTest::addColumn<QByteArray>("expected");

    AppFolderFixture folder;
    // QTest does not run init before a data function, so the resets this data function needs are
    // repeated here.
    Items().CreateTable();
    Options().SnapshotsKept = 0;
    const std::vector<Step> steps = dayOfWork();
    const auto bytes = [](const std::optional<QByteArray> &file) { return file ? *file : QByteArray("-"); };
    // One row per step: a crash right after that save returned must load exactly that step's
    // notes.
    for (size_t i = 0; i < steps.size(); ++i) {
        QTest::addRow("killed after save %d", int(i))
            << bytes(steps[i].files.table) << bytes(steps[i].files.journal) << QByteArray() << steps[i].notes;
    }

    // The last append cut short anywhere: in its header, in its payload, or
    // with the file grown but its blocks never written.
    const Step &before = steps[steps.size() - 2];
    // tail is the bytes the last save appended. Adding any prefix of it to the previous journal
    // gives a torn append, and each such row expects the notes from before that save.
    const QByteArray tail = steps.back().files.journal->mid(before.files.journal->size());
    for (const qsizetype cut :
         {qsizetype(1), qsizetype(8), qsizetype(15), qsizetype(16), qsizetype(17), tail.size() / 2, tail.size() - 1}) {
        QTest::addRow("killed during an append, %lld of %lld bytes written", qlonglong(cut), qlonglong(tail.size()))
            << *before.files.table << *before.files.journal + tail.left(cut) << QByteArray() << before.notes;
    }
    // The same length of zero bytes stands for a file that grew while its data was never written.
    QTest::addRow("killed during an append, its blocks never written")
        << *before.files.table << *before.files.journal + QByteArray(tail.size(), '\0') << QByteArray() << before.notes;

    // Compaction of the last state: the table written, then the journal removed.
    Items().Compact();
    const QByteArray compactedTable = readFile(GetItemsFileName());
    const Step &last = steps.back();
    // Half of the compacted table lies under a temporary name next to the untouched table and
    // journal; the load is expected to ignore it.
    QTest::addRow("killed during compaction")
        << *last.files.table << *last.files.journal << compactedTable.left(compactedTable.size() / 2) << last.notes;
    // Here the new table already holds every journaled change. Replaying the old journal onto it
    // must still give the same notes.
    QTest::addRow("killed between the table's rename and the journal's removal")
        << compactedTable << *last.files.journal << QByteArray() << last.notes;
    QTest::addRow("compaction done") << compactedTable << QByteArray("-") << QByteArray() << last.notes;
}

void TestNotesJournal::crashPoints()
{
    QFETCH(QByteArray, table);
    QFETCH(QByteArray, journal);
    QFETCH(QByteArray, strayFile);
    QFETCH(QByteArray, expected);
    AppFolderFixture folder;
    DiskFiles files;
    if (table != "-")
        files.table = table;
    if (journal != "-")
        files.journal = journal;
    putFiles(files);
    // The suffix only has to look like a temporary name beside the table.
    if (!strayFile.isEmpty())
        writeFile(GetItemsFileName() + QStringLiteral(".new-a1b2c3"), strayFile);

    // Every change that was reported saved, and nothing else.
    QCOMPARE(loadedNotes(), expected);
    // Read a second time, the same: the start changed nothing that matters.
    QCOMPARE(loadedNotes(), expected);
}

void TestNotesJournal::tornTailIsCutOffBeforeTheNextAppend()
{
    AppFolderFixture folder;
    const std::vector<Step> steps = dayOfWork();
    const QByteArray whole = *steps.back().files.journal;
    // A few bytes of a record that was never finished are appended after the last whole one.
    writeFile(GetItemsJournalFileName(), whole + "RSJR\x10");
    QCOMPARE(loadedNotes(), steps.back().notes);
    // Loading cuts the journal back to its last whole record.
    QCOMPARE(readFile(GetItemsJournalFileName()), whole);

    // The next change follows the last whole record and is read back.
    Items().GradeItem(noteTitled(QStringLiteral("beta \u00e9dit\u00e9e <&>")), 5);
    Items().Save();
    const QByteArray expected = notesInMemory();
    // The next append starts where the whole records end, not after the torn bytes.
    QVERIFY(readFile(GetItemsJournalFileName()).startsWith(whole));
    QCOMPARE(loadedNotes(), expected);
}

void TestNotesJournal::damageBeforeTheEndAsksFirst_data()
{
    QTest::addColumn<QByteArray>("journal");
    QTest::addColumn<QString>("problem");

    AppFolderFixture folder;
    Items().CreateTable();
    Options().SnapshotsKept = 0;
    const std::vector<Step> steps = dayOfWork();
    const QByteArray journal = *steps.back().files.journal;
    // The journal's opening bytes come before any record, so the first record starts at this
    // offset; every damage row below expects that offset in its message.
    const qsizetype firstRecord = JournalFileStart().size();
    const auto changed = [&journal](qsizetype at, char byte) {
        QByteArray damaged = journal;
        damaged[at] = byte;
        return damaged;
    };
    const QString atFirst = QStringLiteral("the change saved at byte %1 is damaged").arg(firstRecord);
    QTest::addRow("a byte of the first note") << changed(firstRecord + 30, 'X') << atFirst;
    QTest::addRow("the first record's length") << changed(firstRecord + 5, '\x7f') << atFirst;
    QTest::addRow("the first record's mark") << changed(firstRecord, 'r') << atFirst;
    // Putting other bytes before the journal's opening makes the whole file unrecognisable rather
    // than damaged at a record.
    QTest::addRow("not a journal") << QByteArray("<DATAPACKET>") + journal
                                   << QStringLiteral("it is not a notes journal");

    // A record that checks but names a note by a path.
    JournalChange change;
    change.uniqueId = QStringLiteral("../escape");
    change.note = NoteRecord();
    change.note->uniqueId = change.uniqueId;
    QTest::addRow("a record that checks, with an unsafe id")
        << JournalFileStart() + EncodeJournalRecord({change})
        << QStringLiteral("the change saved at byte %1 is damaged").arg(firstRecord);
}

void TestNotesJournal::damageBeforeTheEndAsksFirst()
{
    QFETCH(QByteArray, journal);
    QFETCH(QString, problem);
    AppFolderFixture folder;
    for (const char *title : {"one", "two"})
        Items().AddItem(QString(), QLatin1String(title), QByteArray());
    // The table alone holds the two notes; the damaged journal is then written beside it.
    Items().Compact();
    const QByteArray table = readFile(GetItemsFileName());
    writeFile(GetItemsJournalFileName(), journal);

    // Button 2 is neither of the two choices damagedJournalWaysOn uses; with it, the load is
    // expected to be cancelled.
    ChoiceBoxes boxes(2);
    Items().CreateTable();
    QVERIFY_THROWS_EXCEPTION(StartCancelled, Items().Load());
    const QString expected = QStringLiteral("The notes file \"%1\" cannot be read: %2.")
                                 .arg(QDir::toNativeSeparators(GetItemsJournalFileName()), problem);
    QCOMPARE(boxes.asked.size(), 1);
    QVERIFY2(boxes.asked[0].startsWith(expected), qPrintable(boxes.asked[0]));
    // A cancelled start leaves no notes in memory, and neither file on disk is touched.
    QVERIFY(Items().Table().isEmpty());
    // Nothing written over.
    QCOMPARE(readFile(GetItemsFileName()), table);
    QCOMPARE(readFile(GetItemsJournalFileName()), journal);
}

void TestNotesJournal::damagedJournalWaysOn_data()
{
    QTest::addColumn<int>("choice"); // 0 open with the changes before, 1 restore
    QTest::addColumn<bool>("readOnly");
    QTest::addRow("open with the changes before the damage") << 0 << false;
    QTest::addRow("open a read-only collection") << 0 << true;
    QTest::addRow("restore from backup") << 1 << false;
}

void TestNotesJournal::damagedJournalWaysOn()
{
    QFETCH(int, choice);
    QFETCH(bool, readOnly);
    AppFolderFixture folder;
    Options().SnapshotsKept = 0;
    const std::vector<Step> steps = dayOfWork();
    // Steps 2 and 3 appended the journal's first two records; the third is
    // damaged with whole records after it.
    const Step &beforeDamage = steps[3];
    QByteArray journal = *steps.back().files.journal;
    // Flips one bit 30 bytes into the record appended by step 4, whose start is exactly step 3's
    // journal size. The records after it stay whole, so expected notes are those of step 3.
    journal[beforeDamage.files.journal->size() + 30] ^= 0x20;
    writeFile(GetItemsJournalFileName(), journal);
    const QByteArray table = readFile(GetItemsFileName());
    SetCollectionReadOnly(readOnly);

    ChoiceBoxes boxes(choice);
    Items().CreateTable();
    if (choice == 1) {
        // When a restore is chosen, the load throws before changing either file.
        QVERIFY_THROWS_EXCEPTION(RestoreRequested, Items().Load());
        QCOMPARE(readFile(GetItemsJournalFileName()), journal);
        QCOMPARE(readFile(GetItemsFileName()), table);
        return;
    }
    Items().Load();
    QCOMPARE(notesInMemory(), beforeDamage.notes);
    const QStringList aside = QDir(GetDataFolder()).entryList({QStringLiteral("Items.xml.journal.damaged-*")});
    // A read-only collection still shows the notes from before the damage, but it moves nothing
    // aside and writes nothing.
    if (readOnly) {
        QVERIFY(aside.isEmpty());
        QCOMPARE(readFile(GetItemsJournalFileName()), journal);
        QCOMPARE(readFile(GetItemsFileName()), table);
        return;
    }
    // The damaged journal is kept whole; the table holds what came before the damage.
    QCOMPARE(aside.size(), 1);
    // The journal set aside is byte for byte the damaged one. The live journal is gone, and the
    // table now holds the state from before the damage.
    QCOMPARE(readFile(GetDataFolder() + aside[0]), journal);
    QVERIFY(!QFile::exists(GetItemsJournalFileName()));
    QCOMPARE(loadedNotes(), beforeDamage.notes);
    // Later saves go on as usual.
    Items().GradeItem(noteTitled(QStringLiteral("delta")), 5);
    Items().Save();
    const QByteArray graded = notesInMemory();
    QCOMPARE(loadedNotes(), graded);
}

void TestNotesJournal::wholeTableWhereTheJournalCannotServe_data()
{
    QTest::addColumn<QByteArray>("rows");
    QTest::addColumn<bool>("journal");
    const QByteArray second = "<ROW Title=\"second\" UniqueId=\"bbbbbbbbbb\" Iterations=\"1\"/>";
    // Only a table whose ids are unique, non-empty, fit for a file name and free of a row state
    // lets a save use the journal; every other row expects the whole table to be rewritten.
    QTest::addRow("ids that name one note each")
        << "<ROW Title=\"first\" UniqueId=\"aaaaaaaaaa\" Iterations=\"1\"/>" + second << true;
    QTest::addRow("an id two notes carry")
        << "<ROW Title=\"first\" UniqueId=\"bbbbbbbbbb\" Iterations=\"1\"/>" + second << false;
    QTest::addRow("an empty id") << "<ROW Title=\"first\" UniqueId=\"\" Iterations=\"1\"/>" + second << false;
    QTest::addRow("no id") << "<ROW Title=\"first\" Iterations=\"1\"/>" + second << false;
    QTest::addRow("an id unfit for a file name")
        << "<ROW Title=\"first\" UniqueId=\"../aaaaaaa\" Iterations=\"1\"/>" + second << false;
    QTest::addRow("a table with a change log")
        << "<ROW RowState=\"4\" Title=\"first\" UniqueId=\"aaaaaaaaaa\" Iterations=\"1\"/>" + second << false;
}

void TestNotesJournal::wholeTableWhereTheJournalCannotServe()
{
    QFETCH(QByteArray, rows);
    QFETCH(bool, journal);
    AppFolderFixture folder;
    writeFile(GetItemsFileName(),
              "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
              "<FIELD attrname=\"Title\" fieldtype=\"string.uni\" WIDTH=\"256\"/>"
              "<FIELD attrname=\"Iterations\" fieldtype=\"i4\"/>"
              "<FIELD attrname=\"UniqueId\" fieldtype=\"string.uni\" WIDTH=\"20\"/>"
              "</FIELDS><PARAMS/></METADATA><ROWDATA>"
                  + rows + "</ROWDATA></DATAPACKET>");
    Items().Load();
    const QByteArray before = readFile(GetItemsFileName());
    // Iterations are set directly on the record, outside the setter, and the title change then
    // marks the note as changed. Both values must reach disk.
    Items().Table().record(noteTitled(QStringLiteral("first"))).iterations = 7;
    Items().SetTitle(noteTitled(QStringLiteral("first")), QStringLiteral("first, changed"));
    Items().Save();

    QCOMPARE(QFile::exists(GetItemsJournalFileName()), journal);
    // The table is byte-identical to the loaded one exactly in the rows where the change went to
    // the journal.
    QCOMPARE(readFile(GetItemsFileName()) == before, journal);
    QVERIFY(NotesOnDisk().contains("Title=\"first, changed\" Iterations=\"7\""));
}

void TestNotesJournal::journalLeftBesideAWholeTableIsNeverOlder()
{
    AppFolderFixture folder;
    // Two notes share an id, as a foreign file may have them: a change to
    // either writes the table whole.
    writeFile(GetItemsFileName(),
              "<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"Title\" fieldtype=\"string.uni\" WIDTH=\"256\"/>"
              "<FIELD attrname=\"UniqueId\" fieldtype=\"string.uni\" WIDTH=\"20\"/></FIELDS></METADATA><ROWDATA>"
              "<ROW Title=\"twin\" UniqueId=\"tttttttttt\"/><ROW Title=\"twin too\" UniqueId=\"tttttttttt\"/>"
              "<ROW Title=\"single\" UniqueId=\"ssssssssss\"/></ROWDATA></DATAPACKET>");
    Items().Load();
    Items().SetTitle(noteTitled(QStringLiteral("single")), QStringLiteral("single, first change"));
    Items().Save();
    // Only the single note changed, so this first save goes to the journal despite the shared id
    // elsewhere.
    QVERIFY(QFile::exists(GetItemsJournalFileName()));
    // Started again: the notes of the journal are known from reading it.
    Items().CreateTable();
    Items().Load();
    const Bookmark single = noteTitled(QStringLiteral("single, first change"));
    QVERIFY(single);
    // The journal cannot be removed: what a crash before its removal would leave.
    if (!setAppendOnly(GetItemsJournalFileName(), true))
        QSKIP("this file system or user cannot make a file append-only");
    // The guard clears the flag even when a check fails and returns early, so the folder can still
    // be removed.
    const auto unflag = qScopeGuard([] { setAppendOnly(GetItemsJournalFileName(), false); });

    Items().SetTitle(single, QStringLiteral("single, second change"));
    Items().SetTitle(noteTitled(QStringLiteral("twin")), QStringLiteral("twin, changed"));
    // Changing a twin forces a whole-table write; the append-only journal cannot be removed
    // afterwards and so stays behind.
    Items().Save();
    QVERIFY(QFile::exists(GetItemsJournalFileName()));
    QVERIFY(readFile(GetItemsFileName()).contains("single, second change"));
    // Applied to the new table, the journal brings back no older note.
    const QByteArray expected = notesInMemory();
    // The leftover journal carries the first title; loading must keep the table's newer second
    // title.
    QCOMPARE(loadedNotes(), expected);
}

void TestNotesJournal::compactsOnceTheJournalGrows()
{
    AppFolderFixture folder;
    const Bookmark b = Items().AddItem(QString(), QStringLiteral("often"), QByteArray());
    Items().Compact();
    // Makes one journal record fewer than the limit: the journal still exists, and the table has
    // not yet taken in the first title.
    for (qsizetype i = 1; i < TItems::JournalRecordLimit; ++i) {
        Items().SetTitle(b, QStringLiteral("often %1").arg(i));
        Items().Save();
    }
    QVERIFY(QFile::exists(GetItemsJournalFileName()));
    QVERIFY(!readFile(GetItemsFileName()).contains("often 1"));
    Items().SetTitle(b, QStringLiteral("often, last"));
    // The save that would reach the limit folds the journal into the table instead.
    Items().Save();
    QVERIFY(!QFile::exists(GetItemsJournalFileName()));
    QVERIFY(readFile(GetItemsFileName()).contains("Title=\"often, last\""));

    // A save of many notes at once goes straight to the table.
    for (qsizetype i = 0; i < TItems::JournalRecordLimit; ++i)
        Items().AddItem(QString(), QStringLiteral("imported"), QByteArray());
    Items().Save();
    QVERIFY(!QFile::exists(GetItemsJournalFileName()));
    QCOMPARE(readFile(GetItemsFileName()).count("Title=\"imported\""), TItems::JournalRecordLimit);
}

void TestNotesJournal::failedAppendLeavesTheJournalWhole()
{
    AppFolderFixture folder;
    const Bookmark b = Items().AddItem(QString(), QStringLiteral("graded"), QByteArray());
    // This first save appends to a journal, since the new note's id is unique.
    Items().Save();
    const QByteArray journal = readFile(GetItemsJournalFileName());
    Items().GradeItem(b, 5);
    {
        // Room for part of the record only.
        const FileSizeLimit full(rlim_t(journal.size() + 20));
        QVERIFY_THROWS_EXCEPTION(AppError, Items().Save());
    }
    // The partly written bytes are gone, and the graded note is still counted as unsaved.
    QCOMPARE(readFile(GetItemsJournalFileName()), journal);
    QCOMPARE(Items().UnsavedNoteCount(), 1);

    ShownBoxes boxes;
    SetMessageBoxHandler(&boxes);
    // The retry must succeed without any message: the journal's changed length came from this
    // program's own failed write.
    Items().Save();
    SetMessageBoxHandler(nullptr);
    // Our own failed write is no change by another program.
    QVERIFY(boxes.shown.isEmpty());
    const QByteArray expected = notesInMemory();
    QCOMPARE(loadedNotes(), expected);
    QCOMPARE(Items().GetIterations(noteTitled(QStringLiteral("graded"))), 2);
}

void TestNotesJournal::journalChangedElsewhereIsKeptAside()
{
    AppFolderFixture folder;
    const std::vector<Step> steps = dayOfWork();
    // A sync tool puts another machine's journal in place.
    const QByteArray theirs = *steps[2].files.journal;
    // Puts the shorter step-2 journal in place of the one this program last wrote.
    ReplaceFile(GetItemsJournalFileName(), theirs);

    ShownBoxes boxes;
    SetMessageBoxHandler(&boxes);
    Items().SetTitle(noteTitled(QStringLiteral("gamma")), QStringLiteral("ours"));
    Items().Save();
    SetMessageBoxHandler(nullptr);

    // The save sets the foreign journal aside under a changed-elsewhere name, names that file in a
    // single message, and leaves no live journal. A reload gives our notes.
    QVERIFY(!QFile::exists(GetItemsJournalFileName()));
    const QStringList aside =
        QDir(GetDataFolder()).entryList({QStringLiteral("Items.xml.journal.changed-elsewhere-*")});
    QCOMPARE(aside.size(), 1);
    QCOMPARE(readFile(GetDataFolder() + aside[0]), theirs);
    QCOMPARE(boxes.shown.size(), 1);
    QVERIFY(boxes.shown[0].contains(aside[0]));
    const QByteArray ours = notesInMemory();
    QCOMPARE(loadedNotes(), ours);
}

void TestNotesJournal::snapshotsHoldTheWholeCollection()
{
    AppFolderFixture folder;
    // Turns on snapshots that init had turned off; resetting the snapshot day lets one be taken
    // today.
    Options().SnapshotsKept = 10;
    ResetSnapshotDayForTesting();
    const std::vector<Step> steps = dayOfWork();
    QVERIFY(QFile::exists(GetItemsJournalFileName()));

    // Before an import: the journal is folded into the table the snapshot keeps.
    TakeSnapshotBeforeChangeOrWarn(Items());
    QVERIFY(!QFile::exists(GetItemsJournalFileName()));
    const SnapshotInfo snapshot = ListSnapshots().front();
    QCOMPARE(snapshot.noteCount, 4);
    NotesTable kept;
    kept.loadPacket(readFile(snapshot.folder + QStringLiteral("Items.xml")));
    QCOMPARE(kept.savePacket(), steps.back().notes);

    // A journal that is there all the same is copied, never shared: it grows in place.
    Items().GradeItem(noteTitled(QStringLiteral("gamma")), 5);
    Items().Save();
    // The journal exists again after the grade, so this snapshot copies it.
    const SnapshotInfo copied = TakeSnapshot();
    const QString copy = copied.folder + QStringLiteral("Items.xml.journal");
    const QByteArray atSnapshot = readFile(copy);
    QCOMPARE(atSnapshot, readFile(GetItemsJournalFileName()));
    Items().GradeItem(noteTitled(QStringLiteral("gamma")), 5);
    Items().Save();
    // The copy did not grow with the live journal's next append, so it is a separate copy rather
    // than a link to the same data.
    QCOMPARE(readFile(copy), atSnapshot);
}

void TestNotesJournal::readOnlyCollectionReadsTheJournalAndWritesNothing()
{
    AppFolderFixture folder;
    const std::vector<Step> steps = dayOfWork();
    // A torn tail, which a writable collection would cut off on loading.
    const QByteArray torn = *steps.back().files.journal + "RSJR";
    writeFile(GetItemsJournalFileName(), torn);
    SetCollectionReadOnly(true);
    // The whole records are still read, but the torn bytes stay on disk, Compact fails, and the
    // table is unchanged.
    QCOMPARE(loadedNotes(), steps.back().notes);
    QVERIFY_THROWS_EXCEPTION(AppError, Items().Compact());
    QCOMPARE(readFile(GetItemsJournalFileName()), torn);
    QCOMPARE(readFile(GetItemsFileName()), *steps.back().files.table);
}

// Runs the tests with a non-GUI application object; the moc include below supplies the Q_OBJECT
// code for this class declared in a .cpp file.
QTEST_GUILESS_MAIN(TestNotesJournal)
#include "test_notes_journal.moc"
