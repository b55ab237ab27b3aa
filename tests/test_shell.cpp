/*
 * Qt Test suite for the application's shell helpers: unique ids and random draws, date encoding
 * and relative dates, translation fallback, message-box routing, data paths, disk classification,
 * descriptor ownership, no-replace renames, tree removal, synced copies and the background-work
 * pool. Several tests swap process-wide state through the *ForTesting and SetMessageBoxHandler
 * hooks and reset it before returning. The background tests share one worker pool, so each reads
 * its counts after bringing the pool to a known state. QTEST_GUILESS_MAIN supplies the
 * QCoreApplication that the path tests read the executable's name and folder from.
 */
#include "app_folder_fixture.h"
#include "background_work.h"
#include "clock.h"
#include "date_time.h"
#include "message_boxes.h"
#include "paths.h"
#include "posix_files.h"
#include "random.h"
#include "relative_date.h"
#include "translate.h"
#include "unique_id.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

class TestShell : public QObject
{
    Q_OBJECT

private slots:
    void uniqueIdsHaveTenLettersOrDigits();
    void uniqueIdDrawsLettersAndDigitsEvenly();
    // QTest runs each slot that has a _data twin once per row the twin adds, and QFETCH reads that
    // row's columns by name.
    void safeUniqueIds_data();
    void safeUniqueIds();
    void randomFractionRange();
    void dateTimeEncoding_data();
    void dateTimeEncoding();
    void relativeDate_data();
    void relativeDate();
    void untranslatedTextComesBackUnchanged();
    void messageBoxesGoThroughTheInstalledHandler();
    void fileNames();
    void fixedDisks_data();
    void fixedDisks();
    void uniqueFdClosesOnce();
    void renameWithoutReplace_data();
    void renameWithoutReplace();
    void treeRemoval();
    void syncedCopy_data();
    void syncedCopy();
    void backgroundJobsNeverWaitForEachOther();
    void backgroundThreadIsReused();
    void shutDownStopsEveryJob();
};

namespace {

// Converts a path to the local 8-bit file-name encoding QFile uses, so POSIX calls such as chmod,
// mkfifo and symlink name the same file Qt does.
QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

// The mode is set with chmod after writing, so it does not depend on the process umask. A failing
// QVERIFY here returns only from this helper: the failure is recorded, but the calling test runs
// on.
void putFile(const QString &path, const QByteArray &data, mode_t mode = 0600)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(data), data.size());
    file.close();
    QVERIFY(::chmod(encoded(path).constData(), mode) == 0);
}

// An unreadable or absent file yields the marker "<missing>" rather than an empty array, so it
// never equals expected contents by accident.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// F_GETFD fails on a closed descriptor. Nothing may be opened between a close and this check, or
// the number could be reused and read as open.
bool isOpen(int fd)
{
    return ::fcntl(fd, F_GETFD) != -1;
}

} // namespace

void TestShell::uniqueIdsHaveTenLettersOrDigits()
{
    // Anchored at both ends, so an eleventh character or a capital letter fails the match.
    const QRegularExpression shape(QStringLiteral("^[a-z0-9]{10}$"));
    for (int i = 0; i < 2000; ++i) {
        const QString id = GenerateUniqueId();
        QVERIFY2(shape.match(id).hasMatch(), qPrintable(id));
    }
}

void TestShell::uniqueIdDrawsLettersAndDigitsEvenly()
{
    // Half of all places are letters, half digits, whatever the alphabet sizes.
    int letters = 0;
    const int ids = 4000;
    for (int i = 0; i < ids; ++i) {
        for (QChar c : GenerateUniqueId())
            letters += c.isLetter() ? 1 : 0;
    }
    // 4000 ids of 10 places give 40000 draws. The band 0.48 to 0.52 allows 800 letters either side
    // of 20000, about eight standard deviations of a fair coin.
    const double share = letters / double(ids * 10);
    QVERIFY2(share > 0.48 && share < 0.52, qPrintable(QString::number(share)));

    // A set generator gives a set id: outcome 0 is a letter, 1 a digit.
    int call = 0;
    // The stub alternates 0 and 1 for two-way draws and returns the top value for any other bound.
    // The expected "z9z9z9z9z9" therefore requires each place to draw letter-or-digit first, then
    // draw from that alphabet, whose last entries are z and 9.
    SetRandomForTesting([&call](int bound) { return bound == 2 ? (call++ % 2) : bound - 1; });
    QCOMPARE(GenerateUniqueId(), QStringLiteral("z9z9z9z9z9"));
    // An empty function puts the real generator back, so later ids are random again.
    SetRandomForTesting({});
}

