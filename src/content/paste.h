#pragma once

class QMimeData;
class QTextCursor;

// What a note takes from the clipboard or a drop, in this order of
// preference: a bitmap, a metafile, plain Unicode text. Formatted text comes
// in as its plain text, so a note never picks up a stranger's fonts.
bool CanPasteIntoNote(const QMimeData &mime);
// Inserts at the cursor a picture, or the text in the cursor's current
// style, one paragraph per line. False, changing nothing, when the data
// offers none of these.
bool PasteIntoNote(QTextCursor &cursor, const QMimeData &mime);
