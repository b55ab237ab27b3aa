#pragma once

#include <QByteArray>

class QTextDocument;

// The document as RTF: fonts, sizes, colours, bold, italic, underline,
// strike-out, superscript and subscript, alignment, page breaks (as \page in
// front of the paragraph), pictures, and Unicode text as \uN with an ASCII
// fallback. ReadRtf gives back the same document. Links are written as the
// text they stand on, without the link.
QByteArray WriteRtf(const QTextDocument &document);

// Only blockCount paragraphs from firstBlock on (cut to those that exist).
QByteArray WriteRtf(const QTextDocument &document, int firstBlock, int blockCount);
