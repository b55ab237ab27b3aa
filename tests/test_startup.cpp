/*
 * Runs under the program's own TApplication and checks startup and shutdown of the main window,
 * the single-instance guard, the combo helpers, error reporting from the event loop, and how a
 * link in a note becomes an address, a decision and finally a dialog or an opened URL. Tests
 * install message-box handlers through SetMessageBoxHandler that record or answer each box. They
 * route every desktop URL scheme to a UrlCatcher, so nothing reaches the real desktop. LinkTargets
 * builds a temporary folder of files of many kinds, and targets containing "$DIR" resolve into it.
 * The options and the items table are shared between tests, so init resets both before each one.
 */
#include "app_error.h"
#include "application.h"
#include "desktop.h"
#include "message_boxes.h"
#include "app_folder_fixture.h"
#include "combo_utils.h"
#include "form_placement.h"
#include "items.h"
#include "link_policy.h"
#include "main_window.h"
#include "options.h"
#include "single_instance.h"
#include "url_catcher.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QUrl>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

#include <sys/stat.h>

class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test function, so no test sees notes or option values left by the one
    // before it.
    void init()
    {
        Options().SetDefaults();
        Items().CreateTable();
    }

    void onlyOneCopyHoldsTheGuard();
    void mainWindowLoadsAndClosingSavesEverything();
    void unreadableTableStopsTheStartWithoutWriting();
    void maximizedWindowKeepsItsRestoreSize();
    void comboHelpers();
    void failureInAnEventHandlerIsReportedAndTheLoopGoesOn();
    void linkAddresses_data();
    void linkAddresses();
    void openDocumentHandsOverAddresses();
    void linkDecisions_data();
    void linkDecisions();
    void followingALink_data();
    void followingALink();
    void aFileThatBecomesAProgramWhileAskedIsRefused();
};

namespace {

// Answers every question with no and every choice with the last button, and keeps only error
// texts, so a test can read what was reported without any dialog appearing.
struct RecordingBoxes : MessageBoxHandler
{
    QStringList errors;
    bool askYesNo(const QString &, const QString &) override { return false; }
    // Picks the last button's index, for example 2 of three buttons; with no buttons this gives
    // -1.
    int askChoice(const QString &, const QString &, const QStringList &b) override { return int(b.size()) - 1; }
    void showWarning(const QString &) override { }
    void showInformation(const QString &) override { }
    void showError(const QString &text) override { errors << text; }
};

// Files a link in a note may lead to; "$DIR" in a target stands for the folder.
struct LinkTargets
{
    // Removed with its contents when the LinkTargets object is destroyed.
    QTemporaryDir dir;

    // Creates one target for each case DecideLink must tell apart: documents, an executable
    // script, launchers recognised by content whatever their name, a foreign program header, a
    // program copy without an execute bit, a folder, symbolic links to a program and to a
    // document, and a named pipe. A failing QVERIFY here only returns from the constructor.
    LinkTargets()
    {
        write(QStringLiteral("notes.pdf"), "%PDF-1.4\n", 0644);
        write(QStringLiteral("My notes.txt"), "plain words\n", 0644);
        write(QStringLiteral("script"), "#!/bin/sh\necho hello\n", 0755);
        write(QStringLiteral("launcher.desktop"), "[Desktop Entry]\nType=Application\nExec=xterm\n", 0644);
        write(QStringLiteral("launcher.txt"), "[Desktop Entry]\nType=Application\nExec=xterm\n", 0644);
        write(QStringLiteral("setup.exe"), "MZ", 0644);
        // Copies a real system program, so tool.dat is a program by its bytes even though mode
        // 0644 gives it no execute bit.
        QFile program(QStringLiteral("/bin/true"));
        QVERIFY(program.open(QIODevice::ReadOnly));
        write(QStringLiteral("tool.dat"), program.readAll(), 0644);
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
        // On this platform QFile::link makes a symbolic link, so innocent.pdf carries a document
        // name but points at the script.
        QVERIFY(QFile::link(path(QStringLiteral("script")), path(QStringLiteral("innocent.pdf"))));
        QVERIFY(QFile::link(path(QStringLiteral("notes.pdf")), path(QStringLiteral("shortcut.pdf"))));
        // mkfifo returns 0 on success, and the pipe exists only as a file system entry that is not
        // a regular file.
        QVERIFY(mkfifo(QFile::encodeName(path(QStringLiteral("pipe"))).constData(), 0600) == 0);
    }

