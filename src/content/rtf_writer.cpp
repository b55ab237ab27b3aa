/*
 * Writes a QTextDocument, or a run of its paragraphs, as RTF. Writer walks the blocks into m_body,
 * one paragraph at a time or, on reaching a table, the whole outermost table. As it goes it
 * gathers the fonts, colours and lists the body refers to. result() then puts the font, colour and
 * list tables before the body, so it is called only after blocks(). AppendRtfText escapes text for
 * body, font names and list markers alike, and SetWrittenColumnWidths gives a table the widths the
 * writer would write for it.
 */
#include "rtf_writer.h"

#include "rtf_formats.h"
#include "rtf_list.h"
#include "rtf_picture.h"
#include "symbol_fonts.h"

#include <QBuffer>
#include <QHash>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextList>
#include <QTextTable>

#include <algorithm>
#include <cmath>

namespace {

// 96 pixels give 1440 twips.
constexpr int TwipsPerPixel = 15;
// Picture data bytes per line of hex: each line holds 128 hex digits after its newline.
constexpr qsizetype HexBytesPerLine = 64;
// The width a table of no fixed widths is given: a page's text, about 16 cm.
constexpr int TableTwips = 9000;
// The hanging indent a list item gets when it has no first-line indent of its own; it is never
// more than its left indent.
constexpr int HangingTwips = 360;

// A run's character format as written; runs are compared with ==, so a new group opens only when
// something changes. font is an index into m_fonts, not the RTF font number, and fg and bg index
// the colour table, with 0 for none.
struct RunProps
{
    int font = 0;
    // RTF sizes are in half points: 24 is 12 pt.
    int halfPoints = 24;
    int fg = 0;
    int bg = 0;
    bool bold = false;
    bool italic = false;
    quint8 underline = 0; // an index into RtfUnderlines
    bool strike = false;
    // 0 is the baseline, 1 superscript, 2 subscript, as propsOf sets it.
    quint8 vertical = 0;

