// The command line, the front handing a start to the window program, and a
// second start handing over to the running copy.

#include "command_line.h"
#include "instance_channel.h"
#include "paths.h"
#include "program_files.h"
#include "single_instance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <future>

// Each private slot is one QtTest case, run in declaration order; a slot whose name ends in _data
// only fills a table, and the slot of the same name without it then runs once per row of that
// table.
class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before any case. The version rows below expect the text "ravelstock 1.1", which is
    // built from these two values.
    void initTestCase()
    {
        QCoreApplication::setApplicationName(QStringLiteral("ravelstock"));
        QCoreApplication::setApplicationVersion(QStringLiteral("1.1"));
    }
    void parsing_data();
    void parsing();
    void frontHandsTheArgumentsOverUnchanged_data();
    void frontHandsTheArgumentsOverUnchanged();
    void frontAnswersWithoutTheWindowProgram_data();
    void frontAnswersWithoutTheWindowProgram();
    void windowProgramTakesTheFrontsFolders_data();
    void windowProgramTakesTheFrontsFolders();
    void dataFolderKeepsItsOwnLockAndSocket();
    void secondStartHandsOverToTheRunningCopy();
    void strangeRequestsAreTurnedAway_data();
    void strangeRequestsAreTurnedAway();
};

namespace {

// The function-local static is built on first use and shared by every case. QTemporaryDir removes
// the folder with its files when the static is destroyed at exit.
QTemporaryDir &scratch()
{
    static QTemporaryDir dir;
    return dir;
}

// Writes the same two-line CSV only when the file does not exist yet. Later calls from other _data
// slots return the same path and leave the file as it is. The path is returned even if the file
// could not be created.
QString scratchFile(const QString &name)
{
    const QString path = scratch().filePath(name);
    QFile file(path);
    if (!file.exists() && file.open(QIODevice::WriteOnly))
        file.write("Q,A\nq,a\n");
    return path;
}

// A copy of the program as the build lays it out ("bin") or as it is installed
// ("usr"), with argv_echo, which prints its arguments, as the window program.
struct Layout
{
    // Owned by the layout, so the copied programs disappear when a case's Layout goes out of
    // scope.
    QTemporaryDir root;
    QString front;
    QString window;

    // "usr" puts the front in usr/bin and the window program in the folder
    // RAVELSTOCK_LIBEXEC_FROM_BINDIR names relative to it; any other kind puts both in bin. With
    // withWindow false, no window program is copied, which is how the missing-program row is set
    // up.
    explicit Layout(const QString &kind, bool withWindow = true)
    {
        const QString bin =
            root.filePath(kind == QLatin1String("usr") ? QStringLiteral("usr/bin") : QStringLiteral("bin"));
        // cleanPath folds any ".." the relative part brings, so the stored window path has no such
        // segments when tests compare it.
        const QString windowFolder = kind == QLatin1String("usr")
            ? QDir::cleanPath(bin + QStringLiteral("/" RAVELSTOCK_LIBEXEC_FROM_BINDIR))
            : bin;
        // In the "bin" layout both calls name one folder; mkpath still succeeds when it already
        // exists.
        QDir().mkpath(bin);
        QDir().mkpath(windowFolder);
        front = bin + QStringLiteral("/ravelstock");
        window = windowFolder + QStringLiteral("/ravelstock-window");
        QFile::copy(QStringLiteral(FRONT_PROGRAM), front);
        if (withWindow)
            QFile::copy(QStringLiteral(ARGV_ECHO), window);
    }
};

// exitCode stays -1 and both texts stay empty when the child timed out or crashed, so no expected
// exit code of 0, 1 or 2 can match by accident.
struct Run
{
    int exitCode = -1;
    QString output;
    QString error;
};

// Starts the program with the arguments as separate argv entries, without a shell, and waits at
// most ten seconds. Output and error are read only after a normal exit, then decoded as UTF-8.
Run run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    Run result;
    if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit)
        return result;
    result.exitCode = process.exitCode();
    result.output = QString::fromUtf8(process.readAllStandardOutput());
    result.error = QString::fromUtf8(process.readAllStandardError());
    return result;
}

} // namespace

