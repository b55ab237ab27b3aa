#pragma once

#include <QByteArray>
#include <QStringView>

class QTextDocument;
class QTextTable;

// The document as RTF: fonts, sizes, colours, bold, italic, underlines,
// strike-out, superscript and subscript, hidden text, alignment, indents and
// spacing, page breaks (as \page in front of the paragraph), lists (with the
// numbers as text for readers that know none), tables (a table inside a cell
// as that cell's paragraphs), links as HYPERLINK fields, pictures, and
// Unicode text as \uN with an ASCII fallback. ReadRtf gives back the same
// document.
QByteArray WriteRtf(const QTextDocument &document);

// Only blockCount paragraphs from firstBlock on (cut to those that exist).
QByteArray WriteRtf(const QTextDocument &document, int firstBlock, int blockCount);

// Gives a table, or every table of the document, the column widths its
// content file will hold (a page's text shared out where it sets none), so
// that a table looks in the editor as it will once the note is shown again.
void SetWrittenColumnWidths(QTextTable &table);
void SetWrittenTableWidths(QTextDocument &document);

// Text as RTF: escapes, \tab, \line, and \uN with an ASCII fallback. In an
// entry of a font or list table (inTable) only characters are written: a
// semicolon, which would end the entry, goes as \u59, and the reader drops
// tabs and line breaks there.
void AppendRtfText(QByteArray &out, QStringView text, bool inTable = false);
