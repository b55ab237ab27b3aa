/*
 * Keeps one process-wide runner for modal dialogs, plus helpers that give the program's small
 * dialogs their frame and their OK and Cancel buttons. RunDialog passes the dialog to the
 * installed runner, or to the dialog's own exec loop when none is set. SetDialogRunner replaces
 * that runner for every later call.
 */
#include "modal_dialog.h"

#include "translate.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>

namespace {

// A function-local static, so the runner exists on first use whatever the order in which statics
// start up.
DialogRunner &runner()
{
    static DialogRunner instance;
    return instance;
}

} // namespace

void SetDialogRunner(DialogRunner r)
{
    runner() = std::move(r);
}

int RunDialog(QDialog &dialog)
{
    return runner() ? runner()(dialog) : dialog.exec();
}

void SetFixedDialogFrame(QDialog &dialog, int width, int height)
{
    dialog.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    dialog.setFont(QFont(QStringLiteral("Tahoma"), 8));
    dialog.setFixedSize(width, height);
}

QDialogButtonBox *AddOkCancelButtons(QDialog &dialog, QPushButton *&ok, QPushButton *&cancel)
{
    auto *buttons = new QDialogButtonBox(&dialog);
    ok = buttons->addButton(Tr("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btnOk"));
    ok->setDefault(true);
    cancel = buttons->addButton(Tr("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    return buttons;
}
