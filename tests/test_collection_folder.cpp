// A collection folder as crashes, sync tools and other users leave it:
// leftovers of interrupted writes, pipes in the place of files, workers that
// cannot end, and files that other users must not read.
#include "app_error.h"
#include "background_work.h"
#include "export_notes.h"
#include "leftovers.h"
#include "main_window.h"
#include "notes_list_view.h"
#include "notes_search.h"
#include "options.h"
#include "privacy.h"
#include "snapshots.h"
#include "window_files_fixture.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QStatusBar>
#include <QTest>

#include <condition_variable>
#include <future>
#include <mutex>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The id of the one category, named "a", that the Files fixture sets up.
const QString IdA = QStringLiteral("aaaaaaaaaa");

struct Files : WindowFiles
{
    Files() : WindowFiles({{QStringLiteral("a"), IdA}}, true) { }
};

// Sets the file's time of change: the notes table's five minutes ago, and
// others this many seconds from the table's. What a start finds was left
// before it.
void timeBesideTable(const QString &fileName, int seconds)
{
    // The first entry is the access time and the second the modification time; both are set to now
    // minus 300 seconds plus seconds. For example, -60 gives 360 seconds ago, a minute older than
    // a table set with 0.
    struct timespec times[2];
    times[0].tv_sec = ::time(nullptr) - 300 + seconds;
    times[0].tv_nsec = 0;
    times[1] = times[0];
    QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(fileName).constData(), times, 0) == 0);
}

void makeFifo(const QString &fileName)
{
    // mkfifo fails if the name already exists, so any file there is removed first.
    QFile::remove(fileName);
    QVERIFY2(::mkfifo(QFile::encodeName(fileName).constData(), 0600) == 0, qPrintable(fileName));
}

unsigned modeOf(const QString &path)
{
    struct stat info;
    // lstat does not follow links. The result is the permission bits together with the set-id and
    // sticky bits, or 0 if the path cannot be examined.
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Every folder and regular file under the folder, the folder itself included, with its mode.
QStringList modesUnder(const QString &folder)
{
    QStringList modes;
    // Lines read as an octal mode and a relative path, for example "700 ." for the folder itself.
    modes << QStringLiteral("%1 %2").arg(modeOf(folder), 0, 8).arg(QStringLiteral("."));
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        modes << QStringLiteral("%1 %2").arg(modeOf(path), 0, 8).arg(QDir(folder).relativeFilePath(path));
    }
    return modes;
}

// Makes the note of that title the one on view.
void showNoteTitled(TfrmMain &window, const QString &title)
{
    QAbstractItemModel *list = window.notesView()->model();
    // Expanded so the rows of every group are in the model. The search then scans group rows, and
    // the notes under each group.
    window.notesView()->expandAll();
    for (int group = 0; group < list->rowCount(); ++group) {
        const QModelIndex parent = list->index(group, 0);
        for (int row = 0; row < list->rowCount(parent); ++row) {
            if (list->index(row, 0, parent).data().toString() == title) {
                window.notesView()->setCurrentIndex(list->index(row, 0, parent));
                return;
            }
        }
    }
    QFAIL("no such note on view");
}

} // namespace

class TestCollectionFolder : public QObject
{
    Q_OBJECT

private slots:
    void init() { StartWindowTest(); }

    void leftoversAreTidied_data();
    void leftoversAreTidied();
    void contentFilesStayWhenTheTableCameFromItsBackup();
    void leftoversOfThisRunStay();
    void textsStayBesideATableKeptAside_data();
    void textsStayBesideATableKeptAside();
    void specialFilesNeverHang_data();
    void specialFilesNeverHang();
    void indexBuildSkipsWhatItCannotRead();
    void stuckWorkerCannotHoldUpTheEnd();
    void closingDuringBackgroundWork_data();
    void closingDuringBackgroundWork();
    void collectionIsPrivate();
    void openFolderIsMadePrivateOnce();
};