// Safe ids are one to ten lowercase ASCII letters or digits: "a1" passes, while an eleventh
// character, a capital, a separator, a dot, a space or an accented letter fails.
void TestShell::safeUniqueIds_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("safe");
    QTest::addRow("generated") << QStringLiteral("k3x9a0b2c1") << true;
    QTest::addRow("short") << QStringLiteral("a1") << true;
    QTest::addRow("empty") << QString() << false;
    QTest::addRow("eleven") << QStringLiteral("k3x9a0b2c1z") << false;
    QTest::addRow("upper case") << QStringLiteral("K3x9a0b2c1") << false;
    QTest::addRow("parent folder") << QStringLiteral("../../x") << false;
    QTest::addRow("slash") << QStringLiteral("a/b") << false;
    QTest::addRow("dot") << QStringLiteral("a.b") << false;
    QTest::addRow("space") << QStringLiteral("a b") << false;
    QTest::addRow("non-ASCII letter") << QStringLiteral(u"caf\u00e9") << false;
}

void TestShell::safeUniqueIds()
{
    QFETCH(QString, id);
    QFETCH(bool, safe);
    QCOMPARE(IsSafeUniqueId(id), safe);
    AppFolderFixture folder;
    // With an app folder in place, an unsafe id gets an empty item file name, so an id like
    // "../../x" never turns into a path.
    QCOMPARE(GetItemFileName(id).isEmpty(), !safe);
}

void TestShell::randomFractionRange()
{
    SetRandomForTesting([](int bound) { return bound - 1; });
    // A stub returning its top value gives 32767/32768, so the fraction is a draw below 32768
    // divided by 32768.
    QCOMPARE(RandomFraction(), 32767.0 / 32768.0);
    SetRandomForTesting([](int) { return 0; });
    QCOMPARE(RandomFraction(), 0.0);
    SetRandomForTesting({});
    for (int i = 0; i < 10000; ++i) {
        const double f = RandomFraction();
        QVERIFY(f >= 0 && f < 1);
        // f times 32768 being whole checks every result lies on the 1/32768 grid.
        QCOMPARE(f * 32768, std::floor(f * 32768));
    }
}

void TestShell::dateTimeEncoding_data()
{
    QTest::addColumn<QDateTime>("dateTime");
    QTest::addColumn<double>("value");
    // Values count days from 1899-12-30, with the time of day as a fraction: 18:00 adds 0.75.
    QTest::addRow("epoch") << QDateTime(QDate(1899, 12, 30), QTime(0, 0)) << 0.0;
    // 1900-01-01 is two days after the epoch, and noon adds 0.5, giving 2.5.
    QTest::addRow("noon") << QDateTime(QDate(1900, 1, 1), QTime(12, 0)) << 2.5;
    // Before the epoch the fraction takes the value's sign: one day back at 06:00 is -(1 + 0.25) =
    // -1.25, not -0.75.
    QTest::addRow("before epoch") << QDateTime(QDate(1899, 12, 29), QTime(6, 0)) << -1.25;
    QTest::addRow("recent") << QDateTime(QDate(2012, 3, 15), QTime(18, 0)) << 40983.75;
}

void TestShell::dateTimeEncoding()
{
    QFETCH(QDateTime, dateTime);
    QFETCH(double, value);
    QCOMPARE(ToDateTime(dateTime), value);
    // Both directions are checked, so each row must round-trip exactly.
    QCOMPARE(FromDateTime(value), dateTime);
}

