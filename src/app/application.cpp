#include "application.h"

#include "app_error.h"
#include "constants.h"
#include "main_window.h"
#include "single_instance.h"
#include "translate.h"
#include "widget_message_boxes.h"

#include <QDir>
#include <QMessageBox>

#include <memory>

namespace {

QString messageOf(const std::exception &e)
{
    if (const auto *app = dynamic_cast<const AppError *>(&e))
        return app->message();
    return QString::fromLocal8Bit(e.what());
}

QString localeFolder()
{
    const QString exeFolder = QCoreApplication::applicationDirPath();
    for (const QString &candidate : {exeFolder + QStringLiteral("/../share/locale"), exeFolder + QStringLiteral("/locale")}) {
        if (QDir(candidate).exists())
            return QDir(candidate).absolutePath();
    }
    return QStringLiteral("/usr/share/locale");
}

} // namespace

TApplication::TApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("ravelstock"));
    setApplicationDisplayName(AppTitle);
}

bool TApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        ShowError(messageOf(e));
    } catch (...) {
        ShowError(QString());
    }
    return false;
}

int RunProgram(TApplication &app)
{
    InitTranslations(localeFolder());

    SingleInstanceGuard guard;
    if (!guard.tryAcquire()) {
        QMessageBox::information(nullptr, AppTitle, Tr("Another copy of this program is already running!"));
        return 0;
    }

    WidgetMessageBoxes boxes;
    SetMessageBoxHandler(&boxes);

    std::unique_ptr<TfrmMain> window;
    try {
        window = std::make_unique<TfrmMain>();
        window->show();
    } catch (const std::exception &e) {
        // Nothing was written: the files stay as they were for the next start.
        ShowError(messageOf(e));
        return 0;
    }
    app.exec();
    SetMessageBoxHandler(nullptr);
    return 0;
}
