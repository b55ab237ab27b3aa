#pragma once

#include "items.h"

#include "bookmark.h"
#include "imported_note.h"

#include <QHash>
#include <QTextDocument>
#include <QString>

#include <functional>
#include <memory>

// What an import did, for the report at its end.
struct ImportReport
{
    qsizetype added = 0;
    // Skipped: no note text.
    qsizetype noText = 0;
    // Skipped: a note of the same question and note text is already in the category.
    qsizetype alreadyPresent = 0;
    // Added with a new note's schedule: the learning data could not be read.
    qsizetype badLearningData = 0;
    // Lines of a Q:/A: file that hold nothing we keep: O: lines and the
    // wrong choices A1: to A9: of a multiple-choice item.
    qsizetype leftOutLines = 0;
    // Bytes of the file that were not text in its encoding, each shown as U+FFFD.
    qsizetype replacedBytes = 0;
    bool cancelled = false;
};

// The user's text for a finished import: "Imported N notes into CATEGORY."
// and a line for each reason notes were skipped or changed.
QString ImportReportText(const ImportReport &report, const QString &categoryName);

// Turns imported notes into notes of one category: rich text in "Arial"
// 10 points (HTML through Qt's HTML reader), the schedule they bring or a new
// note's, and, when asked, none that the category already holds with the
// same question and note text (notes added by this import included).
class NoteImporter
{
public:
    NoteImporter(const QString &categoryId, bool skipPresent);
    ~NoteImporter();
    NoteImporter(const NoteImporter &) = delete;
    NoteImporter &operator=(const NoteImporter &) = delete;

    // True when the note was added; otherwise the report counts why not.
    // Throws AppError when the note's file cannot be written.
    bool add(const ImportedNote &note);

    ImportReport &report() { return m_report; }

private:
    class PresentNotes;

    // The whole import is announced as one change of the notes store.
    TItems::ChangeBatch m_changes;
    QString m_categoryId;
    std::unique_ptr<PresentNotes> m_present;
    // Each note's HTML is read into this one document.
    std::unique_ptr<QTextDocument> m_document;
    ImportReport m_report;
};

// Called now and then with the share done (0 to 1); answers false to cancel.
using ImportProgress = std::function<bool(double done)>;