// The output column is matched as a substring, and an empty one means no output at all. The error
// column must match exactly. An empty dataFolder or importFile means the parser must leave that
// field empty.
void TestCommandLine::parsing_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("run");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("output"); // a part of standard output
    QTest::addColumn<QString>("error"); // standard error, whole
    QTest::addColumn<QString>("dataFolder");
    QTest::addColumn<QString>("importFile");

    const QString csv = scratchFile(QStringLiteral("words.csv"));
    const QString txt = scratchFile(QStringLiteral("cards.txt"));
    const QString folder = scratch().path();
    // ParseCommandLine takes the whole argv, so each row gets the program name put in front of its
    // own arguments.
    const auto row = [](const char *name, QStringList arguments, bool run, int exitCode, const QString &output,
                        const QString &error, const QString &dataFolder = {}, const QString &importFile = {}) {
        arguments.prepend(QStringLiteral("ravelstock"));
        QTest::newRow(name) << arguments << run << exitCode << output << error << dataFolder << importFile;
    };
    row("nothing", {}, true, 0, {}, {});
    row("version", {QStringLiteral("--version")}, false, 0, QStringLiteral("ravelstock 1.1\n"), {});
    row("short version", {QStringLiteral("-v")}, false, 0, QStringLiteral("ravelstock 1.1\n"), {});
    row("help", {QStringLiteral("--help")}, false, 0, QStringLiteral("--data-dir <DIR>"), {});
    // -h comes first, yet the unknown option still yields exit code 2 and no help text.
    row("help before a bad option", {QStringLiteral("-h"), QStringLiteral("--nonsense")}, false, 2, {},
        QStringLiteral("ravelstock: Unknown option 'nonsense'."));
    row("unknown option", {QStringLiteral("--frobnicate")}, false, 2, {},
        QStringLiteral("ravelstock: Unknown option 'frobnicate'."));
    row("unknown short option", {QStringLiteral("-x")}, false, 2, {},
        QStringLiteral("ravelstock: Unknown option 'x'."));
    row("data folder without a name", {QStringLiteral("--data-dir")}, false, 2, {},
        QStringLiteral("ravelstock: Missing value after '--data-dir'."));
    // The expected value is the cleaned path, folder/col. Nothing creates col, so a folder that
    // does not exist yet is accepted here.
    row("data folder", {QStringLiteral("--data-dir"), folder + QStringLiteral("/sub/../col")}, true, 0, {}, {},
        folder + QStringLiteral("/col"));
    row("data folder with =", {QStringLiteral("--data-dir=") + folder}, true, 0, {}, {}, folder);
    // An existing file given as the data folder is a usage error, exit code 2, unlike the
    // import-file errors below, which give 1.
    row("data folder that is a file", {QStringLiteral("--data-dir"), csv}, false, 2, {},
        QStringLiteral("ravelstock: \"%1\" is not a folder.").arg(csv));
    row("file to import", {csv}, true, 0, {}, {}, {}, csv);
    // Order does not matter: the file may come before --data-dir, and both fields are filled.
    row("file and folder", {txt, QStringLiteral("--data-dir"), folder}, true, 0, {}, {}, folder, txt);
    row("two files", {csv, txt}, false, 2, {}, QStringLiteral("ravelstock: Only one file can be imported at a time."));
    // A path that does not exist and a folder, next row, both fail with exit code 1 and name the
    // path in quotes.
    row("missing file", {folder + QStringLiteral("/none.csv")}, false, 1, {},
        QStringLiteral("ravelstock: \"%1/none.csv\" is not a file that can be imported.").arg(folder));
    row("a folder as the file", {folder}, false, 1, {},
        QStringLiteral("ravelstock: \"%1\" is not a file that can be imported.").arg(folder));
    // Qt's own options reach QApplication, not us.
    row("Qt options",
        {QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("--style=fusion"),
         QStringLiteral("-reverse"), csv},
        true, 0, {}, {}, {}, csv);
    // After "--" the csv path is taken as the file to import.
    row("after --", {QStringLiteral("--"), csv}, true, 0, {}, {}, {}, csv);
}

