#include "main_window.h"

#include "constants.h"
#include "form_placement.h"
#include "items.h"
#include "options.h"
#include "paths.h"

#include <QCloseEvent>

TfrmMain::TfrmMain(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(AppTitle);
    resize(800, 600);

    CreateAppFolders();
    LoadFormPlacement(this);
    Options().Load();
    Items().Load();
}

void TfrmMain::SaveAll()
{
    Items().Save();
    Options().Save();
    SaveFormPlacement(this);
}

void TfrmMain::closeEvent(QCloseEvent *event)
{
    // Should a save fail, the window stays open with the error shown, so the
    // notes in memory are not thrown away.
    event->ignore();
    SaveAll();
    event->accept();
}
