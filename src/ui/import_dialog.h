#pragma once

#include "delimited_text.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QTableView;
class DelimitedTableModel;

// Before a delimited text file is imported, shows its first rows and lets
// the user choose the delimiter, whether row 1 holds names, and the columns
// of the notes and of the questions. On OK every data row is in DataSet().
class TImportFromCsvDialog : public QDialog
{
    Q_OBJECT

public:
    explicit TImportFromCsvDialog(QWidget *parent = nullptr);
    ~TImportFromCsvDialog() override;

    // The file to import, set before the dialog is shown.
    QString FileName;

    // The rows read: the preview while the dialog is open, every row after OK.
    const DelimitedTable &DataSet() const;
    // The table column of the questions, or -1 when none are imported.
    int QuestionColumn() const;
    int NotesColumn() const;

    QTableView *gridPreview;
    QCheckBox *cbFirstRowEdit;
    QLabel *DelimitersLabel;
    QComboBox *cbDelimiter;
    QLabel *lbColumnSelections;
    QFrame *Bevel1;
    QLabel *lbQuestionColumn;
    QComboBox *cbQuestionColumn;
    QLabel *lbNotesColumn;
    QComboBox *cbNotesColumn;
    QFrame *Bevel2;
    QPushButton *btnOk;
    QPushButton *btnCancel;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void ImportSettingsUpdate();
    void btnOkClick();
    void RefreshPreview();
    // Reads the file into the table, the first ten rows for a preview.
    // Throws AppError naming the file; the table is then empty.
    void ReadRows(bool preview);
    QChar ApplyDelimiter() const;
    void FillColumnLists();

    DelimitedTableModel *m_model;
};