    QString path(const QString &name) const { return dir.filePath(name); }

    QString resolve(QString target) const { return target.replace(QLatin1String("$DIR"), dir.path()); }

    // chmod sets exactly the given bits whatever the umask is: 0755 makes the script executable,
    // and 0644 leaves a file with no execute bit at all.
    void write(const QString &name, const QByteArray &bytes, int mode)
    {
        QFile file(path(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        // Closing flushes the bytes, so later checks that read a file's content see all of it.
        file.close();
        QVERIFY(::chmod(QFile::encodeName(path(name)).constData(), mode_t(mode)) == 0);
    }
};

// Boxes kept in order of showing; a question gets `answer`, after `onAsk` has run.
struct LinkBoxes : MessageBoxHandler
{
    bool answer = false;
    // Runs inside askYesNo before the answer is returned, which lets a test change a file while
    // its question is still open.
    std::function<void()> onAsk;
    // Text of each yes/no question in the order asked; a test expects at most one.
    QStringList questions;
    // Collects warnings, information and errors together, so a test counts every box that was not
    // a question.
    QStringList warnings;
    // Installs itself when built and uninstalls itself when destroyed, so the global handler never
    // outlives this object.
    LinkBoxes() { SetMessageBoxHandler(this); }
    ~LinkBoxes() override { SetMessageBoxHandler(nullptr); }
    bool askYesNo(const QString &, const QString &text) override
    {
        questions << text;
        if (onAsk)
            onAsk();
        return answer;
    }
    int askChoice(const QString &, const QString &, const QStringList &b) override { return int(b.size()) - 1; }
    void showWarning(const QString &text) override { warnings << text; }
    void showInformation(const QString &text) override { warnings << text; }
    void showError(const QString &text) override { warnings << text; }
};

// The desktop as a test sees it: every scheme a note may hold ends up here.
struct CaughtDesktop
{
    // Receives every URL handed to the desktop for the listed schemes; tests compare its urls list
    // with what should have opened.
    UrlCatcher catcher;
    const QStringList schemes {QStringLiteral("http"),   QStringLiteral("https"), QStringLiteral("ftp"),
                               QStringLiteral("mailto"), QStringLiteral("file"),  QStringLiteral("javascript"),
                               QStringLiteral("smb"),    QStringLiteral("data")};
    // QDesktopServices then calls the catcher's open slot for URLs of each scheme instead of the
    // system handler.
    CaughtDesktop()
    {
        for (const QString &scheme : schemes)
            QDesktopServices::setUrlHandler(scheme, &catcher, "open");
    }
    // Restores the system handlers, so a later test that builds no CaughtDesktop does not send
    // URLs to a destroyed catcher.
    ~CaughtDesktop()
    {
        for (const QString &scheme : schemes)
            QDesktopServices::unsetUrlHandler(scheme);
    }
};

// Throws AppError from its event handler for QEvent::User and counts every other event that
// reaches it. The test uses it to show that TApplication catches an exception thrown during
// delivery and keeps delivering.
class Failing : public QObject
{
public:
    int handled = 0;
    bool event(QEvent *e) override
    {
        if (e->type() == QEvent::User)
            throw AppError(QStringLiteral("The disk is full."));
        // Counts only events that did not throw; in the test that is the QEvent::User + 1 event.
        ++handled;
        return QObject::event(e);
    }
};

} // namespace

// Two guards on the same runtime folder exclude each other, guards on different folders do not,
// and destroying a holder frees the folder for a new guard.
void TestStartup::onlyOneCopyHoldsTheGuard()
{
    QTemporaryDir runtime;
    {
        // The inner block ends here and destroys first, second and elsewhere before later tries to
        // acquire.
        SingleInstanceGuard first(runtime.path());
        QVERIFY(first.tryAcquire());
        SingleInstanceGuard second(runtime.path());
        QVERIFY(!second.tryAcquire());
        // Another user's session has its own runtime folder.
        QTemporaryDir otherSession;
        SingleInstanceGuard elsewhere(otherSession.path());
        QVERIFY(elsewhere.tryAcquire());
    }
    // Once the first copy is gone, a new one starts.
    SingleInstanceGuard later(runtime.path());
    QVERIFY(later.tryAcquire());
}

// Building TfrmMain loads the items and options from the app folder, and closing then destroying
// it writes both files back.
void TestStartup::mainWindowLoadsAndClosingSavesEverything()
{
    AppFolderFixture folder;
    qsizetype lesson = 0;
    {
        TfrmMain window;
        QCOMPARE(window.windowTitle(), QStringLiteral("Ravelstock"));
        QCOMPARE(window.objectName(), QStringLiteral("frmMain"));
        // The first start brings the getting-started notes.
        lesson = Items().Table().count();
        QVERIFY(lesson > 0);
        Items().AddItem(QString(), QStringLiteral("kept"), "text");
        // A value other than the default, so the saved options file shows that options were
        // written and not merely defaulted.
        Options().ShowQuestion = true;
        window.show();
        QVERIFY(window.close());
    }
    // The window is destroyed by this point, so both files are read after everything has been
    // saved.
    QVERIFY(readFile(GetItemsFileName()).contains("Title=\"kept\""));
    const QByteArray options = readFile(GetOptionsFileName());
    QVERIFY(options.contains("ShowQuestion=1"));
    QVERIFY(options.contains("[frmMain]"));

    // The next start finds the note again.
    Items().CreateTable();
    Options().SetDefaults();
    TfrmMain again;
    QCOMPARE(Items().Table().count(), lesson + 1);
    QVERIFY(Options().ShowQuestion);
}

// A table file that cannot be read makes the TfrmMain constructor throw AppError, and nothing is
// written: the file keeps its bytes, and neither a backup nor an options file appears.
void TestStartup::unreadableTableStopsTheStartWithoutWriting()
{
    AppFolderFixture folder;
    writeFile(GetItemsFileName(), "not a table");
    QVERIFY_THROWS_EXCEPTION(AppError, TfrmMain window);
    QCOMPARE(readFile(GetItemsFileName()), QByteArray("not a table"));
    QVERIFY(!QFile::exists(GetItemsBackupFileName()));
    QVERIFY(!QFile::exists(GetOptionsFileName()));
}

// The window is closed while maximized, yet the saved geometry is the normal one: right = 40 + 500
// = 540 and bottom = 50 + 400 = 450, with maximized=1 beside it.
void TestStartup::maximizedWindowKeepsItsRestoreSize()
{
    AppFolderFixture folder;
    const QRect normal(40, 50, 500, 400);
    {
        TfrmMain window;
        window.setGeometry(normal);
        window.showMaximized();
        QVERIFY(window.close());
    }
    const QByteArray options = readFile(GetOptionsFileName());
    QVERIFY2(options.contains("maximized=1"), options.constData());
    QVERIFY2(options.contains("left=40\ntop=50\nright=540\nbottom=450\n"), options.constData());

    TfrmMain again;
    QVERIFY(again.windowState().testFlag(Qt::WindowMaximized));
    // Some platforms record no separate normal geometry, and then the plain geometry must equal
    // the saved rectangle.
    QCOMPARE(again.normalGeometry().isValid() ? again.normalGeometry() : again.geometry(), normal);
}

void TestStartup::comboHelpers()
{
    QComboBox combo;
    combo.addItem(QStringLiteral("All"), QString());
    combo.addItem(QStringLiteral("Words"), QStringLiteral("abc"));
    combo.addItem(QStringLiteral("Other words"), QStringLiteral("ABC"));
    // The lookup is case-sensitive, so "ABC" finds index 2 and not the "abc" at 1. A value found
    // nowhere gives 0, the same as the first item.
    QCOMPARE(FindComboItemByData(&combo, QString()), 0);
    QCOMPARE(FindComboItemByData(&combo, QStringLiteral("ABC")), 2);
    QCOMPARE(FindComboItemByData(&combo, QStringLiteral("none")), 0);
    SetItemIndexSafe(&combo, 1);
    QCOMPARE(combo.currentIndex(), 1);
    // Indexes outside 0..count-1, here 7 and -1, select item 0 and do not leave the combo without
    // a selection.
    SetItemIndexSafe(&combo, 7);
    QCOMPARE(combo.currentIndex(), 0);
    SetItemIndexSafe(&combo, -1);
    QCOMPARE(combo.currentIndex(), 0);
}

void TestStartup::failureInAnEventHandlerIsReportedAndTheLoopGoesOn()
{
    RecordingBoxes boxes;
    SetMessageBoxHandler(&boxes);
    Failing target;
    // The first event throws, and the second is posted behind it. Both are delivered by one
    // processEvents call, so the second is only counted if the loop kept going after the failure.
    QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
    QCoreApplication::postEvent(&target, new QEvent(QEvent::Type(QEvent::User + 1)));
    QCoreApplication::processEvents();
    // Uninstalls the handler before boxes goes out of scope, so no later test reaches a destroyed
    // object.
    SetMessageBoxHandler(nullptr);
    QCOMPARE(boxes.errors, QStringList {QStringLiteral("The disk is full.")});
    QCOMPARE(target.handled, 1);
}

// LinkAddress maps a note's link text to a URL. Text that names no address gives an empty, invalid
// QUrl.
void TestStartup::linkAddresses_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QUrl>("address");
    QTest::addRow("web address") << QStringLiteral("https://example.org/a?b=c")
                                 << QUrl(QStringLiteral("https://example.org/a?b=c"));
    QTest::addRow("www. is http") << QStringLiteral("www.debian.org") << QUrl(QStringLiteral("http://www.debian.org"));
    QTest::addRow("WWW. in capitals") << QStringLiteral("WWW.Debian.org/path")
                                      << QUrl(QStringLiteral("http://WWW.Debian.org/path"));
    QTest::addRow("ftp. is ftp") << QStringLiteral("ftp.debian.org") << QUrl(QStringLiteral("ftp://ftp.debian.org"));
    QTest::addRow("e-mail is mailto") << QStringLiteral("bob@example.org")
                                      << QUrl(QStringLiteral("mailto:bob@example.org"));
    QTest::addRow("mailto kept") << QStringLiteral("mailto:bob@example.org")
                                 << QUrl(QStringLiteral("mailto:bob@example.org"));
    // Surrounding spaces are trimmed before the text is classified.
    QTest::addRow("spaces around") << QStringLiteral("  www.a.org  ") << QUrl(QStringLiteral("http://www.a.org"));
    QTest::addRow("absolute file") << QStringLiteral("/home/user/My notes.pdf")
                                   << QUrl::fromLocalFile(QStringLiteral("/home/user/My notes.pdf"));
    // Relative paths, bare domain names and drive-letter paths do not become addresses, since none
    // names a place on its own.
    QTest::addRow("relative path names nothing") << QStringLiteral("notes/list.txt") << QUrl();
    QTest::addRow("bare word names nothing") << QStringLiteral("debian.org") << QUrl();
    QTest::addRow("drive of another system") << QStringLiteral("C:\\notes.txt") << QUrl();
    QTest::addRow("empty") << QString() << QUrl();
}

void TestStartup::linkAddresses()
{
    QFETCH(QString, target);
    QFETCH(QUrl, address);
    QCOMPARE(LinkAddress(target), address);
}

// Only what opens without a question: the About box's web site, never a file.
void TestStartup::openDocumentHandsOverAddresses()
{
    // OpenDocument returns true only for the web and mail addresses. The local file, javascript:
    // link, relative path and empty text return false and reach no handler, so exactly two URLs
    // arrive, in call order.
    CaughtDesktop desktop;
    QVERIFY(OpenDocument(QStringLiteral("www.debian.org")));
    QVERIFY(OpenDocument(QStringLiteral("bob@example.org")));
    QVERIFY(!OpenDocument(QStringLiteral("/home/user/My notes.pdf")));
    QVERIFY(!OpenDocument(QStringLiteral("javascript:alert(1)")));
    QVERIFY(!OpenDocument(QStringLiteral("notes/list.txt")));
    QVERIFY(!OpenDocument(QString()));
    QCOMPARE(
        desktop.catcher.urls,
        (QList<QUrl> {QUrl(QStringLiteral("http://www.debian.org")), QUrl(QStringLiteral("mailto:bob@example.org"))}));
}

// Each row gives the action and reason DecideLink should return. Web and mail addresses open,
// existing local documents and folders are asked about, and everything else is refused with a
// reason that tells the case apart.
void TestStartup::linkDecisions_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<LinkAction>("action");
    QTest::addColumn<LinkReason>("reason");

