/*
 * Turns RTF bytes into a QTextDocument through a private Reader class and the public entry points
 * that wrap it. Reader pulls tokens in runUntil and routes each by kind, keeping a stack of groups
 * whose destination decides where bytes go. Text gathers into a run of equal character properties,
 * which is inserted when the properties change or a paragraph ends. Paragraphs open lazily on
 * their first character. Helper objects track tables, lists, fields, shapes and pictures, and
 * closing a group ends what it began in a fixed order. Each entry point wraps reading in Refill or
 * an edit block of the caller's cursor.
 */
#include "rtf_reader.h"

#include "app_error.h"
#include "code_page.h"
#include "rtf_colours.h"
#include "rtf_destinations.h"
#include "rtf_fields.h"
#include "rtf_fonts.h"
#include "rtf_formats.h"
#include "rtf_keywords.h"
#include "rtf_list.h"
#include "rtf_picture.h"
#include "rtf_picture_group.h"
#include "rtf_table.h"
#include "rtf_tokenizer.h"
#include "translate.h"

#include <QPointer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

#include <algorithm>
#include <memory>
#include <unordered_map>

namespace {

// Twips become pixels by dividing by this, so a 720-twip indent is 48 pixels.
constexpr double TwipsPerPixel = 15;

// Reads RTF tokens into a document at a cursor. The parts that read the
// tables, lists, fields and pictures keep what they read; this class puts
// the text, paragraphs, cells and pictures into the document.
class Reader
{
public:
    Reader(QTextCursor &cursor, const QByteArray &rtf, qint64 pixelBudget = DocumentPixelBudget)
        : m_cursor(cursor), m_document(*cursor.document()), m_tokens(RtfStart(rtf), rtf.constData() + rtf.size()),
          m_pixelBudget(pixelBudget)
    {
        // The start block is examined before anything is read. An empty start block lets the first
        // paragraph's format replace its own, and a page break it had is kept on that first
        // paragraph.
        const QTextBlock block = cursor.block();
        m_startBlockEmpty = block.length() <= 1;
        m_startPageBreak = block.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore;
    }

    void run();
    // Reads tokens until `until` is passed or the RTF ends; true once it is
    // read to its end, and all that is open is closed.
    bool runUntil(const char *until);
    // Reads on by at most `bytes` from the current position, never past the end; the result is
    // runUntil's.
    bool readOn(qsizetype bytes)
    {
        const char *p = m_tokens.position();
        return runUntil(p + std::min<qsizetype>(bytes, m_tokens.end() - p));
    }
    // Reads up to a paragraph end after about `bytes` of the RTF and ends the
    // document there; true when something was left out.
    bool runFirstPart(qsizetype bytes);

private:
    // Ends the document where reading stopped, closing what is open.
    void stop();
    // In the document's own text, outside pictures: reading may stop here.
    bool inText() const;
    // Between paragraphs of the text and outside table rows.
    bool betweenParagraphs() const;
    RtfDest dest() const { return m_groups.top().dest; }

    // tokens
    void word(const RtfToken &t);
    void keyword(const RtfKeyword &k, bool hasParam, int param);
    void textWord(const RtfKeyword &k, int param);
    void symbol(char c);
    void hex(int value);
    void byte(unsigned char b, bool literal);
    void binary(std::string_view data);
    void openGroup();
    bool closeGroup();

    // text
    void textByte(unsigned char b);
    void flushBytes();
    void unicode(int value);
    void appendChar(char16_t c);
    void put(char16_t c);
    void endSurrogate();
    void flushRun();
    void flushAll();
    QTextCharFormat charFormat(const RtfCharProps &props);
    void collect(char16_t c, bool fromByte);
    bool symbolChar(char32_t code);
    void appendSymbol(char32_t u);

    // paragraphs
    void ensureParagraph();
    void endParagraph();
    void pageBreak();
    void finish();
    void startListText();
    void endListText();
    void indents(const RtfParagraphProps &p, const QTextListFormat *list, QTextBlockFormat &block) const;
    void joinList(const RtfParagraphProps &p, const QTextListFormat &format);

    // tables
    void enterCell();
    void endCell();
    void endRow();
    void closeTable();

    // pictures and fields
    void startPicture();
    void endPicture();
    void showPicture(const PictureSource &picture);
    void endField();

    QTextCursor &m_cursor;
    QTextDocument &m_document;
    RtfTokenizer m_tokens;
    bool m_done = false;
    RtfGroupStack m_groups;
    size_t m_overflow = 0; // groups open beyond the deepest kept
    int m_ucSkip = 0; // bytes still to skip after a \u character

    RtfFontTable m_fonts;
    RtfColourTable m_colours;
    RtfListTable m_lists;
    RtfFields m_fields;
    RtfShapes m_shapes;
    RtfPictureGroup m_picture;
    RtfRowDefinition m_row;

    QString m_run;
    RtfCharProps m_runProps;
    RtfCharProps m_formatProps;
    QTextCharFormat m_format;
    bool m_formatValid = false;
    QByteArray m_pendingBytes;
    int m_pendingCodePage = 0;
    char16_t m_pendingHigh = 0;

