/*
 * Runs the Export command: a dialog where the user picks one of three layouts, with an HTML choice
 * only for tab-separated text, then a file to save to, then the export under a progress dialog,
 * then a box summing up what was written. The file chooser is a process-wide std::function: when
 * it is empty a real save dialog is shown, otherwise the installed function answers. The chosen
 * layout decides both the save dialog's filter and the suggested file's extension. RunExportDialog
 * gives true only when the export ran to its end without an AppError and without being cancelled.
 */
#include "export_dialog.h"

#include "app_error.h"
#include "categories.h"
#include "message_boxes.h"
#include "modal_dialog.h"
#include "translate.h"
#include "work_progress.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The caller treats the empty string given on cancel, or when no file came back, as the user
// giving up.
QString chooseWithFileDialog(QWidget *parent, const QString &title, const QString &filter, const QString &suggested)
{
    QFileDialog dialog(parent, title);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(filter);
    // A name typed without an extension gets the suggested one's, so ".tsv" or ".txt" to match the
    // layout.
    dialog.setDefaultSuffix(QFileInfo(suggested).suffix());
    dialog.selectFile(suggested);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

// A function-local static, built on first use; while it holds an empty function, RunExportDialog
// falls back to chooseWithFileDialog.
ExportFileChooser &fileChooser()
{
    static ExportFileChooser chooser;
    return chooser;
}

// The file dialog's filter and the extension of the suggested name.
QString filterOf(ExportLayout layout)
{
    // Each enumerator returns, so the empty result after the switch is reached only by a value
    // outside the enum.
    switch (layout) {
    case ExportLayout::TabSeparated:
        return Tr("Tab-separated text files (*.tsv *.txt)");
    case ExportLayout::Flashcards:
        return Tr("Text files (*.txt)");
    case ExportLayout::QuestionAnswer:
        return Tr("SuperMemo Q:/A: files (*.txt)");
    }
    return {};
}

// The category's name as a file name in the user's home folder.
QString suggestedFile(const QString &categoryName, ExportLayout layout)
{
    // Slashes and control characters become underscores, so the name stays a single file in the
    // home folder: "Work/Ideas" in tab-separated layout becomes "Work_Ideas.tsv".
    QString name = categoryName.trimmed();
    for (QChar &c : name) {
        if (c == u'/' || c == u'\\' || c.category() == QChar::Other_Control)
            c = u'_';
    }
    // A name that is empty after trimming, or would be a hidden file, gets the translated word
    // prefixed: "" gives "Notes.txt", ".old" gives "Notes.old.txt".
    if (name.isEmpty() || name.startsWith(u'.'))
        name.prepend(Tr("Notes"));
    const char *extension = layout == ExportLayout::TabSeparated ? ".tsv" : ".txt";
    return QDir::home().filePath(name + QLatin1String(extension));
}

} // namespace