    bool operator==(const RunProps &) const = default;
};

int twips(double pixels)
{
    return int(std::lround(std::clamp(pixels, -1e5, 1e5) * TwipsPerPixel));
}

// The underline word of a format: the one it was read with while Qt still
// draws that in the same style, else the one of its style.
quint8 underlineOf(const QTextCharFormat &f)
{
    // The explicit style wins; a format that only has the older bold-like underline flag counts as
    // single underline. Spell-check underline is not written.
    QTextCharFormat::UnderlineStyle style = QTextCharFormat::NoUnderline;
    if (f.hasProperty(QTextFormat::TextUnderlineStyle))
        style = f.underlineStyle();
    else if (f.boolProperty(QTextFormat::FontUnderline))
        style = QTextCharFormat::SingleUnderline;
    if (style == QTextCharFormat::NoUnderline || style == QTextCharFormat::SpellCheckUnderline)
        return 0;
    const QByteArray word = f.property(RtfProperty::Underline).toByteArray();
    quint8 canonical = 0;
    // Index 0 is skipped, as 0 means no underline. The first entry of the style is kept as its
    // canonical word, but the word the text was read with wins when it has that style.
    for (size_t i = 1; i < std::size(RtfUnderlines); ++i) {
        if (RtfUnderlines[i].style != style)
            continue;
        if (!canonical)
            canonical = quint8(i);
        if (!word.isEmpty() && word == RtfUnderlines[i].word)
            return quint8(i);
    }
    return canonical;
}

void appendNumber(QByteArray &out, int n)
{
    char buf[16];
    char *e = buf + sizeof buf;
    char *b = e;
    // Negating in unsigned arithmetic lets INT_MIN work too: 0u - unsigned(INT_MIN) is 2147483648.
    // Digits go in backwards from the buffer's end, and 16 bytes hold ten digits and a sign.
    unsigned v = n < 0 ? 0u - unsigned(n) : unsigned(n);
    do {
        *--b = char('0' + v % 10);
        v /= 10;
    } while (v);
    if (n < 0)
        *--b = '-';
    out.append(b, e - b);
}

// The number follows the word directly: "\fs" and 24 give "\fs24".
void appendWord(QByteArray &out, const char *word, int n)
{
    out.append(word);
    appendNumber(out, n);
}

// The ASCII letter a reader without Unicode shows instead: the base letter of
// an accented one, else a question mark. Never a digit or a space, which
// would be taken as part of the \u word or as its delimiter.
char fallback(char16_t c)
{
    // Only characters from U+00C0 to below U+2000 are decomposed. For example, é decomposes to e
    // and a combining accent, which gives 'e'.
    if (c >= 0xC0 && c < 0x2000 && !QChar::isSurrogate(c)) {
        const QString d = QChar(c).decomposition();
        if (!d.isEmpty()) {
            const char16_t base = d.at(0).unicode();
            if ((base >= 'a' && base <= 'z') || (base >= 'A' && base <= 'Z'))
                return char(base);
        }
    }
    return '?';
}

void appendHex(QByteArray &out, const QByteArray &data)
{
    static const char digits[] = "0123456789abcdef";
    const qsizetype start = out.size();
    // The output is sized once: two digits per byte and one newline per line started. For example,
    // 100 bytes make 2 lines and so 202 characters.
    const qsizetype lines = (data.size() + HexBytesPerLine - 1) / HexBytesPerLine;
    out.resize(start + data.size() * 2 + lines);
    char *o = out.data() + start;
    const auto *d = reinterpret_cast<const uchar *>(data.constData());
    for (qsizetype i = 0; i < data.size(); ++i) {
        // A newline comes before every 64 bytes, the first included, so it also ends the control
        // word written before the data.
        if (i % HexBytesPerLine == 0)
            *o++ = '\n';
        *o++ = digits[d[i] >> 4];
        *o++ = digits[d[i] & 15];
    }
}

class Writer
{
public:
    explicit Writer(const QTextDocument &document) : m_document(document)
    {
        // The default size is in points, else in pixels at 0.75 points each, else 12 points.
        const QFont font = document.defaultFont();
        m_defaultFamily = font.family();
        m_defaultPoints = font.pointSizeF() > 0 ? font.pointSizeF()
            : font.pixelSize() > 0              ? font.pixelSize() * 0.75
                                                : 12;
        // Registered first, the default family gets index 0, which is RTF font 0, the \deff0 of
        // the header.
        fontIndex(m_defaultFamily);
    }

    void blocks(int firstBlock, int blockCount);
    QByteArray result() const;

private:
    void block(const QTextBlock &block, bool inTable, const char *end);
    void paragraphFormat(const QTextBlock &block);
    void table(const QTextTable &table);
    int fontIndex(const QString &family);
    int colourIndex(const QBrush &brush);
    RunProps propsOf(const QTextCharFormat &format);
    void appendProps(const RunProps &props);
    void openRun(const RunProps &props);
    template <typename Write>
    void bySymbols(const RunProps &props, const QString &text, Write write);
    void picture(const QTextImageFormat &format);