void TestCollectionFolder::leftoversAreTidied_data()
{
    QTest::addColumn<QString>("name"); // in the data folder; "../" for the collection folder
    QTest::addColumn<int>("newerBy"); // seconds beside the notes table
    QTest::addColumn<int>("size"); // bytes; -1 as large as the table and one more
    QTest::addColumn<QString>("result"); // removed, stays, aside

    QTest::addRow("table's twin, older") << "Items.xml.new-AbC123" << -60 << -1 << "removed";
    QTest::addRow("table's twin, newer but smaller") << "Items.xml.new-AbC123" << 60 << 100 << "removed";
    QTest::addRow("table's twin, newer and larger") << "Items.xml.new-AbC123" << 60 << -1 << "aside";
    QTest::addRow("categories' twin") << "Categories.xml.new-x1Y2z3" << -60 << 10 << "removed";
    QTest::addRow("journal's twin") << "Items.xml.journal.new-q9W8e7" << 60 << 10 << "removed";
    QTest::addRow("note text's twin beside the text") << "@0.rtf.new-Rt5Yu6" << 60 << 10 << "removed";
    QTest::addRow("note text's twin, the text gone") << "zzzzzzzzzz.rtf.new-Rt5Yu6" << 60 << 10 << "aside";
    QTest::addRow("options' twin") << "../options.ini.new-Op7Io8" << 60 << 10 << "removed";
    QTest::addRow("previous backup on its way out") << ".Items.xml.Backup.old" << -60 << 10 << "removed";
    QTest::addRow("text of no note") << "zzzzzzzzzz.rtf" << -60 << 10 << "removed";
    QTest::addRow("not our temporary name") << "Items.xml.new-AbC12" << 60 << 10 << "stays";
    QTest::addRow("another program's file") << "notes.txt" << 60 << 10 << "stays";
    QTest::addRow("text under an unsafe name") << "Zzzzzzzzzz.rtf" << 60 << 10 << "stays";
}

void TestCollectionFolder::leftoversAreTidied()
{
    QFETCH(QString, name);
    QFETCH(int, newerBy);
    QFETCH(int, size);
    QFETCH(QString, result);
    Files files;
    ThreeSavedNotes(QStringLiteral("a"), IdA);
    // "@0" stands for the first note's id.
    name.replace(QStringLiteral("@0"), Items().GetUniqueId(*Items().Table().begin()));
    // cleanPath resolves the "../" prefix to the collection folder.
    const QString fileName = QDir::cleanPath(GetDataFolder() + name);
    const qint64 tableSize = QFileInfo(GetItemsFileName()).size();
    // A size of -1 gives tableSize + 1 bytes, a leftover just larger than the table.
    writeFile(fileName, QByteArray(size < 0 ? tableSize + 1 : size, 'x'));
    // The table's time is set first, and the leftover's time is set relative to it.
    timeBesideTable(GetItemsFileName(), 0);
    timeBesideTable(fileName, newerBy);
    const QByteArray table = readFile(GetItemsFileName());
    const QStringList texts = QDir(GetDataFolder()).entryList({QStringLiteral("*.rtf")});
    // True unless the leftover is expected to be set aside, the only case in which a warning is
    // expected and compared below.
    files.boxes.warningFails = result != QLatin1String("aside");

    Items().CreateTable();
    TfrmMain window;
    // Waits for the tidy so its outcome is in place before the checks.
    window.leftovers().finish();
    QCOMPARE(QFileInfo::exists(fileName), result == QLatin1String("stays"));
    const QStringList aside = QFileInfo(fileName).dir().entryList({QStringLiteral("*.interrupted-*")});
    QCOMPARE(aside.size(), result == QLatin1String("aside") ? 1 : 0);
    // There is one warning per file set aside, and it names that file.
    QCOMPARE(files.boxes.warnings.size(), aside.size());
    if (!aside.isEmpty())
        QVERIFY2(files.boxes.warnings[0].contains(aside[0]), qPrintable(files.boxes.warnings[0]));
    // The collection itself is untouched.
    QCOMPARE(Items().Table().count(), 3);
    QCOMPARE(readFile(GetItemsFileName()), table);
    QStringList textsNow = QDir(GetDataFolder()).entryList({QStringLiteral("*.rtf")});
    if (result == QLatin1String("stays"))
        textsNow.removeAll(QFileInfo(fileName).fileName());
    // The rtf files expected to remain are the texts whose names look like lowercase ids, minus
    // zzzzzzzzzz, which belongs to no note. A file that stays is first taken out of textsNow,
    // because it does not match that pattern.
    QCOMPARE(textsNow,
             texts.filter(QRegularExpression(QStringLiteral("^[a-z0-9]{1,10}\\.rtf$")))
                 .filter(QRegularExpression(QStringLiteral("^(?!zzzzzzzzzz)"))));
}