void TestCommandLine::parsing()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, run);
    QFETCH(int, exitCode);
    QFETCH(QString, output);
    QFETCH(QString, error);
    QFETCH(QString, dataFolder);
    QFETCH(QString, importFile);
    const CommandLine line = ParseCommandLine(arguments);
    QCOMPARE(line.run, run);
    QCOMPARE(line.exitCode, exitCode);
    // QVERIFY2 prints the actual output on failure, since QVERIFY itself would only report false.
    QVERIFY2(output.isEmpty() ? line.output.isEmpty() : line.output.contains(output), qPrintable(line.output));
    QCOMPARE(line.error, error);
    QCOMPARE(line.dataFolder, dataFolder);
    QCOMPARE(line.importFile, importFile);
}

void TestCommandLine::frontHandsTheArgumentsOverUnchanged_data()
{
    QTest::addColumn<QString>("layout");
    QTest::newRow("build tree") << QStringLiteral("bin");
    QTest::newRow("installed") << QStringLiteral("usr");
}

// argv_echo stands in for the window program and prints its arguments, one per line. The file name
// holds spaces and non-ASCII letters, so it must arrive as one argument, byte for byte.
void TestCommandLine::frontHandsTheArgumentsOverUnchanged()
{
    QFETCH(QString, layout);
    const Layout program(layout);
    const QString file = scratchFile(QStringLiteral("Wörter mit Leerzeichen.csv"));
    // Qt's options go over as well, in their places, the one QCoreApplication takes out of argv included.
    const QStringList arguments = {QStringLiteral("-qmljsdebugger=port:3768"),
                                   QStringLiteral("-platform"),
                                   QStringLiteral("offscreen"),
                                   QStringLiteral("--style=fusion"),
                                   QStringLiteral("-reverse"),
                                   QStringLiteral("--data-dir"),
                                   scratch().path(),
                                   QStringLiteral("--"),
                                   file};
    const Run result = run(program.front, arguments);
    QCOMPARE(result.error, QString());
    QCOMPARE(result.exitCode, 0);
    // The first line is the front's own path, so the window program sees the front as argv[0]. For
    // two arguments a and b, the expected text is "front\na\nb\n".
    QCOMPARE(result.output, (QStringList {program.front} + arguments).join(u'\n') + u'\n');
}

// Rows where the front must answer by itself: either it needs no window program at all, or
// starting one fails.
void TestCommandLine::frontAnswersWithoutTheWindowProgram_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("windowThere"); // there, but not allowed to run
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("error"); // the start of standard error

    // Only a Qt option, so parsing says to run and the front has to start the window program.
    const QStringList start = {QStringLiteral("-platform"), QStringLiteral("offscreen")};
    // Only the start is checked; the window path and the reason follow the opening parenthesis.
    const QString failed = QStringLiteral("ravelstock: The program window could not be started (");
    QTest::newRow("version") << QStringList {QStringLiteral("--version")} << false << 0
                             << QStringLiteral("ravelstock 1.1\n") << QString();
    // The extra folder argument shows that a usage error is reported with exit code 2 before any
    // start is tried.
    QTest::newRow("bad option") << QStringList {QStringLiteral("--frobnicate"), scratch().path()} << false << 2
                                << QString() << QStringLiteral("ravelstock: Unknown option 'frobnicate'.\n");
    QTest::newRow("no window program") << start << false << 1 << QString() << failed;
    QTest::newRow("window program not executable") << start << true << 1 << QString() << failed;
}

