#pragma once

#include <QMainWindow>

// The program's main window. Making it loads everything the program keeps;
// closing it writes everything back.
class TfrmMain : public QMainWindow
{
    Q_OBJECT

public:
    explicit TfrmMain(QWidget *parent = nullptr);

    // Writes the notes, the options and the window's placement. Throws
    // AppError when a file cannot be written.
    void SaveAll();

protected:
    void closeEvent(QCloseEvent *event) override;
};