    const auto open = LinkAction::Open;
    const auto ask = LinkAction::Ask;
    const auto refuse = LinkAction::Refuse;
    QTest::addRow("https") << QStringLiteral("https://example.org/a?b=c#d") << open << LinkReason::Web;
    QTest::addRow("http in capitals") << QStringLiteral("HTTP://EXAMPLE.ORG") << open << LinkReason::Web;
    QTest::addRow("ftp") << QStringLiteral("ftp://ftp.debian.org/debian") << open << LinkReason::Web;
    QTest::addRow("www.") << QStringLiteral("www.debian.org") << open << LinkReason::Web;
    QTest::addRow("ftp.") << QStringLiteral("ftp.debian.org") << open << LinkReason::Web;
    // The scheme is http but there is no host, so this is not treated as a web address.
    QTest::addRow("web address without a host") << QStringLiteral("http:notes.txt") << refuse << LinkReason::Nothing;
    QTest::addRow("e-mail address") << QStringLiteral("bob@example.org") << open << LinkReason::Mail;
    QTest::addRow("mailto with a subject")
        << QStringLiteral("mailto:bob@example.org?subject=Hi") << open << LinkReason::Mail;
    // A mailto that would attach a file is refused, whatever the letter case of the key.
    QTest::addRow("mailto that attaches a file")
        << QStringLiteral("mailto:bob@example.org?subject=Hi&Attach=/home/user/.ssh/id_rsa") << refuse
        << LinkReason::MailAttachment;
    // The key is written with percent-encoding and must still be recognised as an attachment.
    QTest::addRow("mailto that attaches, the key encoded")
        << QStringLiteral("mailto:bob@example.org?%61ttachment=/etc/shadow") << refuse << LinkReason::MailAttachment;

