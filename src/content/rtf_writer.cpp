#include "rtf_writer.h"

#include "rtf_picture.h"

#include <QBuffer>
#include <QHash>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

#include <algorithm>
#include <cmath>

namespace {

constexpr int TwipsPerPixel = 15;
constexpr qsizetype HexBytesPerLine = 64;

struct RunProps
{
    int font = 0;
    int halfPoints = 24;
    int fg = 0;
    int bg = 0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    quint8 vertical = 0;

    bool operator==(const RunProps &) const = default;
};

void appendNumber(QByteArray &out, int n)
{
    char buf[16];
    char *e = buf + sizeof buf;
    char *b = e;
    unsigned v = n < 0 ? 0u - unsigned(n) : unsigned(n);
    do {
        *--b = char('0' + v % 10);
        v /= 10;
    } while (v);
    if (n < 0)
        *--b = '-';
    out.append(b, e - b);
}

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

// In a font name (inTable) only characters are written: a semicolon would
// end the name, and the reader drops tabs and line breaks there.
void appendText(QByteArray &out, QStringView text, bool inTable = false)
{
    const char16_t *p = text.utf16();
    const char16_t *const end = p + text.size();
    while (p < end) {
        // Characters that stand for themselves are copied a run at a time.
        const char16_t *run = p;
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

void appendHex(QByteArray &out, const QByteArray &data)
{
    static const char digits[] = "0123456789abcdef";
    const qsizetype start = out.size();
    const qsizetype lines = (data.size() + HexBytesPerLine - 1) / HexBytesPerLine;
    out.resize(start + data.size() * 2 + lines);
    char *o = out.data() + start;
    const auto *d = reinterpret_cast<const uchar *>(data.constData());
    for (qsizetype i = 0; i < data.size(); ++i) {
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
        const QFont font = document.defaultFont();
        m_defaultFamily = font.family();
        m_defaultPoints = font.pointSizeF() > 0 ? font.pointSizeF()
                        : font.pixelSize() > 0  ? font.pixelSize() * 0.75
                                                : 12;
        fontIndex(m_defaultFamily);
    }

    void block(const QTextBlock &block);
    QByteArray result() const;

private:
    int fontIndex(const QString &family);
    int colourIndex(const QBrush &brush);
    RunProps propsOf(const QTextCharFormat &format);
    void openRun(const RunProps &props);
    void picture(const QTextImageFormat &format);

    const QTextDocument &m_document;
    QString m_defaultFamily;
    double m_defaultPoints;
    QHash<QString, int> m_fontIndex;
    QStringList m_fonts;
    QHash<QRgb, int> m_colourIndex;
    QList<QRgb> m_colours;
    QByteArray m_body;
};

int Writer::fontIndex(const QString &family)
{
    const auto it = m_fontIndex.constFind(family);
    if (it != m_fontIndex.cend())
        return *it;
    const int index = int(m_fonts.size());
    m_fonts.append(family);
    m_fontIndex.insert(family, index);
    return index;
}

int Writer::colourIndex(const QBrush &brush)
{
    if (brush.style() == Qt::NoBrush)
        return 0;
    const QRgb rgb = brush.color().rgb();
    const auto it = m_colourIndex.constFind(rgb);
    if (it != m_colourIndex.cend())
        return *it;
    m_colours.append(rgb);
    const int index = int(m_colours.size()); // 0 is the automatic colour
    m_colourIndex.insert(rgb, index);
    return index;
}

RunProps Writer::propsOf(const QTextCharFormat &f)
{
    RunProps p;
    const QStringList families = f.property(QTextFormat::FontFamilies).toStringList();
    p.font = fontIndex(families.isEmpty() || families.first().isEmpty() ? m_defaultFamily : families.first());
    double points = m_defaultPoints;
    if (f.hasProperty(QTextFormat::FontPointSize) && f.fontPointSize() > 0)
        points = f.fontPointSize();
    else if (f.hasProperty(QTextFormat::FontPixelSize) && f.intProperty(QTextFormat::FontPixelSize) > 0)
        points = f.intProperty(QTextFormat::FontPixelSize) * 0.75;
    p.halfPoints = std::max(1, int(std::lround(points * 2)));
    p.bold = f.fontWeight() >= QFont::DemiBold;
    p.italic = f.fontItalic();
    p.underline = f.fontUnderline();
    p.strike = f.fontStrikeOut();
    const auto vertical = f.verticalAlignment();
    p.vertical = vertical == QTextCharFormat::AlignSuperScript ? 1 : vertical == QTextCharFormat::AlignSubScript ? 2 : 0;
    p.fg = colourIndex(f.foreground());
    p.bg = colourIndex(f.background());
    return p;
}

void Writer::openRun(const RunProps &p)
{
    appendWord(m_body, "{\\f", p.font);
    appendWord(m_body, "\\fs", p.halfPoints);
    if (p.bold)
        m_body.append("\\b");
    if (p.italic)
        m_body.append("\\i");
    if (p.underline)
        m_body.append("\\ul");
    if (p.strike)
        m_body.append("\\strike");
    if (p.vertical)
        m_body.append(p.vertical == 1 ? "\\super" : "\\sub");
    if (p.fg)
        appendWord(m_body, "\\cf", p.fg);
    if (p.bg)
        appendWord(m_body, "\\highlight", p.bg);
    m_body.append(' ');
}

void Writer::picture(const QTextImageFormat &format)
{
    QByteArray data = format.property(PictureProperty::Data).toByteArray();
    QByteArray tag = format.property(PictureProperty::Tag).toByteArray();
    double width = format.width();
    double height = format.height();
    if (data.isEmpty() || width <= 0 || height <= 0) {
        const QImage image = PictureImage(m_document, format);
        if (image.isNull())
            return;
        if (data.isEmpty()) {
            QBuffer buffer(&data);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
            tag = "\\pngblip\\picw" + QByteArray::number(image.width()) + "\\pich"
                + QByteArray::number(image.height());
        }
        if (width <= 0)
            width = image.width();
        if (height <= 0)
            height = image.height();
    }
    m_body.append("{\\pict");
    m_body.append(tag);
    appendWord(m_body, "\\picwgoal", int(std::lround(std::min(width, 1e6) * TwipsPerPixel)));
    appendWord(m_body, "\\pichgoal", int(std::lround(std::min(height, 1e6) * TwipsPerPixel)));
    appendHex(m_body, data);
    m_body.append("}");
}

void Writer::block(const QTextBlock &block)
{
    const QTextBlockFormat bf = block.blockFormat();
    if (bf.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
        m_body.append("\\page");
    m_body.append("\\pard\\plain");
    const Qt::Alignment align = bf.alignment() & Qt::AlignHorizontal_Mask & ~Qt::AlignAbsolute;
    if (align == Qt::AlignHCenter)
        m_body.append("\\qc");
    else if (align == Qt::AlignRight || align == Qt::AlignTrailing)
        m_body.append("\\qr");
    else if (align == Qt::AlignJustify)
        m_body.append("\\qj");
    bool runOpen = false;
    RunProps current;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (!fragment.isValid())
            continue;
        const QTextCharFormat format = fragment.charFormat();
        if (format.isImageFormat()) {
            if (runOpen)
                m_body.append('}');
            runOpen = false;
            const QTextImageFormat image = format.toImageFormat();
            for (qsizetype i = 0; i < fragment.length(); ++i)
                picture(image);
            continue;
        }
        const RunProps props = propsOf(format);
        if (!runOpen || !(props == current)) {
            if (runOpen)
                m_body.append('}');
            openRun(props);
            current = props;
            runOpen = true;
        }
        appendText(m_body, fragment.text());
    }
    if (runOpen)
        m_body.append('}');
    m_body.append("\\par\n");
}

QByteArray Writer::result() const
{
    QByteArray out;
    out.reserve(m_body.size() + 256 + m_fonts.size() * 40 + m_colours.size() * 32);
    out.append("{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl");
    for (qsizetype i = 0; i < m_fonts.size(); ++i) {
        appendWord(out, "{\\f", int(i));
        out.append("\\fnil\\fcharset0 ");
        appendText(out, m_fonts[i], true);
        out.append(";}");
    }
    out.append("}\n{\\colortbl;");
    for (const QRgb rgb : m_colours) {
        appendWord(out, "\\red", qRed(rgb));
        appendWord(out, "\\green", qGreen(rgb));
        appendWord(out, "\\blue", qBlue(rgb));
        out.append(';');
    }
    out.append("}\n");
    out.append(m_body);
    out.append("}\n");
    return out;
}

} // namespace

QByteArray WriteRtf(const QTextDocument &document)
{
    return WriteRtf(document, 0, document.blockCount());
}

QByteArray WriteRtf(const QTextDocument &document, int firstBlock, int blockCount)
{
    Writer writer(document);
    QTextBlock block = document.findBlockByNumber(std::max(firstBlock, 0));
    for (int i = 0; i < blockCount && block.isValid(); ++i, block = block.next())
        writer.block(block);
    return writer.result();
}