    const QTextDocument &m_document;
    QString m_defaultFamily;
    double m_defaultPoints;
    // Family to index in m_fonts, so each family is looked up once.
    QHash<QString, int> m_fontIndex;
    // The symbol fonts among m_fonts, by index, which bySymbols reads to split their text.
    QHash<int, SymbolFont> m_symbolFonts;
    QStringList m_fonts; // every family looked at, by its index in RunProps
    QList<int> m_rtfNumbers; // by that index: its number in the font table, or -1 while unused
    QList<int> m_fontTable; // the indices of the fonts in use, in their table's order
    QHash<QRgb, int> m_colourIndex;
    QList<QRgb> m_colours;
    // The RTF list id of each QTextList; ids start at 1 and are positions in m_lists plus one.
    QHash<const QTextList *, int> m_listIds;
    std::vector<RtfListLevels_t> m_lists;
    int m_openList = 0; // the RTF list of the paragraph before, while items follow each other
    QByteArray m_body;
};

// The outermost table the block stands in, or none.
const QTextTable *outerTable(const QTextDocument &document, const QTextBlock &block)
{
    // Walks from the innermost frame at the block up to the root, keeping the last table seen, so
    // nested tables give their outermost one.
    const QTextFrame *root = document.rootFrame();
    const QTextTable *table = nullptr;
    for (const QTextFrame *frame = document.frameAt(block.position()); frame && frame != root;
         frame = frame->parentFrame()) {
        if (const auto *t = qobject_cast<const QTextTable *>(frame))
            table = t;
    }
    return table;
}

int Writer::fontIndex(const QString &family)
{
    const auto it = m_fontIndex.constFind(family);
    if (it != m_fontIndex.cend())
        return *it;
    const int index = int(m_fonts.size());
    m_fonts.append(family);
    // Only the default font enters the font table here; any other gets its number when appendProps
    // first writes it.
    m_rtfNumbers.append(index == 0 ? 0 : -1);
    if (index == 0)
        m_fontTable.append(0); // the default font, \deff0
    m_fontIndex.insert(family, index);
    if (const SymbolFont symbol = SymbolFontOf(family, 0); symbol != SymbolFont::None)
        m_symbolFonts.insert(index, symbol);
    return index;
}

int Writer::colourIndex(const QBrush &brush)
{
    // No brush gives 0, the automatic colour, for which no \cf or \highlight is written.
    if (brush.style() == Qt::NoBrush)
        return 0;
    // Colours share an entry by RGB; rgb() makes alpha opaque, so colours that differ only in
    // alpha share one entry.
    const QRgb rgb = brush.color().rgb();
    const auto it = m_colourIndex.constFind(rgb);
    if (it != m_colourIndex.cend())
        return *it;
    m_colours.append(rgb);
    // The index is the count after the append, so the first colour is 1, matching the empty first
    // entry result() writes.
    const int index = int(m_colours.size()); // 0 is the automatic colour
    m_colourIndex.insert(rgb, index);
    return index;
}

RunProps Writer::propsOf(const QTextCharFormat &f)
{
    RunProps p;
    const QStringList families = f.property(QTextFormat::FontFamilies).toStringList();
    // An empty family list, or an empty first family, gives the default family.
    p.font = fontIndex(families.isEmpty() || families.first().isEmpty() ? m_defaultFamily : families.first());
    double points = m_defaultPoints;
    if (f.hasProperty(QTextFormat::FontPointSize) && f.fontPointSize() > 0)
        points = f.fontPointSize();
    else if (f.hasProperty(QTextFormat::FontPixelSize) && f.intProperty(QTextFormat::FontPixelSize) > 0)
        points = f.intProperty(QTextFormat::FontPixelSize) * 0.75;
    // Rounded to half points, at least 1: 10.5 pt gives 21, and 0.2 pt gives 1.
    p.halfPoints = std::max(1, int(std::lround(points * 2)));
    // DemiBold and heavier count as bold.
    p.bold = f.fontWeight() >= QFont::DemiBold;
    p.italic = f.fontItalic();
    p.underline = underlineOf(f);
    p.strike = f.fontStrikeOut();
    const auto vertical = f.verticalAlignment();
    p.vertical = vertical == QTextCharFormat::AlignSuperScript ? 1
        : vertical == QTextCharFormat::AlignSubScript          ? 2
                                                               : 0;
    p.fg = colourIndex(f.foreground());
    p.bg = colourIndex(f.background());
    return p;
}

void Writer::openRun(const RunProps &p)
{
    // The group ends the run's formatting at its '}'. The space ends the last control word, so
    // text beginning with a letter or digit is not read into it.
    m_body.append('{');
    appendProps(p);
    m_body.append(' ');
}

void Writer::appendProps(const RunProps &p)
{
    // Fonts only looked at, such as a symbol font whose characters went in
    // the base font, stay out of the table.
    int &number = m_rtfNumbers[p.font];
    // Fonts are numbered in order of first use: the default is 0 and the next family written is 1.
    if (number < 0) {
        number = int(m_fontTable.size());
        m_fontTable.append(p.font);
    }
    appendWord(m_body, "\\f", number);
    appendWord(m_body, "\\fs", p.halfPoints);
    if (p.bold)
        m_body.append("\\b");
    if (p.italic)
        m_body.append("\\i");
    if (p.underline) {
        m_body.append('\\');
        m_body.append(RtfUnderlines[p.underline].word);
    }
    if (p.strike)
        m_body.append("\\strike");
    if (p.vertical)
        m_body.append(p.vertical == 1 ? "\\super" : "\\sub");
    if (p.fg)
        appendWord(m_body, "\\cf", p.fg);
    if (p.bg)
        appendWord(m_body, "\\highlight", p.bg);
}

void Writer::picture(const QTextImageFormat &format)
{
    QByteArray data = format.property(PictureProperty::Data).toByteArray();
    QByteArray tag = format.property(PictureProperty::Tag).toByteArray();
    double width = format.width();
    double height = format.height();
    // Stored data and tag are written as read. Only when data or a size is missing is the image
    // drawn, and only for missing data is it encoded as PNG with a tag of its pixel size. No image
    // means nothing is written.
    if (data.isEmpty() || width <= 0 || height <= 0) {
        const QImage image = PictureImage(m_document, format);
        if (image.isNull())
            return;
        if (data.isEmpty()) {
            QBuffer buffer(&data);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
            tag = "\\pngblip\\picw" + QByteArray::number(image.width()) + "\\pich" + QByteArray::number(image.height());
        }
        if (width <= 0)
            width = image.width();
        if (height <= 0)
            height = image.height();
    }
    m_body.append("{\\pict");
    m_body.append(tag);
    // Goal sizes are in twips, capped at 1e6 pixels so that 15 times that still fits an int.
    appendWord(m_body, "\\picwgoal", int(std::lround(std::min(width, 1e6) * TwipsPerPixel)));
    appendWord(m_body, "\\pichgoal", int(std::lround(std::min(height, 1e6) * TwipsPerPixel)));
    appendHex(m_body, data);
    m_body.append("}");
}

void Writer::paragraphFormat(const QTextBlock &block)
{
    const QTextBlockFormat bf = block.blockFormat();
    // Only the horizontal bits count, without AlignAbsolute; left alignment writes nothing, since
    // it is RTF's default.
    const Qt::Alignment align = bf.alignment() & Qt::AlignHorizontal_Mask & ~Qt::AlignAbsolute;
    if (align == Qt::AlignHCenter)
        m_body.append("\\qc");
    else if (align == Qt::AlignRight || align == Qt::AlignTrailing)
        m_body.append("\\qr");
    else if (align == Qt::AlignJustify)
        m_body.append("\\qj");
    const double indentWidth = m_document.indentWidth();
    // Margin plus indent levels times the document's indent width; a list adds its own levels. For
    // example, with an indent width of 40 pixels and a list at level 1 with no margin, left is 600
    // twips and first is -360.
    int left = twips(bf.leftMargin() + bf.indent() * indentWidth);
    int first = twips(bf.textIndent());
    const QTextList *list = block.textList();
    if (list) {
        left += twips(list->format().indent() * indentWidth);
        if (first == 0)
            first = -std::min(HangingTwips, left);
    }
    if (left)
        appendWord(m_body, "\\li", left);
    if (const int right = twips(bf.rightMargin()))
        appendWord(m_body, "\\ri", right);
    if (first)
        appendWord(m_body, "\\fi", first);
    if (const int before = twips(bf.topMargin()))
        appendWord(m_body, "\\sb", before);
    if (const int after = twips(bf.bottomMargin()))
        appendWord(m_body, "\\sa", after);
    if (!list) {
        m_openList = 0;
        return;
    }
    // A list at indent 1 is level 0; the clamp keeps the level within the RTF list's levels.
    const int level = std::clamp(list->format().indent() - 1, 0, RtfListLevels - 1);
    // 0, the default of value(), means the list has no id yet.
    int id = m_listIds.value(list);
    if (!id) {
        // A list deeper or shallower than the one before joins it as a level.
        if (m_openList
            && m_lists[size_t(m_openList - 1)][size_t(level)].style() == QTextListFormat::ListStyleUndefined) {
            id = m_openList;
        } else {
            m_lists.emplace_back();
            id = int(m_lists.size());
        }
        m_lists[size_t(id - 1)][size_t(level)] = list->format();
        m_listIds.insert(list, id);
    }
    m_openList = id;
    // \ls matches the override numbers result() writes, which equal the list ids.
    appendWord(m_body, "\\ls", id);
    appendWord(m_body, "\\ilvl", level);
    // The number as text, for readers that know no lists.
    m_body.append("{\\listtext\\pard\\plain ");
    AppendRtfText(m_body, ListMarker(*list, block));
    m_body.append("\\tab}");
}

// A reader takes a character in a symbol font for the one the font draws in
// its place: text in a symbol font goes out in stretches, what Unicode has
// for in the base font.
template <typename Write>
void Writer::bySymbols(const RunProps &props, const QString &text, Write write)
{
    // Stretches alternate between characters SymbolToUnicode maps (non-zero), which go out with
    // font 0, and the rest, which keep the symbol font. Each stretch is one call of write.
    const SymbolFont symbol = m_symbolFonts.value(props.font, SymbolFont::None);
    if (symbol == SymbolFont::None) {
        write(props, QStringView(text));
        return;
    }
    RunProps plain = props;
    plain.font = 0;
    qsizetype start = 0;
    while (start < text.size()) {
        const bool mapped = SymbolToUnicode(symbol, text.at(start).unicode()) != 0;
        qsizetype end = start + 1;
        while (end < text.size() && (SymbolToUnicode(symbol, text.at(end).unicode()) != 0) == mapped)
            ++end;
        write(mapped ? plain : props, QStringView(text).sliced(start, end - start));
        start = end;
    }
}

void Writer::block(const QTextBlock &block, bool inTable, const char *end)
{
    const QTextBlockFormat bf = block.blockFormat();
    // Page breaks are written only outside tables.
    if (!inTable && (bf.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore))
        m_body.append("\\page");
    // \pard\plain resets the paragraph and character formats, so each paragraph carries its whole
    // format.
    m_body.append("\\pard\\plain");
    if (inTable)
        m_body.append("\\intbl");
    paragraphFormat(block);
    bool runOpen = false;
    RunProps current;
    QString link;
    // Hidden text in one style is one group, as the reader makes it one object.
    QString hidden;
    RunProps hiddenProps;
    // Hidden runs are gathered in `hidden` while they share hiddenProps, and written when a run
    // closes.
    qsizetype hiddenEnd = -1; // where the last hidden group written ends
    RunProps hiddenWritten;
    // Closes the visible run, then writes any gathered hidden text, so hidden text always follows
    // the run before it.
    auto closeRun = [&] {
        if (runOpen)
            m_body.append('}');
        runOpen = false;
        if (!hidden.isEmpty()) {
            bySymbols(hiddenProps, hidden, [&](const RunProps &p, QStringView text) {
                // Hidden text that ends up in one style right after hidden
                // text in it joins that group: a reader makes one of it.
                if (m_body.size() == hiddenEnd && p == hiddenWritten) {
                    m_body.chop(1);
                } else {
                    openRun(p);
                    m_body.append("\\v ");
                }
                AppendRtfText(m_body, text);
                m_body.append('}');
                hiddenEnd = m_body.size();
                hiddenWritten = p;
            });
            hidden.clear();
        }
    };
    // A link is a HYPERLINK field. A new target closes the \fldrslt and field groups of the old
    // one with "}}" before opening its own; an empty target only closes.
    auto setLink = [&](const QString &target) {
        if (target == link)
            return;
        closeRun();
        if (!link.isEmpty())
            m_body.append("}}");
        link = target;
        if (link.isEmpty())
            return;
        m_body.append("{\\field{\\*\\fldinst HYPERLINK \"");
        // Quotes are percent-encoded so that the target cannot end the quoted instruction early.
        AppendRtfText(m_body, QString(link).replace(u'"', QLatin1String("%22")));
        m_body.append("\"}{\\fldrslt ");
    };
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (!fragment.isValid())
            continue;
        const QTextCharFormat format = fragment.charFormat();
        QString target = format.isAnchor() ? format.anchorHref() : QString();
        // Control characters are removed before targets are compared, so targets that differ only
        // in them share one field.
        target.removeIf([](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; }); // as the reader does
        setLink(target.trimmed());
        if (format.isImageFormat()) {
            closeRun();
            const QTextImageFormat image = format.toImageFormat();
            // Each character of an image fragment is one picture, so a fragment of two identical
            // images writes two.
            for (qsizetype i = 0; i < fragment.length(); ++i)
                picture(image);
            continue;
        }
        const RunProps props = propsOf(format);
        if (format.objectType() == HiddenTextObject) {
            // Hidden text in another style, or after a visible run, first flushes what came
            // before.
            if (runOpen || !(props == hiddenProps))
                closeRun();
            hiddenProps = props;
            for (qsizetype i = 0; i < fragment.length(); ++i)
                hidden += format.stringProperty(RtfProperty::HiddenText);
            continue;
        }
        auto write = [&](const RunProps &p, QStringView text) {
            if (!runOpen || !(p == current)) {
                closeRun();
                openRun(p);
                current = p;
                runOpen = true;
            }
            AppendRtfText(m_body, text);
        };
        bySymbols(props, fragment.text(), write);
    }
    // The link and the run are closed before the paragraph ends.
    setLink(QString());
    closeRun();
    // An empty paragraph's size is that of its mark.
    if (block.length() <= 1)
        appendProps(propsOf(block.charFormat()));
    // `end` is "\par\n" or, for a cell's last paragraph, "\cell\n".
    m_body.append(end);
}