    QTest::addRow("file: document") << QStringLiteral("file://$DIR/notes.pdf") << ask << LinkReason::LocalFile;
    QTest::addRow("bare path") << QStringLiteral("$DIR/notes.pdf") << ask << LinkReason::LocalFile;
    QTest::addRow("file: with an encoded space")
        << QStringLiteral("file://$DIR/My%20notes.txt") << ask << LinkReason::LocalFile;
    // The host localhost counts as this computer, so the path is checked like any local file.
    QTest::addRow("file://localhost/") << QStringLiteral("file://localhost$DIR/notes.pdf") << ask
                                       << LinkReason::LocalFile;
    QTest::addRow("symbolic link to a document") << QStringLiteral("$DIR/shortcut.pdf") << ask << LinkReason::LocalFile;
    QTest::addRow("folder") << QStringLiteral("file://$DIR/folder") << ask << LinkReason::Folder;
    QTest::addRow("folder, bare path") << QStringLiteral("$DIR/folder/") << ask << LinkReason::Folder;
    QTest::addRow("executable") << QStringLiteral("file://$DIR/script") << refuse << LinkReason::Program;
    QTest::addRow("executable, bare path") << QStringLiteral("$DIR/script") << refuse << LinkReason::Program;
    // The decision follows the link to its target: the .pdf name does not hide that it leads to
    // the script.
    QTest::addRow("symbolic link named as a document to a program")
        << QStringLiteral("$DIR/innocent.pdf") << refuse << LinkReason::Program;
    // Launchers are recognised by their content, so renaming one to .txt does not make it a
    // document.
    QTest::addRow("launcher") << QStringLiteral("file://$DIR/launcher.desktop") << refuse << LinkReason::Program;
    QTest::addRow("launcher named as text") << QStringLiteral("$DIR/launcher.txt") << refuse << LinkReason::Program;
    QTest::addRow("program of another system") << QStringLiteral("$DIR/setup.exe") << refuse << LinkReason::Program;
    // Identified as a program by its bytes alone, since the file has no execute bit.
    QTest::addRow("program without its execute bit")
        << QStringLiteral("$DIR/tool.dat") << refuse << LinkReason::Program;
    // Neither a pipe nor a device is a regular file, so neither is opened or asked about.
    QTest::addRow("named pipe") << QStringLiteral("$DIR/pipe") << refuse << LinkReason::NotAFile;
    QTest::addRow("device") << QStringLiteral("file:///dev/zero") << refuse << LinkReason::NotAFile;
    QTest::addRow("missing file") << QStringLiteral("file://$DIR/gone.pdf") << refuse << LinkReason::Missing;
    // A percent-encoded NUL would end the path early for C-string code, so such a link is refused
    // outright.
    QTest::addRow("path cut short by a NUL")
        << QStringLiteral("file://$DIR/launcher.desktop%00.pdf") << refuse << LinkReason::Nothing;
    QTest::addRow("relative file:") << QStringLiteral("file:notes.pdf") << refuse << LinkReason::Nothing;
    // A file: URL with a host other than this computer's names a file elsewhere and is refused.
    QTest::addRow("file on another computer")
        << QStringLiteral("file://server/share/notes.pdf") << refuse << LinkReason::OtherComputer;