void TestCommandLine::frontAnswersWithoutTheWindowProgram()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, windowThere);
    QFETCH(int, exitCode);
    QFETCH(QString, output);
    QFETCH(QString, error);
    const Layout program(QStringLiteral("usr"), windowThere);
    // Leaves only owner read and write, so the file exists but cannot be executed.
    if (windowThere)
        QVERIFY(QFile::setPermissions(program.window, QFile::ReadOwner | QFile::WriteOwner));
    const Run result = run(program.front, arguments);
    QCOMPARE(result.exitCode, exitCode);
    QCOMPARE(result.output, output);
    QVERIFY2(result.error.startsWith(error), qPrintable(result.error));
    // A failed start is one line that names the file.
    if (exitCode == 1) {
        // The path is followed by "): " and a single newline ends the whole message.
        QVERIFY2(result.error.contains(program.window + QStringLiteral("): ")), qPrintable(result.error));
        QCOMPARE(result.error.count(u'\n'), 1);
    }
}

void TestCommandLine::windowProgramTakesTheFrontsFolders_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<bool>("withFront");
    QTest::newRow("build tree") << QStringLiteral("bin") << true;
    QTest::newRow("installed") << QStringLiteral("usr") << true;
    QTest::newRow("no front") << QStringLiteral("usr") << false;
}

// Starting from the window program's folder, FindFrontProgram has to find the front in every
// layout, and return an empty path once the front has been removed.
void TestCommandLine::windowProgramTakesTheFrontsFolders()
{
    QFETCH(QString, layout);
    QFETCH(bool, withFront);
    const Layout program(layout);
    if (!withFront)
        QVERIFY(QFile::remove(program.front));
    const QString windowFolder = QFileInfo(program.window).path();
    const QString front = FindFrontProgram(windowFolder);
    QCOMPARE(front, withFront ? program.front : QString());
    if (!withFront)
        return;

    const QString frontFolder = QFileInfo(front).path();
    QVERIFY(QDir().mkpath(frontFolder + QStringLiteral("/../share/locale")));
    // From here on the path lookups go by the front's file. The scope guard sets it back to empty
    // when the case ends, including on a failed check, so later cases do not inherit it.
    SetProgramFile(front);
    const auto reset = qScopeGuard([] { SetProgramFile(QString()); });
    QCOMPARE(LocaleFolder(), QDir::cleanPath(frontFolder + QStringLiteral("/../share/locale")));
    // The collection stays where the front's name puts it, not under the window program's.
    const QString appFolder = GetAppFolder();
    // A portable setup keeps data beside the front, with a trailing slash. Otherwise the folder
    // must end in "/ravelstock.1/", following the front's name and not the window program's name.
    if (IsPortable())
        QCOMPARE(appFolder, frontFolder + u'/');
    else
        QVERIFY2(appFolder.endsWith(QLatin1String("/ravelstock.1/")), qPrintable(appFolder));
}

// One runtime folder holds the locks and sockets for all guards. Each CollectionKey is taken from
// a real folder path.
void TestCommandLine::dataFolderKeepsItsOwnLockAndSocket()
{
    QTemporaryDir runtime;
    QTemporaryDir first;
    QTemporaryDir second;
    // The same folder by another name is the same collection.
    QVERIFY(QFile::link(first.path(), second.filePath(QStringLiteral("link"))));
    // A symlink to first yields the key of first itself; an empty path yields an empty key.
    QCOMPARE(CollectionKey(second.filePath(QStringLiteral("link"))), CollectionKey(first.path()));
    QVERIFY(CollectionKey(first.path()) != CollectionKey(second.path()));
    QCOMPARE(CollectionKey(QString()), QString());

    // Each guard lives until the function ends, so its lock is still held while the next ones try.
    // The unkeyed guard and the two keyed guards coexist; only a second guard with first's key is
    // refused.
    SingleInstanceGuard usual(runtime.path());
    QVERIFY(usual.tryAcquire());
    SingleInstanceGuard firstCopy(runtime.path(), CollectionKey(first.path()));
    QVERIFY(firstCopy.tryAcquire());
    SingleInstanceGuard secondCopy(runtime.path(), CollectionKey(second.path()));
    QVERIFY(secondCopy.tryAcquire());
    SingleInstanceGuard sameAsFirst(runtime.path(), CollectionKey(first.path()));
    QVERIFY(!sameAsFirst.tryAcquire());
    QVERIFY(InstanceSocketPath(runtime.path(), CollectionKey(first.path()))
            != InstanceSocketPath(runtime.path(), QString()));
}

