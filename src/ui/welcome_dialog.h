#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QStackedWidget;

// Five pages of introduction, stepped through with Back and Next. Every way
// of closing it answers OK.
class TfrmWelcomeDialog : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmWelcomeDialog(QWidget *owner = nullptr);
    ~TfrmWelcomeDialog() override;

    void reject() override;

    QLabel *Image;
    // tbsIntro, tbsInput, tbsReview, tbsLearn, tbsFinish.
    QStackedWidget *Pages;
    QWidget *pnlButtons;
    QPushButton *btnBack;
    QPushButton *btnNext;
    QPushButton *btnClose;

private:
    void PagesChange();
    void btnNextClick();
    void btnBackClick();
};

// The Getting Started command.
void RunWelcomeDialog(QWidget *owner);
