#pragma once

#include "imported_note.h"
#include "note_importer.h"
#include "text_codecs.h"

#include <QString>
#include <QStringView>

#include <functional>

// Reads the Q:/A: layout as SuperMemo and other programs write it. "Q:" lines
// hold the question and "A:" lines the answer, the tags in either letter
// case and with or without a space after them; a "Q:" after an answer starts
// the next note. Every line of a part is a paragraph of its own. A line
// without a tag continues the part before it, less at most three leading
// spaces; blank ones between notes are dropped. "I:" lines bring the
// note's learning data (see ReadLearningData); "O:" lines and the wrong
// choices "A1:" to "A9:" are left out. A part with HTML tags is HTML, lines
// joined by <br>; in a plain part, character references become characters.
// Lines end at CR LF, LF or CR, and U+0002 is dropped everywhere. Every note
// goes to addNote as it is complete, the last one at the end, also when its
// answer is empty; the report counts the lines left out and the learning
// data that could not be read.
void ReadQuestionAnswerText(QStringView text, const std::function<void(const ImportedNote &)> &addNote,
                            ImportReport &report);

// Adds the notes of a Q:/A: file to the category, as NoteImporter does, and
// reports what it did. Progress, when given, may cancel; the notes added
// before stay. Throws AppError naming the file when it cannot be read, or
// when a note cannot be written; the notes added before stay.
ImportReport ImportQuestionAnswerText(const QString &fileName, const QString &categoryId, bool skipPresent,
                                      const ImportProgress &progress = {});
// The same for a file's text, decoded once for a preview and the import.
ImportReport ImportQuestionAnswerText(const DecodedText &file, const QString &categoryId, bool skipPresent,
                                      const ImportProgress &progress = {});
