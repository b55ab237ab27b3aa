#pragma once

#include <QKeySequence>
#include <QRect>
#include <QSize>
#include <QString>

class QAction;
class QPushButton;
class QWidget;

// A push button at a place of the dialog's design, named for tests to find.
QPushButton *MakeButton(QWidget *parent, const char *name, const QString &caption, const QRect &place);

// A command of the window, named for tests to find, its shortcut live
// wherever the keyboard is in the window.
QAction *MakeAction(QWidget *owner, const char *name, const QString &caption, const QString &hint,
                    const QKeySequence &shortcut = {});

// The room a control needs to show its caption whole: a label, check box or
// radio button its size hint (a word-wrapped label the height for its width),
// a push button its caption within its margins (less than the style's usual
// least width, which the designed buttons do not keep to), a combo box its
// widest entry. An empty size for a control without a caption.
QSize CaptionRoom(const QWidget *control);

// Grows the controls placed at fixed rectangles of the window (not those in
// layouts) whose captions, translated, need more room than designed. A control
// that grows pushes the ones beside it to the right and those under it down,
// keeping their designed gaps; the panels holding them and the window grow
// along, and what stood at the window's right edge stays there. Where every
// caption fits, nothing moves. Safe to run again after captions change.
void FitToTexts(QWidget *window);
