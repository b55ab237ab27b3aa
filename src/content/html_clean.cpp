#include "html_clean.h"

#include "html_style.h"
#include "html_text.h"

#include <QColor>
#include <QDir>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

namespace {

// Qt's reader walks up the nesting for every element it reads, so elements
// are written no deeper than this; deeper ones keep only their text.
constexpr int MaxDepth = 48;
// Open elements of the input that are kept track of.
constexpr qsizetype MaxOpen = 512;
constexpr qsizetype MaxAttributes = 32;
constexpr int MaxTableDepth = 3; // a table inside deeper ones becomes lines of text
// A table holds at most what an RTF table holds; one that would hold more,
// or mostly cells that are not in the HTML, goes on as a table of its own.
constexpr int MaxColumns = 63;
constexpr qint64 MaxGridCells = 20000;
constexpr int MaxRows = 2000;
constexpr int MaxRowSpan = 64;
// Beyond these a paste's tables go in as lines of text: each table and
// each cell of Qt's grid costs time, the cells the HTML leaves out included.
constexpr int MaxTables = 1000;
constexpr qint64 MaxPasteGridCells = 200000;
constexpr qsizetype MaxPictures = 1000;
constexpr int MaxPictureSide = 10000; // pixels, as width= and height= give it

enum class Kind : quint8 {
    Inline, // written as it is: b, span, code
    Link, // a, written only with a web or mail address
    Font, // font, its colour and size kept
    Block, // div and what reads as one
    Paragraph, // p
    Heading, // h1 to h6
    List, // ul, ol
    ListItem, // li
    DefList, // dl
    DefItem, // dt, dd
    Table,
    Section, // thead, tbody, tfoot: left out, their rows go straight into the table
    Row,
    Cell,
    Break, // br
    Rule, // hr
    Image, // img
    Ignored, // left out, its content kept
    Void, // left out, has no content
    SkipContent, // left out with its content: svg, template
    RawSkip, // left out with its content, which is no markup: script, style
    RawText, // its content, which is no markup, kept as text: textarea
};

struct Tag
{
    const char *name;
    Kind kind;
    const char *writes; // the element written for it
};

// Sorted by name.
constexpr Tag Tags[] = {
    {"a", Kind::Link, "a"},
    {"abbr", Kind::Ignored, nullptr},
    {"acronym", Kind::Ignored, nullptr},
    {"address", Kind::Block, "div"},
    {"applet", Kind::SkipContent, nullptr},
    {"area", Kind::Void, nullptr},
    {"article", Kind::Block, "div"},
    {"aside", Kind::Block, "div"},
    {"audio", Kind::SkipContent, nullptr},
    {"b", Kind::Inline, "b"},
    {"base", Kind::Void, nullptr},
    {"basefont", Kind::Void, nullptr},
    {"bgsound", Kind::Void, nullptr},
    {"big", Kind::Inline, "big"},
    {"blockquote", Kind::Block, "blockquote"},
    {"body", Kind::Ignored, nullptr},
    {"br", Kind::Break, nullptr},
    {"button", Kind::Ignored, nullptr},
    {"canvas", Kind::SkipContent, nullptr},
    {"caption", Kind::Ignored, nullptr},
    {"center", Kind::Block, "center"},
    {"cite", Kind::Inline, "cite"},
    {"code", Kind::Inline, "code"},
    {"col", Kind::Void, nullptr},
    {"colgroup", Kind::Void, nullptr},
    {"datalist", Kind::SkipContent, nullptr},
    {"dd", Kind::DefItem, "dd"},
    {"del", Kind::Inline, "s"},
    {"details", Kind::Block, "div"},
    {"dfn", Kind::Inline, "dfn"},
    {"dialog", Kind::Block, "div"},
    {"dir", Kind::List, "ul"},
    {"div", Kind::Block, "div"},
    {"dl", Kind::DefList, "dl"},
    {"dt", Kind::DefItem, "dt"},
    {"em", Kind::Inline, "em"},
    {"embed", Kind::Void, nullptr},
    {"fieldset", Kind::Block, "div"},
    {"figcaption", Kind::Block, "div"},
    {"figure", Kind::Block, "div"},
    {"font", Kind::Font, "font"},
    {"footer", Kind::Block, "div"},
    {"form", Kind::Block, "div"},
    {"frame", Kind::Void, nullptr},
    {"frameset", Kind::SkipContent, nullptr},
    {"h1", Kind::Heading, "h1"},
    {"h2", Kind::Heading, "h2"},
    {"h3", Kind::Heading, "h3"},
    {"h4", Kind::Heading, "h4"},
    {"h5", Kind::Heading, "h5"},
    {"h6", Kind::Heading, "h6"},
    {"head", Kind::Ignored, nullptr},
    {"header", Kind::Block, "div"},
    {"hgroup", Kind::Block, "div"},
    {"hr", Kind::Rule, nullptr},
    {"html", Kind::Ignored, nullptr},
    {"i", Kind::Inline, "i"},
    {"iframe", Kind::RawSkip, nullptr},
    {"image", Kind::Image, nullptr},
    {"img", Kind::Image, nullptr},
    {"input", Kind::Void, nullptr},
    {"ins", Kind::Inline, "u"},
    {"kbd", Kind::Inline, "kbd"},
    {"keygen", Kind::Void, nullptr},
    {"label", Kind::Ignored, nullptr},
    {"legend", Kind::Block, "div"},
    {"li", Kind::ListItem, "li"},
    {"link", Kind::Void, nullptr},
    {"listing", Kind::Block, "pre"},
    {"main", Kind::Block, "div"},
    {"mark", Kind::Inline, "span"},
    {"math", Kind::SkipContent, nullptr},
    {"menu", Kind::List, "ul"},
    {"meta", Kind::Void, nullptr},
    {"nav", Kind::Block, "div"},
    {"nobr", Kind::Inline, "nobr"},
    {"noembed", Kind::RawSkip, nullptr},
    {"noframes", Kind::RawSkip, nullptr},
    {"noscript", Kind::RawSkip, nullptr},
    {"object", Kind::SkipContent, nullptr},
    {"ol", Kind::List, "ol"},
    {"option", Kind::SkipContent, nullptr},
    {"p", Kind::Paragraph, "p"},
    {"param", Kind::Void, nullptr},
    {"plaintext", Kind::RawText, nullptr},
    {"pre", Kind::Block, "pre"},
    {"progress", Kind::SkipContent, nullptr},
    {"rp", Kind::SkipContent, nullptr},
    {"s", Kind::Inline, "s"},
    {"samp", Kind::Inline, "samp"},
    {"script", Kind::RawSkip, nullptr},
    {"search", Kind::Block, "div"},
    {"section", Kind::Block, "div"},
    {"select", Kind::SkipContent, nullptr},
    {"small", Kind::Inline, "small"},
    {"source", Kind::Void, nullptr},
    {"span", Kind::Inline, "span"},
    {"strike", Kind::Inline, "s"},
    {"strong", Kind::Inline, "strong"},
    {"style", Kind::RawSkip, nullptr},
    {"sub", Kind::Inline, "sub"},
    {"summary", Kind::Block, "div"},
    {"sup", Kind::Inline, "sup"},
    {"svg", Kind::SkipContent, nullptr},
    {"table", Kind::Table, "table"},
    {"tbody", Kind::Section, nullptr},
    {"td", Kind::Cell, "td"},
    {"template", Kind::SkipContent, nullptr},
    {"textarea", Kind::RawText, nullptr},
    {"tfoot", Kind::Section, nullptr},
    {"th", Kind::Cell, "th"},
    {"thead", Kind::Section, nullptr},
    {"title", Kind::RawSkip, nullptr},
    {"tr", Kind::Row, "tr"},
    {"track", Kind::Void, nullptr},
    {"tt", Kind::Inline, "tt"},
    {"u", Kind::Inline, "u"},
    {"ul", Kind::List, "ul"},
    {"var", Kind::Inline, "var"},
    {"video", Kind::SkipContent, nullptr},
    {"wbr", Kind::Void, nullptr},
    {"xmp", Kind::RawText, nullptr},
};

static_assert(std::is_sorted(std::begin(Tags), std::end(Tags), [](const Tag &a, const Tag &b) {
    return std::string_view(a.name) < std::string_view(b.name);
}));

// Elements the HTML implies without naming them, such as the row around a stray cell.
constexpr Tag ImpliedTable = {"table", Kind::Table, "table"};
constexpr Tag ImpliedRow = {"tr", Kind::Row, "tr"};
constexpr Tag ImpliedCell = {"td", Kind::Cell, "td"};

const Tag *lookup(QStringView name)
{
    char lower[16];
    if (name.isEmpty() || name.size() >= qsizetype(sizeof lower))
        return nullptr;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        if (c >= 0x80)
            return nullptr;
        lower[i] = char(c >= 'A' && c <= 'Z' ? c + 32 : c);
    }
    lower[name.size()] = 0;
    const Tag *end = std::end(Tags);
    const Tag *found = std::lower_bound(std::begin(Tags), end, lower,
                                        [](const Tag &t, const char *n) { return std::strcmp(t.name, n) < 0; });
    return found != end && std::strcmp(found->name, lower) == 0 ? found : nullptr;
}