    QTest::addRow("javascript") << QStringLiteral("javascript:alert(document.cookie)") << refuse
                                << LinkReason::OtherScheme;
    QTest::addRow("vbscript") << QStringLiteral("vbscript:msgbox(1)") << refuse << LinkReason::OtherScheme;
    QTest::addRow("data") << QStringLiteral("data:text/html;base64,PHNjcmlwdD5hbGVydCgxKTwvc2NyaXB0Pg==") << refuse
                          << LinkReason::OtherScheme;
    QTest::addRow("smb") << QStringLiteral("smb://server/share/setup.exe") << refuse << LinkReason::OtherScheme;
    QTest::addRow("a program's own scheme") << QStringLiteral("steam://run/400") << refuse << LinkReason::OtherScheme;
    // Schemes outside the known web, mail and file set are refused with OtherScheme, including
    // ones that link detection turns into links.
    QTest::addRow("telnet, which detection makes a link")
        << QStringLiteral("telnet://host.example.org") << refuse << LinkReason::OtherScheme;
    QTest::addRow("relative path") << QStringLiteral("notes/list.txt") << refuse << LinkReason::Nothing;
    QTest::addRow("drive of another system") << QStringLiteral("C:\\setup.exe") << refuse << LinkReason::Nothing;
    QTest::addRow("empty") << QString() << refuse << LinkReason::Nothing;

