#pragma once

#include <QString>
#include <QStringList>

// The program's three message boxes. Only the user interface knows how to
// show them, so it installs a handler at start-up; tests install one that
// answers in advance.
class MessageBoxHandler
{
public:
    virtual ~MessageBoxHandler() = default;
    virtual bool askYesNo(const QString &caption, const QString &text) = 0;
    // The index of the button chosen; closing the box chooses the last one.
    virtual int askChoice(const QString &caption, const QString &text, const QStringList &buttons) = 0;
    virtual void showWarning(const QString &text) = 0;
    virtual void showInformation(const QString &text) = 0;
    virtual void showError(const QString &text) = 0;
};

// The handler is not owned; nullptr removes it.
void SetMessageBoxHandler(MessageBoxHandler *handler);
MessageBoxHandler *CurrentMessageBoxHandler();

// For while nobody can answer (a signal, the end of the session): every text
// goes to standard error, and every question takes its safe way out.
class StandardErrorMessageBoxes : public MessageBoxHandler
{
public:
    StandardErrorMessageBoxes();
    ~StandardErrorMessageBoxes() override;
    StandardErrorMessageBoxes(const StandardErrorMessageBoxes &) = delete;
    StandardErrorMessageBoxes &operator=(const StandardErrorMessageBoxes &) = delete;

    bool askYesNo(const QString &caption, const QString &text) override;
    int askChoice(const QString &caption, const QString &text, const QStringList &buttons) override;
    void showWarning(const QString &text) override;
    void showInformation(const QString &text) override;
    void showError(const QString &text) override;

private:
    MessageBoxHandler *m_previous;
};

// Yes/No with an information icon; true when Yes was chosen.
bool AskYesNo(const QString &caption, const QString &text);
// A question with buttons of its own (the last one is the safe way out, taken
// also when nobody can answer); gives the index of the button chosen.
int AskChoice(const QString &caption, const QString &text, const QStringList &buttons);
// OK boxes captioned with the program's title.
void ShowWarning(const QString &text);
void ShowInformation(const QString &text);
// The error box of a failure that reached the event loop or stopped start-up.
void ShowError(const QString &text);
