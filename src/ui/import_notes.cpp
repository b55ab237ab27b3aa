#include "import_notes.h"

#include "app_error.h"
#include "combo_utils.h"
#include "import_dialog.h"
#include "items.h"
#include "message_boxes.h"
#include "note_importer.h"
#include "options.h"
#include "question_answer_text.h"
#include "snapshot_points.h"
#include "translate.h"

#include <QComboBox>
#include <QFileDialog>

namespace {

ImportFileChoice chooseWithFileDialog(QWidget *parent, const QString &title, const QStringList &filters)
{
    QFileDialog dialog(parent, title);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(filters);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return {dialog.selectedFiles().constFirst(), int(filters.indexOf(dialog.selectedNameFilter()))};
}

ImportFileChooser &fileChooser()
{
    static ImportFileChooser chooser;
    return chooser;
}

// Patterns separated by spaces, as the file dialog reads them; matched
// regardless of letter case, like the upper-case patterns of Windows.
// Built when asked, so that they come in the user's language.
QStringList importFilters()
{
    return {Tr("Comma and tab delimited files (*.csv *.tsv *.txt)"), Tr("SuperMemo Q:/A: files (*.txt)")};
}

} // namespace

void SetImportFileChooser(ImportFileChooser chooser)
{
    fileChooser() = std::move(chooser);
}

bool ImportNotes(const QString &categoryId, QWidget *parent)
{
    const QString title = Tr("Import");
    const QStringList filters = importFilters();
    const ImportFileChoice choice = fileChooser() ? fileChooser()(parent, title, filters)
                                                  : chooseWithFileDialog(parent, title, filters);
    if (choice.fileName.isEmpty())
        return false;
    try {
        if (choice.filter == ImportFilterQuestionAnswer) {
            TakeSnapshotBeforeChangeOrWarn();
            ImportQuestionAnswerText(choice.fileName, categoryId, true);
            return true;
        }
        return ImportDelimitedText(choice.fileName, categoryId, parent);
    } catch (const AppError &e) {
        ShowWarning(e.message());
        // Notes added before the failure stay, so the list shows them.
        return true;
    }
}

bool ImportDelimitedText(const QString &fileName, const QString &categoryId, QWidget *parent)
{
    TImportFromCsvDialog dialog(parent);
    dialog.FileName = fileName;
    SetItemIndexSafe(dialog.cbDelimiter, Options().CsvImportFieldDelimiter);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    TakeSnapshotBeforeChangeOrWarn();
    const DelimitedTable &rows = dialog.DataSet();
    const int questionColumn = dialog.QuestionColumn();
    const int notesColumn = dialog.NotesColumn();
    NoteImporter importer(categoryId, true);
    for (qsizetype row = 0; row < rows.rowCount(); ++row) {
        ImportedNote note;
        note.question = questionColumn >= 0 ? rows.value(row, questionColumn) : QString();
        note.note = rows.value(row, notesColumn);
        importer.add(note);
    }
    Options().CsvImportFieldDelimiter = dialog.cbDelimiter->currentIndex();
    return true;
}
