#include "application.h"

#include "app_error.h"
#include "command_line.h"
#include "guarded.h"
#include "instance_channel.h"
#include "paths.h"
#include "constants.h"
#include "main_window.h"
#include "single_instance.h"
#include "translate.h"
#include "unique_fd.h"
#include "widget_message_boxes.h"

#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QScopeGuard>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QTranslator>
#include <QWidget>

#include <atomic>
#include <csignal>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int EndSignals[] = {SIGTERM, SIGINT, SIGHUP};
// The two ends of a socket pair; the handler writes to the second.
UniqueFd signalPipe[2];
struct sigaction previousActions[std::size(EndSignals)];

// Only a write is safe in a signal handler: the event loop reads it.
void onEndSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1].get(), &byte, 1);
}

} // namespace

SessionEndGuard::SessionEndGuard(TfrmMain *window) : m_window(window)
{
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager &) { closeWindow(); });
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, ends) != 0)
        return;
    signalPipe[0].reset(ends[0]);
    signalPipe[1].reset(ends[1]);
    auto *notifier = new QSocketNotifier(signalPipe[0].get(), QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        while (::read(signalPipe[0].get(), bytes, sizeof bytes) > 0) { }
        closeWindow();
    });
    struct sigaction action = {};
    action.sa_handler = onEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size(EndSignals); ++i)
        ::sigaction(EndSignals[i], &action, &previousActions[i]);
}

SessionEndGuard::~SessionEndGuard()
{
    if (!signalPipe[0])
        return;
    for (size_t i = 0; i < std::size(EndSignals); ++i)
        ::sigaction(EndSignals[i], &previousActions[i], nullptr);
    signalPipe[0].reset();
    signalPipe[1].reset();
}

void SessionEndGuard::closeWindow()
{
    if (m_window && m_window->isVisible())
        m_window->CloseUnattended();
    // Every event loop ends, a dialog's included: the program must end now.
    QCoreApplication::exit(0);
}

TApplication::TApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("ravelstock"));
    setApplicationDisplayName(AppTitle);
    // The desktop matches the window to ravelstock.desktop and its icon.
    setDesktopFileName(QStringLiteral("ravelstock"));
    QIcon icon;
    for (const int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/ravelstock-%1.png").arg(size), QSize(size, size));
    setWindowIcon(icon);
}

namespace {

std::atomic<int> unguardedFaults = 0;

// A failure that left a slot or an event handler unguarded: a fault in the
// program, shown as any failure is, and logged for the one who mends it.
void reportUnguardedFault(const QString &message)
{
    ++unguardedFaults;
    qCritical("A failure reached the event loop unguarded: %s", qUtf8Printable(message));
    ShowError(message);
}

} // namespace

bool TApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        reportUnguardedFault(ErrorMessage(e));
    } catch (...) {
        reportUnguardedFault(QString());
    }
    return false;
}

int TApplication::unguardedFaultCount()
{
    return unguardedFaults;
}

int RunProgram(TApplication &app, MessageBoxHandler *boxes)
{
    return RunProgram(app, boxes, CommandLine());
}

int RunProgram(TApplication &app, MessageBoxHandler *boxes, const CommandLine &line)
{
    InitTranslations(LocaleFolder());
    // Qt's own buttons and dialogs in the user's language, where Qt's translations are installed.
    QTranslator qtTexts;
    if (qtTexts.load(QLocale::system(), QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(&qtTexts);

    WidgetMessageBoxes widgetBoxes;
    SetMessageBoxHandler(boxes ? boxes : &widgetBoxes);
    const auto resetBoxes = qScopeGuard([] { SetMessageBoxHandler(nullptr); });

    // A write past a file-size limit is a failed save to report, not the end of the program.
    std::signal(SIGXFSZ, SIG_IGN);

    if (!line.dataFolder.isEmpty())
        SetAppFolder(line.dataFolder);
    const QString key = CollectionKey(line.dataFolder);
    SingleInstanceGuard guard({}, key);
    const QString socketPath = InstanceSocketPath(SingleInstanceGuard::defaultFolder(), key);
    if (!guard.tryAcquire()) {
        // The running copy comes to the front and takes the file; only when it cannot be reached, a message.
        if (!AskRunningCopy(socketPath, line.importFile))
            ShowInformation(Tr("Another copy of this program is already running!"));
        return 0;
    }

    std::unique_ptr<TfrmMain> window;
    try {
        window = std::make_unique<TfrmMain>();
        window->show();
    } catch (const StartCancelled &) {
        return 0;
    } catch (const std::exception &e) {
        // Nothing was written: the files stay as they were for the next start.
        ShowError(ErrorMessage(e));
        return 0;
    } catch (...) {
        ShowError(QString());
        return 0;
    }
    InstanceServer server(socketPath);
    server.listen();
    QObject::connect(&server, &InstanceServer::requested, window.get(), Guarded([&window](const QString &file) {
        window->BringToFront();
        if (!file.isEmpty())
            window->ImportFileWhenFree(file);
    }));
    if (!line.importFile.isEmpty())
        RunGuarded([&] { window->ImportFileWhenFree(line.importFile); });
    {
        SessionEndGuard sessionEnd(window.get());
        app.exec();
    }
    window.reset();
    return 0;
}
