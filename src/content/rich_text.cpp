#include "rich_text.h"

#include "app_error.h"
#include "file_io.h"
#include "metafile_drawing.h"
#include "rtf_reader.h"
#include "rtf_writer.h"
#include "translate.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextList>

#include <algorithm>

namespace {

constexpr qsizetype TitleLength = 128;

const QString DefaultFamily = QStringLiteral("Arial");
constexpr int DefaultPoints = 10;

bool hasPageBreakBefore(const QTextBlock &block)
{
    return block.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore;
}

// Tabs, line breaks and pictures are items of their own, so they end a run.
bool endsRun(QChar c)
{
    return c == u'\t' || c == QChar::LineSeparator || c == QChar::ObjectReplacementCharacter;
}

// The text of item 0 when it is a non-empty text run: the first stretch of
// the first paragraph in one style.
QString firstRunText(const QTextDocument &document)
{
    const QTextBlock block = document.begin();
    QString text;
    int format = -1;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (!fragment.isValid())
            continue;
        if (fragment.charFormat().isImageFormat())
            break;
        if (format >= 0 && fragment.charFormatIndex() != format)
            break;
        format = fragment.charFormatIndex();
        const QString part = fragment.text();
        const qsizetype end = std::find_if(part.cbegin(), part.cend(), endsRun) - part.cbegin();
        text += QStringView(part).first(end);
        if (end < part.size())
            break;
    }
    return text;
}

// A copy of the whole document, taken without laying out its last line.
QTextDocumentFragment wholeDocument(const QTextDocument &document)
{
    // The edit block changes nothing in the document; it only keeps the
    // cursor from measuring where it stands.
    QTextCursor cursor(const_cast<QTextDocument *>(&document));
    cursor.beginEditBlock();
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    QTextDocumentFragment fragment(cursor);
    cursor.endEditBlock();
    return fragment;
}

} // namespace

QFont NoteDefaultFont()
{
    return QFont(DefaultFamily, DefaultPoints);
}

std::unique_ptr<QTextDocument> CreateHiddenEditor()
{
    auto document = std::make_unique<QTextDocument>();
    document->setUndoRedoEnabled(false);
    document->setDefaultFont(NoteDefaultFont());
    return document;
}

QByteArray JoinQuestionAndNote(const QTextDocument &question, const QTextDocument &note)
{
    // The documents are copied as they stand, formats and picture bytes
    // included; the text goes through RTF only once, at the end.
    // Inside edit blocks no cursor lays text out to find its place on a
    // line; that layout would cost more than the whole copy.
    const std::unique_ptr<QTextDocument> joint = CreateHiddenEditor();
    QTextCursor cursor(joint.get());
    cursor.beginEditBlock();
    InsertWholeDocument(cursor, question);
    // The note's first paragraph takes its own format there, and the break.
    cursor.insertBlock();
    const int noteBlock = cursor.blockNumber();
    InsertWholeDocument(cursor, note);
    QTextBlockFormat pageBreak;
    pageBreak.setPageBreakPolicy(note.begin().blockFormat().pageBreakPolicy() | QTextFormat::PageBreak_AlwaysBefore);
    QTextCursor(joint->findBlockByNumber(noteBlock)).mergeBlockFormat(pageBreak);
    cursor.endEditBlock();
    return WriteRtf(*joint);
}

void InsertWholeDocument(QTextCursor &cursor, const QTextDocument &source)
{
    QTextDocument &target = *cursor.document();
    const int blockNumber = cursor.blockNumber();
    const int blocksBefore = target.blockCount();
    cursor.insertFragment(wholeDocument(source));
    const QTextBlock block = target.findBlockByNumber(blockNumber);
    QTextCursor first(block);
    if (target.blockCount() - blocksBefore == source.blockCount()) {
        // A copy that starts with a list item brings that item as a
        // paragraph of its own, after the empty one it was put in: the empty
        // one takes the item's place.
        const QTextBlock item = block.next();
        first.setBlockFormat(item.blockFormat());
        first.setBlockCharFormat(item.charFormat());
        first.setPosition(item.position() - 1);
        first.setPosition(item.position(), QTextCursor::KeepAnchor);
        first.removeSelectedText();
        return;
    }
    // Otherwise the first paragraph merged into the one it landed in, and
    // takes back its format and its mark (what sizes it when empty).
    first.setBlockFormat(DetachedFormat(source.begin().blockFormat()));
    first.setBlockCharFormat(DetachedFormat(source.begin().charFormat()));
    const QTextList *list = source.begin().textList();
    if (!list)
        return;
    // The copy keeps the paragraphs in order, so the list's next item here
    // stands as many paragraphs on as it does there.
    for (QTextBlock later = source.begin().next(); later.isValid(); later = later.next()) {
        if (later.textList() != list)
            continue;
        if (QTextList *landed = target.findBlockByNumber(blockNumber + later.blockNumber()).textList()) {
            landed->add(block);
            return;
        }
        break;
    }
    first.createList(DetachedFormat(list->format()));
}

