/*
 * Restores and stores a window's normal rectangle and maximized state through ReadWindowPlacement
 * and WriteWindowPlacement, keyed by the window's object name. Whether the window counts as
 * maximizable is worked out from its flags and passed on both load and save. A restored rectangle
 * goes through OnSomeScreen, so a window saved on a screen since removed still comes up where it
 * can be reached.
 */
#include "form_placement.h"

#include "options.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {

bool hasMaximizeButton(const QWidget *window)
{
    const Qt::WindowFlags flags = window->windowFlags();
    // An explicit maximize hint settles it; otherwise only a plain top-level window without
    // customized decorations counts.
    if (flags.testFlag(Qt::WindowMaximizeButtonHint))
        return true;
    // A plain main window gets the desktop's usual buttons; dialogs do not.
    return window->windowType() == Qt::Window && !flags.testFlag(Qt::CustomizeWindowHint);
}

} // namespace

QRect OnSomeScreen(const QRect &placement)
{
    // Enough of the window to grab its title bar and drag it about.
    constexpr int Visible = 48;
    for (const QScreen *screen : QGuiApplication::screens()) {
        const QRect shown = screen->availableGeometry().intersected(placement);
        // Kept as stored when any screen's available area overlaps it by at least 48 by 48 pixels;
        // one showing only a 30-pixel strip at an edge is moved.
        if (shown.width() >= Visible && shown.height() >= Visible)
            return placement;
    }
    const QScreen *primary = QGuiApplication::primaryScreen();
    // With no primary screen at all, the rectangle is given back unchanged.
    if (!primary)
        return placement;
    // A screen that was unplugged since: onto the primary one, shrunk to fit.
    const QRect area = primary->availableGeometry();
    // Each side is capped at the screen's available size, then centred: an 1800-wide window on a
    // 1280-wide area becomes 1280 wide.
    QRect moved(QPoint(), placement.size().boundedTo(area.size()));
    moved.moveCenter(area.center());
    return moved;
}

void LoadFormPlacement(QWidget *window)
{
    const bool maximizable = hasMaximizeButton(window);
    WindowPlacement current;
    current.normal = window->normalGeometry().isValid() ? window->normalGeometry() : window->geometry();
    const WindowPlacement stored = ReadWindowPlacement(window->objectName(), current, maximizable);
    // A stored rectangle with no width or height leaves the window's geometry alone; the maximized
    // state is still applied.
    if (stored.normal.width() > 0 && stored.normal.height() > 0)
        window->setGeometry(OnSomeScreen(stored.normal));
    // Only the maximized bit is set or cleared; other state bits such as minimized stay as they
    // were.
    if (stored.maximized)
        window->setWindowState(window->windowState() | Qt::WindowMaximized);
    else
        window->setWindowState(window->windowState() & ~Qt::WindowMaximized);
}

void SaveFormPlacement(QWidget *window)
{
    const bool maximizable = hasMaximizeButton(window);
    WindowPlacement placement;
    // While maximized or full screen the normal rectangle is stored, so un-maximizing after the
    // next start gives back the earlier size; full screen itself is not stored.
    placement.normal = window->isMaximized() || window->isFullScreen() ? window->normalGeometry() : window->geometry();
    placement.maximized = window->isMaximized();
    WriteWindowPlacement(window->objectName(), placement, maximizable);
}
