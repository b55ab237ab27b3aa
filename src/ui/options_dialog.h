#pragma once

#include <QDialog>

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QSpinBox;

// The default fonts of new questions and new notes, how many snapshots of
// the collection are kept, and the spelling dictionary. The choices take effect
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
    QLabel *lblSpelling;
    // The installed dictionaries, then Off; disabled when none is installed,
    // and lblSpellingMissing says why.
    QComboBox *cmbSpelling;
    QLabel *lblSpellingMissing;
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
