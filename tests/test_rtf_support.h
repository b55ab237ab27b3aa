#pragma once

// Helpers shared by the rich-text tests: a readable description of a
// document to compare, and picture bytes made on the spot.

#include "rtf_picture.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>
#include <QPainter>
#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

namespace rtftest {

inline QString hexOf(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().left(8));
}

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
    QString s = QStringLiteral("%1 %2").arg(family).arg(size);
    if (f.fontWeight() >= QFont::DemiBold)
        s += QLatin1String(" b");
    if (f.fontItalic())
        s += QLatin1String(" i");
    if (f.fontUnderline())
        s += QLatin1String(" u");
    if (f.fontStrikeOut())
        s += QLatin1String(" s");
    if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript)
        s += QLatin1String(" sup");
    if (f.verticalAlignment() == QTextCharFormat::AlignSubScript)
        s += QLatin1String(" sub");
    if (f.foreground().style() != Qt::NoBrush)
        s += QLatin1String(" fg") + f.foreground().color().name();
    if (f.background().style() != Qt::NoBrush)
        s += QLatin1String(" bg") + f.background().color().name();
    return s;
}

inline QString pictureOf(const QTextDocument &doc, const QTextImageFormat &f)
{
    const QImage image = PictureImage(doc, f);
    const bool placeholder = f.name().endsWith(QLatin1String("placeholder"));
    return QStringLiteral("[picture %1x%2 %3]")
        .arg(f.width())
        .arg(f.height())
        .arg(placeholder || image.isNull()
                 ? QLatin1String("kept ") + hexOf(f.property(PictureProperty::Data).toByteArray())
                 : QLatin1String("shown ") + pixelsOf(image));
}

// One line per paragraph ("P", its alignment, "page" for a page break
// before it) and one per stretch of text in one style or per picture.
inline QStringList describe(const QTextDocument &doc)
{
    QStringList out;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        const QTextBlockFormat bf = block.blockFormat();
        const Qt::Alignment a = bf.alignment() & Qt::AlignHorizontal_Mask;
        QString p = QStringLiteral("P");
        p += a == Qt::AlignHCenter ? QLatin1String(" centre")
           : a == Qt::AlignRight   ? QLatin1String(" right")
           : a == Qt::AlignJustify ? QLatin1String(" justify")
                                   : QLatin1String("");
        if (bf.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
            p += QLatin1String(" page");
        out << p;
        QString style;
        QString text;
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
                for (int i = 0; i < fragment.length(); ++i)
                    out << QLatin1String("  ") + pictureOf(doc, f.toImageFormat());
                continue;
            }
            const QString s = styleOf(doc, f);
            if (s != style)
                flush();
            style = s;
            text += fragment.text();
        }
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
    return blocks.join(u'\n').replace(QChar::LineSeparator, u'|');
}

inline QByteArray imageBytes(const QImage &image, const char *format, int quality = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
    return bytes;
}

inline QImage testImage(int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QPainter painter(&image);
    painter.fillRect(0, 0, width / 2, height / 2, Qt::black);
    return image;
}

inline QByteArray hexLines(const QByteArray &data, int perLine)
{
    QByteArray hex = data.toHex();
    QByteArray out;
    for (qsizetype i = 0; i < hex.size(); i += perLine)
        out += hex.mid(i, perLine) + "\r\n";
    return out;
}

// A placeable Windows metafile header and a few records: Qt cannot show it,
// so it must be kept as it came.
inline QByteArray metafileBytes(int seed)
{
    QByteArray wmf("\xd7\xcd\xc6\x9a\x00\x00\x00\x00\x00\x00\x10\x00\x10\x00\xa0\x05\x00\x00\x00\x00", 20);
    for (int i = 0; i < 40; ++i)
        wmf.append(char(seed * 31 + i * 7));
    return wmf;
}

} // namespace rtftest
