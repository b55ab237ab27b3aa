#include "widget_message_boxes.h"

#include "constants.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace {

QWidget *owner()
{
    return QApplication::activeWindow();
}

} // namespace

bool WidgetMessageBoxes::askYesNo(const QString &caption, const QString &text)
{
    QMessageBox box(QMessageBox::Information, caption, text, QMessageBox::Yes | QMessageBox::No, owner());
    return box.exec() == QMessageBox::Yes;
}

int WidgetMessageBoxes::askChoice(const QString &caption, const QString &text, const QStringList &buttons)
{
    QMessageBox box(QMessageBox::Warning, caption, text, QMessageBox::NoButton, owner());
    QList<QAbstractButton *> added;
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        const bool last = i + 1 == buttons.size();
        added << box.addButton(buttons[i], last ? QMessageBox::RejectRole : QMessageBox::AcceptRole);
    }
    if (!added.isEmpty()) {
        box.setDefaultButton(qobject_cast<QPushButton *>(added.first()));
        box.setEscapeButton(added.last());
    }
    box.exec();
    const qsizetype chosen = added.indexOf(box.clickedButton());
    return int(chosen >= 0 ? chosen : buttons.size() - 1);
}

void WidgetMessageBoxes::showWarning(const QString &text)
{
    QMessageBox::warning(owner(), AppTitle, text);
}

void WidgetMessageBoxes::showInformation(const QString &text)
{
    QMessageBox::information(owner(), AppTitle, text);
}

void WidgetMessageBoxes::showError(const QString &message)
{
    QMessageBox::critical(owner(), AppTitle, message);
}
