#include "app_error.h"
#include "app_folder_fixture.h"
#include "clock.h"
#include "file_io.h"
#include "file_size_limit.h"
#include "items.h"
#include "options.h"
#include "paths.h"
#include "snapshot_list.h"
#include "snapshots.h"

#include <QAbstractItemModelTester>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocale>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The save path's two snapshot steps, without a notes store to fold a journal.
void takeDailySnapshot()
{
    if (DailySnapshotDue())
        TakeSnapshot();
}

void takeSnapshotBeforeChange()
{
    if (SnapshotBeforeChangeDue())
        TakeSnapshot();
}

TDateTime at(int day, int hour, int minute = 0, int second = 0)
{
    return ToDateTime(QDateTime(QDate(2026, 12, day), QTime(hour, minute, second)));
}

ino_t inodeOf(const QString &fileName)
{
    struct stat info;
    return ::lstat(QFile::encodeName(fileName).constData(), &info) == 0 ? info.st_ino : 0;
}

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
}

QStringList snapshotFolders()
{
    QStringList names;
    for (const SnapshotInfo &s : ListSnapshots())
        names << QDir(s.folder).dirName();
    return names;
}

// A collection of the given notes: Items.xml with a row per note in the
// table's layout, Categories.xml, and a content file per note; each file's
// text names the version, so that tests can tell collections apart. Files
// are replaced whole, as the program does: a file written in place would
// change the snapshots that share it.
void writeCollection(const QByteArray &version, const QStringList &ids)
{
    QByteArray rows;
    for (const QString &id : ids)
        rows += "<ROW UniqueId=\"" + id.toLatin1() + "\"/>";
    ReplaceFile(GetItemsFileName(),
                "<DATAPACKET><METADATA/><ROWDATA>" + rows + "</ROWDATA></DATAPACKET><!-- " + version + " -->");
    ReplaceFile(GetCategoriesFileName(), "categories " + version);
    for (const QString &id : ids)
        ReplaceFile(GetItemFileName(id), "{\\rtf1 " + id.toLatin1() + " " + version + "}");
}

// Every file of the folder with its bytes, the lock file aside.
QMap<QString, QByteArray> contentsOf(const QString &folder)
{
    QMap<QString, QByteArray> files;
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
        if (name != QFileInfo(GetLockFileName()).fileName())
            files[name] = readFile(folder + QLatin1Char('/') + name);
    }
    return files;
}

