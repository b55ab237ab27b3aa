#include "work_progress.h"

#include "translate.h"

#include <algorithm>

WorkProgress::WorkProgress(QWidget *parent, const QString &label, const QString &title, const QString &objectName)
    : m_dialog(label, Tr("Cancel"), 0, Steps, parent)
{
    m_dialog.setObjectName(objectName);
    m_dialog.setWindowTitle(title);
    m_dialog.setWindowModality(Qt::WindowModal);
    m_dialog.setMinimumDuration(500);
    m_dialog.setAutoReset(false);
    m_dialog.setValue(0);
}

std::function<bool(double done)> WorkProgress::callback()
{
    return [this](double done) {
        if (m_finished)
            return true;
        m_dialog.setValue(int(std::clamp(done, 0.0, 1.0) * Steps));
        return !m_dialog.wasCanceled();
    };
}

void WorkProgress::finish()
{
    m_dialog.reset();
    m_finished = true;
}
