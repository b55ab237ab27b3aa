#pragma once

#include <QString>
#include <QStringView>

#include <memory>

class QTextDocument;

// HTML as flashcard programs and SuperMemo files carry it in a field or a
// part of a note.

// True when the text holds a tag of the kinds such files use (<b>, <br>,
// <div>, </i>, <font color=...> and the like); "a < b > c" is no tag.
bool LooksLikeHtml(QStringView text);

// The text with its character references (&#955;, &#x3BB;, &amp;, &nbsp; and
// the other named ones of HTML 4) made characters; anything else, a bare "&"
// included, stays as it stands.
QString DecodeCharacterReferences(QStringView text);

// The HTML as a hidden editor's document in "Arial" 10 points where it sets
// no font: bold, italic, underline, superscript, subscript, colours, line
// and paragraph breaks. Nothing it refers to is loaded (pictures, style
// sheets), and sound references ([sound:file.mp3]) are dropped.
std::unique_ptr<QTextDocument> HtmlToRichText(const QString &html);

// The same in two steps: a document that loads nothing, then the HTML read
// into it in place of what it held. An import reuses one document for every
// note, which spares making and destroying one each time.
std::unique_ptr<QTextDocument> NewHtmlDocument();
void SetRichTextHtml(QTextDocument &document, const QString &html);
