#pragma once

class QWidget;

// Size and place of a window between runs, stored in options.ini under the
// window's object name: its normal rectangle, and whether it was maximized
// when the window can be maximized.
void LoadFormPlacement(QWidget *window);
void SaveFormPlacement(QWidget *window);