void SplitQuestionAndNote(const QByteArray &content, QByteArray &note, QByteArray &question)
{
    const std::unique_ptr<QTextDocument> document = CreateHiddenEditor();
    // Written again at once: a metafile goes back as it came, drawn or not.
    SetMetafileDrawing(*document, MetafileDrawing::Never);
    try {
        ReadRtf(*document, content);
    } catch (const AppError &) {
        // Unreadable content shows as an empty note.
    }
    question.clear();
    const int k = NoteStartBlock(*document);
    if (k == 0) {
        note = WriteRtf(*document);
        return;
    }
    question = WriteRtf(*document, 0, k);
    QTextCursor cursor(document->findBlockByNumber(k));
    QTextBlockFormat format = cursor.blockFormat();
    format.clearProperty(QTextFormat::PageBreakPolicy);
    cursor.setBlockFormat(format);
    // A note that starts with a table has the page break on the empty
    // paragraph in front of it, whose mark the content file spells out in the
    // base font. Written alone, a note leaves that paragraph out; a mark that
    // says no more than the base font must not keep it.
    const QTextBlock start = cursor.block();
    const QTextCharFormat mark = start.charFormat();
    if (start.length() <= 1 && start.next().isValid() && QTextCursor(start.next()).currentTable()
        && mark.properties().size() == 2 && mark.fontPointSize() == document->defaultFont().pointSizeF()
        && mark.fontFamilies().toStringList() == QStringList(document->defaultFont().family()))
        cursor.setBlockCharFormat(QTextCharFormat());
    note = WriteRtf(*document, k, document->blockCount() - k);
}

int NoteStartBlock(const QTextDocument &document)
{
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (hasPageBreakBefore(block))
            return block.blockNumber();
    }
    return 0;
}

QString PlainTextOfBlocks(const QTextDocument &document, int first, int end)
{
    QString text;
    QTextBlock block = document.findBlockByNumber(first);
    for (int number = first; block.isValid() && number < end; block = block.next(), ++number) {
        if (number > first)
            text += u'\n';
        QString blockText = block.text();
        blockText.replace(QChar::LineSeparator, u'\n').replace(QChar::Nbsp, u' ');
        text += blockText.remove(QChar::ObjectReplacementCharacter);
    }
    return text;
}

void SplitQuestionAndNote(const QString &contentFileName, QByteArray &note, QByteArray &question)
{
    SplitQuestionAndNote(ReadWholeFile(contentFileName), note, question);
}

bool IsRichTextEmpty(const QTextDocument &document)
{
    return document.characterCount() <= 1;
}

QString RichTextTitle(const QTextDocument &document)
{
    const QString run = firstRunText(document);
    if (!run.isEmpty())
        return run;
    QString plain;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block != document.begin())
            plain += QLatin1String("\r\n");
        for (const QChar c : block.text()) {
            if (c == QChar::LineSeparator)
                plain += QLatin1String("\r\n");
            else if (c != QChar::ObjectReplacementCharacter)
                plain += c;
        }
        if (plain.size() > TitleLength)
            break;
    }
    qsizetype length = std::min(plain.size(), TitleLength);
    // A character outside the basic plane is never cut in half.
    if (length < plain.size() && length > 0 && plain.at(length - 1).isHighSurrogate())
        --length;
    const QString title = plain.first(length).trimmed();
    return title.isEmpty() ? Tr("Picture") : title;
}

