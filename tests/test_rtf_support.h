/*
 * Turns a QTextDocument into lines of text that a test can compare, and makes picture bytes for
 * tests to embed. describe() walks the blocks in order and writes one line per paragraph. On
 * entering a table it adds a line from tableOf, and a list paragraph's line gets listOf's part.
 * Each run of text is described by styleOf and each picture by pictureOf, and both of these read
 * the document's default font or its images. hexOf gives the short fingerprints used for picture
 * data and pixels.
 */
#pragma once

// Helpers shared by the rich-text tests: a readable description of a
// document to compare, and picture bytes made on the spot.

#include "rtf_formats.h"
#include "rtf_picture.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>
#include <QPainter>
#include <QStringList>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextList>
#include <QTextTable>

namespace rtftest {

// Prints the first eight hex digits of the MD5 digest, which are its first four bytes. That is
// short enough for a description line: equal data always gives equal text, and different data
// almost always gives different text.
inline QString hexOf(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().left(8));
}

// Converting to ARGB32 first makes the same pixels give the same fingerprint even when they are
// held in another QImage format.
inline QString pixelsOf(const QImage &image)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    return hexOf(QByteArray(reinterpret_cast<const char *>(argb.constBits()), argb.sizeInBytes()));
}

// What a reader sees of a format, with the document's defaults filled in.
inline QString styleOf(const QTextDocument &doc, const QTextCharFormat &f)
{
    const QStringList families = f.property(QTextFormat::FontFamilies).toStringList();
    const QString family = families.isEmpty() ? doc.defaultFont().family() : families.first();
    const double size = f.hasProperty(QTextFormat::FontPointSize) ? f.fontPointSize() : doc.defaultFont().pointSizeF();
    // For example, a bold italic run with no font or size of its own, in a document whose default
    // font is 12 points, reads as the default family followed by " 12 b i".
    QString s = QStringLiteral("%1 %2").arg(family).arg(size);
    // Weights from DemiBold up count as bold, so a semibold run reads the same as a bold one.
    if (f.fontWeight() >= QFont::DemiBold)
        s += QLatin1String(" b");
    if (f.fontItalic())
        s += QLatin1String(" i");
    // A single underline prints as " u". Any other underline style prints its enum number after
    // the u, so for example dotted and wavy underlines stay apart.
    if (f.fontUnderline())
        s += QLatin1String(" u");
    else if (f.underlineStyle() != QTextCharFormat::NoUnderline)
        s += QStringLiteral(" u%1").arg(int(f.underlineStyle()));
    // The custom RTF underline property, when set, is appended as its raw bytes on top of Qt's own
    // underline, so both show.
    if (f.hasProperty(RtfProperty::Underline))
        s += QLatin1String(" ") + QString::fromLatin1(f.property(RtfProperty::Underline).toByteArray());
    if (f.isAnchor())
        s += QLatin1String(" link:") + f.anchorHref();
    if (f.fontStrikeOut())
        s += QLatin1String(" s");
    if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript)
        s += QLatin1String(" sup");
    if (f.verticalAlignment() == QTextCharFormat::AlignSubScript)
        s += QLatin1String(" sub");
    // A colour appears only when a brush is set, so an inherited colour and an explicitly set one
    // give different lines.
    if (f.foreground().style() != Qt::NoBrush)
        s += QLatin1String(" fg") + f.foreground().color().name();
    if (f.background().style() != Qt::NoBrush)
        s += QLatin1String(" bg") + f.background().color().name();
    return s;
}

inline QString pictureOf(const QTextDocument &doc, const QTextImageFormat &f)
{
    const QImage image = PictureImage(doc, f);
    // A picture is described by a fingerprint of its stored data when its name ends in
    // "placeholder" or when PictureImage yields a null image. Otherwise it is described by the
    // pixels shown. This lets a test see whether the picture was decoded or kept as bytes.
    const bool placeholder = f.name().endsWith(QLatin1String("placeholder"));
    // Width and height are read straight from the format, so a picture with no size set prints as
    // 0x0.
    return QStringLiteral("[picture %1x%2 %3]")
        .arg(f.width())
        .arg(f.height())
        .arg(placeholder || image.isNull()
                 ? QLatin1String("kept ") + hexOf(f.property(PictureProperty::Data).toByteArray())
                 : QLatin1String("shown ") + pixelsOf(image));
}