void TestShell::relativeDate_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QDateTime>("value");
    QTest::addColumn<QString>("prefix"); // empty: the short date
    // Today, Yesterday and Tomorrow go by calendar date relative to this fixed now, not by 24-hour
    // spans.
    const QDateTime now(QDate(2026, 12, 16), QTime(10, 30));
    QTest::addRow("midnight today") << now << QDateTime(QDate(2026, 12, 16), QTime(0, 0)) << "Today, ";
    QTest::addRow("late yesterday") << now << QDateTime(QDate(2026, 12, 15), QTime(23, 59)) << "Yesterday, ";
    QTest::addRow("tomorrow") << now << QDateTime(QDate(2026, 12, 17), QTime(14, 35)) << "Tomorrow, ";
    // Eight days back or three days ahead falls outside the three named days, so the short date is
    // used.
    QTest::addRow("a week ago") << now << QDateTime(QDate(2026, 12, 9), QTime(8, 0)) << "";
    QTest::addRow("in three days") << now << QDateTime(QDate(2026, 12, 19), QTime(8, 0)) << "";
    // A minute before midnight, seen one second after it, is already Yesterday even though it is
    // only two minutes away.
    QTest::addRow("just after midnight") << QDateTime(QDate(2026, 12, 17), QTime(0, 0, 1))
                                         << QDateTime(QDate(2026, 12, 16), QTime(23, 59)) << "Yesterday, ";
}

void TestShell::relativeDate()
{
    QFETCH(QDateTime, now);
    QFETCH(QDateTime, value);
    QFETCH(QString, prefix);
    SetNowForTesting(ToDateTime(now));
    const QLocale locale = QLocale::system();
    const QString time = locale.toString(value.time(), QLocale::ShortFormat);
    // Expected text is built from the system locale's short formats, so the test holds in any
    // locale. For example, with no prefix it is short date, a space, then short time.
    const QString expected =
        (prefix.isEmpty() ? locale.toString(value.date(), QLocale::ShortFormat) + QLatin1Char(' ') : prefix) + time;
    // The clock override is cleared only after this comparison, so a failure here leaves it set.
    QCOMPARE(FormatRelativeDate(ToDateTime(value)), expected);
    SetNowForTesting(std::nullopt);
}

void TestShell::untranslatedTextComesBackUnchanged()
{
    // With no catalogue entry, Tr returns the source text unchanged, non-ASCII characters
    // included.
    QCOMPARE(Tr("No such text in any catalogue, \u00e9"), QStringLiteral(u"No such text in any catalogue, \u00e9"));
}

void TestShell::messageBoxesGoThroughTheInstalledHandler()
{
    // Records each call in order as caption|text (plus buttons joined by '/'), answers Yes, and
    // picks index 1.
    struct Answering : MessageBoxHandler
    {
        QStringList seen;
        bool askYesNo(const QString &caption, const QString &text) override
        {
            seen << caption + QLatin1Char('|') + text;
            return true;
        }
        int askChoice(const QString &caption, const QString &text, const QStringList &buttons) override
        {
            seen << caption + QLatin1Char('|') + text + QLatin1Char('|') + buttons.join(QLatin1Char('/'));
            return 1;
        }
        void showWarning(const QString &text) override { seen << QStringLiteral("warning|") + text; }
        void showInformation(const QString &text) override { seen << QStringLiteral("information|") + text; }
        void showError(const QString &text) override { seen << QStringLiteral("error|") + text; }
    } handler;

    // Without anyone to answer, a question is answered No: nothing is deleted.
    SetMessageBoxHandler(nullptr);
    // The unanswered question must log exactly this warning. QTest fails the test if an expected
    // message never arrives.
    QTest::ignoreMessage(QtWarningMsg, "Unanswered question: Sure?");
    QVERIFY(!AskYesNo(QStringLiteral("Confirm"), QStringLiteral("Sure?")));
    // ... and a choice takes its last button, the safe way out.
    QTest::ignoreMessage(QtWarningMsg, "Unanswered question: Which?");
    // Index 1 is "Stay", the last of the two buttons.
    QCOMPARE(
        AskChoice(QStringLiteral("Pick"), QStringLiteral("Which?"), {QStringLiteral("Go"), QStringLiteral("Stay")}), 1);

    SetMessageBoxHandler(&handler);
    QVERIFY(AskYesNo(QStringLiteral("Confirm"), QStringLiteral("Sure?")));
    // The handler also answers 1, so this result alone does not show who answered. The seen list
    // checked at the end does.
    QCOMPARE(
        AskChoice(QStringLiteral("Pick"), QStringLiteral("Which?"), {QStringLiteral("Go"), QStringLiteral("Stay")}), 1);
    ShowWarning(QStringLiteral("careful"));
    ShowInformation(QStringLiteral("done"));
    ShowError(QStringLiteral("failed"));
    {
        // Where nobody can answer, questions take their safe way out and the handler comes back after.
        const StandardErrorMessageBoxes unattended;
        QCOMPARE(CurrentMessageBoxHandler(), &unattended);
        QVERIFY(!AskYesNo(QStringLiteral("Confirm"), QStringLiteral("Sure?")));
        QCOMPARE(
            AskChoice(QStringLiteral("Pick"), QStringLiteral("Which?"), {QStringLiteral("Go"), QStringLiteral("Stay")}),
            1);
    }
    // Leaving the scope restores the handler that was current before, not null.
    QCOMPARE(CurrentMessageBoxHandler(), &handler);
    SetMessageBoxHandler(nullptr);
    // Only calls made while the recording handler was current appear, one entry each; those under
    // null and under the unattended handler do not.
    QCOMPARE(
        handler.seen,
        (QStringList {"Confirm|Sure?", "Pick|Which?|Go/Stay", "warning|careful", "information|done", "error|failed"}));
}

