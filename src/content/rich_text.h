#pragma once

#include "link_scan.h"

#include <QByteArray>
#include <QString>
#include <QTextFormat>

#include <memory>

class QFont;
class QTextCursor;
class QTextDocument;

// The rich text of notes. A content file holds one RTF document: the note
// alone, or the question's paragraphs followed by the note's, the first of
// which carries a page break before it. Editors and viewers are passed as
// their QTextDocument.

// "Arial" 10 points, the base text style of notes made by the program.
QFont NoteDefaultFont();

// A new empty document for one operation: its base text style is "Arial",
// 10 points, and it keeps no undo history.
std::unique_ptr<QTextDocument> CreateHiddenEditor();

// One content file's bytes: the question, a page break, the note.
QByteArray JoinQuestionAndNote(const QTextDocument &question, const QTextDocument &note);

// A format of another document made fit for this one: its object index,
// which names a list, table or frame there, would name another object here
// or none at all.
template <class Format>
Format DetachedFormat(Format format)
{
    format.clearProperty(QTextFormat::ObjectIndex);
    return format;
}

// Inserts the whole of source at the cursor, which stands in an empty
// paragraph, giving that paragraph the format of source's first one: a list
// item stays one, in the same list as the items after it.
void InsertWholeDocument(QTextCursor &cursor, const QTextDocument &source);

// Splits content at the first paragraph with a page break before it, which
// starts the note and loses the break; what comes before is the question. No
// such paragraph, or only the first: the whole is the note and the question
// stays empty (0 bytes). Content that is not RTF gives an empty note.
void SplitQuestionAndNote(const QByteArray &content, QByteArray &note, QByteArray &question);
// The paragraph of a content's document that starts the note: the first with
// a page break before it, or 0 (the whole is the note) when that is the
// first paragraph or there is none, as SplitQuestionAndNote decides it.
int NoteStartBlock(const QTextDocument &document);

// The text of paragraphs [first, end): paragraphs and line breaks as LF, no
// break after the last, pictures left out, no-break spaces as spaces.
QString PlainTextOfBlocks(const QTextDocument &document, int first, int end);

// The same for a content file; throws AppError when it cannot be read.
void SplitQuestionAndNote(const QString &contentFileName, QByteArray &note, QByteArray &question);

// True for a document of one empty paragraph.
bool IsRichTextEmpty(const QTextDocument &document);

// The text of the first run when the document starts with text, else the
// first 128 characters of its plain text, trimmed, else "Picture".
QString RichTextTitle(const QTextDocument &document);

// The text of the first run when the document starts with text, else empty.
QString RichTextFirstRun(const QTextDocument &document);

// Inserts the text at the cursor in "Arial" 10 points, one paragraph per
// line (CR, LF or CR LF), as PlainTextToRichText does.
void InsertPlainText(QTextCursor &cursor, const QString &text);

// A hidden editor holding the text in "Arial" 10 points, one paragraph per
// line (CR, LF or CR LF), untrimmed.
std::unique_ptr<QTextDocument> PlainTextToRichText(const QString &text);

// WriteRtf and RichTextTitle of PlainTextToRichText's document, made without it.
QByteArray PlainTextToRtf(const QString &text);
QString PlainTextTitle(const QString &text);

// The content JoinQuestionAndNote makes of the two PlainTextToRichText
// documents, and the question's RichTextTitle, written straight to RTF: an
// import adds thousands of notes this way.
QByteArray JoinPlainQuestionAndNote(const QString &question, const QString &note, QString &title);
