#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;
class TCategoryTree;

// The layouts a file can be imported as, in the order of the choice dialog's filters.
enum ImportFilter { ImportFilterDelimited = 0, ImportFilterQuestionAnswer = 1 };

// What the user picked in the import choice dialog: an empty file name when
// they cancelled, otherwise the file and the position of the chosen filter.
struct ImportFileChoice
{
    QString fileName;
    int filter = -1;
};

// Shows the import choice dialog. The program uses a file-open dialog;
// tests install one that answers in advance. An empty function puts the
// file-open dialog back.
using ImportFileChooser =
    std::function<ImportFileChoice(QWidget *parent, const QString &title, const QStringList &filters)>;
void SetImportFileChooser(ImportFileChooser chooser);

// The Import command: lets the user choose a file and its layout, then, after
// a snapshot of the collection, adds its notes to the category (empty for
// All); the caller writes the table once, at the end. False when the user cancelled;
// true when notes may have been added. A file that cannot be read or a note
// that cannot be written is reported as a warning, and the notes added
// before it stay.
// The user may pick another category of the tree in the import's dialog.
bool ImportNotes(const QString &categoryId, QWidget *parent = nullptr, const TCategoryTree *categories = nullptr);

// Imports a file named outside the program (the command line): a .csv or
// .tsv file as delimited text, any other after asking which layout it has.
// False when the user cancelled.
bool ImportNamedFile(const QString &fileName, const QString &categoryId, QWidget *parent = nullptr,
                     const TCategoryTree *categories = nullptr);

// Shows the import dialog for a delimited text file and adds a note for each
// row with note text. False when the dialog was cancelled.
bool ImportDelimitedText(const QString &fileName, const QString &categoryId, QWidget *parent = nullptr,
                         const TCategoryTree *categories = nullptr);

// Shows the first notes of a Q:/A: file and, once the user confirms, adds
// them to the category chosen, with a progress dialog that may cancel, and
// reports what it did. False when the dialog was cancelled.
bool ImportQuestionAnswerFile(const QString &fileName, const QString &categoryId, QWidget *parent = nullptr,
                              const TCategoryTree *categories = nullptr);
