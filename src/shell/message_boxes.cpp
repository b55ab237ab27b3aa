#include "message_boxes.h"

#include <QtGlobal>

namespace {
MessageBoxHandler *installed = nullptr;
}

void SetMessageBoxHandler(MessageBoxHandler *handler)
{
    installed = handler;
}

bool AskYesNo(const QString &caption, const QString &text)
{
    if (!installed) {
        // Nobody can answer: "No" never deletes anything.
        qWarning("Unanswered question: %s", qUtf8Printable(text));
        return false;
    }
    return installed->askYesNo(caption, text);
}

void ShowWarning(const QString &text)
{
    if (installed)
        installed->showWarning(text);
    else
        qWarning("%s", qUtf8Printable(text));
}

void ShowError(const QString &text)
{
    if (installed)
        installed->showError(text);
    else
        qCritical("%s", qUtf8Printable(text));
}

void ShowInformation(const QString &text)
{
    if (installed)
        installed->showInformation(text);
    else
        qInfo("%s", qUtf8Printable(text));
}