    bool m_paraOpen = false;
    bool m_paraHasContent = false;
    bool m_blockFresh = true; // the cursor's block is empty and takes the next paragraph
    bool m_symbolChar = false;
    int m_paragraphs = 0;
    bool m_pendingPageBreak = false;
    bool m_startBlockEmpty = true;
    bool m_startPageBreak = false;
    qint64 m_pixelBudget;

    std::unique_ptr<RtfTableBuilder> m_table;
    bool m_inCell = false;

    // Qt deletes a list whose last paragraph goes, as a merge of cells may do.
    std::unordered_map<int, QPointer<QTextList>> m_documentLists;
    bool m_inListText = false;
    int m_listTextStart = -1;
    int m_listTextEnd = -1;
};

void Reader::run()
{
    runUntil(m_tokens.end());
}

bool Reader::runUntil(const char *until)
{
    // The limit is checked only between tokens, so a token may run past `until`; a hex line read
    // whole by the picture can move the position well beyond it.
    while (!m_done && !m_tokens.atEnd() && m_tokens.position() < until) {
        const RtfToken t = m_tokens.next();
        switch (t.kind) {
        case RtfToken::End:
        case RtfToken::LineEnd:
            break;
        case RtfToken::Open:
            openGroup();
            break;
        case RtfToken::Close:
            // Closing the outermost group ends reading; closeGroup has already run finish for it.
            if (!closeGroup())
                m_done = true;
            break;
        case RtfToken::Word:
            word(t);
            break;
        case RtfToken::Symbol:
            symbol(t.symbol);
            break;
        case RtfToken::Hex:
            hex(t.param);
            break;
        case RtfToken::Binary:
            binary(t.name);
            break;
        case RtfToken::Text:
            byte(uchar(t.symbol), true);
            break;
        }
    }
    if (m_done)
        return true;
    // Stopped at the limit with input left: not done, and the caller may read on.
    if (!m_tokens.atEnd())
        return false;
    // Cut short: close what is open, keeping what was read.
    stop();
    return true;
}

bool Reader::runFirstPart(qsizetype bytes)
{
    const char *const start = m_tokens.position();
    // Up to `bytes` past the start is always read. From there the part ends at the first point
    // between paragraphs, or anywhere in text once a second `bytes` has gone by. With 1000, soft
    // is at 1000 and hard at 2000, each capped at the end.
    const char *const soft = start + std::min<qsizetype>(bytes, m_tokens.end() - start);
    // A paragraph that goes on and on ends the part within its text.
    const char *const hard = soft + std::min<qsizetype>(bytes, m_tokens.end() - soft);
    // After the first stop the limit sits one byte past the position, so exactly one more token is
    // read before each check.
    for (const char *until = soft; !runUntil(until); until = m_tokens.position() + 1) {
        const char *const p = m_tokens.position();
        // m_paragraphs > 0 keeps the part from ending before any paragraph began, and inText keeps
        // it out of pictures, skipped destinations and overflowed groups.
        if (p >= soft && inText() && ((m_paragraphs > 0 && betweenParagraphs()) || p >= hard)) {
            stop();
            return true;
        }
    }
    // runUntil returned true: the whole RTF was read and nothing was left out.
    return false;
}

void Reader::stop()
{
    // closeGroup runs each group's endings, and the outermost one calls finish, so open paragraphs
    // and tables are completed in the document.
    while (!m_groups.empty())
        closeGroup();
    m_done = true;
}

bool Reader::inText() const
{
    // Groups beyond the stack's depth have no destination kept, so reading never stops inside
    // them.
    return !m_groups.empty() && dest() == RtfDest::Text && !m_picture.active() && m_overflow == 0;
}

bool Reader::betweenParagraphs() const
{
    return !m_paraOpen && !m_inCell && !(m_table && m_table->rowOpen());
}

void Reader::word(const RtfToken &t)
{
    // Words in groups beyond the stack's depth are dropped.
    if (m_overflow > 0)
        return;
    if (m_ucSkip > 0) {
        --m_ucSkip;
        return;
    }
    // Pending multibyte text is decoded before a word can change the font or the destination it
    // belongs to.
    flushBytes();
    RtfGroup &g = m_groups.top();
    // The \* mark covers only the word right after it, so it is cleared whatever that word is.
    const bool ignorable = g.ignorable;
    g.ignorable = false;
    if (g.dest == RtfDest::Skip)
        return;
    const RtfKeyword *k = FindRtfKeyword(t.name);
    // An unknown word is ignored, but after \* an unknown word, or a known one that is not a
    // destination, skips the whole group.
    if (!k || (ignorable && !k->destination)) {
        if (ignorable)
            g.dest = RtfDest::Skip;
        return;
    }
    keyword(*k, t.hasParam, t.param);
}

// Each part reads its own words.
void Reader::keyword(const RtfKeyword &k, bool hasParam, int param)
{
    RtfGroup &g = m_groups.top();
    switch (k.part) {
    case RtfPart::Skip:
        g.dest = RtfDest::Skip;
        break;
    case RtfPart::Fonts:
        // Font table changes drop the cached character format.
        if (m_fonts.word(k, param, g, m_groups.depth() == 1))
            m_formatValid = false;
        break;
    case RtfPart::Colours:
        m_colours.word(k, param, g);
        break;
    case RtfPart::Fields:
        m_fields.word(k, g, m_groups.depth());
        break;
    case RtfPart::Shapes:
        m_shapes.word(k, g, m_groups.depth());
        break;
    case RtfPart::Lists:
        m_lists.word(k, param, g);
        break;
    case RtfPart::Character:
        SetCharacterWord(g.chr, k, hasParam, param, m_fonts.defaultFont());
        break;
    case RtfPart::Paragraph:
        SetParagraphWord(g.para, k, hasParam, param);
        break;
    case RtfPart::Rows:
        // \row ends a row only in text; the other row words build the definition and are told
        // whether they came in text.
        if (k.word == RtfWord::Row) {
            if (g.dest == RtfDest::Text)
                endRow();
        } else {
            m_row.word(k, param, g.dest == RtfDest::Text);
        }
        break;
    case RtfPart::Text:
        textWord(k, param);
        break;
    case RtfPart::Pictures:
        // Format words count only while the group's destination is Picture, as startPicture sets
        // it.
        if (k.word == RtfWord::Pict)
            startPicture();
        else if (g.dest == RtfDest::Picture)
            m_picture.word(k, hasParam, param);
        break;
    }
}

void Reader::textWord(const RtfKeyword &k, int param)
{
    RtfGroup &g = m_groups.top();
    // \par, \page, \cell and \nestcell act only in text; \line, \tab and characters go through
    // appendChar, which routes them by destination itself.
    const bool inText = g.dest == RtfDest::Text;
    switch (k.word) {
    case RtfWord::Par:
        if (inText)
            endParagraph();
        break;
    case RtfWord::Line:
        appendChar(QChar::LineSeparator);
        break;
    case RtfWord::Tab:
        appendChar(u'\t');
        break;
    case RtfWord::Page:
        if (inText)
            pageBreak();
        break;
    case RtfWord::Cell:
        if (inText)
            endCell();
        break;
    case RtfWord::NestCell:
        // A table inside a cell reads as paragraphs of that cell.
        if (inText) {
            flushAll();
            if (m_paraOpen && m_paraHasContent)
                endParagraph();
        }
        break;
    case RtfWord::Char:
        appendChar(k.value);
        break;
    case RtfWord::U:
        unicode(param);
        break;
    case RtfWord::Uc:
        g.uc = std::clamp(param, 0, 255);
        break;
    case RtfWord::ListText:
        // A list text group inside another does not restart the recorded start position.
        if (inText && !m_inListText)
            startListText();
        break;
    default:
        break;
    }
}

void Reader::hex(int value)
{
    if (value < 0 || m_overflow > 0)
        return;
    if (m_ucSkip > 0) {
        --m_ucSkip;
        return;
    }
    // literal is false, so an escaped byte never starts reading picture hex data.
    byte(uchar(value), false);
}

void Reader::symbol(char c)
{
    if (m_overflow > 0)
        return;
    if (m_ucSkip > 0) {
        --m_ucSkip;
        return;
    }
    switch (c) {
    // Escaped backslashes and braces are text bytes, not group marks.
    case '\\':
    case '{':
    case '}':
        byte(uchar(c), false);
        return;
    case '*':
        // Marks the next word as ignorable; word() clears the mark.
        m_groups.top().ignorable = true;
        return;
    }
    // The remaining symbols may end a paragraph or add a character, so pending bytes are decoded
    // first.
    flushBytes();
    switch (c) {
    case '~':
        // \~ gives a no-break space, and \_ a non-breaking hyphen.
        appendChar(0x00A0);
        break;
    case '_':
        appendChar(0x2011);
        break;
    case '\r':
    case '\n':
        // A backslash before a line end acts as \par, in text only.
        if (dest() == RtfDest::Text)
            endParagraph();
        break;
    case '\t':
        appendChar(u'\t');
        break;
    default: // \- optional hyphen, \: index entry, \| formula, and unknown symbols
        break;
    }
}

void Reader::byte(unsigned char b, bool literal)
{
    if (m_overflow > 0)
        return;
    if (m_ucSkip > 0) {
        --m_ucSkip;
        return;
    }
    switch (dest()) {
    case RtfDest::Text:
        textByte(b);
        break;
    case RtfDest::Picture:
        // Picture data comes in hex lines of any length: the whole line is read here.
        if (literal && HexDigitValue(char(b)) >= 0)
            m_picture.hex(m_tokens);
        break;
    case RtfDest::FontTable:
        // Table bytes that change fonts or colours drop the cached character format.
        if (m_fonts.byte(b, literal))
            m_formatValid = false;
        break;
    case RtfDest::ColorTable:
        if (m_colours.byte(b, literal))
            m_formatValid = false;
        break;
    case RtfDest::ShapeName:
        m_shapes.nameByte(char(b));
        break;
    case RtfDest::FieldInstruction:
    case RtfDest::LevelText:
    case RtfDest::NumberText:
        // Instruction and list-number bytes go to their collector; all other destinations drop
        // bytes.
        collect(b, true);
        break;
    default:
        break;
    }
}

// Text that describes rather than shows: a field's instruction, a list's numbers.
void Reader::collect(char16_t c, bool fromByte)
{
    if (dest() == RtfDest::FieldInstruction)
        m_fields.instructionChar(c);
    else
        m_lists.textChar(c, fromByte);
}

void Reader::binary(std::string_view data)
{
    if (m_overflow == 0 && m_ucSkip == 0 && dest() == RtfDest::Picture)
        m_picture.binary(data);
    if (m_ucSkip > 0)
        --m_ucSkip;
}

void Reader::openGroup()
{
    flushBytes();
    m_ucSkip = 0;
    // Once the stack is full, groups are only counted, and closeGroup pops that count first, so
    // the stack stays in step with the braces.
    if (m_overflow > 0 || m_groups.full()) {
        ++m_overflow;
        return;
    }
    m_groups.push();
}

// What began in the group ends with it; a picture first, as a field around
// it counts it, and a field before list text, as its result is part of that.
bool Reader::closeGroup()
{
    flushBytes();
    m_ucSkip = 0;
    if (m_overflow > 0) {
        --m_overflow;
        return true;
    }
    const size_t depth = m_groups.depth();
    const RtfGroup &group = m_groups.top();
    if (group.ends & EndsPicture)
        endPicture();
    // m_fonts.end() runs for every font table group, and either table kind drops the cached format
    // on its close.
    if (group.dest == RtfDest::FontTable && m_fonts.end())
        m_formatValid = false;
    if (group.dest == RtfDest::FontTable || group.dest == RtfDest::ColorTable)
        m_formatValid = false;
    if (m_fields.endsAt(depth))
        endField();
    if (m_shapes.endsAt(depth))
        m_shapes.end();
    if (group.ends & EndsListText)
        endListText();
    m_lists.end(group.ends, group, m_groups.parent(), m_fonts);
    // Closing the outermost group finishes paragraphs and tables while that group is still on the
    // stack.
    if (depth == 1)
        finish();
    m_groups.pop();
    // False once the outermost group is popped, which makes runUntil stop.
    return !m_groups.empty();
}

// A character of a symbol font goes in as the Unicode character it shows.
bool Reader::symbolChar(char32_t code)
{
    const SymbolFont font = m_fonts.symbolOf(m_groups.top().chr.font);
    // Only a font the table marks as a symbol font maps, and only codes its mapping knows;
    // anything else is decoded as usual.
    if (font == SymbolFont::None)
        return false;
    const char32_t u = SymbolToUnicode(font, code);
    if (!u)
        return false;
    appendSymbol(u);
    return true;
}

// A character a symbol font shows, in the base font.
void Reader::appendSymbol(char32_t u)
{
    // The flag gives these characters symbol props in put, which makes charFormat leave out their
    // font family.
    m_symbolChar = true;
    // Code points above 0xFFFF go in as a surrogate pair, which appendChar joins again.
    if (u > 0xFFFF) {
        appendChar(QChar::highSurrogate(u));
        appendChar(QChar::lowSurrogate(u));
    } else {
        appendChar(char16_t(u));
    }
    m_symbolChar = false;
}

void Reader::textByte(unsigned char b)
{
    // Bytes below 0x20 never map through a symbol font, nor does a byte following a pending
    // multibyte lead.
    if (b >= 0x20 && m_pendingBytes.isEmpty() && symbolChar(b))
        return;
    const int number = m_fonts.codePageOf(m_groups.top().chr.font);
    // ASCII bytes go in directly unless a multibyte sequence is pending, where they may be its
    // trail byte.
    if (b < 0x80 && m_pendingBytes.isEmpty()) {
        appendChar(b);
        return;
    }
    const CodePage &page = m_fonts.codePage(number);
    // Single-byte pages map each byte at once, so nothing is left pending.
    if (page.isSingleByte()) {
        appendChar(page.charOf(b));
        return;
    }
    // A change of code page in the middle of a sequence decodes what was gathered under the old
    // page first.
    if (!m_pendingBytes.isEmpty() && m_pendingCodePage != number)
        flushBytes();
    m_pendingCodePage = number;
    m_pendingBytes.append(char(b));
}

void Reader::flushBytes()
{
    if (m_pendingBytes.isEmpty())
        return;
    QByteArray bytes;
    // The pending bytes are swapped out first, because appendChar calls flushBytes again and must
    // find them empty.
    bytes.swap(m_pendingBytes);
    const QString text = m_fonts.codePage(m_pendingCodePage).decode(bytes);
    for (QChar c : text)
        appendChar(c.unicode());
}

void Reader::unicode(int value)
{
    RtfGroup &g = m_groups.top();
    if (value >= -32768 && value < 0)
        value += 65536;
    const char16_t c = value >= 0 && value <= 0xFFFF ? char16_t(value) : char16_t(0xFFFD);
    // In the font table the character may belong to a font name, which m_fonts takes. Otherwise it
    // is appended, or mapped through a symbol font in text.
    const bool fontName = g.dest == RtfDest::FontTable && m_fonts.unicode(c);
    if (!fontName && (g.dest != RtfDest::Text || !symbolChar(c)))
        appendChar(c);
    m_ucSkip = g.uc;
}

void Reader::appendChar(char16_t c)
{
    const RtfDest d = dest();
    if (d == RtfDest::FieldInstruction || d == RtfDest::LevelText || d == RtfDest::NumberText) {
        collect(c, false);
        return;
    }
    if (d != RtfDest::Text)
        return;
    flushBytes();
    // Control characters other than tab, and DEL, never reach the document.
    if ((c < 0x20 && c != u'\t') || c == 0x7F)
        return;
    // Characters with a meaning of their own in a QTextDocument's text are replaced: a paragraph
    // separator becomes a space, and the others become U+FFFD.
    if (c == 0x2029)
        c = u' ';
    else if (c == QChar::ObjectReplacementCharacter || c == 0xFDD0 || c == 0xFDD1)
        c = 0xFFFD;
    // A high surrogate waits for its low one, and an earlier one still waiting becomes U+FFFD.
    if (QChar::isHighSurrogate(c)) {
        endSurrogate();
        m_pendingHigh = c;
        return;
    }
    if (QChar::isLowSurrogate(c)) {
        // A pair goes in whole; a lone low surrogate becomes U+FFFD.
        if (m_pendingHigh) {
            const char16_t high = m_pendingHigh;
            m_pendingHigh = 0;
            put(high);
            put(c);
        } else {
            put(0xFFFD);
        }
        return;
    }
    // Any other character first turns a waiting high surrogate into U+FFFD.
    endSurrogate();
    put(c);
}

void Reader::put(char16_t c)
{
    RtfCharProps props = m_groups.top().chr;
    props.symbol = m_symbolChar;
    // ensureParagraph may move the cursor into a table cell, so it runs before the run is touched.
    ensureParagraph();
    // The run is flushed whenever the properties differ, so each insert has one format: "ab" bold
    // followed by "c" plain makes two inserts.
    if (!m_run.isEmpty() && !(m_runProps == props))
        flushRun();
    if (m_run.isEmpty())
        m_runProps = props;
    m_run.append(QChar(c));
    m_paraHasContent = true;
    // Visible text marks the current field's result as having text, so endField then shows no
    // SYMBOL character for it.
    if (RtfField *field = m_fields.current())
        field->resultHasText = true;
}

// A high surrogate that no low one followed.
void Reader::endSurrogate()
{
    if (!m_pendingHigh)
        return;
    m_pendingHigh = 0;
    put(0xFFFD);
}

void Reader::flushRun()
{
    if (m_run.isEmpty())
        return;
    // Hidden text is kept whole as a property of one object character, so it is kept without being
    // shown as text.
    if (m_runProps.hidden) {
        QTextCharFormat format = charFormat(m_runProps);
        format.setObjectType(HiddenTextObject);
        format.setProperty(RtfProperty::HiddenText, m_run);
        m_cursor.insertText(QString(QChar::ObjectReplacementCharacter), format);
    } else {
        m_cursor.insertText(m_run, charFormat(m_runProps));
    }
    m_run.clear();
}

void Reader::flushAll()
{
    flushBytes();
    // A waiting high surrogate becomes U+FFFD only in text; anywhere else it is dropped.
    if (m_pendingHigh && !m_groups.empty() && dest() == RtfDest::Text)
        endSurrogate();
    m_pendingHigh = 0;
    flushRun();
}

QTextCharFormat Reader::charFormat(const RtfCharProps &props)
{
    // One format is cached: consecutive runs with equal properties reuse it, and font or colour
    // table changes clear m_formatValid.
    if (m_formatValid && m_formatProps == props)
        return m_format;
    QTextCharFormat f;
    const RtfFont *font = m_fonts.find(props.font);
    // Symbol characters get no font family, so the mapped Unicode character is not drawn with the
    // symbol font.
    if (font && !font->name.isEmpty() && !props.symbol)
        f.setFontFamilies(QStringList(font->name));
    // \fs21 gives 10.5 points.
    f.setFontPointSize(props.halfPoints / 2.0);
    if (props.bold)
        f.setFontWeight(QFont::Bold);
    if (props.italic)
        f.setFontItalic(true);
    // An underline index beyond the table is ignored; kinds at or past RtfUnderlineVariants also
    // keep their RTF word as a property.
    if (props.underline && props.underline < std::size(RtfUnderlines)) {
        f.setUnderlineStyle(RtfUnderlines[props.underline].style);
        if (props.underline >= RtfUnderlineVariants)
            f.setProperty(RtfProperty::Underline, QByteArray(RtfUnderlines[props.underline].word));
    }
    if (props.strike)
        f.setFontStrikeOut(true);
    if (props.vertical)
        f.setVerticalAlignment(props.vertical == 1 ? QTextCharFormat::AlignSuperScript
                                                   : QTextCharFormat::AlignSubScript);
    if (const QColor fg = m_colours.at(props.fg); fg.isValid())
        f.setForeground(fg);
    if (const QColor bg = m_colours.at(props.bg); bg.isValid())
        f.setBackground(bg);
    // props.link is 1 plus an index, so 0 finds no link.
    if (const QString *link = m_fields.link(props.link)) {
        f.setAnchor(true);
        f.setAnchorHref(*link);
        // No colour of its own: shown in the link colour of the theme.
        if (!props.underline)
            f.setFontUnderline(true);
    }
    m_format = f;
    m_formatProps = props;
    m_formatValid = true;
    return f;
}

void Reader::ensureParagraph()
{
    if (m_paraOpen)
        return;
    const RtfGroup &g = m_groups.top();
    // A paragraph marked as in a table goes into the next cell, while one outside closes a table
    // whose row is no longer open.
    if (g.para.inTable && g.dest == RtfDest::Text)
        enterCell();
    else if (m_table && !m_table->rowOpen())
        closeTable();
    // The first paragraph takes the cursor's empty block, and each later one starts a new block.
    if (!m_blockFresh)
        m_cursor.insertBlock(QTextBlockFormat());
    m_blockFresh = false;
    ++m_paragraphs;
    m_paraOpen = true;
    m_paraHasContent = false;
    // List text positions belong to one paragraph and reset with it.
    m_listTextStart = m_listTextEnd = -1;
}

void Reader::endParagraph()
{
    flushAll();
    // ensureParagraph makes even an empty \par a block of its own.
    ensureParagraph();
    const RtfGroup &g = m_groups.top();
    const RtfParagraphProps &p = g.para;
    // Page breaks do not apply inside cells; a pending one then waits for the next paragraph
    // outside.
    bool pageBreak = (m_pendingPageBreak || p.pageBreakBefore) && !m_inCell;
    const bool first = m_paragraphs == 1;
    QTextBlockFormat f;
    const QTextListFormat *list = m_lists.listFormat(p);
    indents(p, list, f);
    // Inserted into a non-empty block, the first paragraph merges into that block, whose format is
    // left as it was.
    if (!first || m_startBlockEmpty || m_inCell) {
        // Indexed by p.align, 0 to 3 as set by \ql, \qc, \qr and \qj.
        static constexpr Qt::Alignment Alignments[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight,
                                                       Qt::AlignJustify};
        if (p.align)
            f.setAlignment(Alignments[p.align]);
        // A page break the start block had survives its format being replaced.
        if (first && m_startPageBreak)
            pageBreak = true;
        if (pageBreak)
            f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        if (p.rightIndent > 0)
            f.setRightMargin(p.rightIndent / TwipsPerPixel);
        // \sb240 becomes a 16-pixel top margin.
        if (p.spaceBefore > 0)
            f.setTopMargin(p.spaceBefore / TwipsPerPixel);
        if (p.spaceAfter > 0)
            f.setBottomMargin(p.spaceAfter / TwipsPerPixel);
        m_cursor.setBlockFormat(f);
    }
    if (list)
        joinList(p, *list);
    else if (!m_documentLists.empty())
        std::erase_if(m_documentLists,
                      [](const auto &entry) { return entry.first < 0; }); // old-style numbers start again
    // An empty block shows no characters, so its mark carries the group's character format, such
    // as the font size of an empty line.
    if (m_cursor.block().length() <= 1)
        SetParagraphMark(m_cursor, charFormat(g.chr));
    if (!m_inCell)
        m_pendingPageBreak = false;
    m_paraOpen = false;
}

void Reader::indents(const RtfParagraphProps &p, const QTextListFormat *list, QTextBlockFormat &block) const
{
    if (!list) {
        if (p.leftIndent > 0)
            block.setLeftMargin(p.leftIndent / TwipsPerPixel);
        if (p.firstIndent != 0)
            block.setTextIndent(p.firstIndent / TwipsPerPixel);
        return;
    }
    // The list's own indent makes room for the number; the rest is margin.
    const double margin = p.leftIndent / TwipsPerPixel - list->indent() * m_document.indentWidth();
    if (margin > 0)
        block.setLeftMargin(margin);
}

// What a reader without lists shows; taken out again once the paragraph is a list.
void Reader::startListText()
{
    // Text so far goes in first, so the recorded start is where the list text begins, and the
    // group's close ends it.
    flushAll();
    ensureParagraph();
    m_inListText = true;
    m_groups.top().ends |= EndsListText;
    m_listTextStart = m_cursor.position();
    m_listTextEnd = -1;
}

void Reader::endListText()
{
    flushAll();
    m_listTextEnd = m_cursor.position();
    m_inListText = false;
}

// The paragraph joins its list, and the text that stood for its number goes.
void Reader::joinList(const RtfParagraphProps &p, const QTextListFormat &format)
{
    const QTextBlock current = m_cursor.block();
    // Text is removed only when a whole range was recorded within the current block; its end is
    // cut at the block's end, before the paragraph mark.
    if (m_listTextStart >= 0 && m_listTextEnd > m_listTextStart && m_listTextStart >= current.position()) {
        QTextCursor marker(m_cursor);
        marker.setPosition(m_listTextStart);
        marker.setPosition(std::min(m_listTextEnd, current.position() + current.length() - 1), QTextCursor::KeepAnchor);
        marker.removeSelectedText();
    }
    // Lists are kept by key, so paragraphs of one RTF list join one QTextList even with other
    // paragraphs between them; once Qt deletes a list, the QPointer is null and a new one is made.
    QPointer<QTextList> &list = m_documentLists[RtfListTable::listKey(p)];
    if (list && list->count() > 0)
        list->add(current);
    else
        list = m_cursor.createList(format);
}

void Reader::pageBreak()
{
    flushAll();
    // Only a paragraph with content ends here, and the break then goes on the next paragraph.
    if (m_paraOpen && m_paraHasContent)
        endParagraph();
    m_pendingPageBreak = true;
}

void Reader::finish()
{
    flushAll();
    if (m_paraOpen)
        endParagraph();
    if (m_table)
        closeTable();
}

// A paragraph of a table: the first of its cell goes into the next cell.
void Reader::enterCell()
{
    // A paragraph already in a cell stays there; only the first one of a cell moves the cursor.
    if (m_inCell)
        return;
    if (!m_table)
        m_table = std::make_unique<RtfTableBuilder>(m_cursor);
    // A changed row definition applies when the next row starts.
    if (!m_table->rowOpen() && m_row.changed()) {
        m_table->setRow(m_row.cells(), m_row.left());
        m_row.taken();
    }
    const QTextCursor cell = m_table->nextCell();
    if (cell.isNull()) {
        // Too many cells: the rest reads on as paragraphs after the table.
        closeTable();
        return;
    }
    m_cursor = cell;
    // A cell holding an empty block gives it to the paragraph; otherwise the paragraph adds a new
    // block.
    m_blockFresh = cell.block().length() <= 1;
    m_inCell = true;
}

void Reader::endCell()
{
    flushAll();
    if (m_paraOpen) {
        endParagraph();
    } else if (m_inCell) {
        // "\par\cell": the cell's last paragraph is an empty one.
        ensureParagraph();
        endParagraph();
    } else if (m_groups.top().para.inTable || (m_table && m_table->rowOpen())) {
        // An empty cell: its one paragraph still has a format and a mark,
        // unless a merge covers it (Qt would carry that format elsewhere).
        enterCell();
        if (m_inCell && !m_table->cellCovered()) {
            ensureParagraph();
            endParagraph();
        }
    }
    // Every \cell leaves the cell, so the next table paragraph moves to the next cell.
    m_inCell = false;
}

void Reader::endRow()
{
    // \row when no table was begun is ignored.
    if (!m_table)
        return;
    flushAll();
    if (m_paraOpen)
        endParagraph();
    m_inCell = false;
    m_table->endRow();
}

void Reader::closeTable()
{
    std::unique_ptr<RtfTableBuilder> table = std::move(m_table);
    m_inCell = false;
    // The cursor goes after the table, and the block there takes the next paragraph.
    m_cursor = table->finish();
    m_blockFresh = true;
}

void Reader::startPicture()
{
    RtfGroup &g = m_groups.top();
    if (!m_picture.start(g.dest)) {
        // A refused picture skips its whole group, data included.
        g.dest = RtfDest::Skip;
        return;
    }
    // The group's close ends the picture.
    g.ends |= EndsPicture;
    g.dest = RtfDest::Picture;
}

void Reader::endPicture()
{
    const PictureSource picture = m_picture.finish();
    if (picture.data.isEmpty())
        return;
    // Where the picture began decides its place. In an instruction it waits for the field's end.
    // In a shape's picture property it marks the shape, so the shape's result copy is skipped.
    // Elsewhere it shows at once and marks an open field's result as shown.
    switch (m_picture.context()) {
    case RtfDest::FieldInstruction:
        if (RtfField *field = m_fields.current())
            field->instructionPictures.push_back(picture);
        break;
    case RtfDest::PictureOnly:
        m_shapes.setPicture();
        showPicture(picture);
        break;
    default:
        if (RtfField *field = m_fields.current())
            field->resultShown = true;
        showPicture(picture);
        break;
    }
}

void Reader::showPicture(const PictureSource &picture)
{
    const RtfGroup &g = m_groups.top();
    // Hidden pictures are dropped entirely.
    if (g.chr.hidden)
        return;
    flushAll();
    ensureParagraph();
    // The reader's pixel budget goes to PreparePicture as given.
    QTextImageFormat format = PreparePicture(m_document, picture, m_pixelBudget);
    // A picture in a hyperlink's result is a link as its text would be.
    if (const QString *link = m_fields.link(g.chr.link)) {
        format.setAnchor(true);
        format.setAnchorHref(*link);
    }
    m_cursor.insertImage(format);
    m_paraHasContent = true;
}

// A field whose result is empty shows the character of a SYMBOL
// instruction, or a picture that stood only in its instruction, here.
void Reader::endField()
{
    // take removes the innermost field, so m_fields.current() then returns the field around it.
    const RtfField field = m_fields.take();
    if (!field.resultHasText && !field.resultShown) {
        const RtfFieldInstruction instruction = ParseFieldInstruction(field.instruction);
        // The document's code page decodes the instruction's character.
        if (const char32_t symbol = SymbolFieldChar(instruction, m_fonts.codePage(m_fonts.documentCodePage()))) {
            appendSymbol(symbol);
            return;
        }
    }
    // A result already shown wins over the pictures of the instruction.
    if (field.resultShown)
        return;
    for (const PictureSource &picture : field.instructionPictures)
        showPicture(picture);
    // Shown instruction pictures count as the outer field's result, so that field then shows none
    // of its own.
    if (RtfField *outer = m_fields.current(); outer && !field.instructionPictures.empty())
        outer->resultShown = true;
}

} // namespace