    const QString web = QStringLiteral("https://example.org/");
    // The prefix is 20 characters and the padding fills it to exactly MaxLinkLength, which still
    // opens; one more character is TooLong.
    QTest::addRow("longest address") << web + QString(MaxLinkLength - web.size(), u'a') << open << LinkReason::Web;
    QTest::addRow("one character too long")
        << web + QString(MaxLinkLength - web.size() + 1, u'a') << refuse << LinkReason::TooLong;
    QTest::addRow("100,000 characters") << web + QString(100000, u'a') << refuse << LinkReason::TooLong;
    // Length is checked for paths as well: a slash plus MaxLinkLength letters is one over the
    // limit.
    QTest::addRow("long path") << QStringLiteral("/") + QString(MaxLinkLength, u'a') << refuse << LinkReason::TooLong;
}

void TestStartup::linkDecisions()
{
    QFETCH(QString, target);
    QFETCH(LinkAction, action);
    QFETCH(LinkReason, reason);
    // Static, so the folder is built once, shared by every row, and kept until the run ends.
    static LinkTargets files;
    const LinkDecision decision = DecideLink(files.resolve(target));
    QCOMPARE(decision.reason, reason);
    QCOMPARE(decision.action, action);
    // Only refusals lack a valid address, and only Open comes without text; Ask and Refuse both
    // carry a message.
    QCOMPARE(decision.address.isValid(), action != LinkAction::Refuse);
    QCOMPARE(decision.text.isEmpty(), action == LinkAction::Open);
}

