#include "options_dialog.h"

#include "designed_widgets.h"
#include "modal_dialog.h"
#include "options.h"
#include "translate.h"

#include <QFontDialog>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

namespace {

QLabel *makeFontPanel(QWidget *parent, const char *name, const QString &caption, const QRect &place)
{
    auto *panel = new QLabel(caption, parent);
    panel->setObjectName(QLatin1String(name));
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setAlignment(Qt::AlignCenter);
    panel->setBackgroundRole(QPalette::Base);
    panel->setAutoFillBackground(true);
    panel->setGeometry(place);
    return panel;
}

// Lets the user pick a font, starting from the panel's; the panel takes it
// only when the user confirms.
void pickFont(QWidget *owner, const char *dialogName, QLabel *panel)
{
    QFontDialog dialog(panel->font(), owner);
    dialog.setObjectName(QLatin1String(dialogName));
    if (RunDialog(dialog) == QDialog::Accepted)
        panel->setFont(dialog.selectedFont());
}

} // namespace

TfrmOptionsDialog::TfrmOptionsDialog(QWidget *owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("frmOptionsDialog"));
    setWindowTitle(Tr("Options"));
    SetFixedDialogFrame(*this, 333, 238);

    lblFonts = new QLabel(Tr("Default fonts:"), this);
    lblFonts->setObjectName(QStringLiteral("lblFonts"));
    lblFonts->move(8, 11);
    lblFonts->adjustSize();

    pnlQuestionFont =
        makeFontPanel(this, "pnlQuestionFont", Tr("Default font for new questions"), QRect(8, 30, 230, 45));
    btnQuestionFont = MakeButton(this, "btnQuestionFont", Tr("&Font..."), QRect(244, 41, 81, 22));
    pnlNoteFont =
        makeFontPanel(this, "pnlNoteFont", Tr("Default font for new notes/answers"), QRect(8, 83, 230, 45));
    btnNoteFont = MakeButton(this, "btnNoteFont", Tr("F&ont..."), QRect(244, 94, 81, 22));

    lblSnapshotsKept = new QLabel(Tr("&Backups of the collection to keep (0 for none):"), this);
    lblSnapshotsKept->setObjectName(QStringLiteral("lblSnapshotsKept"));
    lblSnapshotsKept->setGeometry(8, 150, 230, 17);
    lblSnapshotsKept->setWordWrap(true);
    lblSnapshotsKept->adjustSize();
    spnSnapshotsKept = new QSpinBox(this);
    spnSnapshotsKept->setObjectName(QStringLiteral("spnSnapshotsKept"));
    spnSnapshotsKept->setRange(0, TOptions::MaxSnapshotsKept);
    spnSnapshotsKept->setGeometry(244, 148, 81, 22);
    spnSnapshotsKept->setValue(Options().SnapshotsKept);
    lblSnapshotsKept->setBuddy(spnSnapshotsKept);

    Bevel1 = new QFrame(this);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setFrameShadow(QFrame::Sunken);
    Bevel1->setGeometry(8, 200, 317, 2);

    btnOk = MakeButton(this, "btnOk", Tr("OK"), QRect(169, 208, 75, 22));
    btnOk->setDefault(true);
    btnCancel = MakeButton(this, "btnCancel", Tr("Cancel"), QRect(250, 208, 75, 22));

    pnlQuestionFont->setFont(Options().QuestionFont);
    pnlNoteFont->setFont(Options().NoteFont);

    connect(btnQuestionFont, &QPushButton::clicked, this, &TfrmOptionsDialog::btnQuestionFontClick);
    connect(btnNoteFont, &QPushButton::clicked, this, &TfrmOptionsDialog::btnNoteFontClick);
    connect(btnOk, &QPushButton::clicked, this, &TfrmOptionsDialog::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmOptionsDialog::~TfrmOptionsDialog() = default;

void TfrmOptionsDialog::btnQuestionFontClick()
{
    pickFont(this, "QuestionFontDialog", pnlQuestionFont);
}

void TfrmOptionsDialog::btnNoteFontClick()
{
    pickFont(this, "NoteFontDialog", pnlNoteFont);
}

void TfrmOptionsDialog::btnOkClick()
{
    Options().QuestionFont = pnlQuestionFont->font();
    Options().NoteFont = pnlNoteFont->font();
    Options().SnapshotsKept = spnSnapshotsKept->value();
    accept();
}

void RunOptionsDialog(QWidget *owner)
{
    TfrmOptionsDialog dialog(owner);
    RunDialog(dialog);
}
