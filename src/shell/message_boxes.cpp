#include "message_boxes.h"

#include <QtGlobal>

#include <cstdio>

namespace {
MessageBoxHandler *installed = nullptr;
}

void SetMessageBoxHandler(MessageBoxHandler *handler)
{
    installed = handler;
}

MessageBoxHandler *CurrentMessageBoxHandler()
{
    return installed;
}

StandardErrorMessageBoxes::StandardErrorMessageBoxes() : m_previous(installed)
{
    installed = this;
}

StandardErrorMessageBoxes::~StandardErrorMessageBoxes()
{
    installed = m_previous;
}

bool StandardErrorMessageBoxes::askYesNo(const QString &, const QString &text)
{
    showError(text);
    return false;
}

int StandardErrorMessageBoxes::askChoice(const QString &, const QString &text, const QStringList &buttons)
{
    showError(text);
    return int(buttons.size()) - 1;
}

void StandardErrorMessageBoxes::showWarning(const QString &text)
{
    showError(text);
}

void StandardErrorMessageBoxes::showInformation(const QString &text)
{
    showError(text);
}

void StandardErrorMessageBoxes::showError(const QString &text)
{
    std::fprintf(stderr, "%s\n", qUtf8Printable(text));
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

int AskChoice(const QString &caption, const QString &text, const QStringList &buttons)
{
    if (!installed) {
        qWarning("Unanswered question: %s", qUtf8Printable(text));
        return int(buttons.size()) - 1;
    }
    return installed->askChoice(caption, text, buttons);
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