bool isSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

bool isAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool allSpace(QStringView text)
{
    return std::all_of(text.begin(), text.end(), isSpace);
}

// Characters that would stand for something else in a document: objects,
// frame marks and NUL.
bool isStrayMark(QChar c)
{
    const char16_t u = c.unicode();
    return u == 0 || u == 0xFFFC || u == 0xFDD0 || u == 0xFDD1;
}

QString escapeAttribute(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        if (c == u'&')
            out += QLatin1String("&amp;");
        else if (c == u'"')
            out += QLatin1String("&quot;");
        else if (!isStrayMark(c))
            out += c;
    }
    return out;
}

struct Attribute
{
    QStringView name;
    QStringView value;
};

struct Open
{
    const Tag *tag = nullptr; // null for an element Tags does not know
    QStringView name; // the input's name, for one Tags does not know
    Kind kind = Kind::Ignored;
    const char *writes = nullptr; // the element written for it, if any
    InheritedStyle style; // what it passes on
    int table = -1; // its table in m_tables, or, for a table not written, in m_flat
};

// A table as Qt's reader will lay it out: rows times columns cells, the
// columns taken by row spans from rows above skipped.
struct TableState
{
    QString startTag;
    int rows = 0;
    int columns = 0;
    qint64 cells = 0;
    int column = 0;
    bool cellEnded = false; // the cell's end tag came: white space until the next is dropped
    std::vector<int> coveredUntil;
};

