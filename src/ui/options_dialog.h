#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;
class QSpinBox;

// The default fonts of new questions and new notes, and how many snapshots
// of the collection are kept. The choices take effect
// only through OK; Cancel, Esc and the close box leave the options alone.
class TfrmOptionsDialog : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmOptionsDialog(QWidget *owner = nullptr);
    ~TfrmOptionsDialog() override;

    QLabel *lblFonts;
    // Each panel shows its caption in the font it holds.
    QLabel *pnlQuestionFont;
    QPushButton *btnQuestionFont;
    QLabel *pnlNoteFont;
    QPushButton *btnNoteFont;
    QLabel *lblSnapshotsKept;
    QSpinBox *spnSnapshotsKept;
    QFrame *Bevel1;
    QPushButton *btnOk;
    QPushButton *btnCancel;

private:
    void btnQuestionFontClick();
    void btnNoteFontClick();
    void btnOkClick();
};

// The Options command.
void RunOptionsDialog(QWidget *owner);
