#pragma once

#include <QString>

class QTextDocument;

// A note's content read once into one document: the question is the blocks
// before noteStart, the note the blocks from it on. noteStart is 0 for a
// note without a question, as SplitQuestionAndNote decides it.
int NoteStartBlock(const QTextDocument &document);

// The text of blocks [first, end): paragraphs and line breaks as LF, no
// break after the last, pictures and hidden text left out, no-break spaces
// as spaces.
QString PlainTextOfBlocks(const QTextDocument &document, int first, int end);
