#pragma once

#include "message_boxes.h"

// The program's message boxes, shown as modal Qt message boxes.
class WidgetMessageBoxes : public MessageBoxHandler
{
public:
    bool askYesNo(const QString &caption, const QString &text) override;
    int askChoice(const QString &caption, const QString &text, const QStringList &buttons) override;
    void showWarning(const QString &text) override;
    void showInformation(const QString &text) override;
    void showError(const QString &text) override;
};
