#pragma once

#include <QByteArray>
#include <QString>

#include <initializer_list>

// A row of tab-separated text in UTF-8, ended by LF. A field is enclosed in
// double quotes, its own doubled, when it holds a tab, a line break or a
// double quote, or starts with "#", which at the top of a file would open
// a settings line; our delimited reader gives back the same values.
void AppendTabSeparatedRow(QByteArray &out, std::initializer_list<QString> fields);

// One note of the Q:/A: layout, lines ended by CR LF: a "Q: " line for each
// line of the question (one empty line for a note without a question), an
// "A: " line for each line of the note, the "I: " line of its learning data,
// and an empty line. '&' and '<' are written as character references, so
// that no text is taken for HTML and references in it stay text.
void AppendQuestionAnswerNote(QByteArray &out, const QString &question, const QString &note,
                              const QString &learningData);
