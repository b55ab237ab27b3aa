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

// The texts name files, notes and links, which may hold anything: never read
// as HTML (a link in the box would open unchecked), and selectable, so that
// an address the program would not open can be copied.
void plainText(QMessageBox &box)
{
    box.setTextFormat(Qt::PlainText);
    box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

void showOk(QMessageBox::Icon icon, const QString &text)
{
    QMessageBox box(icon, AppTitle, text, QMessageBox::Ok, owner());
    plainText(box);
    box.exec();
}

} // namespace

bool WidgetMessageBoxes::askYesNo(const QString &caption, const QString &text)
{
    QMessageBox box(QMessageBox::Information, caption, text, QMessageBox::Yes | QMessageBox::No, owner());
    plainText(box);
    return box.exec() == QMessageBox::Yes;
}

int WidgetMessageBoxes::askChoice(const QString &caption, const QString &text, const QStringList &buttons)
{
    QMessageBox box(QMessageBox::Warning, caption, text, QMessageBox::NoButton, owner());
    plainText(box);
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
    showOk(QMessageBox::Warning, text);
}

void WidgetMessageBoxes::showInformation(const QString &text)
{
    showOk(QMessageBox::Information, text);
}

void WidgetMessageBoxes::showError(const QString &message)
{
    showOk(QMessageBox::Critical, message);
}