// A table nested too deep: rows become lines, cells stretches of one.
struct FlatTable
{
    int rows = 0;
    int cells = 0;
};

class Cleaner
{
public:
    Cleaner(QStringView in, const QString &baseFolder) : m_in(in), m_base(baseFolder)
    {
        m_result.html.reserve(in.size() + 64);
    }

    CleanHtml run();

private:
    void markup();
    void startTag();
    void endTag();
    bool readAttributes(qsizetype &p, bool &selfClosing);
    QStringView rawContent(QStringView name);
    QString attribute(const char *name) const;
    void skipTo(QChar c);

    void text(QStringView text);
    void appendText(QStringView text);
    void open(const Tag *tag, QStringView name, bool selfClosing);
    QString startTagOf(const Tag &tag, Open &o) const;
    void popTo(qsizetype index);
    qsizetype innermostWritten() const;
    qsizetype innermost(Kind kind, qsizetype above = -1) const;
    void ensureCell();
    void closeParagraph();
    void closeItem(Kind item, Kind list);

    void startTable(bool implied);
    qsizetype splitTable(qsizetype table);
    void startRow(bool implied);
    void startCell(const char *writes, bool implied);
    void image();
    bool hidden() const;
    QString styleAttribute(InheritedStyle &style, const QString &implied = {}) const;
    qint64 gridLimit(const TableState &t) const { return std::min(MaxGridCells, 4 * (t.cells + 1) + 64); }

    QStringView m_in;
    const QString m_base;
    qsizetype m_pos = 0;
    CleanHtml m_result;
    std::vector<Attribute> m_attributes;
    std::vector<Open> m_open;
    std::vector<TableState> m_tables;
    std::vector<FlatTable> m_flat;
    int m_depth = 0; // written elements open
    int m_tableCount = 0;
    qint64 m_gridCells = 0; // in the tables written and closed
    int m_listDepth = 0;
    QStringView m_skipName;
    int m_skipDepth = 0;
};

CleanHtml Cleaner::run()
{
    const qsizetype n = m_in.size();
    while (m_pos < n) {
        const qsizetype lt = m_in.indexOf(u'<', m_pos);
        const qsizetype end = lt < 0 ? n : lt;
        if (end > m_pos)
            text(m_in.sliced(m_pos, end - m_pos));
        if (lt < 0)
            break;
        m_pos = lt;
        markup();
    }
    popTo(0);
    // White space after everything would end the last paragraph with a space.
    qsizetype end = m_result.html.size();
    while (end > 0 && isSpace(m_result.html[end - 1]))
        --end;
    m_result.html.truncate(end);
    return std::move(m_result);
}

void Cleaner::skipTo(QChar c)
{
    const qsizetype at = m_in.indexOf(c, m_pos);
    m_pos = at < 0 ? m_in.size() : at + 1;
}

// At a '<': a tag, a comment, or a '<' of the text.
void Cleaner::markup()
{
    const qsizetype n = m_in.size();
    const QChar next = m_pos + 1 < n ? m_in[m_pos + 1] : QChar();
    if (next == u'!') {
        if (m_in.sliced(m_pos).startsWith(QLatin1String("<!--"))) {
            const qsizetype end = m_in.indexOf(QLatin1String("-->"), m_pos + 4);
            m_pos = end < 0 ? n : end + 3;
        } else {
            skipTo(u'>');
        }
    } else if (next == u'?') {
        skipTo(u'>');
    } else if (next == u'/') {
        if (m_pos + 2 < n && isAsciiLetter(m_in[m_pos + 2]))
            endTag();
        else
            skipTo(u'>');
    } else if (isAsciiLetter(next)) {
        startTag();
    } else {
        text(u"<");
        ++m_pos;
    }
}

// Reads attributes up to the tag's end, p after it. False when the input ends inside the tag.
bool Cleaner::readAttributes(qsizetype &p, bool &selfClosing)
{
    const qsizetype n = m_in.size();
    m_attributes.clear();
    selfClosing = false;
    for (;;) {
        while (p < n && isSpace(m_in[p]))
            ++p;
        if (p >= n)
            return false;
        if (m_in[p] == u'>') {
            ++p;
            return true;
        }
        if (m_in[p] == u'/') {
            ++p;
            if (p < n && m_in[p] == u'>') {
                selfClosing = true;
                ++p;
                return true;
            }
            continue;
        }
        const qsizetype nameStart = p++; // a first '=' is part of the name
        while (p < n && !isSpace(m_in[p]) && m_in[p] != u'/' && m_in[p] != u'>' && m_in[p] != u'=')
            ++p;
        Attribute attribute {m_in.sliced(nameStart, p - nameStart), {}};
        qsizetype q = p;
        while (q < n && isSpace(m_in[q]))
            ++q;
        if (q < n && m_in[q] == u'=') {
            p = q + 1;
            while (p < n && isSpace(m_in[p]))
                ++p;
            if (p >= n)
                return false;
            const QChar quote = m_in[p];
            if (quote == u'"' || quote == u'\'') {
                const qsizetype close = m_in.indexOf(quote, p + 1);
                if (close < 0)
                    return false;
                attribute.value = m_in.sliced(p + 1, close - p - 1);
                p = close + 1;
            } else {
                const qsizetype valueStart = p;
                while (p < n && !isSpace(m_in[p]) && m_in[p] != u'>')
                    ++p;
                attribute.value = m_in.sliced(valueStart, p - valueStart);
            }
        }
        if (qsizetype(m_attributes.size()) < MaxAttributes)
            m_attributes.push_back(attribute);
    }
}

