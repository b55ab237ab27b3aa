#include "shown_note.h"

#include "link_scan.h"
#include "rich_text.h"
#include "rtf_reader.h"

#include <QScopeGuard>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

#include <algorithm>
#include <limits>
#include <vector>

namespace {

constexpr qsizetype DefaultWholeNoteBytes = 5 << 20;
std::optional<qsizetype> wholeNoteBytesForTesting;

// Qt lays out a paragraph in one go, and one of millions of characters
// would hold the window for seconds: a longer paragraph is shown in pieces
// of about half this length, each broken after a space when one is near.
constexpr qsizetype LongestShownParagraph = 1 << 16;
constexpr qsizetype ShownPiece = LongestShownParagraph / 2;
constexpr qsizetype SpaceSearch = 4096;

// One slice of a whole note's reading: some milliseconds each.
constexpr qsizetype SliceBytes = 256 << 10;
constexpr qsizetype SliceCharacters = 128 << 10;

// Where the pieces after the first one start in a paragraph's text.
std::vector<qsizetype> pieceStarts(const QString &text)
{
    std::vector<qsizetype> starts;
    for (qsizetype start = 0; text.size() - start > LongestShownParagraph;) {
        qsizetype next = start + ShownPiece;
        // Text without spaces, as Chinese or Japanese has it, is broken where the piece ends.
        const qsizetype space = QStringView(text).sliced(next, SpaceSearch).indexOf(u' ');
        if (space >= 0)
            next += space + 1;
        else if (text.at(next).isLowSurrogate())
            ++next;
        starts.push_back(next);
        start = next;
    }
    return starts;
}

// The pieces keep the paragraph's format, but only the first is a list
// item or has the space above and the first-line indent, and only the last
// the space below.
void breakInPieces(const QTextBlock &block)
{
    const std::vector<qsizetype> starts = pieceStarts(block.text());
    if (starts.empty())
        return;
    QTextBlockFormat last = block.blockFormat();
    if (const QTextList *list = block.textList())
        last.setIndent(last.indent() + list->format().indent());
    for (const int property :
         {int(QTextFormat::ObjectIndex), int(QTextFormat::BlockTopMargin), int(QTextFormat::TextIndent),
          int(QTextFormat::PageBreakPolicy), int(QTextFormat::BlockMarker)})
        last.clearProperty(property);
    QTextBlockFormat middle = last;
    middle.setBottomMargin(0);
    QTextCursor cursor(block);
    const int position = block.position();
    for (auto it = starts.rbegin(); it != starts.rend(); ++it) {
        cursor.setPosition(position + int(*it));
        cursor.insertBlock(it == starts.rbegin() ? last : middle);
    }
    QTextBlockFormat first = block.blockFormat();
    first.setBottomMargin(0);
    cursor.setPosition(position);
    cursor.setBlockFormat(first);
}

// Readies paragraphs from `from` on, about `characters` of them, for view;
// gives the paragraph to go on from, invalid at the end.
QTextBlock prepareForView(QTextDocument &document, const QColor &linkColour, const QTextBlock &from,
                          qsizetype characters)
{
    // Within an edit block a cursor that moves asks nothing of the layout,
    // which would otherwise lay out the paragraph it moves in, each time.
    QTextCursor edit(&document);
    edit.beginEditBlock();
    const auto end = qScopeGuard([&] { edit.endEditBlock(); });
    qsizetype seen = 0;
    for (QTextBlock block = from; block.isValid() && seen < characters; block = block.next()) {
        if (block.length() > LongestShownParagraph + 1)
            breakInPieces(block);
        seen += block.length();
    }
    return DetectLinks(document, linkColour, from, characters);
}

// The paragraphs before the note go; its first loses the page break that
// marked it.
void removeQuestion(QTextDocument &document, int noteStart)
{
    if (noteStart <= 0)
        return;
    const QTextBlock start = document.findBlockByNumber(noteStart);
    if (!start.isValid()) {
        document.clear();
        return;
    }
    QTextBlockFormat format = start.blockFormat();
    format.clearProperty(QTextFormat::PageBreakPolicy);
    const QTextCharFormat mark = start.charFormat();
    QTextCursor cursor(&document);
    cursor.setPosition(start.position(), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    // The paragraph left takes the format of the first one removed; a list
    // that lost all its paragraphs is gone.
    if (!qobject_cast<QTextList *>(document.object(format.objectIndex())))
        format.clearProperty(QTextFormat::ObjectIndex);
    cursor.setBlockFormat(format);
    cursor.setBlockCharFormat(mark);
}

void takeSettings(QTextDocument &document, const QTextDocument &like)
{
    document.setDefaultFont(like.defaultFont());
    document.setDefaultTextOption(like.defaultTextOption());
    document.setDefaultStyleSheet(like.defaultStyleSheet());
    document.setDocumentMargin(like.documentMargin());
    document.setIndentWidth(like.indentWidth());
    document.setUseDesignMetrics(like.useDesignMetrics());
    document.setDefaultCursorMoveStyle(like.defaultCursorMoveStyle());
    document.setBaseUrl(like.baseUrl());
    // Without the view's width, the layout made when the view takes the
    // document lays its first paragraphs out unwrapped, each as one long line.
    document.setPageSize(like.pageSize());
}

} // namespace

qsizetype WholeNoteBytes()
{
    return wholeNoteBytesForTesting.value_or(DefaultWholeNoteBytes);
}

void SetWholeNoteBytesForTesting(std::optional<qsizetype> bytes)
{
    wholeNoteBytesForTesting = bytes;
}

qsizetype FirstPartBytes()
{
    return WholeNoteBytes() / 10;
}

bool ReadNoteForView(QTextDocument &document, const NoteRtf &note, const QColor &linkColour, int *noteStart)
{
    const bool undo = document.isUndoRedoEnabled();
    document.setUndoRedoEnabled(false);
    QTextCursor all(&document);
    // One edit block for everything: a view takes the whole as new, and lays
    // it out a screen at a time.
    all.beginEditBlock();
    const auto end = qScopeGuard([&] {
        all.endEditBlock();
        document.setUndoRedoEnabled(undo);
    });
    bool cut = false;
    if (note.isEmpty())
        document.clear();
    else if (note.rtf.size() > WholeNoteBytes())
        cut = ReadRtfFirstPart(document, note.rtf, FirstPartBytes());
    else
        ReadRtf(document, note.rtf);
    if (noteStart)
        *noteStart = NoteStartBlock(document);
    removeQuestion(document, note.firstBlock);
    prepareForView(document, linkColour, document.begin(), std::numeric_limits<qsizetype>::max());
    return cut;
}

WholeNoteReader::WholeNoteReader(const NoteRtf &note, const QColor &linkColour, const QTextDocument &like)
    : m_note(note), m_linkColour(linkColour), m_document(std::make_unique<QTextDocument>())
{
    takeSettings(*m_document, like);
    // A copy for view: nothing in it is ever undone.
    m_document->setUndoRedoEnabled(false);
    m_reader = std::make_unique<RtfSliceReader>(*m_document, m_note.rtf);
}

WholeNoteReader::~WholeNoteReader() = default;

bool WholeNoteReader::readOn()
{
    if (m_ready)
        return true;
    if (m_reader) {
        if (m_reader->readOn(SliceBytes)) {
            m_reader.reset();
            removeQuestion(*m_document, m_note.firstBlock);
            m_next = m_document->begin();
        }
        return false;
    }
    m_next = prepareForView(*m_document, m_linkColour, m_next, SliceCharacters);
    m_ready = !m_next.isValid();
    return m_ready;
}

std::unique_ptr<QTextDocument> WholeNoteReader::takeDocument()
{
    return m_ready ? std::move(m_document) : nullptr;
}
