#pragma once

#include <QString>

// The program's three message boxes. Only the user interface knows how to
// show them, so it installs a handler at start-up; tests install one that
// answers in advance.
class MessageBoxHandler
{
public:
    virtual ~MessageBoxHandler() = default;
    virtual bool askYesNo(const QString &caption, const QString &text) = 0;
    virtual void showWarning(const QString &text) = 0;
    virtual void showInformation(const QString &text) = 0;
    virtual void showError(const QString &text) = 0;
};

// The handler is not owned; nullptr removes it.
void SetMessageBoxHandler(MessageBoxHandler *handler);

// Yes/No with an information icon; true when Yes was chosen.
bool AskYesNo(const QString &caption, const QString &text);
// OK boxes captioned with the program's title.
void ShowWarning(const QString &text);
void ShowInformation(const QString &text);
// The error box of a failure that reached the event loop or stopped start-up.
void ShowError(const QString &text);
