#pragma once

#include "bookmark.h"

#include <QString>

#include <functional>
#include <vector>

class TCategoryTree;

// The layouts a category's notes can be exported in, in the order the
// export dialog offers them.
enum class ExportLayout {
    // UTF-8 without a byte-order mark, LF line ends: a row of names
    // (Question, Note, Category), then a row per note, as plain text or HTML.
    TabSeparated,
    // For other flashcard programs: settings lines (#separator:tab,
    // #html:true, #columns:Front Back Tags, #tags column:3), then a row per
    // note: the question's HTML, the note's, and the category's name with
    // underscores for spaces as its tag. Pictures are named by file name
    // alone, since such programs look them up in a media folder of their own.
    Flashcards,
    // SuperMemo's Q:/A: text in UTF-8 with a byte-order mark and CR LF line
    // ends, plain text, each note with its schedule as learning data.
    QuestionAnswer,
};

struct ExportOptions
{
    ExportLayout layout = ExportLayout::TabSeparated;
    // Fields as HTML, for the tab-separated layout; the flashcard layout is
    // always HTML, the Q:/A: layout never.
    bool html = false;
};

struct ExportReport
{
    qsizetype written = 0;
    // Of those, notes whose content file was missing or unreadable: their
    // title went out as the note's text.
    qsizetype withoutContent = 0;
    bool cancelled = false;
};

// Called now and then with the share done (0 to 1); answers false to cancel.
using ExportProgress = std::function<bool(double done)>;

// The notes an export of the category takes, in the table's order (the
// order they were added in): the category's own, or for All (the empty id)
// those of no category and of every live category, the Trash's and those of
// trashed categories left out, as the notes list shows All.
std::vector<Bookmark> NotesToExport(const TCategoryTree &categories, const QString &categoryId);

// Writes the notes of the category to the file in the layout, replacing it
// whole only once everything is written; HTML pictures go into the media
// folder beside it (ExportMediaFolder). Throws AppError naming the file when
// it cannot be written. A cancelled export leaves no file, and the file it
// would have replaced stays as it was.
ExportReport ExportNotes(const TCategoryTree &categories, const QString &categoryId, const ExportOptions &options,
                         const QString &fileName, const ExportProgress &progress = {});
