#pragma once

#include <functional>

class QDialog;
class QDialogButtonBox;
class QPushButton;

// Shows a dialog modally and answers its result. The program runs the
// dialog's own event loop; tests install a runner that plays the user's part
// and returns the result. An empty function puts the event loop back.
using DialogRunner = std::function<int(QDialog &dialog)>;
void SetDialogRunner(DialogRunner runner);

int RunDialog(QDialog &dialog);

// The frame of the program's small dialogs: a fixed client area, a title bar
// with only the close box, and their designed font, Tahoma 8 pt.
void SetFixedDialogFrame(QDialog &dialog, int width, int height);

// OK, the default button, and Cancel, at the platform's places, ending the
// dialog with Accepted and Rejected; they are named btnOk and btnCancel.
QDialogButtonBox *AddOkCancelButtons(QDialog &dialog, QPushButton *&ok, QPushButton *&cancel);
