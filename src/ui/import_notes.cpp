/*
 * Runs the Import command: a file comes from a file-open dialog or from an installed chooser, and
 * then goes either to the delimited-text dialog or to the Q:/A: preview dialog. Each path waits
 * for the user to confirm, takes a snapshot of the collection, adds notes under a progress dialog
 * that can cancel, and shows a report. importAs turns an AppError into a warning and still returns
 * true, so the caller refreshes the list and saves the notes added before the failure. The chooser
 * lives in a function-local static that SetImportFileChooser replaces.
 */
#include "import_notes.h"

#include "app_error.h"
#include "combo_utils.h"
#include "import_dialog.h"
#include "items.h"
#include "message_boxes.h"
#include "modal_dialog.h"
#include "note_importer.h"
#include "options.h"
#include "question_answer_dialog.h"
#include "file_io.h"
#include "import_text.h"
#include "question_answer_text.h"
#include "snapshot_points.h"
#include "translate.h"
#include "work_progress.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>

#include <algorithm>

namespace {

// Cancelling, or closing with no file selected, gives an empty choice. The filter is the selected
// name filter's position in the list, or -1 when it is not in the list.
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

// Built on first use and empty until one is set, so ImportNotes falls back to the file dialog.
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
    // The position of each filter is its ImportFilter value: 0 for delimited text and 1 for Q:/A:.
    // Reordering this list changes which importer runs.
    return {Tr("Comma and tab delimited files (*.csv *.tsv *.txt)"), Tr("SuperMemo Q:/A: files (*.txt)")};
}

// How many notes the preview shows.
constexpr int PreviewNotes = 10;

// Imports the file in the layout chosen; a failure is a warning.
bool importAs(const QString &fileName, int layout, const QString &categoryId, QWidget *parent,
              const TCategoryTree *categories)
{
    try {
        // Any other value, including -1 from an unmatched filter, is imported as delimited text.
        if (layout == ImportFilterQuestionAnswer)
            return ImportQuestionAnswerFile(fileName, categoryId, parent, categories);
        return ImportDelimitedText(fileName, categoryId, parent, categories);
    } catch (const AppError &e) {
        ShowWarning(e.message());
        // Notes added before the failure stay, so the list shows them.
        return true;
    }
}

} // namespace

void SetImportFileChooser(ImportFileChooser chooser)
{
    fileChooser() = std::move(chooser);
}

bool ImportNotes(const QString &categoryId, QWidget *parent, const TCategoryTree *categories)
{
    const QString title = Tr("Import");
    const QStringList filters = importFilters();
    const ImportFileChoice choice =
        fileChooser() ? fileChooser()(parent, title, filters) : chooseWithFileDialog(parent, title, filters);
    if (choice.fileName.isEmpty())
        return false;
    return importAs(choice.fileName, choice.filter, categoryId, parent, categories);
}

bool ImportNamedFile(const QString &fileName, const QString &categoryId, QWidget *parent,
                     const TCategoryTree *categories)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    int layout = ImportFilterDelimited;
    // The suffix is compared in lower case, so "DATA.CSV" imports as delimited text without a
    // question.
    if (suffix != QLatin1String("csv") && suffix != QLatin1String("tsv")) {
        // The buttons' positions 0 and 1 are the ImportFilter values; Cancel, at 2, or any other
        // answer returns false.
        layout = AskChoice(Tr("Import"), Tr("Which layout has \"%1\"?").arg(QFileInfo(fileName).fileName()),
                           {Tr("Delimited Text"), Tr("Questions and Answers (Q:/A:)"), Tr("Cancel")});
        if (layout != ImportFilterDelimited && layout != ImportFilterQuestionAnswer)
            return false;
    }
    return importAs(fileName, layout, categoryId, parent, categories);
}

bool ImportDelimitedText(const QString &fileName, const QString &categoryId, QWidget *parent,
                         const TCategoryTree *categories)
{
    TImportFromCsvDialog dialog(parent);
    dialog.FileName = fileName;
    SetItemIndexSafe(dialog.cbDelimiter, Options().CsvImportFieldDelimiter);
    dialog.HasStoredDelimiter = Options().CsvImportDelimiterChosen;
    dialog.SetCategories(categories, categoryId);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Taken only after OK, so a cancelled dialog leaves no snapshot behind.
    TakeSnapshotBeforeChangeOrWarn(Items());
    const DelimitedTable &rows = dialog.DataSet();
    const int questionColumn = dialog.QuestionColumn();
    const int notesColumn = dialog.NotesColumn();
    const bool html = dialog.FieldsHtml();
    NoteImporter importer(dialog.CategoryId(), dialog.SkipPresent());
    // The count of bytes replaced while the file was decoded goes into the final report.
    importer.report().replacedBytes = rows.replacedBytes();
    // The choice counts once the user has confirmed it, whatever becomes of the notes.
    Options().CsvImportFieldDelimiter = dialog.cbDelimiter->currentIndex();
    Options().CsvImportDelimiterChosen = true;
    WorkProgress progress(parent, Tr("Importing notes..."), Tr("Import"), QStringLiteral("ImportProgress"));
    const ImportProgress step = progress.callback();
    // At least 1, so the fraction never divides by zero. An empty table skips the loop and still
    // shows a report.
    const double count = double(std::max<qsizetype>(rows.rowCount(), 1));
    for (qsizetype row = 0; row < rows.rowCount(); ++row) {
        // Progress is reported only every 50 rows, at rows 49, 99 and so on; row 49 of 200 reports
        // 0.245. When the callback refuses, the loop stops and the notes added so far stay.
        if (row % 50 == 49 && !step(double(row) / count)) {
            importer.report().cancelled = true;
            break;
        }
        ImportedNote note;
        // A question column of -1 leaves every question empty.
        note.question = questionColumn >= 0 ? rows.value(row, questionColumn) : QString();
        note.note = rows.value(row, notesColumn);
        note.questionHtml = note.noteHtml = html;
        importer.add(note);
    }
    progress.finish();
    ShowInformation(ImportReportText(importer.report(), dialog.CategoryName()));
    return true;
}

bool ImportQuestionAnswerFile(const QString &fileName, const QString &categoryId, QWidget *parent,
                              const TCategoryTree *categories)
{
    QList<ImportedNote> first;
    qsizetype total = 0;
    ImportReport scan;
    // The file is read and decoded once. The same decoded text serves the preview here and the
    // import after the dialog.
    const DecodedText file = DecodeImportTextCounted(ReadWholeFile(fileName, Links::Follow));
    ReadQuestionAnswerText(
        file.text,
        [&](const ImportedNote &note) {
        // Notes whose text is only blanks are left out of both the preview and the total.
        if (note.note.trimmed().isEmpty())
            return;
        // Only the first PreviewNotes (10) are kept for the dialog, while total counts every note.
        if (first.size() < PreviewNotes)
            first << note;
        ++total;
        },
        scan);

    TImportQuestionAnswerDialog dialog(parent);
    dialog.SetPreview(first, total);
    dialog.SetCategories(categories, categoryId);
    if (RunDialog(dialog) != QDialog::Accepted)
        return false;
    TakeSnapshotBeforeChangeOrWarn(Items());
    WorkProgress progress(parent, Tr("Importing notes..."), Tr("Import"), QStringLiteral("ImportProgress"));
    // This call adds the notes. The cancel flag and the counts come back in the report shown
    // below.
    const ImportReport report =
        ImportQuestionAnswerText(file, dialog.CategoryId(), dialog.SkipPresent(), progress.callback());
    progress.finish();
    ShowInformation(ImportReportText(report, dialog.CategoryName()));
    return true;
}
