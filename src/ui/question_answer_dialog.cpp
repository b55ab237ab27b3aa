/*
 * Asks, before a Q:/A: file is imported, how to import it: a read-only two-column table previews
 * the first notes, with a category combo and a skip checkbox below and OK and Cancel under them.
 * The caller fills it with SetPreview and SetCategories before running it, then reads CategoryId,
 * CategoryName and SkipPresent for the choices made.
 */
#include "question_answer_dialog.h"

#include "categories.h"
#include "combo_utils.h"
#include "html_text.h"
#include "modal_dialog.h"
#include "translate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QTextDocument>
#include <QVBoxLayout>

namespace {

// One line of a part, as the preview's cell shows it.
QString previewText(const QString &text, bool html)
{
    // An HTML part is parsed and flattened to its plain text, so no markup shows in the cell; a
    // plain part is taken as it is.
    QString plain = html ? HtmlToRichText(text)->toPlainText() : text;
    // Line breaks would split the cell, so each becomes a pilcrow: "a\nb" shows as "a ¶ b".
    plain.replace(u'\n', QStringLiteral(" ¶ "));
    return plain;
}

} // namespace

TImportQuestionAnswerDialog::TImportQuestionAnswerDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ImportQuestionAnswerDialog"));
    setWindowTitle(Tr("Import Q:/A: File"));

    lbPreview = new QLabel(this);
    lbPreview->setObjectName(QStringLiteral("lbPreview"));
    // No rows yet; SetPreview sets their number.
    gridPreview = new QTableWidget(0, 2, this);
    gridPreview->setObjectName(QStringLiteral("gridPreview"));
    gridPreview->setHorizontalHeaderLabels({Tr("Question"), Tr("Note")});
    gridPreview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridPreview->setSelectionBehavior(QAbstractItemView::SelectRows);
    gridPreview->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    gridPreview->setAccessibleName(Tr("The first notes of the file"));
    // Tab leaves the preview for the choices below; the arrow keys move inside it.
    gridPreview->setTabKeyNavigation(false);
    lbPreview->setBuddy(gridPreview);

    lbCategory = new QLabel(Tr("&Category:"), this);
    lbCategory->setObjectName(QStringLiteral("lbCategory"));
    cbCategory = new QComboBox(this);
    cbCategory->setObjectName(QStringLiteral("cbCategory"));
    lbCategory->setBuddy(cbCategory);
    cbSkipPresent = new QCheckBox(Tr("S&kip notes already present"), this);
    cbSkipPresent->setObjectName(QStringLiteral("cbSkipPresent"));
    // Skipping is the default.
    cbSkipPresent->setChecked(true);

    QDialogButtonBox *buttons = AddOkCancelButtons(*this, btnOk, btnCancel);

    auto *choices = new QFormLayout;
    choices->addRow(lbCategory, cbCategory);
    choices->addRow(cbSkipPresent);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lbPreview);
    layout->addWidget(gridPreview, 1);
    layout->addLayout(choices);
    layout->addWidget(buttons);
    resize(560, 380);
}

void TImportQuestionAnswerDialog::SetPreview(const QList<ImportedNote> &notes, qsizetype total)
{
    // The label counts the whole file while the table shows only the notes given: with total 250
    // and ten notes it reads "The file holds 250 notes." above ten rows, and TrN takes the
    // singular form when total is 1.
    lbPreview->setText(TrN("The file holds %1 note. The first notes as they will be read:",
                           "The file holds %1 notes. The first notes as they will be read:", total)
                           .arg(total));
    // Setting the row count first drops rows left over from an earlier, longer preview; the table
    // owns the items set below.
    gridPreview->setRowCount(int(notes.size()));
    for (int row = 0; row < notes.size(); ++row) {
        const ImportedNote &note = notes[row];
        gridPreview->setItem(row, 0, new QTableWidgetItem(previewText(note.question, note.questionHtml)));
        gridPreview->setItem(row, 1, new QTableWidgetItem(previewText(note.note, note.noteHtml)));
    }
}

void TImportQuestionAnswerDialog::SetCategories(const TCategoryTree *tree, const QString &selectedId)
{
    FillCategoryCombo(cbCategory, tree, selectedId);
}

QString TImportQuestionAnswerDialog::CategoryId() const
{
    // With no entry chosen (index -1), currentData gives an invalid QVariant and so an empty
    // string.
    return cbCategory->currentData(Qt::UserRole).toString();
}

QString TImportQuestionAnswerDialog::CategoryName() const
{
    // The entry's shown text, not its id.
    return cbCategory->currentText();
}

bool TImportQuestionAnswerDialog::SkipPresent() const
{
    return cbSkipPresent->isChecked();
}