void TestShell::fileNames()
{
    // The fixture sets the app folder for this test's lifetime; the data folder must exist as a
    // directory once paths are asked for.
    AppFolderFixture folder;
    const QString app = folder.path() + QLatin1Char('/');
    QCOMPARE(GetAppFolder(), app);
    QCOMPARE(GetDataFolder(), app + "Data/");
    QCOMPARE(GetOptionsFileName(), app + "options.ini");
    QCOMPARE(GetItemsFileName(), app + "Data/Items.xml");
    QCOMPARE(GetItemsBackupFileName(), app + "Data/Items.xml.Backup");
    QCOMPARE(GetItemsJournalFileName(), app + "Data/Items.xml.journal");
    QCOMPARE(GetCategoriesFileName(), app + "Data/Categories.xml");
    QCOMPARE(GetCategoriesBackupFileName(), app + "Data/Categories.xml.Backup");
    QCOMPARE(GetItemFileName(QStringLiteral("k3x9a0b2c1")), app + "Data/k3x9a0b2c1.rtf");
    QVERIFY(QFileInfo(GetDataFolder()).isDir());

    // Installed on a fixed disk, the data lives in the user's data folder,
    // in a folder named after the executable.
    SetAppFolderForTesting(QString());
    // An empty override returns to real detection: portable installs keep data beside the
    // executable, others use the user's data location.
    if (!IsPortable()) {
        // For an executable named "test_shell" this is the generic data location plus
        // "/test_shell.1/".
        const QString expected = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
            + QLatin1Char('/') + QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName()
            + QStringLiteral(".1/");
        QCOMPARE(GetAppFolder(), expected);
    } else {
        QCOMPARE(GetAppFolder(), QCoreApplication::applicationDirPath() + QLatin1Char('/'));
    }
}

void TestShell::fixedDisks_data()
{
    // Only ext4 and btrfs that are not removable count as fixed; network, FUSE, optical, RAM and
    // unknown types never do, and removable overrides the type.
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("removable");
    QTest::addColumn<bool>("fixed");
    QTest::addRow("ext4") << "ext4" << false << true;
    QTest::addRow("btrfs") << "btrfs" << false << true;
    QTest::addRow("vfat on a memory stick") << "vfat" << true << false;
    QTest::addRow("ext4 on a removable disk") << "ext4" << true << false;
    QTest::addRow("network share") << "nfs4" << false << false;
    QTest::addRow("windows share") << "cifs" << false << false;
    QTest::addRow("FUSE") << "fuse.sshfs" << false << false;
    QTest::addRow("optical") << "iso9660" << false << false;
    QTest::addRow("RAM disk") << "tmpfs" << false << false;
    QTest::addRow("unknown") << "weirdfs" << false << false;
}