bool IsRtf(const QByteArray &bytes)
{
    return RtfStart(bytes) != nullptr;
}

namespace {

// The document's undo history is off while it is filled; the fill is one
// edit block, which begins before the document is cleared: a view then
// takes the whole document as new and lays it out a screen at a time,
// instead of all of it at once when the block ends.
class Refill
{
public:
    explicit Refill(QTextDocument &document)
        : m_document(document), m_undo(document.isUndoRedoEnabled()), m_cursor(&document)
    {
        document.setUndoRedoEnabled(false);
        m_cursor.beginEditBlock();
        document.clear();
    }
    ~Refill() { end(); }
    QTextCursor &cursor() { return m_cursor; }
    // end may run twice, from the caller and from the destructor; only the first call closes the
    // block and restores undo.
    void end()
    {
        if (m_ended)
            return;
        m_ended = true;
        m_cursor.endEditBlock();
        m_document.setUndoRedoEnabled(m_undo);
    }

private:
    QTextDocument &m_document;
    bool m_undo;
    QTextCursor m_cursor;
    bool m_ended = false;
};

void throwUnlessRtf(const QByteArray &rtf)
{
    if (!IsRtf(rtf))
        throw AppError(Tr("The text is not in Rich Text Format (RTF), so it cannot be shown."));
}

} // namespace