inline QString listOf(const QTextList &list)
{
    // Qt numbers list styles from -1 (disc) down to -8 (upper roman), so negating the style
    // indexes this table. Slot 0 stands for an undefined style.
    static const char *const styles[] = {"", "disc", "circle", "square", "decimal", "a", "A", "i", "I"};
    const QTextListFormat f = list.format();
    QString s = QStringLiteral(" list:%1/%2").arg(QLatin1String(styles[-f.style()])).arg(f.indent());
    // The styles from ListDecimal downwards are the numbered ones. Their prefix and suffix print
    // only when they differ from an empty prefix and a "." suffix; for example, "(" with ")" adds
    // " '(#)'".
    if (f.style() <= QTextListFormat::ListDecimal && (f.numberPrefix() != QString() || f.numberSuffix() != u"."))
        s += QStringLiteral(" '%1#%2'").arg(f.numberPrefix(), f.numberSuffix());
    // Custom RTF list properties are appended when set: the bullet text as it is, and the start
    // number after "from".
    if (f.hasProperty(RtfProperty::ListBullet))
        s += QLatin1String(" ") + f.stringProperty(RtfProperty::ListBullet);
    if (f.hasProperty(RtfProperty::ListStart))
        s += QStringLiteral(" from %1").arg(f.intProperty(RtfProperty::ListStart));
    return s;
}

// A table's line: its size, column widths, and spans as row,column:rows x columns.
inline QString tableOf(const QTextTable &table)
{
    QStringList widths;
    for (const QTextLength &w : table.format().columnWidthConstraints())
        widths << QString::number(w.rawValue());
    // Widths print their raw values whatever their QTextLength type, so a fixed width of 100 and a
    // width of 100 percent read alike.
    QString s = QStringLiteral("table %1x%2 [%3]").arg(table.rows()).arg(table.columns()).arg(widths.join(u' '));
    for (int r = 0; r < table.rows(); ++r) {
        for (int c = 0; c < table.columns(); ++c) {
            const QTextTableCell cell = table.cellAt(r, c);
            // On a covered position, cellAt returns the spanning cell, whose row and column are
            // those of its top-left corner. So each merged cell is listed once: a 2x2 merge at the
            // origin gives " 0,0:2x2" and nothing for the three positions it covers.
            if (cell.row() == r && cell.column() == c && (cell.rowSpan() > 1 || cell.columnSpan() > 1))
                s += QStringLiteral(" %1,%2:%3x%4").arg(r).arg(c).arg(cell.rowSpan()).arg(cell.columnSpan());
        }
    }
    return s;
}