void TestCollectionFolder::contentFilesStayWhenTheTableCameFromItsBackup()
{
    Files files;
    ThreeSavedNotes(QStringLiteral("a"), IdA);
    // A note added after the backup was written: only its text tells of it once the table is gone.
    addNote(IdA, QStringLiteral("four"), -1);
    Items().Save();
    // The table and its journal are removed, so the start must fall back to a backup that lacks
    // the fourth note.
    QVERIFY(QFile::remove(GetItemsFileName()));
    QFile::remove(GetItemsJournalFileName());
    const QStringList texts = QDir(GetDataFolder()).entryList({QStringLiteral("*.rtf")});
    QCOMPARE(texts.size(), 4);

    // Each text is made older than the table, which would otherwise make the texts look like
    // leftovers.
    for (const QString &text : texts)
        timeBesideTable(GetDataFolder() + text, -60);
    Items().CreateTable();
    TfrmMain window;
    window.leftovers().finish();
    QCOMPARE(QDir(GetDataFolder()).entryList({QStringLiteral("*.rtf")}), texts);
}

void TestCollectionFolder::leftoversOfThisRunStay()
{
    Files files;
    ThreeSavedNotes(QStringLiteral("a"), IdA);
    Items().CreateTable();
    TfrmMain window;
    // Made after the start, as the twin of a save in progress would be.
    const QString twin = GetItemsFileName() + QStringLiteral(".new-Sv1Ng2");
    const QString text = GetDataFolder() + QStringLiteral("yyyyyyyyyy.rtf");
    writeFile(twin, "<DATAPACKET");
    writeFile(text, "{\\rtf1 new}");
    // Both files stay because they are newer than the start.
    window.leftovers().finish();
    QVERIFY(QFile::exists(twin));
    QVERIFY(QFile::exists(text));
}

void TestCollectionFolder::textsStayBesideATableKeptAside_data()
{
    QTest::addColumn<QString>("aside");
    QTest::addRow("damaged journal") << "Items.xml.journal.damaged-20261214-101010";
    QTest::addRow("damaged table") << "Items.xml.damaged-20261214-101010";
    QTest::addRow("table changed elsewhere") << "Items.xml.changed-elsewhere-20261214-101010";
    QTest::addRow("table twin kept aside now") << "Items.xml.new-Kp3Ng4";
}

void TestCollectionFolder::textsStayBesideATableKeptAside()
{
    QFETCH(QString, aside);
    Files files;
    ThreeSavedNotes(QStringLiteral("a"), IdA);
    // Warnings may come from the file kept aside, so they do not fail the test.
    files.boxes.warningFails = false;
    timeBesideTable(GetItemsFileName(), 0);
    // A note only the copy kept aside may name.
    const QString text = GetDataFolder() + QStringLiteral("zzzzzzzzzz.rtf");
    writeFile(text, "{\\rtf1 only here}");
    timeBesideTable(text, 0);
    // The copy kept aside is larger than the table and a minute newer.
    writeFile(GetDataFolder() + aside, QByteArray(QFileInfo(GetItemsFileName()).size() + 1, 'x'));
    timeBesideTable(GetDataFolder() + aside, 60);

    Items().CreateTable();
    TfrmMain window;
    window.leftovers().finish();
    QVERIFY(QFile::exists(text));
}

void TestCollectionFolder::specialFilesNeverHang_data()
{
    QTest::addColumn<QString>("name"); // a pipe in its place
    QTest::addColumn<bool>("starts");
    // A pipe in the place of the table, the journal, the categories table or the lock stops the
    // start with an AppError naming the path. A pipe in the place of the options, a note's text or
    // the search index lets the program start.
    QTest::addRow("notes table") << "Data/Items.xml" << false;
    QTest::addRow("notes journal") << "Data/Items.xml.journal" << false;
    QTest::addRow("categories table") << "Data/Categories.xml" << false;
    QTest::addRow("lock file") << "Data/Collection.lock" << false;
    QTest::addRow("options") << "options.ini" << true;
    QTest::addRow("a note's text") << "Data/@0.rtf" << true;
    QTest::addRow("search index") << "Search.index" << true;
}

