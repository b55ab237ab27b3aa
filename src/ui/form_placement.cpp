#include "form_placement.h"

#include "options.h"

#include <QWidget>

namespace {

bool hasMaximizeButton(const QWidget *window)
{
    const Qt::WindowFlags flags = window->windowFlags();
    if (flags.testFlag(Qt::WindowMaximizeButtonHint))
        return true;
    // A plain main window gets the desktop's usual buttons; dialogs do not.
    return window->windowType() == Qt::Window && !flags.testFlag(Qt::CustomizeWindowHint);
}

} // namespace

void LoadFormPlacement(QWidget *window)
{
    const bool maximizable = hasMaximizeButton(window);
    WindowPlacement current;
    current.normal = window->normalGeometry().isValid() ? window->normalGeometry() : window->geometry();
    const WindowPlacement stored = ReadWindowPlacement(window->objectName(), current, maximizable);
    if (stored.normal.width() > 0 && stored.normal.height() > 0)
        window->setGeometry(stored.normal);
    if (stored.maximized)
        window->setWindowState(window->windowState() | Qt::WindowMaximized);
    else
        window->setWindowState(window->windowState() & ~Qt::WindowMaximized);
}

void SaveFormPlacement(QWidget *window)
{
    const bool maximizable = hasMaximizeButton(window);
    WindowPlacement placement;
    placement.normal = window->isMaximized() || window->isFullScreen() ? window->normalGeometry() : window->geometry();
    placement.maximized = window->isMaximized();
    WriteWindowPlacement(window->objectName(), placement, maximizable);
}
