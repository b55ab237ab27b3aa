#pragma once

#include <QRect>

class QWidget;

// Size and place of a window between runs, stored in options.ini under the
// window's object name: its normal rectangle, and whether it was maximized
// when the window can be maximized.
void LoadFormPlacement(QWidget *window);
void SaveFormPlacement(QWidget *window);

// The placement as it is when enough of it lies on a screen; otherwise
// moved onto the primary screen, shrunk to fit it.
QRect OnSomeScreen(const QRect &placement);
