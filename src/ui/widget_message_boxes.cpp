#include "widget_message_boxes.h"

#include "constants.h"

#include <QApplication>
#include <QMessageBox>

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