// One line per paragraph ("P", its alignment, "page" for a page break
// before it, margins in pixels, its list, its cell) and one per stretch of
// text in one style or per picture; a line for each table before its first
// paragraph.
inline QStringList describe(const QTextDocument &doc)
{
    QStringList out;
    // Holds the table of the previous block, so a table's line is written only when its first
    // paragraph is reached, not once per cell.
    const QTextTable *lastTable = nullptr;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        const QTextBlockFormat bf = block.blockFormat();
        // Only the horizontal part of the alignment is kept. Left and absolute alignment print
        // nothing.
        const Qt::Alignment a = bf.alignment() & Qt::AlignHorizontal_Mask;
        const QTextTable *table = QTextCursor(block).currentTable();
        if (table && table != lastTable)
            out << tableOf(*table);
        lastTable = table;
        QString p = QStringLiteral("P");
        if (table) {
            // The block's position finds its cell, which is printed as the row and column of the
            // cell's top-left corner.
            const QTextTableCell cell = table->cellAt(block.position());
            p += QStringLiteral(" cell %1,%2").arg(cell.row()).arg(cell.column());
        }
        p += a == Qt::AlignHCenter  ? QLatin1String(" centre")
            : a == Qt::AlignRight   ? QLatin1String(" right")
            : a == Qt::AlignJustify ? QLatin1String(" justify")
                                    : QLatin1String("");
        if (bf.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
            p += QLatin1String(" page");
        // Only nonzero margins print, each with one decimal; for example, a left margin of 36
        // reads " left=36.0".
        const std::pair<const char *, double> margins[] = {{"left", bf.leftMargin()},
                                                           {"right", bf.rightMargin()},
                                                           {"first", bf.textIndent()},
                                                           {"before", bf.topMargin()},
                                                           {"after", bf.bottomMargin()}};
        for (const auto &[name, value] : margins) {
            if (value != 0)
                p += QStringLiteral(" %1=%2").arg(QLatin1String(name)).arg(value, 0, 'f', 1);
        }
        if (const QTextList *list = block.textList())
            p += listOf(*list);
        // A paragraph holding only its separator has no fragment to show its style. So a point
        // size set on the empty paragraph itself, when it differs from the default, is printed as
        // " mark <size>".
        if (block.length() <= 1 && block.charFormat().hasProperty(QTextFormat::FontPointSize)
            && block.charFormat().fontPointSize() != doc.defaultFont().pointSizeF())
            p += QStringLiteral(" mark %1").arg(block.charFormat().fontPointSize());
        out << p;
        QString style;
        QString text;
        // Writes the run gathered so far as one line and starts a new run. An empty run prints
        // nothing, which also covers the first fragment, when style is still empty.
        auto flush = [&] {
            if (!text.isEmpty())
                out << QStringLiteral("  %1: %2").arg(style, text);
            text.clear();
        };
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat f = fragment.charFormat();
            if (f.isImageFormat()) {
                flush();
                // A fragment of identical adjacent pictures holds one object character per
                // picture, so a fragment of length 3 prints three picture lines.
                for (int i = 0; i < fragment.length(); ++i)
                    out << QLatin1String("  ") + pictureOf(doc, f.toImageFormat());
                continue;
            }
            // Hidden text is a single object that carries its text in a property. It prints in
            // brackets with that text instead of merging into the surrounding run.
            if (f.objectType() == HiddenTextObject) {
                flush();
                out << QStringLiteral("  [hidden %1: %2]")
                           .arg(styleOf(doc, f), f.stringProperty(RtfProperty::HiddenText));
                continue;
            }
            const QString s = styleOf(doc, f);
            // Neighbouring fragments that Qt keeps apart over properties styleOf does not print
            // describe alike, so they are merged into one run.
            if (s != style)
                flush();
            style = s;
            text += fragment.text();
        }
        // Writes the block's last run before the next paragraph's line.
        flush();
    }
    return out;
}

// The text as stored: paragraphs on lines, line breaks as '|', pictures as U+FFFC.
inline QString plainText(const QTextDocument &doc)
{
    QStringList blocks;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next())
        blocks << block.text();
    // block.text() holds line breaks as U+2028. Turning them into '|' keeps each paragraph on a
    // single line of the result.
    return blocks.join(u'\n').replace(QChar::LineSeparator, u'|');
}

inline QByteArray imageBytes(const QImage &image, const char *format, int quality = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Encodes the image in the named format at the given quality, where -1 leaves the choice to
    // the writer. If saving writes nothing, the result is empty.
    image.save(&buffer, format, quality);
    return bytes;
}

inline QImage testImage(int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QPainter painter(&image);
    // Paints the top-left quarter black over the given colour, so pictures of the same size differ
    // by colour and none is a single flat colour. Halves round down: a 5x3 image gets a 2x1 black
    // corner.
    painter.fillRect(0, 0, width / 2, height / 2, Qt::black);
    return image;
}

inline QByteArray hexLines(const QByteArray &data, int perLine)
{
    QByteArray hex = data.toHex();
    QByteArray out;
    // perLine counts hex digits, not bytes. Each line ends in CR LF and the last one may be
    // shorter: the three bytes AA BB CC at 4 digits per line give "aabb\r\ncc\r\n".
    for (qsizetype i = 0; i < hex.size(); i += perLine)
        out += hex.mid(i, perLine) + "\r\n";
    return out;
}

// A placeable Windows metafile header and a few records: Qt cannot show it,
// so it must be kept as it came.
inline QByteArray metafileBytes(int seed)
{
    QByteArray wmf("\xd7\xcd\xc6\x9a\x00\x00\x00\x00\x00\x00\x10\x00\x10\x00\xa0\x05\x00\x00\x00\x00", 20);
    // The forty bytes after the 20-byte header step by 31 for each seed value, so seeds 0 to 255
    // all give different data of the same length, 60 bytes.
    for (int i = 0; i < 40; ++i)
        wmf.append(char(seed * 31 + i * 7));
    return wmf;
}

} // namespace rtftest
