#pragma once

#include <QString>
#include <QStringView>

#include <functional>

// Reads the SuperMemo Q:/A: layout: "Q: " lines hold the question, "A: "
// lines the answer, any other line continues the part before it from its
// fourth character on; pieces are joined with nothing between them. Lines
// end at CR LF, LF or CR, and U+0002 is dropped everywhere. Every question
// and answer pair goes to addNote as it is complete, the last one at the
// end, also when its answer is empty.
void ReadQuestionAnswerText(QStringView text,
                            const std::function<void(const QString &question, const QString &answer)> &addNote);

// Adds a note of the category for every pair of the file that has an answer.
// Always true. Throws AppError naming the file when it cannot be read, or
// when a note cannot be written; the notes added before stay.
bool ImportQuestionAnswerText(const QString &fileName, const QString &categoryId);