// A column's width in twips, as the table is written.
int columnTwips(const QList<QTextLength> &constraints, int column, int columns)
{
    // Fixed widths are converted to twips, and percentages are taken of TableTwips; anything else
    // gets an even share. For example, 25% gives 2250 twips, and three unconstrained columns get
    // 3000 each.
    if (column < constraints.size()) {
        const QTextLength length = constraints[column];
        if (length.type() == QTextLength::FixedLength && length.rawValue() > 0)
            return std::max(twips(length.rawValue()), 1);
        if (length.type() == QTextLength::PercentageLength && length.rawValue() > 0)
            return std::max(int(std::lround(std::min(length.rawValue(), 100.0) * TableTwips / 100)), 1);
    }
    return std::max(TableTwips / std::max(columns, 1), 1);
}

void Writer::table(const QTextTable &table)
{
    const int rows = table.rows();
    const int columns = table.columns();
    const QTextTableFormat format = table.format();
    const QList<QTextLength> constraints = format.columnWidthConstraints();
    std::vector<int> edges;
    // Edges are cumulative from a left of 0: widths 2250 and 3000 give edges 2250 and 5250.
    int edge = 0;
    for (int c = 0; c < columns; ++c) {
        edge += columnTwips(constraints, c, columns);
        edges.push_back(edge);
    }
    const QByteArray border = format.border() > 0 ? QByteArray("\\brdrs\\brdrw10") : QByteArray("\\brdrnone");
    for (int r = 0; r < rows; ++r) {
        // Every row repeats its whole definition, as RTF rows carry their own.
        m_body.append("\\trowd\\trgaph57\\trleft0");
        for (int c = 0; c < columns;) {
            const QTextTableCell cell = table.cellAt(r, c);
            // A cell whose row is above r is covered by a vertical span, \clvmrg; the span's top
            // cell is \clvmgf.
            if (cell.row() < r)
                m_body.append("\\clvmrg");
            else if (cell.rowSpan() > 1)
                m_body.append("\\clvmgf");
            for (const char *side : {"\\clbrdrt", "\\clbrdrl", "\\clbrdrb", "\\clbrdrr"})
                m_body.append(side + border);
            // A column span jumps c past the span, so it gets one \cellx at the right edge of its
            // last column: a cell at column 0 spanning 2 ends at edges[1].
            c = cell.column() + std::max(cell.columnSpan(), 1);
            appendWord(m_body, "\\cellx", edges[size_t(std::min(c, columns) - 1)]);
        }
        m_body.append('\n');
        for (int c = 0; c < columns;) {
            const QTextTableCell cell = table.cellAt(r, c);
            c = cell.column() + std::max(cell.columnSpan(), 1);
            // A covered cell is written as an empty cell, so every row has the same cells.
            if (cell.row() < r) {
                m_body.append("\\pard\\plain\\intbl\\cell\n");
                continue;
            }
            // A table inside the cell goes in as its paragraphs.
            QTextBlock last = m_document.findBlock(cell.lastPosition());
            for (QTextBlock b = m_document.findBlock(cell.firstPosition()); b.isValid(); b = b.next()) {
                const bool isLast = b == last;
                block(b, true, isLast ? "\\cell\n" : "\\par\n");
                if (isLast)
                    break;
            }
        }
        m_body.append("\\row\n");
    }
}