void TestShell::fixedDisks()
{
    QFETCH(QString, type);
    QFETCH(bool, removable);
    QFETCH(bool, fixed);
    QCOMPARE(IsFixedDisk(type, removable), fixed);
}

void TestShell::uniqueFdClosesOnce()
{
    int kept = -1;
    int moved = -1;
    {
        // Each descriptor is /dev/null with close-on-exec, so nothing leaks to child processes.
        UniqueFd a(::open("/dev/null", O_RDONLY | O_CLOEXEC));
        QVERIFY(a.valid());
        moved = a.get();
        // Moving leaves the source empty, so only b may close this descriptor.
        UniqueFd b(std::move(a));
        QVERIFY(!a.valid());
        UniqueFd c(::open("/dev/null", O_RDONLY | O_CLOEXEC));
        // Release hands the descriptor out without closing it; the test must close it by hand at
        // the end.
        kept = c.release();
        // Taking another's descriptor closes the one held before.
        UniqueFd d(::open("/dev/null", O_RDONLY | O_CLOEXEC));
        const int replaced = d.get();
        // Move-assignment closes d's old descriptor before taking b's, and b is left empty.
        d = std::move(b);
        QVERIFY(!isOpen(replaced));
        QCOMPARE(d.get(), moved);
        QVERIFY(isOpen(moved));
    }
    // At scope end d closes the moved descriptor once; a and b hold nothing, so there is no second
    // close.
    QVERIFY(!isOpen(moved));
    // The released descriptor survives every destructor.
    QVERIFY(isOpen(kept));
    ::close(kept);
}

void TestShell::renameWithoutReplace_data()
{
    QTest::addColumn<QString>("target"); // what stands under the new name: "", file, folder, link
    QTest::addColumn<int>("error");
    // A free name succeeds with 0; the result is an errno value, not -1.
    QTest::addRow("free name") << "" << 0;
    QTest::addRow("file") << "file" << EEXIST;
    // Plain rename(2) may replace an empty folder with a folder, so this row checks the no-replace
    // behaviour.
    QTest::addRow("empty folder, which a plain rename replaces") << "folder" << EEXIST;
    // A dangling link still occupies the name and blocks the rename.
    QTest::addRow("link to nothing") << "link" << EEXIST;
}

void TestShell::renameWithoutReplace()
{
    QFETCH(QString, target);
    QFETCH(int, error);
    QTemporaryDir dir;
    const QString from = dir.filePath(QStringLiteral("from"));
    const QString to = dir.filePath(QStringLiteral("to"));
    QVERIFY(QDir().mkdir(from));
    putFile(from + QStringLiteral("/inside"), "moved");
    if (target == QLatin1String("file"))
        putFile(to, "kept");
    else if (target == QLatin1String("folder"))
        QVERIFY(QDir().mkdir(to));
    else if (target == QLatin1String("link"))
        QVERIFY(::symlink("nowhere", encoded(to).constData()) == 0);

    // Names are resolved against this folder descriptor, so source and target are given as bare
    // names.
    const UniqueFd folder = OpenFolder(dir.path());
    QVERIFY(folder.valid());
    QCOMPARE(RenameNoReplace(folder.get(), "from", folder.get(), "to"), error);
    if (error == 0) {
        QVERIFY(!QFileInfo::exists(from));
        QCOMPARE(contentOf(to + QStringLiteral("/inside")), QByteArray("moved"));
        return;
    }
    // Both stay as they were.
    QCOMPARE(contentOf(from + QStringLiteral("/inside")), QByteArray("moved"));
    if (target == QLatin1String("file"))
        QCOMPARE(contentOf(to), QByteArray("kept"));
    else if (target == QLatin1String("folder"))
        QVERIFY(QDir(to).isEmpty());
    else
        QVERIFY(QFileInfo(to).isSymLink());
}

