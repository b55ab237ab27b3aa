#pragma once

#include <QProgressDialog>

#include <functional>

// The progress of a long import or export: shown only when the work takes
// more than half a second, with Cancel, which stops it between two notes.
class WorkProgress
{
public:
    WorkProgress(QWidget *parent, const QString &label, const QString &title, const QString &objectName);

    // Takes the share done (0 to 1); answers false once the user cancelled.
    std::function<bool(double done)> callback();
    // Closes the dialog for good: its own timer would otherwise show it
    // behind the message that follows the work.
    void finish();

private:
    static constexpr int Steps = 1000;
    QProgressDialog m_dialog;
    bool m_finished = false;
};
