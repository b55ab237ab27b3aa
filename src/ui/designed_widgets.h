#pragma once

#include <QRect>
#include <QString>

class QPushButton;
class QWidget;

// A push button at a place of the dialog's design, named for tests to find.
QPushButton *MakeButton(QWidget *parent, const char *name, const QString &caption, const QRect &place);
