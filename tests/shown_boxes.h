#pragma once

#include "message_boxes.h"

#include <QStringList>

// Keeps the text of every box shown; questions take their safe way out.
struct ShownBoxes : MessageBoxHandler
{
    QStringList shown;
    bool askYesNo(const QString &, const QString &) override { return false; }
    int askChoice(const QString &, const QString &, const QStringList &b) override { return int(b.size()) - 1; }
    void showWarning(const QString &text) override { shown << text; }
    void showInformation(const QString &text) override { shown << text; }
    void showError(const QString &text) override { shown << text; }
};