ExportDialog::ExportDialog(const QString &categoryName, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ExportDialog"));
    setWindowTitle(Tr("Export"));

    // Plain text, so a category name holding markup shows as typed.
    lbCategory = new QLabel(Tr("Notes of: %1").arg(categoryName), this);
    lbCategory->setObjectName(QStringLiteral("lbCategory"));
    lbCategory->setTextFormat(Qt::PlainText);

    auto *layouts = new QGroupBox(Tr("Layout"), this);
    rbTabSeparated = new QRadioButton(Tr("&Tab-separated text: question, note, category"), layouts);
    rbTabSeparated->setObjectName(QStringLiteral("rbTabSeparated"));
    rbTabSeparated->setChecked(true);
    cbFieldsHtml = new QCheckBox(Tr("Fields as &HTML"), layouts);
    cbFieldsHtml->setObjectName(QStringLiteral("cbFieldsHtml"));
    rbFlashcards = new QRadioButton(Tr("Text for other &flashcard programs: front, back, tags"), layouts);
    rbFlashcards->setObjectName(QStringLiteral("rbFlashcards"));
    rbQuestionAnswer = new QRadioButton(Tr("SuperMemo &Q:/A: text with the learning data"), layouts);
    rbQuestionAnswer->setObjectName(QStringLiteral("rbQuestionAnswer"));
    auto *choices = new QVBoxLayout(layouts);
    choices->addWidget(rbTabSeparated);
    // The check box belongs to the layout above it.
    auto *htmlRow = new QHBoxLayout;
    // The 20-pixel indent sets the HTML box under the tab-separated choice it belongs to.
    htmlRow->addSpacing(20);
    htmlRow->addWidget(cbFieldsHtml);
    choices->addLayout(htmlRow);
    choices->addWidget(rbFlashcards);
    choices->addWidget(rbQuestionAnswer);
    // While another layout is chosen the box is greyed but keeps its check; options() ignores it
    // then.
    connect(rbTabSeparated, &QRadioButton::toggled, cbFieldsHtml, &QWidget::setEnabled);

    QDialogButtonBox *buttons = AddOkCancelButtons(*this, btnOk, btnCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lbCategory);
    layout->addWidget(layouts);
    layout->addWidget(buttons);
}

ExportOptions ExportDialog::options() const
{
    ExportOptions options;
    // Only the flashcard and question-answer choices are tested; otherwise the layout stays as
    // ExportOptions starts it.
    if (rbFlashcards->isChecked())
        options.layout = ExportLayout::Flashcards;
    else if (rbQuestionAnswer->isChecked())
        options.layout = ExportLayout::QuestionAnswer;
    // HTML is reported only for tab-separated text, even when the box was checked before the user
    // switched layout.
    options.html = options.layout == ExportLayout::TabSeparated && cbFieldsHtml->isChecked();
    return options;
}

void SetExportFileChooser(ExportFileChooser chooser)
{
    fileChooser() = std::move(chooser);
}

bool RunExportDialog(const TCategoryTree &categories, QWidget *parent)
{
    // The id chooses what is exported; the name only labels the dialog and the suggested file.
    const QString categoryId = FocusedCategoryId(categories);
    const QString categoryName = FocusedCategoryName(categories);
    ExportDialog dialog(categoryName, parent);
    if (RunDialog(dialog) != QDialog::Accepted)
        return false;
    const ExportOptions options = dialog.options();

    const QString title = Tr("Export");
    const QString filter = filterOf(options.layout);
    const QString suggested = suggestedFile(categoryName, options.layout);
    const QString fileName = fileChooser() ? fileChooser()(parent, title, filter, suggested)
                                           : chooseWithFileDialog(parent, title, filter, suggested);
    if (fileName.isEmpty())
        return false;

    ExportReport report;
    // WorkProgress lives inside the try block, so it is destroyed before the warning or the
    // summary box appears, whether the export ends or throws.
    try {
        WorkProgress progress(parent, Tr("Exporting notes..."), Tr("Export"), QStringLiteral("ExportProgress"));
        report = ExportNotes(categories, categoryId, options, fileName, progress.callback());
    } catch (const AppError &e) {
        ShowWarning(e.message());
        return false;
    }
    // A cancel in the progress dialog ends quietly, with no summary box.
    if (report.cancelled)
        return false;
    // TrN picks the form by count: 1 gives "Exported 1 note to …", 3 gives "Exported 3 notes to
    // …".
    QString text = TrN("Exported %1 note to %2.", "Exported %1 notes to %2.", report.written)
                       .arg(report.written)
                       .arg(QDir::toNativeSeparators(fileName));
    // The second line is added only when some notes had no readable content file.
    if (report.withoutContent > 0)
        text += u'\n'
            + TrN("%1 note had no readable content file: its title went out as its note text.",
                  "%1 notes had no readable content file: their titles went out as their note text.",
                  report.withoutContent)
                  .arg(report.withoutContent);
    ShowInformation(text);
    return true;
}
