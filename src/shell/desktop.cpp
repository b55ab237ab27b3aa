#include "desktop.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QUrl>

void OpenDocument(const QString &target)
{
    const QString trimmed = target.trimmed();
    if (trimmed.isEmpty())
        return;
    QUrl url(trimmed, QUrl::StrictMode);
    // A one-letter scheme is a drive, and no scheme at all is a file path.
    if (!url.isValid() || url.scheme().size() < 2 || QFileInfo(trimmed).isAbsolute())
        url = QUrl::fromLocalFile(trimmed);
    QDesktopServices::openUrl(url);
}

bool IsPrimaryMouseButtonDown()
{
    return QGuiApplication::mouseButtons().testFlag(Qt::LeftButton);
}
