#pragma once

#include "export_notes.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;
class TCategoryTree;

// Before an export, names the category and lets the user choose the layout
// and, for tab-separated text, whether the fields are HTML.
class ExportDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ExportDialog(const QString &categoryName, QWidget *parent = nullptr);

    ExportOptions options() const;

    QLabel *lbCategory;
    QRadioButton *rbTabSeparated;
    QRadioButton *rbFlashcards;
    QRadioButton *rbQuestionAnswer;
    QCheckBox *cbFieldsHtml;
    QPushButton *btnOk;
    QPushButton *btnCancel;
};

// Shows the file-save dialog of the export and gives the chosen file, or an
// empty name when the user cancelled. The program uses a file dialog; tests
// install one that answers in advance. An empty function puts it back.
using ExportFileChooser =
    std::function<QString(QWidget *parent, const QString &title, const QString &filter, const QString &suggested)>;
void SetExportFileChooser(ExportFileChooser chooser);

// The Export command for the focused category (All: every live one): the
// layout, then the file, then the export, which a progress dialog can
// cancel, and a box saying what was written. A file that cannot be written
// is reported as a warning. True when the file was written.
bool RunExportDialog(const TCategoryTree &categories, QWidget *parent = nullptr);