// A hidden folder left in Backups/ (a snapshot being made, a restore, a removal).
QStringList hiddenBackups()
{
    return QDir(GetBackupsFolder()).entryList({QStringLiteral(".*")}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
}

// The program's hold on the collection: an open-file-description lock as the collection lock takes it.
class HeldLock
{
public:
    HeldLock() : m_fd(::open(QFile::encodeName(GetLockFileName()).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644))
    {
        struct flock lock = {};
        lock.l_type = F_WRLCK;
        m_locked = m_fd >= 0 && ::fcntl(m_fd, F_OFD_SETLK, &lock) == 0;
    }
    ~HeldLock() { ::close(m_fd); }
    bool locked() const { return m_locked; }

private:
    int m_fd;
    bool m_locked = false;
};

// True when another open of the lock file cannot take the lock.
bool lockHeldElsewhere()
{
    const int fd = ::open(QFile::encodeName(GetLockFileName()).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    const bool held = ::fcntl(fd, F_OFD_SETLK, &lock) != 0;
    ::close(fd);
    return held;
}

// The app folder, the default options and a file system with every feature, for one test.
struct SnapshotFiles
{
    AppFolderFixture folder;
    SnapshotFiles()
    {
        Options().SetDefaults();
        ResetSnapshotDayForTesting();
        SetFileSystemForTesting(true, true);
        SetNowForTesting(at(16, 10, 30));
    }
    ~SnapshotFiles()
    {
        SetFileSystemForTesting(true, true);
        // Old snapshots are removed in the background; the folder goes once they are.
        QDeadlineTimer deadline(5000);
        while (!hiddenBackups().isEmpty() && !deadline.hasExpired())
            QTest::qWait(10);
    }
};

const QStringList IdsA = {QStringLiteral("aaaa000001"), QStringLiteral("aaaa000002"), QStringLiteral("c")};

} // namespace

class TestSnapshots : public QObject
{
    Q_OBJECT

private slots:
    void init() { Items().CreateTable(); }

    void snapshotHoldsTheCollectionOnly_data();
    void snapshotHoldsTheCollectionOnly();
    void noteCountIsThatOfTheSavedTable();
    void namesInTheSameSecondGetSuffixes();
    void pruningKeepsTheNewest();
    void dailySnapshotOncePerDay();
    void noSnapshotsWhenTurnedOff();
    void restoreSwapsInTheSnapshotAndCanBeUndone_data();
    void restoreSwapsInTheSnapshotAndCanBeUndone();
    void failedSnapshotLeavesNothing_data();
    void failedSnapshotLeavesNothing();
    void failedRestoreLeavesTheDataFolder_data();
    void failedRestoreLeavesTheDataFolder();
    void tidyAfterInterruptions();
    void tidyFinishesARestoreInterruptedBetweenRenames();
    void snapshotListModel();
};

void TestSnapshots::snapshotHoldsTheCollectionOnly_data()
{
    QTest::addColumn<bool>("links");
    QTest::addRow("hard links") << true;
    QTest::addRow("copies") << false;
}

void TestSnapshots::snapshotHoldsTheCollectionOnly()
{
    QFETCH(bool, links);
    SnapshotFiles files;
    SetFileSystemForTesting(links, true);
    writeCollection("v1", IdsA);
    const QString data = GetDataFolder();
    // Everything else a data folder may hold.
    writeFile(GetItemsBackupFileName(), "old items");
    writeFile(GetCategoriesBackupFileName(), "old categories");
    writeFile(GetLockFileName(), "host=here");
    for (const char *stray : {"notes.txt", "UPPER0.rtf", "abcdefghijk.rtf", ".rtf", "Items.xml.new-a1B2c3", "a b.rtf"})
        writeFile(data + QLatin1String(stray), "stray");
    QVERIFY(QDir(data).mkdir(QStringLiteral("sub0000001.rtf")));
    QVERIFY(QFile::link(GetItemFileName(IdsA[0]), GetItemFileName(QStringLiteral("link000001"))));
    const QMap<QString, QByteArray> before = contentsOf(data);

    const SnapshotInfo s = TakeSnapshot();
    QCOMPARE(s.folder, GetBackupsFolder() + QStringLiteral("2026-12-16-103000/"));
    QCOMPARE(s.taken, QDateTime(QDate(2026, 12, 16), QTime(10, 30)));
    QCOMPARE(s.noteCount, 3);
    QStringList expected = {QStringLiteral("Categories.xml"), QStringLiteral("Items.xml"),
                            QStringLiteral("Snapshot.ini")};
    for (const QString &id : IdsA)
        expected << id + QStringLiteral(".rtf");
    expected.sort();
    QCOMPARE(entries(s.folder), expected);
    for (const QString &name : expected) {
        if (name == QLatin1String("Snapshot.ini"))
            continue;
        QCOMPARE(readFile(s.folder + name), readFile(data + name));
        QCOMPARE(inodeOf(s.folder + name) == inodeOf(data + name), links);
    }
    QCOMPARE(contentsOf(data), before);
    QVERIFY(hiddenBackups().isEmpty());

    // The data files are only ever replaced whole, which leaves the snapshot's as they were.
    ReplaceFile(GetItemFileName(IdsA[0]), "{\\rtf1 rewritten}");
    ReplaceFile(GetItemsFileName(), "<DATAPACKET/>", GetItemsBackupFileName());
    QCOMPARE(readFile(s.folder + IdsA[0] + QStringLiteral(".rtf")), before[IdsA[0] + QStringLiteral(".rtf")]);
    QCOMPARE(readFile(s.folder + QStringLiteral("Items.xml")), before[QStringLiteral("Items.xml")]);

    const std::vector<SnapshotInfo> listed = ListSnapshots();
    QCOMPARE(listed.size(), size_t(1));
    QCOMPARE(listed[0].folder, s.folder);
    QCOMPARE(listed[0].taken, s.taken);
    QCOMPARE(listed[0].noteCount, 3);
}

void TestSnapshots::noteCountIsThatOfTheSavedTable()
{
    SnapshotFiles files;
    // No table yet: an empty collection.
    QCOMPARE(TakeSnapshot().noteCount, 0);

    SetNowForTesting(at(16, 11));
    for (int i = 0; i < 4; ++i)
        Items().AddItem(QString(), QStringLiteral("<ROW> in a title %1").arg(i), "{\\rtf1 x}");
    Items().Compact();
    const SnapshotInfo s = TakeSnapshot();
    QCOMPARE(s.noteCount, 4);
    QCOMPARE(ListSnapshots().front().noteCount, 4);
    // Every note's content file is in it.
    QCOMPARE(QDir(s.folder).entryList({QStringLiteral("*.rtf")}, QDir::Files).size(), 4);
}

void TestSnapshots::namesInTheSameSecondGetSuffixes()
{
    SnapshotFiles files;
    writeCollection("v1", IdsA);
    // An empty folder under the name is kept, not taken over.
    QVERIFY(QDir().mkpath(GetBackupsFolder() + QStringLiteral("2026-12-16-103000")));
    QCOMPARE(QDir(TakeSnapshot().folder).dirName(), QStringLiteral("2026-12-16-103000-2"));
    QCOMPARE(QDir(TakeSnapshot().folder).dirName(), QStringLiteral("2026-12-16-103000-3"));
    QVERIFY(entries(GetBackupsFolder() + QStringLiteral("2026-12-16-103000")).isEmpty());
    for (int i = 4; i <= 10; ++i)
        TakeSnapshot();
    SetNowForTesting(at(16, 10, 30, 1));
    TakeSnapshot();
    // Newest first: -10 after -9, the next second before them all.
    const QStringList names = snapshotFolders();
    QCOMPARE(names.mid(0, 4),
             (QStringList {"2026-12-16-103001", "2026-12-16-103000-10", "2026-12-16-103000-9", "2026-12-16-103000-8"}));
}

void TestSnapshots::pruningKeepsTheNewest()
{
    SnapshotFiles files;
    writeCollection("v1", IdsA);
    Options().SnapshotsKept = 3;
    // Taken out of order of time: the names decide which are newest.
    for (const int day : {10, 12, 11, 14, 13})
        SetNowForTesting(at(day, 9)), TakeSnapshot();
    QCOMPARE(snapshotFolders(), (QStringList {"2026-12-14-090000", "2026-12-13-090000", "2026-12-12-090000"}));
    // Removed in the background, never seen half removed.
    QTRY_VERIFY(hiddenBackups().isEmpty());
    QCOMPARE(entries(GetBackupsFolder()).size(), 3);
    // The data files stay, whatever the snapshots sharing them.
    QCOMPARE(readFile(GetCategoriesFileName()), QByteArray("categories v1"));

    // A direct snapshot is kept even with snapshots turned off.
    Options().SnapshotsKept = 0;
    SetNowForTesting(at(15, 9));
    TakeSnapshot();
    QCOMPARE(snapshotFolders(), QStringList {"2026-12-15-090000"});
}

void TestSnapshots::dailySnapshotOncePerDay()
{
    SnapshotFiles files;
    // Nothing to keep before the first table.
    takeDailySnapshot();
    QVERIFY(!QFileInfo::exists(GetBackupsFolder()));

    writeCollection("v1", IdsA);
    SetNowForTesting(at(16, 8));
    takeDailySnapshot();
    SetNowForTesting(at(16, 23, 59, 59));
    takeDailySnapshot();
    QCOMPARE(snapshotFolders(), QStringList {"2026-12-16-080000"});
    // A new run the same day sees today's snapshot by its name.
    ResetSnapshotDayForTesting();
    takeDailySnapshot();
    QCOMPARE(snapshotFolders().size(), 1);

    SetNowForTesting(at(17, 0, 0, 1));
    takeDailySnapshot();
    takeDailySnapshot();
    QCOMPARE(snapshotFolders(), (QStringList {"2026-12-17-000001", "2026-12-16-080000"}));

    // A snapshot before a change is taken whatever the day.
    SetNowForTesting(at(17, 9));
    takeSnapshotBeforeChange();
    QCOMPARE(snapshotFolders().size(), 3);
}

void TestSnapshots::noSnapshotsWhenTurnedOff()
{
    SnapshotFiles files;
    writeCollection("v1", IdsA);
    Options().SnapshotsKept = 0;
    takeDailySnapshot();
    takeSnapshotBeforeChange();
    QVERIFY(ListSnapshots().empty());
    // Turned on again later the same day, the daily snapshot comes.
    Options().SnapshotsKept = 1;
    takeDailySnapshot();
    QCOMPARE(ListSnapshots().size(), size_t(1));
}

void TestSnapshots::restoreSwapsInTheSnapshotAndCanBeUndone_data()
{
    QTest::addColumn<bool>("links");
    QTest::addColumn<bool>("exchange");
    QTest::addRow("links, exchange") << true << true;
    QTest::addRow("copies, exchange") << false << true;
    QTest::addRow("copies, two renames") << false << false;
}

void TestSnapshots::restoreSwapsInTheSnapshotAndCanBeUndone()
{
    QFETCH(bool, links);
    QFETCH(bool, exchange);
    SnapshotFiles files;
    SetFileSystemForTesting(links, exchange);
    const QString data = GetDataFolder();
    const HeldLock lock;
    QVERIFY(lock.locked());
    const ino_t lockFile = inodeOf(GetLockFileName());
    writeCollection("v1", IdsA);
    const QMap<QString, QByteArray> v1 = contentsOf(data);
    const SnapshotInfo first = TakeSnapshot();

    // The collection changes: a note goes, one comes, the others are rewritten.
    SetNowForTesting(at(16, 12));
    QVERIFY(QFile::remove(GetItemFileName(IdsA[2])));
    const QStringList idsB = {IdsA[0], IdsA[1], QStringLiteral("bbbb000003"), QStringLiteral("bbbb000004")};
    writeCollection("v2", idsB);
    writeFile(GetItemsBackupFileName(), "backup of v2");
    const QMap<QString, QByteArray> v2 = contentsOf(data);
    const QFileDevice::Permissions mode = QFileInfo(data).permissions();

    RestoreSnapshot(first);
    QCOMPARE(contentsOf(data), v1);
    QCOMPARE(QFileInfo(data).permissions(), mode);
    // The same lock file, still held, in the data folder.
    QCOMPARE(inodeOf(GetLockFileName()), lockFile);
    QVERIFY(lockHeldElsewhere());
    // The collection as it was is the newest snapshot, without the lock file.
    const std::vector<SnapshotInfo> after = ListSnapshots();
    QCOMPARE(after.size(), size_t(2));
    QCOMPARE(after[0].folder, GetBackupsFolder() + QStringLiteral("2026-12-16-120000/"));
    QCOMPARE(after[0].noteCount, 4);
    QCOMPARE(contentsOf(after[0].folder).value(QStringLiteral("Items.xml")), v2.value(QStringLiteral("Items.xml")));
    QVERIFY(!QFileInfo::exists(after[0].folder + QStringLiteral("Collection.lock")));
    QCOMPARE(after[1].folder, first.folder);
    QVERIFY(hiddenBackups().isEmpty());

    // Undone: back to the collection before the restore.
    SetNowForTesting(at(16, 12, 5));
    RestoreSnapshot(after[0]);
    // Only the collection's files come back: the table's backup stays in the snapshot.
    QMap<QString, QByteArray> v2Collection = v2;
    v2Collection.remove(QFileInfo(GetItemsBackupFileName()).fileName());
    QCOMPARE(contentsOf(data), v2Collection);
    QCOMPARE(inodeOf(GetLockFileName()), lockFile);
    QVERIFY(lockHeldElsewhere());
    QCOMPARE(ListSnapshots().size(), size_t(3));
    QCOMPARE(ListSnapshots()[0].noteCount, 3);
    QVERIFY(hiddenBackups().isEmpty());
}

void TestSnapshots::failedSnapshotLeavesNothing_data()
{
    QTest::addColumn<bool>("backupsIsAFile");
    QTest::addRow("Backups is a file") << true;
    QTest::addRow("copy on a full disk") << false;
}

void TestSnapshots::failedSnapshotLeavesNothing()
{
    QFETCH(bool, backupsIsAFile);
    SnapshotFiles files;
    writeCollection("v1", IdsA);
    const QMap<QString, QByteArray> before = contentsOf(GetDataFolder());
    const QString backups = QDir::cleanPath(GetBackupsFolder());
    if (backupsIsAFile) {
        writeFile(backups, "not a folder");
    } else {
        QVERIFY(QDir().mkpath(backups));
        SetFileSystemForTesting(false, true);
    }
    try {
        const FileSizeLimit full(backupsIsAFile ? RLIM_INFINITY : 20);
        TakeSnapshot();
        QFAIL("the snapshot was taken");
    } catch (const AppError &e) {
        QVERIFY2(e.message().contains(QDir::toNativeSeparators(backups)), qPrintable(e.message()));
        const QString reason = QString::fromLocal8Bit(std::strerror(backupsIsAFile ? ENOTDIR : EFBIG));
        QVERIFY2(e.message().contains(reason), qPrintable(e.message()));
    }
    QCOMPARE(contentsOf(GetDataFolder()), before);
    if (!backupsIsAFile)
        QVERIFY(entries(backups).isEmpty());
    QVERIFY(ListSnapshots().empty());
}

void TestSnapshots::failedRestoreLeavesTheDataFolder_data()
{
    QTest::addColumn<bool>("links");
    QTest::addColumn<bool>("snapshotGone");
    QTest::addRow("copy on a full disk") << false << false;
    QTest::addRow("snapshot gone") << true << true;
}

void TestSnapshots::failedRestoreLeavesTheDataFolder()
{
    QFETCH(bool, links);
    QFETCH(bool, snapshotGone);
    SnapshotFiles files;
    const HeldLock lock;
    const ino_t lockFile = inodeOf(GetLockFileName());
    writeCollection("v1", IdsA);
    const SnapshotInfo first = TakeSnapshot();
    SetNowForTesting(at(16, 12));
    writeCollection("v2", IdsA);
    const QMap<QString, QByteArray> before = contentsOf(GetDataFolder());
    if (snapshotGone)
        QVERIFY(QDir(first.folder).removeRecursively());

    SetFileSystemForTesting(links, true);
    try {
        const FileSizeLimit full(snapshotGone ? RLIM_INFINITY : 20);
        RestoreSnapshot(first);
        QFAIL("the snapshot was restored");
    } catch (const AppError &e) {
        const QString folderName = QDir::toNativeSeparators(QDir::cleanPath(first.folder));
        QVERIFY2(e.message().contains(folderName), qPrintable(e.message()));
    }
    QCOMPARE(contentsOf(GetDataFolder()), before);
    QCOMPARE(inodeOf(GetLockFileName()), lockFile);
    QVERIFY(lockHeldElsewhere());
    QVERIFY(hiddenBackups().isEmpty());
    QCOMPARE(ListSnapshots().size(), snapshotGone ? size_t(0) : size_t(1));
}

void TestSnapshots::tidyAfterInterruptions()
{
    SnapshotFiles files;
    writeCollection("v1", IdsA);
    const SnapshotInfo kept = TakeSnapshot();
    const QMap<QString, QByteArray> keptFiles = contentsOf(kept.folder);
    const QString backups = GetBackupsFolder();
    auto leave = [&](const QString &name, const QStringList &fileNames) {
        QVERIFY(QDir().mkpath(backups + name));
        for (const QString &f : fileNames)
            writeFile(backups + name + QLatin1Char('/') + f, "left by " + name.toLatin1());
    };
    // A snapshot never finished, a removal never finished.
    leave(QStringLiteral(".partial-2026-12-16-090000-a1b2c3"), {QStringLiteral("Items.xml"), QStringLiteral("x.rtf")});
    leave(QStringLiteral(".pruned-2026-12-01-090000"), {QStringLiteral("Items.xml")});
    // The data folder as it was before a restore, its lock file's second name still in it.
    leave(QStringLiteral(".restore-2026-12-16-100000-d4e5f6"),
          {QStringLiteral("Items.xml"), QStringLiteral("Collection.lock"), QStringLiteral("q.rtf")});
    // A staging folder with no table yet.
    leave(QStringLiteral(".restore-2026-12-16-101500-g7h8i9"), {QStringLiteral("q.rtf")});
    // The old data folder of a two-rename restore, whose new one is in place.
    leave(QStringLiteral(".restore-old-2026-12-16-102000-j1k2l3"), {QStringLiteral("Categories.xml")});
    const QMap<QString, QByteArray> data = contentsOf(GetDataFolder());

    TidyInterruptedSnapshots();
    QTRY_VERIFY(hiddenBackups().isEmpty());
    QCOMPARE(snapshotFolders(), (QStringList {"2026-12-16-103000", "2026-12-16-102000", "2026-12-16-100000"}));
    const QString restored = backups + QStringLiteral("2026-12-16-100000/");
    QCOMPARE(entries(restored), (QStringList {"Items.xml", "Snapshot.ini", "q.rtf"}));
    QCOMPARE(readFile(restored + QStringLiteral("Items.xml")), QByteArray("left by .restore-2026-12-16-100000-d4e5f6"));
    QCOMPARE(ListSnapshots()[2].noteCount, 0);
    QCOMPARE(contentsOf(kept.folder), keptFiles);
    QCOMPARE(contentsOf(GetDataFolder()), data);
}

void TestSnapshots::tidyFinishesARestoreInterruptedBetweenRenames()
{
    SnapshotFiles files;
    SetFileSystemForTesting(true, false);
    writeCollection("v1", IdsA);
    const SnapshotInfo first = TakeSnapshot();
    SetNowForTesting(at(16, 12));
    writeCollection("v2", IdsA);
    const QMap<QString, QByteArray> v2 = contentsOf(GetDataFolder());
    // The restore gets as far as its staging folder and the old data folder's new name...
    RestoreSnapshot(first);
    const QString backups = GetBackupsFolder();
    const QString stamp = QStringLiteral("2026-12-16-130000-m4n5o6");
    QVERIFY(QDir().rename(QDir::cleanPath(GetDataFolder()), backups + QStringLiteral(".restore-") + stamp));
    QVERIFY(QDir().rename(backups + QStringLiteral("2026-12-16-120000"),
                          backups + QStringLiteral(".restore-old-") + stamp));
    QFile::remove(backups + QStringLiteral(".restore-old-") + stamp + QStringLiteral("/Snapshot.ini"));
    writeFile(backups + QStringLiteral(".restore-") + stamp + QStringLiteral("/Collection.lock"), "stale");
    // ...and the next start finds a new, empty data folder with the lock taken.
    CreateAppFolders();
    const HeldLock lock;
    const ino_t lockFile = inodeOf(GetLockFileName());
    SetNowForTesting(at(16, 14));

    TidyInterruptedSnapshots();
    QTRY_VERIFY(hiddenBackups().isEmpty());
    QMap<QString, QByteArray> expected = contentsOf(first.folder);
    expected.remove(QStringLiteral("Snapshot.ini"));
    QCOMPARE(contentsOf(GetDataFolder()), expected);
    QCOMPARE(inodeOf(GetLockFileName()), lockFile);
    QCOMPARE(snapshotFolders(), (QStringList {"2026-12-16-130000", "2026-12-16-103000"}));
    QMap<QString, QByteArray> old = contentsOf(backups + QStringLiteral("2026-12-16-130000"));
    QVERIFY(old.take(QStringLiteral("Snapshot.ini")).contains("Notes=3"));
    QCOMPARE(old, v2);
}

void TestSnapshots::snapshotListModel()
{
    SnapshotFiles files;
    writeCollection("v1", IdsA);
    SetNowForTesting(at(14, 9, 5));
    TakeSnapshot();
    writeCollection("v2", {IdsA[0]});
    SetNowForTesting(at(15, 18, 45));
    TakeSnapshot();
    // A snapshot from before manifests: its note count is not known.
    QVERIFY(QDir().mkpath(GetBackupsFolder() + QStringLiteral("2026-12-01-070000")));

    TSnapshotList list;
    QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(list.rowCount(), 3);
    QCOMPARE(list.columnCount(), 3);
    QCOMPARE(list.headerData(TSnapshotList::ColDate, Qt::Horizontal).toString(), QStringLiteral("Date"));
    QCOMPARE(list.headerData(TSnapshotList::ColTime, Qt::Horizontal).toString(), QStringLiteral("Time"));
    QCOMPARE(list.headerData(TSnapshotList::ColNotes, Qt::Horizontal).toString(), QStringLiteral("Notes"));
    const QLocale locale = QLocale::system();
    auto cell = [&](int row, int column) { return list.data(list.index(row, column)).toString(); };
    QCOMPARE(cell(0, TSnapshotList::ColDate), locale.toString(QDate(2026, 12, 15), QLocale::ShortFormat));
    QCOMPARE(cell(0, TSnapshotList::ColTime), locale.toString(QTime(18, 45), QLocale::ShortFormat));
    QCOMPARE(cell(0, TSnapshotList::ColNotes), QStringLiteral("1"));
    QCOMPARE(cell(1, TSnapshotList::ColDate), locale.toString(QDate(2026, 12, 14), QLocale::ShortFormat));
    QCOMPARE(cell(1, TSnapshotList::ColNotes), QStringLiteral("3"));
    QCOMPARE(cell(2, TSnapshotList::ColNotes), QString());
    QCOMPARE(list.snapshot(1).folder, GetBackupsFolder() + QStringLiteral("2026-12-14-090500/"));

    SetNowForTesting(at(16, 8));
    TakeSnapshot();
    list.reload();
    QCOMPARE(list.rowCount(), 4);
    QCOMPARE(cell(0, TSnapshotList::ColDate), locale.toString(QDate(2026, 12, 16), QLocale::ShortFormat));
}

QTEST_GUILESS_MAIN(TestSnapshots)
#include "test_snapshots.moc"
