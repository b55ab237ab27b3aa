#pragma once

#include <QByteArray>

class QTextCursor;
class QTextDocument;

// True when the bytes begin as an RTF document does: "{\rtf", after any
// white space or UTF-8 byte-order mark.
bool IsRtf(const QByteArray &bytes);

// Reads RTF into the document in place of what it held. Of a damaged
// document it keeps what it could read. Throws AppError when the bytes are
// not RTF at all; the document is then empty.
void ReadRtf(QTextDocument &document, const QByteArray &rtf);

// Reads only the text of RTF, as a search reads it: pictures are left as
// placeholders, neither decoded nor drawn. Bytes that are not RTF give an
// empty document; nothing throws.
void ReadRtfText(QTextDocument &document, const QByteArray &rtf);

// Reads RTF in at the cursor, which ends up after it. The first paragraph
// read continues the cursor's paragraph and, when that one is empty, gives
// it its format, though a page break before it stays. One undo step.
// Throws AppError, changing nothing, when the bytes are not RTF at all.
void InsertRtf(QTextCursor &cursor, const QByteArray &rtf);
