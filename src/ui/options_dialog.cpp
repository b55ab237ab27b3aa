/*
 * Builds the options dialog at fixed pixel positions, fills its controls from Options(), and
 * writes them back only in btnOkClick, just before accept(). The spelling row is placed below the
 * snapshot caption by that caption's measured height. The bevel, the buttons and the dialog's
 * height then depend on whether any dictionary is installed. The font buttons go through pickFont,
 * which changes only a panel's font, so the two panels hold the pending fonts until OK copies them
 * into Options().
 */
#include "options_dialog.h"

#include "designed_widgets.h"
#include "guarded.h"
#include "modal_dialog.h"
#include "options.h"
#include "spell_dictionaries.h"
#include "spelling.h"
#include "translate.h"

#include <QComboBox>
#include <QFontDialog>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>

namespace {

// The caller sets the panel's font afterwards, so the panel both previews the font and holds it
// until OK reads it back.
QLabel *makeFontPanel(QWidget *parent, const char *name, const QString &caption, const QRect &place)
{
    auto *panel = new QLabel(caption, parent);
    panel->setObjectName(QLatin1String(name));
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setAlignment(Qt::AlignCenter);
    // Some air between a caption that fills the panel and its frame.
    panel->setMargin(4);
    panel->setBackgroundRole(QPalette::Base);
    panel->setAutoFillBackground(true);
    panel->setGeometry(place);
    return panel;
}

// Lets the user pick a font, starting from the panel's; the panel takes it
// only when the user confirms.
void pickFont(QWidget *owner, const char *dialogName, QLabel *panel)
{
    // The dialog starts on the panel's current font; if the user rejects it, the panel keeps its
    // font and nothing else changes.
    QFontDialog dialog(panel->font(), owner);
    dialog.setObjectName(QLatin1String(dialogName));
    if (RunDialog(dialog) == QDialog::Accepted)
        panel->setFont(dialog.selectedFont());
}

} // namespace