void TestStartup::followingALink_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QString>("opened");
    // The expected text is matched as a part of the question after "$DIR" is resolved, so only the
    // essential piece is given.
    QTest::addColumn<QString>("question"); // shown in full, or no question
    QTest::addColumn<QString>("warning"); // shown in full, or no warning

    QTest::addRow("web address opens") << QStringLiteral("www.debian.org") << false
                                       << QStringLiteral("http://www.debian.org") << QString() << QString();
    QTest::addRow("file opens once the user agrees")
        << QStringLiteral("file://$DIR/My%20notes.txt") << true << QStringLiteral("file://$DIR/My%20notes.txt")
        << QStringLiteral("$DIR/My notes.txt") << QString();
    QTest::addRow("file stays shut when the user says no")
        << QStringLiteral("$DIR/notes.pdf") << false << QString() << QStringLiteral("$DIR/notes.pdf") << QString();
    QTest::addRow("program is refused without a question")
        << QStringLiteral("file://$DIR/launcher.desktop") << true << QString() << QString()
        << QStringLiteral("$DIR/launcher.desktop");
    // The address follows two line breaks in the warning, so the user can copy it.
    QTest::addRow("other scheme shows its address to copy")
        << QStringLiteral("javascript:alert(1)") << true << QString() << QString()
        << QStringLiteral("\n\njavascript:alert(1)");
    QTest::addRow("relative path") << QStringLiteral("notes/list.txt") << true << QString() << QString()
                                   << QStringLiteral("The link \"notes/list.txt\" cannot be opened.");
}

// What the user sees and what reaches the desktop.
void TestStartup::followingALink()
{
    QFETCH(QString, target);
    QFETCH(bool, answer);
    QFETCH(QString, opened);
    QFETCH(QString, question);
    QFETCH(QString, warning);
    // Built fresh for each row, unlike the static folder in linkDecisions.
    LinkTargets files;
    LinkBoxes boxes;
    boxes.answer = answer;
    CaughtDesktop desktop;
    FollowLink(files.resolve(target));

    // The expected URL is resolved the same way, so the encoded space in "My%20notes.txt" must
    // match what FollowLink handed to the desktop.
    QCOMPARE(desktop.catcher.urls, opened.isEmpty() ? QList<QUrl>() : QList<QUrl> {QUrl(files.resolve(opened))});
    QCOMPARE(boxes.questions.size(), question.isEmpty() ? 0 : 1);
    if (!question.isEmpty())
        QVERIFY2(boxes.questions.first().contains(files.resolve(question)), qPrintable(boxes.questions.first()));
    QCOMPARE(boxes.warnings.size(), warning.isEmpty() ? 0 : 1);
    if (!warning.isEmpty())
        QVERIFY2(boxes.warnings.first().contains(files.resolve(warning)), qPrintable(boxes.warnings.first()));
}

// The answer takes a moment, in which the file may change: what opens is
// what the file is once the user has answered.
void TestStartup::aFileThatBecomesAProgramWhileAskedIsRefused()
{
    // Shows that FollowLink checks the file again after the answer: execute permission is added
    // during the question, and the yes leads to a refusal warning naming the file instead of an
    // opened URL.
    LinkTargets files;
    LinkBoxes boxes;
    boxes.answer = true;
    const QString document = files.path(QStringLiteral("notes.pdf"));
    // Adds the owner's execute bit while the question is open, so the document only becomes a
    // program after it was first judged.
    boxes.onAsk = [&] { QFile::setPermissions(document, QFile::permissions(document) | QFile::ExeOwner); };
    CaughtDesktop desktop;
    FollowLink(document);
    QCOMPARE(boxes.questions.size(), 1);
    QCOMPARE(desktop.catcher.urls, QList<QUrl>());
    QCOMPARE(boxes.warnings.size(), 1);
    QVERIFY(boxes.warnings.first().contains(document));
}

int main(int argc, char **argv)
{
    // The program's own application object, so that its event-loop error
    // handling is what the tests exercise.
    TApplication app(argc, argv);
    // QTest::qExec runs init before each test slot, in the order the slots are declared.
    TestStartup test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_startup.moc"