void Writer::blocks(int firstBlock, int blockCount)
{
    // A negative firstBlock starts at the first block.
    QTextBlock block = m_document.findBlockByNumber(std::max(firstBlock, 0));
    // Without child frames there is no table, so no block needs the frame walk.
    const bool tables = !m_document.rootFrame()->childFrames().isEmpty();
    for (int i = 0; i < blockCount && block.isValid(); ++i, block = block.next()) {
        if (const QTextTable *table = tables ? outerTable(m_document, block) : nullptr) {
            // The whole table, then on past its paragraphs, which count.
            this->table(*table);
            const QTextBlock last = m_document.findBlock(table->lastPosition());
            // The table's paragraphs count toward blockCount, and the loop goes on after its last
            // paragraph.
            i += last.blockNumber() - block.blockNumber();
            block = last;
            continue;
        }
        // Qt keeps an empty paragraph before a table that starts a document;
        // the table alone is what was read.
        if (i == 0 && tables && block.length() <= 1 && block.blockFormat().properties().isEmpty()
            && !block.charFormat().hasProperty(QTextFormat::FontPointSize) && block.next().isValid()
            && outerTable(m_document, block.next()))
            continue;
        this->block(block, false, "\\par\n");
    }
}

QByteArray Writer::result() const
{
    QByteArray out;
    out.reserve(m_body.size() + 256 + m_fonts.size() * 40 + m_colours.size() * 32);
    out.append("{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl");
    for (qsizetype i = 0; i < m_fontTable.size(); ++i) {
        appendWord(out, "{\\f", int(i));
        out.append("\\fnil\\fcharset0 ");
        AppendRtfText(out, m_fonts[m_fontTable[i]], true);
        out.append(";}");
    }
    // The leading ';' is the empty entry, the automatic colour 0.
    out.append("}\n{\\colortbl;");
    for (const QRgb rgb : m_colours) {
        appendWord(out, "\\red", qRed(rgb));
        appendWord(out, "\\green", qGreen(rgb));
        appendWord(out, "\\blue", qBlue(rgb));
        out.append(';');
    }
    out.append("}\n");
    if (!m_lists.empty()) {
        out.append("{\\*\\listtable");
        // Definitions and overrides are numbered from 1, as the \ls of each paragraph is.
        for (size_t i = 0; i < m_lists.size(); ++i)
            out.append(RtfListDefinition(m_lists[i], int(i + 1)));
        out.append("}\n{\\*\\listoverridetable");
        for (size_t i = 0; i < m_lists.size(); ++i) {
            appendWord(out, "{\\listoverride\\listid", int(i + 1));
            appendWord(out, "\\listoverridecount0\\ls", int(i + 1));
            out.append('}');
        }
        out.append("}\n");
    }
    out.append(m_body);
    out.append("}\n");
    return out;
}

} // namespace