// AskRunningCopy returns false when nobody answers within the timeout, here 200 ms. The caller
// then has to start a window of its own.
void TestCommandLine::secondStartHandsOverToTheRunningCopy()
{
    QTemporaryDir runtime;
    const QString path = InstanceSocketPath(runtime.path(), QString());
    // Nobody listens yet: the second start has to say so itself.
    QVERIFY(!AskRunningCopy(path, QString(), 200));

    // A socket left behind by a copy that was killed does not stop the next one.
    {
        // A plain file at the socket path stands in for what a killed copy leaves behind. listen
        // must still succeed afterwards.
        QFile stale(path);
        QVERIFY(stale.open(QIODevice::WriteOnly));
    }
    InstanceServer server(path);
    QVERIFY(server.listen());
    QSignalSpy requests(&server, &InstanceServer::requested);
    // The name holds a newline and a literal "%20", and must reach the signal exactly as given.
    const QString file = runtime.filePath(QStringLiteral("Wörter mit Leerzeichen\n%20.csv"));
    for (const QString &named : {QString(), file}) {
        // The question runs on another thread. Meanwhile QTRY_COMPARE spins this thread's event
        // loop, which the server needs to accept and read the request. Capturing by reference
        // holds because get() waits before the loop variable changes.
        auto asked = std::async(std::launch::async, [&path, &named] { return AskRunningCopy(path, named); });
        // The spy keeps counting across rounds, so the plain start makes one request and the file
        // makes two.
        QTRY_COMPARE(requests.size(), named.isEmpty() ? 1 : 2);
        QVERIFY(asked.get());
        // The signal's first argument is the file name, or empty for a plain start.
        QCOMPARE(requests.last().at(0).toString(), named);
    }
}

void TestCommandLine::strangeRequestsAreTurnedAway_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::newRow("no greeting") << QByteArray("SHOW\nSHOW\n");
    QTest::newRow("other version") << QByteArray("RAVELSTOCK 2\nSHOW\n");
    QTest::newRow("unknown request") << QByteArray("RAVELSTOCK 1\nDELETE ALL\n");
    QTest::newRow("relative file") << QByteArray("RAVELSTOCK 1\nIMPORT words.csv\n");
    // A single line of over 70000 bytes with no newline at its end.
    QTest::newRow("too long") << QByteArray("RAVELSTOCK 1\nIMPORT /") + QByteArray(70000, 'a');
}

// A raw socket sends bytes no well-behaved client would send. The server must close the connection
// and emit no requested signal for any of them.
void TestCommandLine::strangeRequestsAreTurnedAway()
{
    QFETCH(QByteArray, request);
    QTemporaryDir runtime;
    const QString path = InstanceSocketPath(runtime.path(), QString());
    InstanceServer server(path);
    QVERIFY(server.listen());
    QSignalSpy requests(&server, &InstanceServer::requested);
    QLocalSocket socket;
    socket.connectToServer(path);
    QVERIFY(socket.waitForConnected(1000));
    socket.write(request);
    socket.flush();
    // The server drops the connection and asks nothing of the window.
    QTRY_COMPARE(socket.state(), QLocalSocket::UnconnectedState);
    QCOMPARE(requests.size(), 0);
}

// Creates a QCoreApplication without GUI and runs every case of TestCommandLine.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "test_command_line.moc"