void TestShell::treeRemoval()
{
    QTemporaryDir dir;
    QTemporaryDir outside;
    putFile(outside.filePath(QStringLiteral("precious")), "keep");
    const QString tree = dir.filePath(QStringLiteral("tree"));
    QVERIFY(QDir().mkpath(tree + QStringLiteral("/a/b/c")));
    putFile(tree + QStringLiteral("/top"), "1");
    putFile(tree + QStringLiteral("/a/b/c/deep"), "2");
    QVERIFY(QDir().mkdir(tree + QStringLiteral("/empty")));
    // A link leads out of the tree: the link goes, never what it leads to.
    QVERIFY(QFile::link(outside.path(), tree + QStringLiteral("/a/out")));
    const UniqueFd folder = OpenFolder(dir.path());

    // Asked to stop before it starts, the removal leaves the tree for later.
    std::stop_source stopped;
    // The token is already stopped before the removal begins.
    stopped.request_stop();
    RemoveTreeAt(folder.get(), "tree", stopped.get_token());
    QVERIFY(QFileInfo::exists(tree + QStringLiteral("/a/b/c/deep")));

    // With the default token the whole tree goes, including the empty folder and the deep file.
    RemoveTreeAt(folder.get(), "tree");
    QVERIFY(!QFileInfo::exists(tree));
    // The file reached through the link survives, so the link is removed, not followed.
    QCOMPARE(contentOf(outside.filePath(QStringLiteral("precious"))), QByteArray("keep"));
    // Nothing to remove is no failure.
    RemoveTreeAt(folder.get(), "tree");
}

void TestShell::syncedCopy_data()
{
    QTest::addColumn<QString>("source"); // file, pipe, link, none
    QTest::addColumn<bool>("targetTaken");
    QTest::addColumn<int>("error");
    QTest::addColumn<bool>("copied");
    // A plain file is copied and returns 0.
    QTest::addRow("file") << "file" << false << 0 << true;
    // An existing target fails with EEXIST and keeps its contents.
    QTest::addRow("name taken in the target folder") << "file" << true << EEXIST << false;
    // A FIFO under the name is skipped with 0 and no copy; the call must return rather than wait
    // for a writer.
    QTest::addRow("pipe in a file's place") << "pipe" << false << 0 << false;
    // A symlink is not followed, even though its target holds the same data.
    QTest::addRow("link") << "link" << false << 0 << false;
    // A source missing at copy time is no error.
    QTest::addRow("gone since the listing") << "none" << false << 0 << false;
}

void TestShell::syncedCopy()
{
    QFETCH(QString, source);
    QFETCH(bool, targetTaken);
    QFETCH(int, error);
    QFETCH(bool, copied);
    QTemporaryDir from;
    QTemporaryDir to;
    const QString name = QStringLiteral("note.rtf");
    // Larger than one buffer, and not a multiple of it.
    QByteArray data;
    // Appends "0 1 2 ..." until the buffer reaches 300000 bytes, ending just past that size.
    for (int i = 0; data.size() < 300000; ++i)
        data += QByteArray::number(i) + ' ';
    if (source == QLatin1String("file"))
        putFile(from.filePath(name), data, 0640);
    else if (source == QLatin1String("pipe"))
        QVERIFY(::mkfifo(encoded(from.filePath(name)).constData(), 0600) == 0);
    else if (source == QLatin1String("link"))
        QVERIFY(QFile::link(from.filePath(QStringLiteral("elsewhere")), from.filePath(name)));
    // The link exists before its target does; either way the copy must skip it.
    if (source == QLatin1String("link"))
        putFile(from.filePath(QStringLiteral("elsewhere")), data);
    if (targetTaken)
        putFile(to.filePath(name), "kept");

    const UniqueFd fromFd = OpenFolder(from.path());
    const UniqueFd toFd = OpenFolder(to.path());
    // The name goes in the local encoding, matching how the files were created.
    QCOMPARE(CopyFileSynced(fromFd.get(), toFd.get(), encoded(name).constData()), error);
    if (copied) {
        QCOMPARE(contentOf(to.filePath(name)), data);
        // The 0640 mode set on the source must carry over to the copy.
        QCOMPARE(QFileInfo(to.filePath(name)).permissions(), QFileInfo(from.filePath(name)).permissions());
    } else {
        // Without a copy, the target exists only if it was there beforehand.
        QCOMPARE(QFileInfo::exists(to.filePath(name)), targetTaken);
    }
    if (targetTaken)
        QCOMPARE(contentOf(to.filePath(name)), QByteArray("kept"));
}