void AppendRtfText(QByteArray &out, QStringView text, bool inTable)
{
    const char16_t *p = text.utf16();
    const char16_t *const end = p + text.size();
    while (p < end) {
        // Characters that stand for themselves are copied a run at a time.
        const char16_t *run = p;
        // Printable ASCII other than \, {, } and ; stands for itself and is copied a run at a
        // time.
        while (p < end && *p >= 0x20 && *p < 0x7F && *p != u'\\' && *p != u'{' && *p != u'}' && *p != u';')
            ++p;
        if (p > run) {
            const qsizetype at = out.size();
            out.resize(at + (p - run));
            std::transform(run, p, out.data() + at, [](char16_t c) { return char(c); });
        }
        if (p == end)
            break;
        const char16_t c = *p++;
        if (c >= 0x20 && c < 0x7F) {
            if (c == u'\\' || c == u'{' || c == u'}')
                out.append('\\');
            if (c == u';' && inTable)
                out.append("\\u59?");
            else
                out.append(char(c));
        } else if (c == u'\t' && !inTable) {
            out.append("\\tab ");
        } else if (c == QChar::LineSeparator && !inTable) {
            out.append("\\line ");
        } else if (c == 0xA0 && !inTable) {
            out.append("\\~");
        } else if (c < 0x20 || c == 0x7F || c == QChar::ObjectReplacementCharacter) {
            // not text
        } else {
            appendWord(out, "\\u", c > 0x7FFF ? int(c) - 0x10000 : int(c));
            out.append(fallback(c));
        }
    }
}

QByteArray WriteRtf(const QTextDocument &document)
{
    // Every block, from the first.
    return WriteRtf(document, 0, document.blockCount());
}

QByteArray WriteRtf(const QTextDocument &document, int firstBlock, int blockCount)
{
    Writer writer(document);
    writer.blocks(firstBlock, blockCount);
    return writer.result();
}

void SetWrittenColumnWidths(QTextTable &table)
{
    QTextTableFormat format = table.format();
    const QList<QTextLength> constraints = format.columnWidthConstraints();
    QList<QTextLength> widths;
    for (int c = 0; c < table.columns(); ++c)
        widths << QTextLength(QTextLength::FixedLength,
                              double(columnTwips(constraints, c, table.columns())) / TwipsPerPixel);
    if (widths == constraints)
        return;
    format.setColumnWidthConstraints(widths);
    table.setFormat(format);
}

void SetWrittenTableWidths(QTextDocument &document)
{
    // Only tables directly in the root frame are changed, not tables nested in cells.
    for (QTextFrame *frame : document.rootFrame()->childFrames()) {
        if (auto *table = qobject_cast<QTextTable *>(frame))
            SetWrittenColumnWidths(*table);
    }
}
