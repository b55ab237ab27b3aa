#pragma once

#include <QByteArray>

#include <memory>

class QTextCursor;
class QTextDocument;

// True when the bytes begin as an RTF document does: "{\rtf", after any
// white space or UTF-8 byte-order mark.
bool IsRtf(const QByteArray &bytes);

// Reads RTF into the document in place of what it held. Of a damaged
// document it keeps what it could read. Throws AppError when the bytes are
// not RTF at all; the document is then empty.
void ReadRtf(QTextDocument &document, const QByteArray &rtf);

// Reads RTF as ReadRtf does, but only its first part: up to the first
// paragraph end after about `bytes` of it (in a paragraph that goes on and
// on, within its text further on). True when something was left out.
bool ReadRtfFirstPart(QTextDocument &document, const QByteArray &rtf, qsizetype bytes);

// Reads RTF into a document as ReadRtf does, a slice at a time, so that a
// long read leaves the user room between slices. Meant for a document that
// no view shows until it is read: a view would lay out every slice. The
// document must outlive the reader.
class RtfSliceReader
{
public:
    // Throws AppError, changing nothing, when the bytes are not RTF at all.
    RtfSliceReader(QTextDocument &document, const QByteArray &rtf);
    ~RtfSliceReader();
    // Reads about so many more bytes of the RTF; true once all is read.
    bool readOn(qsizetype bytes);

private:
    struct Parts;
    std::unique_ptr<Parts> m_parts;
    bool m_done = false;
};

// Reads only the text of RTF, as a search reads it: pictures are left as
// placeholders, neither decoded nor drawn. Bytes that are not RTF give an
// empty document; nothing throws.
void ReadRtfText(QTextDocument &document, const QByteArray &rtf);

// Reads RTF in at the cursor, which ends up after it. The first paragraph
// read continues the cursor's paragraph and, when that one is empty, gives
// it its format, though a page break before it stays. One undo step.
// Throws AppError, changing nothing, when the bytes are not RTF at all.
void InsertRtf(QTextCursor &cursor, const QByteArray &rtf);