QString Cleaner::attribute(const char *name) const
{
    for (const Attribute &a : m_attributes) {
        if (a.name.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return DecodeCharacterReferences(a.value).trimmed();
    }
    return {};
}

// The content of an element whose content is no markup, m_pos after its end tag.
QStringView Cleaner::rawContent(QStringView name)
{
    const qsizetype n = m_in.size();
    const qsizetype start = m_pos;
    if (name.compare(QLatin1String("plaintext"), Qt::CaseInsensitive) == 0) {
        m_pos = n;
        return m_in.sliced(start);
    }
    const QLatin1String endTagStart("</");
    for (qsizetype at = m_in.indexOf(endTagStart, start); at >= 0; at = m_in.indexOf(endTagStart, at + 2)) {
        const qsizetype after = at + 2 + name.size();
        if (after <= n && m_in.sliced(at + 2, name.size()).compare(name, Qt::CaseInsensitive) == 0
            && (after == n || isSpace(m_in[after]) || m_in[after] == u'/' || m_in[after] == u'>')) {
            m_pos = at;
            skipTo(u'>');
            return m_in.sliced(start, at - start);
        }
    }
    m_pos = n;
    return m_in.sliced(start);
}

// An element that a style hides is left out with its content.
bool Cleaner::hidden() const
{
    for (const Attribute &a : m_attributes) {
        if (a.name.compare(QLatin1String("style"), Qt::CaseInsensitive) != 0)
            continue;
        QString style = DecodeCharacterReferences(a.value).toLower();
        style.remove(u' ').remove(u'\t').remove(u'\n').remove(u'\r');
        return style.contains(QLatin1String("display:none"));
    }
    return false;
}

void Cleaner::startTag()
{
    qsizetype p = m_pos + 1;
    const qsizetype n = m_in.size();
    while (p < n && !isSpace(m_in[p]) && m_in[p] != u'/' && m_in[p] != u'>')
        ++p;
    const QStringView name = m_in.sliced(m_pos + 1, p - m_pos - 1);
    bool selfClosing = false;
    if (!readAttributes(p, selfClosing)) {
        m_pos = n; // a tag the input ends in is dropped
        return;
    }
    m_pos = p;
    const Tag *tag = lookup(name);
    const Kind kind = tag ? tag->kind : Kind::Ignored;
    if (kind == Kind::RawSkip) {
        rawContent(name);
        return;
    }
    if (m_skipDepth > 0) {
        if (!selfClosing && name.compare(m_skipName, Qt::CaseInsensitive) == 0)
            ++m_skipDepth;
        else if (kind == Kind::RawText)
            rawContent(name);
        return;
    }
    if (kind != Kind::Void && kind != Kind::Break && kind != Kind::Rule && kind != Kind::RawText && hidden()) {
        if (!selfClosing && kind != Kind::Image) {
            m_skipName = name;
            m_skipDepth = 1;
        }
        return;
    }
    switch (kind) {
    case Kind::Void:
    case Kind::RawSkip:
        return;
    case Kind::SkipContent:
        if (!selfClosing) {
            m_skipName = name;
            m_skipDepth = 1;
        }
        return;
    case Kind::RawText: {
        const QStringView content = rawContent(name);
        if (!allSpace(content))
            ensureCell();
        // The content is text as it stands: its references are no references.
        QString literal = content.toString();
        appendText(literal.replace(u'&', QLatin1String("&amp;")));
        return;
    }
    case Kind::Break:
        ensureCell();
        m_result.html += QLatin1String("<br>");
        return;
    case Kind::Rule:
        closeParagraph();
        ensureCell();
        m_result.html += QLatin1String("<hr>");
        return;
    case Kind::Image:
        image();
        return;
    case Kind::Section:
        if (const qsizetype t = innermost(Kind::Table); t >= 0)
            popTo(t + 1);
        return;
    case Kind::Table:
        closeParagraph();
        startTable(false);
        return;
    case Kind::Row:
        startRow(false);
        return;
    case Kind::Cell:
        startCell(tag->writes, false);
        return;
    case Kind::Paragraph:
    case Kind::Block:
    case Kind::List:
    case Kind::DefList:
        closeParagraph();
        break;
    case Kind::Heading:
        closeParagraph();
        if (!m_open.empty() && m_open.back().kind == Kind::Heading)
            popTo(qsizetype(m_open.size()) - 1);
        break;
    case Kind::ListItem:
        closeItem(Kind::ListItem, Kind::List);
        closeParagraph();
        break;
    case Kind::DefItem:
        closeItem(Kind::DefItem, Kind::DefList);
        closeParagraph();
        break;
    default:
        break;
    }
    ensureCell();
    open(tag, name, selfClosing);
}

void Cleaner::endTag()
{
    qsizetype p = m_pos + 2;
    const qsizetype n = m_in.size();
    while (p < n && !isSpace(m_in[p]) && m_in[p] != u'/' && m_in[p] != u'>')
        ++p;
    const QStringView name = m_in.sliced(m_pos + 2, p - m_pos - 2);
    bool selfClosing = false;
    if (!readAttributes(p, selfClosing)) {
        m_pos = n;
        return;
    }
    m_pos = p;
    if (m_skipDepth > 0) {
        if (name.compare(m_skipName, Qt::CaseInsensitive) == 0)
            --m_skipDepth;
        return;
    }
    const Tag *tag = lookup(name);
    const Kind kind = tag ? tag->kind : Kind::Ignored;
    const qsizetype table = innermost(Kind::Table);
    switch (kind) {
    case Kind::Table:
        if (table >= 0)
            popTo(table);
        return;
    case Kind::Section:
        if (table >= 0)
            popTo(table + 1);
        return;
    case Kind::Row:
        if (const qsizetype row = innermost(Kind::Row, table); row >= 0)
            popTo(row);
        return;
    case Kind::Cell:
        if (const qsizetype cell = innermost(Kind::Cell, table); cell >= 0) {
            // A written cell stays open until the next one, so that a cell
            // that no longer fits has somewhere to go.
            if (m_open[size_t(cell)].writes) {
                popTo(cell + 1);
                m_tables[size_t(m_open[size_t(cell)].table)].cellEnded = true;
            } else {
                popTo(cell);
            }
        }
        return;
    case Kind::Void:
    case Kind::Break:
    case Kind::Rule:
    case Kind::Image:
    case Kind::RawSkip:
    case Kind::RawText:
    case Kind::SkipContent:
        return;
    default:
        break;
    }
    // The innermost open element of the name, within the cell it is in.
    for (qsizetype i = qsizetype(m_open.size()) - 1; i >= 0; --i) {
        const Open &o = m_open[size_t(i)];
        const bool same =
            tag ? o.tag == tag : !o.tag && !o.name.isEmpty() && o.name.compare(name, Qt::CaseInsensitive) == 0;
        if (same || (kind == Kind::Heading && o.kind == Kind::Heading)) {
            popTo(i);
            return;
        }
        if (o.kind == Kind::Table || o.kind == Kind::Row || o.kind == Kind::Cell)
            return;
    }
}

void Cleaner::text(QStringView text)
{
    if (m_skipDepth > 0)
        return;
    if (allSpace(text)) {
        const qsizetype w = innermostWritten();
        if (w >= 0) {
            const Open &o = m_open[size_t(w)];
            if (o.kind == Kind::Table || o.kind == Kind::Row
                || (o.kind == Kind::Cell && m_tables[size_t(o.table)].cellEnded))
                return;
        }
        m_result.html += text;
        return;
    }
    ensureCell();
    appendText(text);
}

// Text as Qt's reader reads it back, character references decoded here so
// that none can make a character that stands for something else.
void Cleaner::appendText(QStringView text)
{
    if (!text.contains(u'&') && !text.contains(u'<') && std::none_of(text.begin(), text.end(), isStrayMark)) {
        m_result.html += text;
        return;
    }
    for (const QChar c : DecodeCharacterReferences(text)) {
        if (c == u'&')
            m_result.html += QLatin1String("&amp;");
        else if (c == u'<')
            m_result.html += QLatin1String("&lt;");
        else if (!isStrayMark(c))
            m_result.html += c;
    }
}

qsizetype Cleaner::innermostWritten() const
{
    for (qsizetype i = qsizetype(m_open.size()) - 1; i >= 0; --i) {
        if (m_open[size_t(i)].writes)
            return i;
    }
    return -1;
}

// The innermost open element of the kind above index `above`; a row or
// cell is looked for only inside the innermost table.
qsizetype Cleaner::innermost(Kind kind, qsizetype above) const
{
    for (qsizetype i = qsizetype(m_open.size()) - 1; i > above; --i) {
        if (m_open[size_t(i)].kind == kind)
            return i;
        if (kind != Kind::Table && m_open[size_t(i)].kind == Kind::Table)
            return -1;
    }
    return -1;
}

void Cleaner::popTo(qsizetype index)
{
    for (qsizetype i = qsizetype(m_open.size()) - 1; i >= index; --i) {
        const Open &o = m_open[size_t(i)];
        if (o.writes) {
            m_result.html += QLatin1String("</") + QLatin1String(o.writes) + u'>';
            --m_depth;
            if (o.kind == Kind::List)
                --m_listDepth;
            if (o.kind == Kind::Table) {
                m_gridCells += qint64(m_tables.back().rows) * m_tables.back().columns;
                m_tables.pop_back();
            }
        } else if (o.kind == Kind::Table) {
            m_flat.pop_back();
        }
    }
    m_open.resize(size_t(std::max<qsizetype>(index, 0)));
}

// Text or an element in a table outside its cells goes into a cell of its own.
void Cleaner::ensureCell()
{
    const qsizetype w = innermostWritten();
    if (w < 0)
        return;
    Open &o = m_open[size_t(w)];
    if (o.kind == Kind::Table) {
        startRow(true);
        startCell("td", true);
    } else if (o.kind == Kind::Row) {
        startCell("td", true);
    } else if (o.kind == Kind::Cell) {
        m_tables[size_t(o.table)].cellEnded = false;
    }
}

// A new block ends an open paragraph, as browsers end it.
void Cleaner::closeParagraph()
{
    for (qsizetype i = qsizetype(m_open.size()) - 1; i >= 0; --i) {
        const Kind kind = m_open[size_t(i)].kind;
        if (kind == Kind::Paragraph) {
            popTo(i);
            return;
        }
        if (kind == Kind::Table || kind == Kind::Row || kind == Kind::Cell)
            return;
    }
}

// A new list item ends the one open in the same list.
void Cleaner::closeItem(Kind item, Kind list)
{
    for (qsizetype i = qsizetype(m_open.size()) - 1; i >= 0; --i) {
        const Kind kind = m_open[size_t(i)].kind;
        if (kind == item) {
            popTo(i);
            return;
        }
        if (kind == list || kind == Kind::Table || kind == Kind::Row || kind == Kind::Cell)
            return;
    }
}

void Cleaner::open(const Tag *tag, QStringView name, bool selfClosing)
{
    if (qsizetype(m_open.size()) >= MaxOpen - 8)
        return;
    Open o;
    o.tag = tag;
    o.name = name;
    o.kind = tag ? tag->kind : Kind::Ignored;
    if (!m_open.empty())
        o.style = m_open.back().style;
    bool write = tag && tag->writes && m_depth < MaxDepth;
    if (o.kind == Kind::List && m_listDepth >= MaxCssListDepth)
        write = false;
    QString start;
    if (write) {
        start = startTagOf(*tag, o);
        write = !start.isEmpty();
    }
    if (write) {
        m_result.html += start;
        if (selfClosing) {
            m_result.html += QLatin1String("</") + QLatin1String(tag->writes) + u'>';
            return;
        }
        o.writes = tag->writes;
        ++m_depth;
        if (o.kind == Kind::List)
            ++m_listDepth;
    }
    if (!selfClosing)
        m_open.push_back(o);
}

// The start tag written for an element, or nothing when it is left out.
QString Cleaner::startTagOf(const Tag &tag, Open &o) const
{
    QString out = QStringLiteral("<") + QLatin1String(tag.writes);
    double factor = 0; // of the size around, for sizes Qt gives in steps
    if (tag.kind == Kind::Link) {
        const QString href = attribute("href");
        const qsizetype colon = href.indexOf(u':');
        QString scheme;
        for (const QChar c : QStringView(href).first(std::max<qsizetype>(colon, 0))) {
            if (c > u' ')
                scheme += c.toLower();
        }
        // Only an address with a scheme means anything in a note, and none that runs a script.
        const bool schemeChars = std::all_of(scheme.begin(), scheme.end(), [](QChar c) {
            return isAsciiLetter(c) || (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.';
        });
        if (scheme.isEmpty() || !schemeChars || IsOneOf(scheme, {"javascript", "vbscript", "data"}))
            return {};
        out += QLatin1String(" href=\"") + escapeAttribute(href) + u'"';
    } else if (tag.kind == Kind::Font) {
        const QColor colour = CssColour(attribute("color"));
        if (colour.isValid() && (o.style.coloured || !IsPageInk(colour))) {
            out += QLatin1String(" color=\"") + colour.name() + u'"';
            o.style.coloured = true;
        }
        const QString size = attribute("size");
        bool ok = false;
        const int n = size.toInt(&ok);
        if (ok) {
            const bool relative = size.startsWith(u'+') || size.startsWith(u'-');
            out += QLatin1String(" size=\"")
                + (relative ? QString::asprintf("%+d", std::clamp(n, -6, 6)) : QString::number(std::clamp(n, 1, 7)))
                + u'"';
            factor = SizeFactors[std::clamp(relative ? n + 2 : n - 1, 0, 6)];
        }
    } else if (tag.kind == Kind::List) {
        const QString type = attribute("type");
        if (IsOneOf(type, {"1", "a", "A", "i", "I", "disc", "circle", "square"}))
            out += QLatin1String(" type=\"") + type + u'"';
    }
    if (tag.kind == Kind::Paragraph || tag.kind == Kind::Block || tag.kind == Kind::Heading) {
        const QString align = attribute("align").toLower();
        if (IsOneOf(align, {"left", "right", "center", "justify"}))
            out += QLatin1String(" align=\"") + align + u'"';
    }
    if (tag.kind == Kind::Heading)
        factor = SizeFactors[std::clamp(6 - (tag.writes[1] - '0'), 0, 6)];
    else if (std::strcmp(tag.writes, "big") == 0)
        factor = SizeFactors[3];
    else if (std::strcmp(tag.writes, "small") == 0)
        factor = SizeFactors[1];
    // Qt sizes these from the document's font, whatever size is set around them.
    QString implied;
    if (factor > 0 && o.style.points > 0) {
        o.style.points = std::clamp(o.style.points * factor, 1.0, MaxCssPoints);
        implied = QLatin1String("font-size:") + CssNumber(o.style.points) + QLatin1String("pt;");
    } else if (factor > 0) {
        o.style.points = 0;
    }
    return out + styleAttribute(o.style, implied) + u'>';
}

// The element's style attribute as a note keeps it, after what is implied.
QString Cleaner::styleAttribute(InheritedStyle &style, const QString &implied) const
{
    QString declarations = implied;
    for (const Attribute &a : m_attributes) {
        if (a.name.compare(QLatin1String("style"), Qt::CaseInsensitive) == 0) {
            declarations += CleanCssStyle(DecodeCharacterReferences(a.value), style);
            break;
        }
    }
    return declarations.isEmpty() ? QString() : QLatin1String(" style=\"") + declarations + u'"';
}

void Cleaner::startTable(bool implied)
{
    if (qsizetype(m_open.size()) >= MaxOpen - 4)
        return;
    ensureCell();
    Open o;
    o.tag = implied ? &ImpliedTable : lookup(u"table");
    o.kind = Kind::Table;
    if (!m_open.empty())
        o.style = m_open.back().style;
    const auto written =
        std::count_if(m_open.begin(), m_open.end(), [](const Open &e) { return e.kind == Kind::Table && e.writes; });
    if (written >= MaxTableDepth || m_depth >= MaxDepth - 4 || m_tableCount >= MaxTables
        || m_gridCells >= MaxPasteGridCells) {
        m_flat.push_back({});
        o.table = int(m_flat.size()) - 1;
        m_open.push_back(o);
        return;
    }
    QString start = QStringLiteral("<table");
    if (!implied) {
        // A table without lines is hard to read in a note; only one that says so has none.
        bool ok = false;
        const int border = attribute("border").toInt(&ok);
        start += QStringLiteral(" border=\"%1\"").arg(ok ? std::clamp(border, 0, 10) : 1);
        const int padding = attribute("cellpadding").toInt(&ok);
        if (ok)
            start += QStringLiteral(" cellpadding=\"%1\"").arg(std::clamp(padding, 0, 50));
        const QString align = attribute("align").toLower();
        if (IsOneOf(align, {"left", "right", "center"}))
            start += QLatin1String(" align=\"") + align + u'"';
        start += styleAttribute(o.style);
    } else {
        start += QLatin1String(" border=\"1\"");
    }
    start += u'>';
    m_result.html += start;
    m_tables.emplace_back().startTag = start;
    o.writes = "table";
    o.table = int(m_tables.size()) - 1;
    ++m_depth;
    ++m_tableCount;
    m_open.push_back(o);
}

// Ends the table and goes on in a new one like it, or in lines of text
// once the paste has all the tables it takes.
qsizetype Cleaner::splitTable(qsizetype table)
{
    Open o = m_open[size_t(table)];
    const QString start = m_tables[size_t(o.table)].startTag;
    popTo(table);
    if (m_tableCount >= MaxTables || m_gridCells >= MaxPasteGridCells) {
        o.writes = nullptr;
        m_flat.push_back({});
        o.table = int(m_flat.size()) - 1;
    } else {
        m_result.html += start;
        m_tables.emplace_back().startTag = start;
        o.table = int(m_tables.size()) - 1;
        ++m_depth;
        ++m_tableCount;
    }
    m_open.push_back(o);
    return qsizetype(m_open.size()) - 1;
}

void Cleaner::startRow(bool implied)
{
    qsizetype t = innermost(Kind::Table);
    if (t < 0) {
        startTable(true);
        t = innermost(Kind::Table);
        if (t < 0)
            return;
    }
    popTo(t + 1);
    Open row;
    row.tag = &ImpliedRow;
    row.kind = Kind::Row;
    row.style = m_open.back().style;
    if (!m_open[size_t(t)].writes) {
        FlatTable &flat = m_flat[size_t(m_open[size_t(t)].table)];
        if (flat.rows++ > 0)
            m_result.html += QLatin1String("<br>");
        flat.cells = 0;
        m_open.push_back(row);
        return;
    }
    const TableState &state = m_tables[size_t(m_open[size_t(t)].table)];
    if (state.rows >= MaxRows || (state.rows > 0 && qint64(state.rows + 1) * state.columns > gridLimit(state))) {
        t = splitTable(t);
        if (!m_open[size_t(t)].writes) {
            startRow(implied);
            return;
        }
    }
    TableState &table = m_tables[size_t(m_open[size_t(t)].table)];
    m_result.html += implied ? QStringLiteral("<tr>") : QLatin1String("<tr") + styleAttribute(row.style) + u'>';
    ++m_depth;
    ++table.rows;
    table.column = 0;
    table.cellEnded = false;
    row.writes = "tr";
    row.table = m_open[size_t(t)].table;
    m_open.push_back(row);
}

void Cleaner::startCell(const char *writes, bool implied)
{
    qsizetype t = innermost(Kind::Table);
    if (t < 0 || innermost(Kind::Row, t) < 0) {
        startRow(true);
        t = innermost(Kind::Table);
        if (t < 0)
            return;
    }
    qsizetype r = innermost(Kind::Row, t);
    if (r < 0)
        return;
    Open cell;
    cell.tag = &ImpliedCell;
    cell.kind = Kind::Cell;
    cell.style = m_open[size_t(r)].style;
    cell.table = m_open[size_t(t)].table;
    if (!m_open[size_t(t)].writes) {
        popTo(r + 1);
        if (m_flat[size_t(cell.table)].cells++ > 0)
            m_result.html += u' ';
        m_open.push_back(cell);
        return;
    }
    auto spanOf = [&](const char *name, int most) {
        bool ok = false;
        const int n = implied ? 1 : attribute(name).toInt(&ok);
        return ok ? std::clamp(n, 1, most) : 1;
    };
    int colspan = spanOf("colspan", MaxColumns);
    const int rowspan = spanOf("rowspan", MaxRowSpan);
    auto freeColumn = [&] {
        const TableState &table = m_tables[size_t(cell.table)];
        int column = table.column;
        while (column < int(table.coveredUntil.size()) && table.coveredUntil[size_t(column)] > table.rows - 1)
            ++column;
        return column;
    };
    // The cell starts a row of a new table.
    auto restart = [&] {
        splitTable(t);
        startRow(true);
        startCell(writes, implied);
    };
    int column = freeColumn();
    if (column >= MaxColumns) {
        // No room left in the row: the cell's content goes on in the cell before it.
        qsizetype before = qsizetype(m_open.size()) - 1;
        while (before > r && !(m_open[size_t(before)].kind == Kind::Cell && m_open[size_t(before)].writes))
            --before;
        if (before > r) {
            popTo(before + 1);
            m_tables[size_t(cell.table)].cellEnded = false;
            m_result.html += u' ';
            m_open.push_back(cell);
            return;
        }
        restart();
        return;
    }
    colspan = std::min(colspan, MaxColumns - column);
    {
        const TableState &table = m_tables[size_t(cell.table)];
        const int columns = std::max(table.columns, column + colspan);
        if (table.rows > 1 && qint64(table.rows) * columns > gridLimit(table)) {
            restart();
            return;
        }
    }
    popTo(r + 1);
    TableState &table = m_tables[size_t(cell.table)];
    QString start = QStringLiteral("<") + QLatin1String(writes);
    if (colspan > 1)
        start += QStringLiteral(" colspan=\"%1\"").arg(colspan);
    if (rowspan > 1)
        start += QStringLiteral(" rowspan=\"%1\"").arg(rowspan);
    if (!implied) {
        const QColor background = CssColour(attribute("bgcolor"));
        if (background.isValid() && (cell.style.shaded || !IsPagePaper(background))) {
            start += QLatin1String(" bgcolor=\"") + background.name() + u'"';
            cell.style.shaded = true;
        }
        const QString width = attribute("width");
        bool ok = false;
        const double w = (width.endsWith(u'%') ? width.chopped(1) : width).toDouble(&ok);
        if (ok && w > 0 && std::isfinite(w))
            start += QLatin1String(" width=\"") + CssNumber(std::min(w, width.endsWith(u'%') ? 100.0 : 10000.0))
                + (width.endsWith(u'%') ? QLatin1String("%\"") : QLatin1String("\""));
        start += styleAttribute(cell.style);
    }
    m_result.html += start + u'>';
    ++m_depth;
    ++table.cells;
    if (int(table.coveredUntil.size()) < column + colspan)
        table.coveredUntil.resize(size_t(column + colspan), 0);
    for (int c = column; c < column + colspan; ++c)
        table.coveredUntil[size_t(c)] = table.rows - 1 + rowspan;
    table.column = column + colspan;
    table.columns = std::max(table.columns, column + colspan);
    table.cellEnded = false;
    cell.writes = writes;
    m_open.push_back(cell);
}

bool hasWebScheme(const QString &address)
{
    for (const char *scheme : {"http:", "https:", "ftp:", "ftps:"}) {
        if (address.startsWith(QLatin1String(scheme), Qt::CaseInsensitive))
            return true;
    }
    return address.startsWith(QLatin1String("//"));
}

void Cleaner::image()
{
    const QString source = attribute("src");
    if (source.isEmpty())
        return;
    QString picture;
    if (source.startsWith(QLatin1String("data:"), Qt::CaseInsensitive)) {
        picture = source;
    } else if (hasWebScheme(source)) {
        ++m_result.remotePictures;
        return;
    } else if (source.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        const QUrl url(source);
        if (url.isLocalFile())
            picture = url.toLocalFile();
    } else if (source.startsWith(u'/')) {
        picture = source;
    } else if (!m_base.isEmpty() && !source.contains(u':')) {
        picture = QDir::cleanPath(QDir(m_base).filePath(QUrl::fromPercentEncoding(source.toUtf8())));
    }
    if (picture.isEmpty() || m_result.pictures.size() >= size_t(MaxPictures)) {
        ++m_result.lostPictures;
        return;
    }
    auto side = [&](const char *name) {
        QString value = attribute(name);
        if (value.endsWith(QLatin1String("px"), Qt::CaseInsensitive))
            value.chop(2);
        bool ok = false;
        const double n = value.toDouble(&ok);
        return ok && n >= 1 && std::isfinite(n) ? int(std::min(std::lround(n), long(MaxPictureSide))) : 0;
    };
    ensureCell();
    // Qt's reader lays out the whole paragraph again for every <img>.
    m_result.html += QChar::ObjectReplacementCharacter;
    m_result.pictures.push_back({picture, side("width"), side("height")});
}

} // namespace

CleanHtml CleanPastedHtml(QStringView html, const QString &baseFolder)
{
    return Cleaner(html, baseFolder).run();
}