void TestCollectionFolder::specialFilesNeverHang()
{
    QFETCH(QString, name);
    QFETCH(bool, starts);
    Files files;
    ThreeSavedNotes(QStringLiteral("a"), IdA);
    const QString firstId = Items().GetUniqueId(*Items().Table().begin());
    name.replace(QStringLiteral("@0"), firstId);
    const QString fileName = GetAppFolder() + name;
    makeFifo(fileName);
    // The note-text case shows one error, so errors do not fail the test.
    files.boxes.errorFails = false;

    Items().CreateTable();
    if (!starts) {
        try {
            TfrmMain window;
            QFAIL("the start went on");
        } catch (const AppError &e) {
            QVERIFY2(e.message().contains(QDir::toNativeSeparators(fileName)), qPrintable(e.message()));
        }
        return;
    }
    {
        TfrmMain window;
        window.show();
        QCOMPARE(Items().Table().count(), 3);
        // Showing the note reads its text. If that text is a pipe, an error saying so appears.
        showNoteTitled(window, QStringLiteral("one"));
        if (name.endsWith(QLatin1String(".rtf"))) {
            QCOMPARE(files.boxes.errors.size(), 1);
            QVERIFY2(files.boxes.errors[0].contains(QStringLiteral("not a regular file")),
                     qPrintable(files.boxes.errors[0]));
        } else {
            QVERIFY(files.boxes.errors.isEmpty());
        }
        // Waits for the index build and handles queued events before the window is destroyed.
        window.search().waitForBuild();
        QCoreApplication::processEvents();
    }
    // Still a pipe: nothing of the collection was written into it.
    struct stat info;
    QVERIFY(::lstat(QFile::encodeName(fileName).constData(), &info) == 0);
    // The options and the search index may end up as regular files; every other path must still be
    // a pipe.
    QVERIFY(S_ISFIFO(info.st_mode) || name == QLatin1String("options.ini") || name == QLatin1String("Search.index"));
}

void TestCollectionFolder::indexBuildSkipsWhatItCannotRead()
{
    Files files;
    ThreeSavedNotes(QStringLiteral("a"), IdA);
    auto it = Items().Table().begin();
    // The first note's text becomes a pipe, and the second note's text gets mode 0.
    makeFifo(GetItemFileName(Items().GetUniqueId(*it)));
    ++it;
    QVERIFY(::chmod(QFile::encodeName(GetItemFileName(Items().GetUniqueId(*it))).constData(), 0) == 0);
    const bool root = ::geteuid() == 0;

    NotesSearch search(GetSearchIndexFileName());
    search.start();
    search.waitForBuild();
    // Unreadable notes are counted and skipped instead of failing the build.
    QVERIFY(search.failure().isEmpty());
    // Root reads a file of any mode.
    QCOMPARE(search.unreadableNotes(), root ? 1 : 2);
}

void TestCollectionFolder::stuckWorkerCannotHoldUpTheEnd()
{
    // A read from a pipe nobody writes stands for a read from a file system that stopped answering.
    int pipeFds[2];
    QVERIFY(::pipe(pipeFds) == 0);
    // The counter is global, so checks are relative to its value here.
    const int abandonedBefore = AbandonedWorkers();
    QElapsedTimer waited;
    {
        // The worker blocks in read and never looks at its stop token.
        BackgroundJob stuck = StartBackgroundWork([fd = pipeFds[0]](std::stop_token) {
            char byte;
            [[maybe_unused]] const ssize_t got = ::read(fd, &byte, 1);
        });
        waited.start();
        // A 200 ms stop gives up on the worker. It is counted as abandoned once, by the time the
        // job object has gone.
        QVERIFY(!stuck.stop(std::chrono::milliseconds(200)));
    }
    QCOMPARE(AbandonedWorkers(), abandonedBefore + 1);
    // The end of the program does not wait for it again, nor count it twice.
    QVERIFY(!ShutDownBackgroundWork());
    QVERIFY2(waited.elapsed() < 2000, qPrintable(QString::number(waited.elapsed())));
    QCOMPARE(AbandonedWorkers(), abandonedBefore + 1);
    QCOMPARE(BackgroundThreads(), 0);
    // Set free, it ends on its own.
    ::close(pipeFds[1]);
    QTest::qWait(50);
    ::close(pipeFds[0]);

    // A job that ends promptly stops with true and adds nothing to the count.
    BackgroundJob quick = StartBackgroundWork([](std::stop_token) {});
    QVERIFY(quick.stop());
    QCOMPARE(AbandonedWorkers(), abandonedBefore + 1);
}