namespace {

QTextCharFormat plainTextStyle()
{
    QTextCharFormat style;
    style.setFontFamilies(QStringList(DefaultFamily));
    style.setFontPointSize(DefaultPoints);
    return style;
}

// One paragraph per line (CR, LF or CR LF) at the cursor, in the style.
void insertPlainText(QTextCursor &cursor, const QString &text, const QTextCharFormat &style)
{
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i <= n; ++i) {
        if (i < n && text[i] != u'\r' && text[i] != u'\n')
            continue;
        if (i > start)
            cursor.insertText(text.sliced(start, i - start), style);
        if (i == n)
            break;
        if (text[i] == u'\r' && i + 1 < n && text[i + 1] == u'\n')
            ++i;
        cursor.insertBlock(QTextBlockFormat(), style);
        start = i + 1;
    }
}

} // namespace

QString RichTextFirstRun(const QTextDocument &document)
{
    return firstRunText(document);
}

void InsertPlainText(QTextCursor &cursor, const QString &text)
{
    insertPlainText(cursor, text, plainTextStyle());
}

std::unique_ptr<QTextDocument> PlainTextToRichText(const QString &text)
{
    std::unique_ptr<QTextDocument> document = CreateHiddenEditor();
    const QTextCharFormat style = plainTextStyle();
    QTextCursor cursor(document.get());
    cursor.beginEditBlock();
    cursor.setBlockCharFormat(style);
    insertPlainText(cursor, text, style);
    cursor.endEditBlock();
    return document;
}

namespace {

// Texts that a document would split or join otherwise than at CR and LF go
// through the document; everything else is written straight to RTF.
bool writesStraight(const QString &text)
{
    return !text.contains(QChar::ParagraphSeparator) && !text.contains(QChar::LineSeparator);
}

// The paragraphs of PlainTextToRichText as WriteRtf writes them, without
// the document: an import writes thousands of notes this way.
void appendPlainParagraphs(QByteArray &out, const QString &text, bool pageBreak)
{
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i <= n; ++i) {
        if (i < n && text[i] != u'\r' && text[i] != u'\n')
            continue;
        if (pageBreak) {
            out += "\\page";
            pageBreak = false;
        }
        if (i > start) {
            out += "\\pard\\plain{\\f0\\fs20 ";
            AppendRtfText(out, QStringView(text).sliced(start, i - start));
            out += "}\\par\n";
        } else {
            out += "\\pard\\plain\\f0\\fs20\\par\n";
        }
        if (i == n)
            break;
        if (text[i] == u'\r' && i + 1 < n && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
}

QByteArray plainRtfStart(qsizetype size)
{
    QByteArray out;
    out.reserve(size * 2 + 200);
    out += "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}}\n{\\colortbl;}\n";
    return out;
}

// The first line up to a tab: the first run of PlainTextToRichText's document.
QString plainFirstRun(const QString &text)
{
    qsizetype end = 0;
    while (end < text.size() && text[end] != u'\r' && text[end] != u'\n' && text[end] != u'\t'
           && text[end] != QChar::ObjectReplacementCharacter)
        ++end;
    return text.first(end);
}

} // namespace

QString PlainTextTitle(const QString &text)
{
    // A text that does not start with a run of text needs its document.
    const QString run = writesStraight(text) ? plainFirstRun(text) : QString();
    return run.isEmpty() ? RichTextTitle(*PlainTextToRichText(text)) : run;
}

QByteArray PlainTextToRtf(const QString &text)
{
    if (!writesStraight(text))
        return WriteRtf(*PlainTextToRichText(text));
    QByteArray out = plainRtfStart(text.size());
    appendPlainParagraphs(out, text, false);
    out += "}\n";
    return out;
}

QByteArray JoinPlainQuestionAndNote(const QString &question, const QString &note, QString &title)
{
    if (!writesStraight(question) || !writesStraight(note)) {
        const std::unique_ptr<QTextDocument> questionDocument = PlainTextToRichText(question);
        title = RichTextTitle(*questionDocument);
        return JoinQuestionAndNote(*questionDocument, *PlainTextToRichText(note));
    }
    title = PlainTextTitle(question);
    QByteArray out = plainRtfStart(question.size() + note.size());
    appendPlainParagraphs(out, question, false);
    appendPlainParagraphs(out, note, true);
    out += "}\n";
    return out;
}