TfrmOptionsDialog::TfrmOptionsDialog(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmOptionsDialog"));
    setWindowTitle(Tr("Options"));
    // The height follows from the rows, below.
    SetFixedDialogFrame(*this, 333, 244);

    lblFonts = new QLabel(Tr("Default fonts:"), this);
    lblFonts->setObjectName(QStringLiteral("lblFonts"));
    lblFonts->move(8, 11);
    lblFonts->adjustSize();

    pnlQuestionFont =
        makeFontPanel(this, "pnlQuestionFont", Tr("Default font for new questions"), QRect(8, 30, 230, 45));
    btnQuestionFont = MakeButton(this, "btnQuestionFont", Tr("&Font..."), QRect(244, 41, 81, 22));
    pnlNoteFont = makeFontPanel(this, "pnlNoteFont", Tr("Default font for new notes/answers"), QRect(8, 83, 230, 45));
    btnNoteFont = MakeButton(this, "btnNoteFont", Tr("F&ont..."), QRect(244, 94, 81, 22));
    // Both buttons read "Font...": the panel beside each says which font it sets.
    btnQuestionFont->setAccessibleDescription(pnlQuestionFont->text());
    btnNoteFont->setAccessibleDescription(pnlNoteFont->text());

    lblSnapshotsKept = new QLabel(Tr("&Backups of the collection to keep (0 for none):"), this);
    lblSnapshotsKept->setObjectName(QStringLiteral("lblSnapshotsKept"));
    lblSnapshotsKept->setGeometry(8, 150, 230, 17);
    lblSnapshotsKept->setWordWrap(true);
    lblSnapshotsKept->adjustSize();
    spnSnapshotsKept = new QSpinBox(this);
    spnSnapshotsKept->setObjectName(QStringLiteral("spnSnapshotsKept"));
    // The range is set before the value, so QSpinBox clamps a stored count above MaxSnapshotsKept
    // to that maximum instead of showing it.
    spnSnapshotsKept->setRange(0, TOptions::MaxSnapshotsKept);
    spnSnapshotsKept->setGeometry(244, 148, 81, 22);
    spnSnapshotsKept->setValue(Options().SnapshotsKept);
    lblSnapshotsKept->setBuddy(spnSnapshotsKept);

    // Below the caption above, however many lines it takes in the language shown.
    const int spellingTop = std::max(180, lblSnapshotsKept->geometry().bottom() + 8);
    lblSpelling = new QLabel(Tr("&Spelling:"), this);
    lblSpelling->setObjectName(QStringLiteral("lblSpelling"));
    lblSpelling->move(8, spellingTop + 4);
    lblSpelling->adjustSize();
    cmbSpelling = new QComboBox(this);
    cmbSpelling->setObjectName(QStringLiteral("cmbSpelling"));
    cmbSpelling->setGeometry(130, spellingTop, 195, 22);
    lblSpelling->setBuddy(cmbSpelling);
    lblSpellingMissing = new QLabel(
        Tr("No spelling dictionary is installed. Install hunspell-en-us or another hunspell dictionary package."),
        this);
    lblSpellingMissing->setObjectName(QStringLiteral("lblSpellingMissing"));
    lblSpellingMissing->setWordWrap(true);
    // The height is taken from the wrapped text at the label's fixed width of 317, so the whole
    // message shows on as many lines as it needs.
    lblSpellingMissing->setGeometry(8, spellingTop + 28, 317, lblSpellingMissing->heightForWidth(317));
    // Each dictionary is shown by its caption and carries its name as item data; Off carries an
    // empty string, which btnOkClick reads as no checking.
    const QStringList installed = InstalledDictionaries(DictionaryFolder());
    for (const QString &name : installed)
        cmbSpelling->addItem(DictionaryCaption(name), name);
    cmbSpelling->addItem(Tr("Off"), QString());
    const QString chosen =
        ChosenDictionary(Options().CheckSpelling, Options().SpellingDictionary, installed, InterfaceLanguage());
    // If the chosen name matches no item, findData gives -1 and the combo shows no current item.
    cmbSpelling->setCurrentIndex(cmbSpelling->findData(chosen));
    // With nothing installed the combo holds only Off and is disabled, and btnOkClick then leaves
    // both spelling options untouched.
    cmbSpelling->setEnabled(!installed.isEmpty());
    lblSpelling->setEnabled(!installed.isEmpty());
    lblSpellingMissing->setVisible(installed.isEmpty());
    if (installed.isEmpty())
        cmbSpelling->setToolTip(lblSpellingMissing->text());

    Bevel1 = new QFrame(this);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setFrameShadow(QFrame::Sunken);
    // The reason for a disabled choice takes room of its own.
    const int bevelTop = installed.isEmpty() ? lblSpellingMissing->geometry().bottom() + 8 : spellingTop + 32;
    // For example, with dictionaries installed and spellingTop at 180, the bevel sits at 212, the
    // buttons at 220 and the dialog is 250 high.
    Bevel1->setGeometry(8, bevelTop, 317, 2);
    setFixedHeight(bevelTop + 38);

    btnOk = MakeButton(this, "btnOk", Tr("OK"), QRect(169, bevelTop + 8, 75, 22));
    btnOk->setDefault(true);
    btnCancel = MakeButton(this, "btnCancel", Tr("Cancel"), QRect(250, bevelTop + 8, 75, 22));

    // The fonts are applied after the panels are built, so each caption shows in the font the
    // options hold.
    pnlQuestionFont->setFont(Options().QuestionFont);
    pnlNoteFont->setFont(Options().NoteFont);

    connect(btnQuestionFont, &QPushButton::clicked, this, Guarded([this] { btnQuestionFontClick(); }));
    connect(btnNoteFont, &QPushButton::clicked, this, Guarded([this] { btnNoteFontClick(); }));
    connect(btnOk, &QPushButton::clicked, this, Guarded([this] { btnOkClick(); }));
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    FitToTexts(this);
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

// The fonts and the snapshot count are always stored; the spelling choice is stored only when the
// combo was usable.
void TfrmOptionsDialog::btnOkClick()
{
    Options().QuestionFont = pnlQuestionFont->font();
    Options().NoteFont = pnlNoteFont->font();
    Options().SnapshotsKept = spnSnapshotsKept->value();
    if (cmbSpelling->isEnabled()) {
        const QString picked = cmbSpelling->currentData().toString();
        const bool check = !picked.isEmpty();
        // The dictionary of the program's language is kept as that, so that it follows the language.
        const QString own = DictionaryForLanguage(InstalledDictionaries(DictionaryFolder()), InterfaceLanguage());
        // Picking the dictionary that matches the program's language stores an empty name; any
        // other pick stores its own name.
        const QString stored = picked == own ? QString() : picked;
        // Options and Spelling() are touched only when the choice really changed. Turning checking
        // off keeps the SpellingDictionary stored before.
        if (check != Options().CheckSpelling || (check && stored != Options().SpellingDictionary)) {
            Options().CheckSpelling = check;
            if (check)
                Options().SpellingDictionary = stored;
            Spelling().reset();
        }
    }
    accept();
}

// The dialog lives on the stack for the modal run; its result is ignored, since btnOkClick has
// already written the options.
void RunOptionsDialog(QWidget *owner)
{
    TfrmOptionsDialog dialog(owner);
    RunDialog(dialog);
}
