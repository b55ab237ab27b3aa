#pragma once

#include "imported_note.h"

#include <QDialog>
#include <QList>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;
class TCategoryTree;

// Before a Q:/A: file is imported, shows its first notes as they will be
// read and lets the user choose the category they go into and whether notes
// already present are skipped.
class TImportQuestionAnswerDialog : public QDialog
{
    Q_OBJECT

public:
    explicit TImportQuestionAnswerDialog(QWidget *parent = nullptr);

    // The notes shown: the file's first ones.
    void SetPreview(const QList<ImportedNote> &notes, qsizetype total);
    // All and every category of the tree (or only the given one, without a tree).
    void SetCategories(const TCategoryTree *tree, const QString &selectedId);

    QString CategoryId() const;
    QString CategoryName() const;
    bool SkipPresent() const;

    QLabel *lbPreview;
    QTableWidget *gridPreview;
    QLabel *lbCategory;
    QComboBox *cbCategory;
    QCheckBox *cbSkipPresent;
    QPushButton *btnOk;
    QPushButton *btnCancel;
};
