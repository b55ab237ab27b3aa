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
class TCategoryTree;

// Before a delimited text file is imported, shows its first rows and lets
// the user choose the delimiter, the encoding, whether row 1 holds names,
// whether the fields are HTML, the columns of the notes and of the
// questions, the category and whether notes already present are skipped.
// On OK every data row is in DataSet().
class TImportFromCsvDialog : public QDialog
{
    Q_OBJECT

public:
    explicit TImportFromCsvDialog(QWidget *parent = nullptr);
    ~TImportFromCsvDialog() override;

    // The file to import, set before the dialog is shown.
    QString FileName;
    // Set when cbDelimiter holds the user's earlier choice. Otherwise the
    // delimiter of a file whose header does not name one is guessed.
    bool HasStoredDelimiter = false;

    // All and every category of the tree (or only the given one, without a tree).
    void SetCategories(const TCategoryTree *tree, const QString &selectedId);

    // The rows read: the preview while the dialog is open, every row after OK.
    const DelimitedTable &DataSet() const;
    // The table column of the questions, or -1 when none are imported.
    int QuestionColumn() const;
    int NotesColumn() const;
    bool FieldsHtml() const;
    bool SkipPresent() const;
    // Empty for All, and while no categories are set.
    QString CategoryId() const;
    QString CategoryName() const;
    // The iconv name of the chosen encoding; empty for Automatic.
    QString EncodingName() const;

    QTableView *gridPreview;
    QCheckBox *cbFirstRowEdit;
    QCheckBox *cbFieldsHtml;
    QLabel *DelimitersLabel;
    QComboBox *cbDelimiter;
    QLabel *lbEncoding;
    QComboBox *cbEncoding;
    QLabel *lbReplacedBytes;
    QLabel *lbColumnSelections;
    QFrame *Bevel1;
    QLabel *lbQuestionColumn;
    QComboBox *cbQuestionColumn;
    QLabel *lbNotesColumn;
    QComboBox *cbNotesColumn;
    QLabel *lbCategory;
    QComboBox *cbCategory;
    QCheckBox *cbSkipPresent;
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
    void SelectDelimiter(QChar delimiter);
    // From the file's header, or by guessing: the delimiter, the first-row box and the HTML box.
    void PreselectFromFile();
    void FillColumnLists();
    void ShowReplacedBytes();

    DelimitedTableModel *m_model;
    bool m_preselected = false;
    bool m_htmlFromHeader = false;
};