void TestShell::backgroundJobsNeverWaitForEachOther()
{
    // More long jobs than the machine has cores, and a short one after them.
    const int longJobs = int(std::thread::hardware_concurrency()) + 2;
    // One long job per core plus two, each spinning until told to stop. If hardware_concurrency
    // reports 0, there are still two.
    std::vector<BackgroundJob> running;
    for (int i = 0; i < longJobs; ++i) {
        running.push_back(StartBackgroundWork([](std::stop_token stop) {
            while (!stop.stop_requested())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }));
    }
    std::atomic<bool> ran = false;
    // The quick job must finish within five seconds while every long job is busy, so it is never
    // queued behind them.
    BackgroundJob quick = StartBackgroundWork([&ran](std::stop_token) { ran = true; });
    QVERIFY(quick.wait(std::chrono::seconds(5)));
    QVERIFY(ran);
    // The finished quick job no longer counts as running.
    QCOMPARE(BackgroundJobsRunning(), longJobs);
    QVERIFY(!running.front().done());
    // stop must report success for every long job, after which none are running.
    for (BackgroundJob &job : running)
        QVERIFY(job.stop());
    QCOMPARE(BackgroundJobsRunning(), 0);
}

void TestShell::backgroundThreadIsReused()
{
    // Shutting down first empties the pool, so threads left by earlier tests do not count.
    QVERIFY(ShutDownBackgroundWork());
    // As a search as the user types: each job waited for, the next started at once.
    std::vector<std::thread::id> threads(20);
    for (std::thread::id &thread : threads) {
        BackgroundJob job = StartBackgroundWork([&thread](std::stop_token) { thread = std::this_thread::get_id(); });
        // Each job finishes before the next starts, which lets the idle worker take the next one.
        job.waitAlways();
    }
    // All 20 ids match: one worker ran every job, and it was not the test thread.
    QCOMPARE(std::count(threads.begin(), threads.end(), threads.front()), qsizetype(threads.size()));
    QVERIFY(threads.front() != std::this_thread::get_id());
    QCOMPARE(BackgroundThreads(), 1);
}

void TestShell::shutDownStopsEveryJob()
{
    // Workers abandoned by earlier tests are counted first, so only this shutdown's abandonments
    // could change the count.
    const int abandonedBefore = AbandonedWorkers();
    std::vector<BackgroundJob> jobs;
    std::atomic<int> stopped = 0;
    for (int i = 0; i < 3; ++i) {
        jobs.push_back(StartBackgroundWork([&stopped](std::stop_token stop) {
            while (!stop.stop_requested())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ++stopped;
        }));
    }
    QElapsedTimer timer;
    timer.start();
    // Every job watches its stop token, so shutdown should finish well within its five-second
    // limit.
    QVERIFY(ShutDownBackgroundWork(std::chrono::seconds(5)));
    // Under two seconds shows the jobs were stopped through their tokens, not waited out until the
    // limit.
    QVERIFY2(timer.elapsed() < 2000, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(stopped.load(), 3);
    for (const BackgroundJob &job : jobs)
        QVERIFY(job.done());
    QCOMPARE(BackgroundThreads(), 0);
    // Every worker ended in time, so none was abandoned.
    QCOMPARE(AbandonedWorkers(), abandonedBefore);

    // Work started after the shut-down gets threads anew.
    std::atomic<bool> ran = false;
    // ran is true only if the new job's token is not stopped, showing the shutdown's stop does not
    // carry over to new work.
    BackgroundJob later = StartBackgroundWork([&ran](std::stop_token stop) { ran = !stop.stop_requested(); });
    QVERIFY(later.wait(std::chrono::seconds(5)));
    QVERIFY(ran);
}

// The moc include is needed because a Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestShell)
#include "test_shell.moc"
