#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// The program's name, version and web site.
class TfrmAboutDialog : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmAboutDialog(QWidget *owner = nullptr);
    ~TfrmAboutDialog() override;

    void reject() override;

    QLabel *Image1;
    QLabel *lbAppName;
    QLabel *lbWebSite;
    QLabel *lbNotice;
    QPushButton *btnOk;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void lbWebSiteClick();
};

// The program's picture, a ring of nine review dots on a green tile, drawn
// at the given size in pixels.
QPixmap ProgramPicture(int size);

// The About command: the dialog with its two labels set to the program's
// name and version and its web site.
void RunAboutDialog(QWidget *owner);
