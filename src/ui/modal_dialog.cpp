#include "modal_dialog.h"

#include <QDialog>

namespace {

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