namespace {

// Holds every job of the pool at its start until the job is asked to stop,
// so that a test closes while the work is under way.
class HeldWork
{
public:
    HeldWork()
    {
        // Every pool job runs this gate first: it counts its entry, wakes entered(), then waits
        // until a stop is requested or 20 seconds pass. The predicate is always false, so nothing
        // else ends the wait.
        SetBackgroundGateForTesting([this](std::stop_token stop) {
            std::unique_lock lock(m_mutex);
            ++m_entered;
            m_changed.notify_all();
            // Bounded, so that a fault fails the test rather than hanging it.
            m_changed.wait_for(lock, stop, std::chrono::seconds(20), [] { return false; });
        });
    }
    // Removes the gate so later jobs run normally.
    ~HeldWork() { SetBackgroundGateForTesting({}); }
    HeldWork(const HeldWork &) = delete;
    HeldWork &operator=(const HeldWork &) = delete;

    bool entered()
    {
        std::unique_lock lock(m_mutex);
        // Waits up to 10 seconds for at least one job to reach the gate.
        return m_changed.wait_for(lock, std::chrono::seconds(10), [this] { return m_entered > 0; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable_any m_changed;
    // Guarded by m_mutex.
    int m_entered = 0;
};

} // namespace

void TestCollectionFolder::closingDuringBackgroundWork_data()
{
    QTest::addColumn<QString>("work");
    QTest::addRow("index build") << "build";
    QTest::addRow("search ahead") << "search";
    QTest::addRow("snapshot pruning") << "prune";
    QTest::addRow("leftovers tidy") << "tidy";
}

void TestCollectionFolder::closingDuringBackgroundWork()
{
    QFETCH(QString, work);
    Files files;
    ThreeSavedNotes(QStringLiteral("a"), IdA);
    // Ends any earlier jobs, so only the job under test runs during the close.
    QVERIFY(ShutDownBackgroundWork());
    const int abandonedBefore = AbandonedWorkers();
    // A twin older than the table, which a tidy that actually ran would remove.
    const QString leftover = GetDataFolder() + QStringLiteral("Items.xml.new-AbC123");
    writeFile(leftover, "x");
    timeBesideTable(leftover, -60);
    QObject context;
    bool delivered = false;
    auto search = std::make_unique<NotesSearch>(GetSearchIndexFileName());
    // Set by a finished index build or by the tidy callback. It must stay false after the close.
    connect(search.get(), &NotesSearch::buildFinished, &context, [&delivered] { delivered = true; });
    auto tidy = std::make_unique<LeftoversWorker>();
    NotesSearch::Found found;
    // The search case needs a built index, so it builds one first and then clears the flag.
    if (work == QLatin1String("search")) {
        search->start();
        search->waitForBuild();
        delivered = false;
    }
    const auto keptBefore = qScopeGuard([kept = Options().SnapshotsKept] { Options().SnapshotsKept = kept; });
    if (work == QLatin1String("prune")) {
        // With one snapshot kept, the second TakeSnapshot below must prune the first.
        Options().SnapshotsKept = 1;
        TakeSnapshot();
    }

    // Created after the preparation, so only the job under test is held. An optional lets the gate
    // be removed explicitly once the close has been checked.
    std::optional<HeldWork> held(std::in_place);
    if (work == QLatin1String("build"))
        search->start();
    else if (work == QLatin1String("search"))
        found = search->searchAhead(QStringLiteral("one"));
    else if (work == QLatin1String("prune"))
        TakeSnapshot();
    else
        tidy->start({GetDataFolder(), GetAppFolder(), QDateTime::currentMSecsSinceEpoch() * 1000000, {}}, &context,
                    [&delivered](const LeftoversTidied &) { delivered = true; });
    QVERIFY(held->entered());

    // As the program closes: its owners go, then whatever is left is stopped.
    QElapsedTimer closing;
    closing.start();
    // The owners are destroyed first, then the rest is stopped. This must finish within
    // ShutDownWait without abandoning a worker, because the gate honours stop requests.
    search.reset();
    tidy.reset();
    QVERIFY(ShutDownBackgroundWork());
    QVERIFY2(closing.elapsed() < BackgroundJob::ShutDownWait.count(), qPrintable(QString::number(closing.elapsed())));
    QCOMPARE(BackgroundThreads(), 0);
    QCOMPARE(AbandonedWorkers(), abandonedBefore);
    // Handles queued signals; none of them may report a result.
    QCoreApplication::processEvents();
    QVERIFY(!delivered);
    held.reset();

    if (work == QLatin1String("search"))
        QVERIFY(found.wait_for(std::chrono::seconds(0)) == std::future_status::ready);
    // Stopped before it looked: the leftover waits for the next start.
    QVERIFY(QFileInfo::exists(leftover));
    if (work == QLatin1String("prune")) {
        // The folder set aside for removal is removed at the next start.
        const auto pruned = [] {
            return QDir(GetBackupsFolder()).entryList({QStringLiteral(".pruned-*")}, QDir::Dirs | QDir::Hidden);
        };
        QCOMPARE(pruned().size(), 1);
        TidyInterruptedSnapshots();
        // Removal may finish later, so the check is retried. One snapshot remains.
        QTRY_VERIFY(pruned().isEmpty());
        QCOMPARE(ListSnapshots().size(), size_t(1));
    }
}

void TestCollectionFolder::collectionIsPrivate()
{
    // With umask 022, default modes would be 0755 and 0644, so the private modes checked below
    // must come from the program itself.
    const mode_t oldMask = ::umask(022);
    const auto restoreMask = qScopeGuard([oldMask] { ::umask(oldMask); });
    QTemporaryDir parent;
    // The collection goes in a subfolder that does not exist yet, so the program creates it.
    SetAppFolderForTesting(parent.path() + QStringLiteral("/collection"));
    const auto reset = qScopeGuard([] { SetAppFolderForTesting(QString()); });
    RecordingBoxes boxes;
    Options().ShowWelcomeDialog = false;
    const auto exported = [&parent](TfrmMain &window) {
        ExportNotes(window.categories(), QString(), {}, parent.path() + QStringLiteral("/export.txt"));
    };
    {
        TfrmMain window;
        // A note, a saved table, a snapshot, the search index and an export cover every kind of
        // file the program writes.
        addNote(QString(), QStringLiteral("one"), -1);
        Items().Save();
        Options().SnapshotsKept = 3;
        TakeSnapshot();
        window.search().waitForBuild();
        exported(window);
        window.close();
    }
    const QString folder = GetAppFolder();
    QVERIFY(QFile::exists(GetSearchIndexFileName()));
    // An export goes where the user put it, readable as any other program's file.
    QCOMPARE(modeOf(parent.path() + QStringLiteral("/export.txt")), 0644u);
    QVERIFY(!QDir(GetBackupsFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
    for (const QString &line : modesUnder(folder)) {
        // Paths from GetAppFolder are joined without a separator, so the folder ends with one. The
        // "." entry resolves to the folder itself.
        const bool folderLine = QFileInfo(folder + line.section(u' ', 1)).isDir();
        QVERIFY2(line.startsWith(folderLine ? QStringLiteral("700 ") : QStringLiteral("600 ")), qPrintable(line));
    }
}

void TestCollectionFolder::openFolderIsMadePrivateOnce()
{
    Files files;
    ThreeSavedNotes(QStringLiteral("a"), IdA);
    const QString folder = GetAppFolder();
    QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0755) == 0);
    QVERIFY(::chmod(QFile::encodeName(GetDataFolder()).constData(), 0755) == 0);
    // The folder, the data folder and the table are opened up before the start.
    QVERIFY(::chmod(QFile::encodeName(GetItemsFileName()).constData(), 0644) == 0);
    // Another user's way in is a link: it is not followed.
    QTemporaryDir outside;
    QVERIFY(::chmod(QFile::encodeName(outside.path()).constData(), 0755) == 0);
    // A link inside the data folder that points to a directory outside the collection.
    QVERIFY(QFile::link(outside.path(), GetDataFolder() + QStringLiteral("elsewhere")));

    Items().CreateTable();
    {
        TfrmMain window;
        // The status bar reports that the folder was made private.
        QVERIFY2(window.statusBar()->currentMessage().contains(QDir::toNativeSeparators(folder)),
                 qPrintable(window.statusBar()->currentMessage()));
        QCOMPARE(modeOf(folder), 0700u);
        QCOMPARE(modeOf(GetDataFolder()), 0700u);
        QCOMPARE(modeOf(GetItemsFileName()), 0600u);
        // The directory behind the link keeps its mode.
        QCOMPARE(modeOf(outside.path()), 0755u);
        window.close();
    }
    // Opened up again by its owner: left so.
    QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0750) == 0);
    Items().CreateTable();
    Options().SetDefaults();
    {
        TfrmMain window;
        // No message appears this time, and the owner's 0750 is kept.
        QVERIFY(window.statusBar()->currentMessage().isEmpty());
        QCOMPARE(modeOf(folder), 0750u);
    }
}

QTEST_MAIN(TestCollectionFolder)
#include "test_collection_folder.moc"
