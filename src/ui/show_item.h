#pragma once

#include "bookmark.h"

class QTextDocument;
struct NoteRtf;

// Loads a note into the two panes: the question, and either the note or,
// when there is a question, nothing, the note held back in the answer
// buffer. Links are live. A note too large to show at once shows its first
// part, and `whole` keeps what shows all of it (empty otherwise). False,
// changing nothing, without a content file.
bool ShowItem(Bookmark b, QTextDocument &question, QTextDocument &note, NoteRtf &answerBuffer, NoteRtf &whole);