void ReadRtf(QTextDocument &document, const QByteArray &rtf)
{
    // The document is cleared even when the input is not RTF, and the error is thrown only after
    // the edit block closes and undo is restored.
    Refill refill(document);
    if (IsRtf(rtf))
        Reader(refill.cursor(), rtf).run();
    refill.end();
    throwUnlessRtf(rtf);
}

// True when runFirstPart cut the document short.
bool ReadRtfFirstPart(QTextDocument &document, const QByteArray &rtf, qsizetype bytes)
{
    Refill refill(document);
    bool cut = false;
    if (IsRtf(rtf))
        cut = Reader(refill.cursor(), rtf).runFirstPart(bytes);
    refill.end();
    throwUnlessRtf(rtf);
    return cut;
}

// Input that is not RTF throws nothing here; the document is just left empty.
void ReadRtfText(QTextDocument &document, const QByteArray &rtf)
{
    Refill refill(document);
    // No pixels to spend: every picture stays a placeholder, neither decoded nor drawn.
    if (IsRtf(rtf))
        Reader(refill.cursor(), rtf, 0).run();
}

struct RtfSliceReader::Parts
{
    // rtf is copied, and it is declared before reader, so the reader's tokenizer points into bytes
    // that live as long as it does.
    Parts(QTextDocument &document, const QByteArray &rtf)
        : rtf(rtf), refill(document), reader(refill.cursor(), this->rtf)
    { }
    const QByteArray rtf;
    Refill refill;
    Reader reader;
};

RtfSliceReader::RtfSliceReader(QTextDocument &document, const QByteArray &rtf)
{
    // Throws before the document is cleared, unlike ReadRtf.
    throwUnlessRtf(rtf);
    m_parts = std::make_unique<Parts>(document, rtf);
}

RtfSliceReader::~RtfSliceReader() = default;

bool RtfSliceReader::readOn(qsizetype bytes)
{
    // Once done, later calls return true at once; the edit block closes when reading completes.
    if (m_done)
        return true;
    m_done = m_parts->reader.readOn(bytes);
    if (m_done)
        m_parts->refill.end();
    return m_done;
}

// Inserts at the cursor without clearing; undo stays on, so the whole insert is one undoable step.
void InsertRtf(QTextCursor &cursor, const QByteArray &rtf)
{
    if (!cursor.document())
        return;
    throwUnlessRtf(rtf);
    cursor.beginEditBlock();
    Reader reader(cursor, rtf);
    reader.run();
    cursor.endEditBlock();
}
