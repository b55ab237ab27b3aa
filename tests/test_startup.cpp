#include "app_error.h"
#include "application.h"
#include "desktop.h"
#include "message_boxes.h"
#include "app_folder_fixture.h"
#include "combo_utils.h"
#include "form_placement.h"
#include "items.h"
#include "main_window.h"
#include "options.h"
#include "single_instance.h"
#include "url_catcher.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QUrl>
#include <QTemporaryDir>
#include <QTest>

class TestStartup : public QObject
{
    Q_OBJECT

private slots:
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
};

namespace {

struct RecordingBoxes : MessageBoxHandler
{
    QStringList errors;
    bool askYesNo(const QString &, const QString &) override { return false; }
    int askChoice(const QString &, const QString &, const QStringList &b) override { return int(b.size()) - 1; }
    void showWarning(const QString &) override {}
    void showInformation(const QString &) override {}
    void showError(const QString &text) override { errors << text; }
};

class Failing : public QObject
{
public:
    int handled = 0;
    bool event(QEvent *e) override
    {
        if (e->type() == QEvent::User)
            throw AppError(QStringLiteral("The disk is full."));
        ++handled;
        return QObject::event(e);
    }
};

} // namespace

void TestStartup::onlyOneCopyHoldsTheGuard()
{
    QTemporaryDir runtime;
    {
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
        Options().ShowQuestion = true;
        window.show();
        QVERIFY(window.close());
    }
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

void TestStartup::unreadableTableStopsTheStartWithoutWriting()
{
    AppFolderFixture folder;
    writeFile(GetItemsFileName(), "not a table");
    QVERIFY_THROWS_EXCEPTION(AppError, TfrmMain window);
    QCOMPARE(readFile(GetItemsFileName()), QByteArray("not a table"));
    QVERIFY(!QFile::exists(GetItemsBackupFileName()));
    QVERIFY(!QFile::exists(GetOptionsFileName()));
}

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
    QCOMPARE(again.normalGeometry().isValid() ? again.normalGeometry() : again.geometry(), normal);
}

void TestStartup::comboHelpers()
{
    QComboBox combo;
    combo.addItem(QStringLiteral("All"), QString());
    combo.addItem(QStringLiteral("Words"), QStringLiteral("abc"));
    combo.addItem(QStringLiteral("Other words"), QStringLiteral("ABC"));
    QCOMPARE(FindComboItemByData(&combo, QString()), 0);
    QCOMPARE(FindComboItemByData(&combo, QStringLiteral("ABC")), 2);
    QCOMPARE(FindComboItemByData(&combo, QStringLiteral("none")), 0);
    SetItemIndexSafe(&combo, 1);
    QCOMPARE(combo.currentIndex(), 1);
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
    QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
    QCoreApplication::postEvent(&target, new QEvent(QEvent::Type(QEvent::User + 1)));
    QCoreApplication::processEvents();
    SetMessageBoxHandler(nullptr);
    QCOMPARE(boxes.errors, QStringList{QStringLiteral("The disk is full.")});
    QCOMPARE(target.handled, 1);
}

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
    QTest::addRow("spaces around") << QStringLiteral("  www.a.org  ") << QUrl(QStringLiteral("http://www.a.org"));
    QTest::addRow("absolute file") << QStringLiteral("/home/user/My notes.pdf")
                                   << QUrl::fromLocalFile(QStringLiteral("/home/user/My notes.pdf"));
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

void TestStartup::openDocumentHandsOverAddresses()
{
    UrlCatcher catcher;
    for (const char *scheme : {"http", "https", "file", "mailto"})
        QDesktopServices::setUrlHandler(QLatin1String(scheme), &catcher, "open");
    QVERIFY(OpenDocument(QStringLiteral("www.debian.org")));
    QVERIFY(OpenDocument(QStringLiteral("/home/user/My notes.pdf")));
    QVERIFY(OpenDocument(QStringLiteral("bob@example.org")));
    QVERIFY(!OpenDocument(QStringLiteral("notes/list.txt")));
    QVERIFY(!OpenDocument(QString()));
    for (const char *scheme : {"http", "https", "file", "mailto"})
        QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    QCOMPARE(catcher.urls, (QList<QUrl>{QUrl(QStringLiteral("http://www.debian.org")),
                                        QUrl::fromLocalFile(QStringLiteral("/home/user/My notes.pdf")),
                                        QUrl(QStringLiteral("mailto:bob@example.org"))}));
}

int main(int argc, char **argv)
{
    // The program's own application object, so that its event-loop error
    // handling is what the tests exercise.
    TApplication app(argc, argv);
    TestStartup test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_startup.moc"
