/*
 * Turns RTF picture data into image formats whose decoded image is registered as a document
 * resource, and inserts pasted images the same way. PreparePicture sniffs the bytes, sends
 * metafiles to prepareMetafile and raster data through decode, and names each resource by a hash
 * of its bytes, so identical pictures share one resource. Each decode spends from a pixel budget
 * the caller passes by reference across a whole read. Pictures that fail or exceed it show a
 * shared placeholder at their intended size, while keeping their original bytes and tag for
 * writing back. PictureImage reads the resource for a format back as a QImage.
 */
#include "rtf_picture.h"

#include "metafile_drawing.h"
#include "metafile_render.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace {

// Twips become pixels by division, so a goal of 1440 twips is 96 pixels.
constexpr int TwipsPerPixel = 15; // at 96 pixels an inch
// Either side above this is rejected from the header, before any pixels are allocated.
constexpr int MaxSide = 16384;
constexpr double MaxDisplaySide = 32000;
constexpr double DefaultDisplaySide = 32;
constexpr double MaxMetafileSide = 4096; // drawn no larger; the document scales it up

quint32 le32(const QByteArray &d, qsizetype at)
{
    // Out-of-range reads give 0, so short data fails the magic checks instead of reading past the
    // end.
    if (at < 0 || at + 4 > d.size())
        return 0;
    const auto *u = reinterpret_cast<const uchar *>(d.constData() + at);
    return quint32(u[0]) | quint32(u[1]) << 8 | quint32(u[2]) << 16 | quint32(u[3]) << 24;
}

quint16 le16(const QByteArray &d, qsizetype at)
{
    if (at < 0 || at + 2 > d.size())
        return 0;
    const auto *u = reinterpret_cast<const uchar *>(d.constData() + at);
    return quint16(u[0] | u[1] << 8);
}

// A BMP file made from a device-independent bitmap by putting the file
// header in front, so that Qt's BMP reader takes it.
QByteArray bmpFromDib(const QByteArray &dib)
{
    // The DIB starts with its header size. A 12-byte core header keeps 16-bit fields and 3-byte
    // palette entries; larger headers have 4-byte entries.
    const quint32 headerSize = le32(dib, 0);
    if (headerSize < 12 || headerSize > quint32(dib.size()))
        return {};
    quint32 bitCount;
    quint32 paletteBytes = 0;
    if (headerSize == 12) {
        bitCount = le16(dib, 10);
        if (bitCount <= 8)
            paletteBytes = (1u << bitCount) * 3;
    } else {
        bitCount = le16(dib, 14);
        const quint32 compression = le32(dib, 16);
        quint32 colours = le32(dib, 32);
        // A colour count of 0 means the full palette for bit counts up to 8, and the count is
        // capped at 256.
        if (colours == 0 && bitCount <= 8)
            colours = 1u << bitCount;
        if (colours > 256)
            colours = 256;
        paletteBytes = colours * 4;
        // After a 40-byte header, compression 3 adds 12 bytes and 6 adds 16 before the pixels.
        if (headerSize == 40 && (compression == 3 || compression == 6))
            paletteBytes += compression == 3 ? 12 : 16;
    }
    // This is where pixels begin in the file. An 8-bit DIB with a 40-byte header and 256 colours
    // gives 14+40+1024 = 1078.
    const quint32 offset = 14 + headerSize + paletteBytes;
    QByteArray bmp;
    bmp.reserve(dib.size() + 14);
    bmp.append("BM");
    const quint32 fileSize = quint32(dib.size()) + 14;
    // The 14-byte file header is "BM", the file size, four zero bytes, then the pixel offset, all
    // little-endian.
    const char header[12] = {
        char(fileSize), char(fileSize >> 8), char(fileSize >> 16), char(fileSize >> 24), 0, 0, 0, 0,
        char(offset),   char(offset >> 8),   char(offset >> 16),   char(offset >> 24)};
    bmp.append(header, sizeof header);
    bmp.append(dib);
    return bmp;
}

QImage decode(const QByteArray &data, const char *format, qint64 &pixelBudget)
{
    // QBuffer needs a non-const array, hence the copy.
    QByteArray copy = data;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    // size() reads only the header, so the size and budget checks come before decoding.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() <= 0 || size.height() <= 0 || size.width() > MaxSide || size.height() > MaxSide)
        return {};
    const qint64 pixels = qint64(size.width()) * size.height();
    if (pixels > pixelBudget)
        return {};
    // The budget is spent before read(), so a decode that then fails still uses its pixels.
    pixelBudget -= pixels;
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return {};
    return image;
}

QByteArray encodePng(const QImage &image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

QByteArray sizeWords(const char *kind, QSize size)
{
    // For example, "\pngblip" at 40x30 gives "\pngblip\picw40\pich30".
    return QByteArray(kind) + "\\picw" + QByteArray::number(size.width()) + "\\pich"
        + QByteArray::number(size.height());
}

QString nameFor(const QByteArray &data)
{
    // Names come from the MD5 hex of the bytes, so the same bytes always map to the same resource.
    return QStringLiteral("ravelstock-picture:")
        + QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex());
}

const QString PlaceholderName = QStringLiteral("ravelstock-picture:placeholder");

QImage placeholder()
{
    // A 48x48 grey box with a cross. The format's width and height stretch it to the picture's
    // size.
    QImage image(48, 48, QImage::Format_RGB32);
    image.fill(QColor(0xE8, 0xE8, 0xE8));
    QPainter painter(&image);
    painter.setPen(QColor(0x90, 0x90, 0x90));
    painter.drawRect(0, 0, 47, 47);
    painter.drawLine(0, 0, 47, 47);
    painter.drawLine(0, 47, 47, 0);
    return image;
}

double side(int goal, int scale, double natural)
{
    // A goal of 2880 twips at scale 50 gives 192 and then 96. A zero or NaN result falls back to
    // 32, and anything else is clamped to 1..32000.
    double v = goal > 0 ? double(goal) / TwipsPerPixel : natural;
    if (scale > 0 && scale != 100)
        v = v * std::min(scale, 100000) / 100.0;
    if (!(v > 0))
        return DefaultDisplaySide;
    return std::clamp(v, 1.0, MaxDisplaySide);
}

// The size on the page: the goal and scale the note gives, else the decoded
// image's size, else \picw and \pich.
QSizeF shownSize(const PictureSource &source, const QImage &image)
{
    double naturalWidth = image.isNull() ? source.picw : image.width();
    double naturalHeight = image.isNull() ? source.pich : image.height();
    // Without a decoded image, metafile units (hundredths of a millimetre) become 96-dpi pixels:
    // 2540 becomes 96.
    if (image.isNull() && source.metafileUnits) {
        naturalWidth = naturalWidth * 96 / 2540;
        naturalHeight = naturalHeight * 96 / 2540;
    }
    return {side(source.goalWidth, source.scaleX, naturalWidth), side(source.goalHeight, source.scaleY, naturalHeight)};
}

QString placeholderIn(QTextDocument &document)
{
    // The placeholder is added once per document and then shared under its fixed name.
    if (document.resource(QTextDocument::ImageResource, QUrl(PlaceholderName)).isNull())
        document.addResource(QTextDocument::ImageResource, QUrl(PlaceholderName), placeholder());
    return PlaceholderName;
}

QTextImageFormat pictureFormat(const QString &name, QSizeF size, const QByteArray &data, const QByteArray &tag)
{
    QTextImageFormat format;
    format.setName(name);
    format.setWidth(size.width());
    format.setHeight(size.height());
    // The original bytes and tag travel with the format, so the picture can be written back as it
    // came.
    format.setProperty(PictureProperty::Data, data);
    format.setProperty(PictureProperty::Tag, tag);
    return format;
}

// A metafile is drawn by the helper at the size it is shown at, so each size
// is an image of its own; it keeps that size and its bytes whether shown or not.
QTextImageFormat prepareMetafile(QTextDocument &document, const PictureSource &source, PictureKind kind,
                                 qint64 &pixelBudget)
{
    // Passing a null image makes the size come from the goal, scale or \picw and \pich.
    const QSizeF shown = shownSize(source, {});
    // A picture shown at 8000x2000 gets scale 0.512 and is drawn at 4096x1024.
    const double scale = std::min(1.0, MaxMetafileSide / std::max(shown.width(), shown.height()));
    const QSize size(std::max(1, int(std::lround(shown.width() * scale))),
                     std::max(1, int(std::lround(shown.height() * scale))));
    // The drawn size is part of the name, so each size of one metafile is its own resource.
    QString name = nameFor(source.data) + QStringLiteral("-%1x%2").arg(size.width()).arg(size.height());
    QTextImageFormat existing;
    existing.setName(name);
    // An image already present under this name is reused without drawing or spending the budget.
    QImage image = PictureImage(document, existing);
    const qint64 pixels = qint64(size.width()) * size.height();
    const MetafileDrawing drawing = MetafileDrawingOf(document);
    // Not drawn, a picture still spends its pixels, so that the others fare as they would.
    if (image.isNull() && pixels <= pixelBudget) {
        pixelBudget -= pixels;
        std::optional<QImage> drawn;
        // With drawing set to Never, the empty image leads to the placeholder below.
        if (drawing == MetafileDrawing::Never)
            drawn = QImage();
        if (drawing == MetafileDrawing::Later) {
            // If the helper has no cached drawing and the request is accepted, the placeholder is
            // shown now under this name. If the request is refused, the metafile is rendered right
            // away.
            drawn = CachedMetafile(kind, source.data, size);
            // Shown at once: the placeholder stands under the picture's own name until it comes.
            if (!drawn && RequestMetafile(document, kind, source.data, size, name)) {
                document.addResource(QTextDocument::ImageResource, QUrl(name), placeholder());
                return pictureFormat(name, shown, source.data, source.tag);
            }
        }
        image = drawn ? *drawn : RenderMetafile(kind, source.data, size);
        if (!image.isNull())
            document.addResource(QTextDocument::ImageResource, QUrl(name), image);
    }
    // Over budget or undrawable, the format still keeps the shown size and original data.
    if (image.isNull())
        name = placeholderIn(document);
    return pictureFormat(name, shown, source.data, source.tag);
}

} // namespace

PictureKind SniffPicture(const QByteArray &data)
{
    // Checks go by content, not by the RTF tag. A BMP needs more than 26 bytes and an info header
    // size of at least 12.
    if (data.startsWith("\x89PNG\r\n\x1a\n"))
        return PictureKind::Png;
    if (data.startsWith("\xff\xd8\xff"))
        return PictureKind::Jpeg;
    if (data.startsWith("GIF87a") || data.startsWith("GIF89a"))
        return PictureKind::Gif;
    if (data.startsWith("BM") && data.size() > 26 && le32(data, 14) >= 12)
        return PictureKind::Bmp;
    if (le32(data, 0) == 1 && le32(data, 40) == 0x464D4520) // " EMF"
        return PictureKind::Emf;
    // Two header forms are recognised as WMF.
    if (le32(data, 0) == 0x9AC6CDD7 || ((le16(data, 0) == 1 || le16(data, 0) == 2) && le16(data, 2) == 9))
        return PictureKind::Wmf;
    return PictureKind::Unknown;
}

QTextImageFormat PreparePicture(QTextDocument &document, const PictureSource &source, qint64 &pixelBudget)
{
    const PictureKind kind = SniffPicture(source.data);
    if (kind == PictureKind::Emf || kind == PictureKind::Wmf)
        return prepareMetafile(document, source, kind, pixelBudget);
    QByteArray data = source.data;
    QByteArray tag = source.tag;
    QString name = nameFor(data);
    // A resource already under the hash name is reused without decoding or spending the budget.
    QImage image = PictureImage(document, [&] {
        QTextImageFormat f;
        f.setName(name);
        return f;
    }());
    if (image.isNull()) {
        switch (kind) {
        case PictureKind::Png:
            image = decode(data, "png", pixelBudget);
            break;
        case PictureKind::Jpeg:
            image = decode(data, "jpeg", pixelBudget);
            break;
        case PictureKind::Gif:
            image = decode(data, "gif", pixelBudget);
            break;
        case PictureKind::Bmp:
            image = decode(data, "bmp", pixelBudget);
            break;
        default:
            // Unrecognised bytes are decoded only when marked as a header-less bitmap. Otherwise
            // they stay undecoded and show the placeholder.
            if (source.dib)
                image = decode(bmpFromDib(data), "bmp", pixelBudget);
            break;
        }
        if (!image.isNull())
            document.addResource(QTextDocument::ImageResource, QUrl(name), image);
    }
    if (!image.isNull() && (kind == PictureKind::Gif || kind == PictureKind::Bmp)) {
        // Written as PNG, the one lossless format every reader takes.
        data = encodePng(image);
        name = nameFor(data);
        document.addResource(QTextDocument::ImageResource, QUrl(name), image);
    }
    // For decoded PNG, GIF, BMP and JPEG, the tag is rebuilt from the real format and pixel size.
    // A decoded DIB keeps its original tag.
    if (!image.isNull()) {
        if (kind == PictureKind::Png || kind == PictureKind::Gif || kind == PictureKind::Bmp)
            tag = sizeWords("\\pngblip", image.size());
        else if (kind == PictureKind::Jpeg)
            tag = sizeWords("\\jpegblip", image.size());
    } else {
        name = placeholderIn(document);
    }
    return pictureFormat(name, shownSize(source, image), data, tag);
}

void InsertPicture(QTextCursor &cursor, const QImage &image)
{
    QTextDocument *document = cursor.document();
    // Without a document or with a null image, nothing is inserted.
    if (!document || image.isNull())
        return;
    const QByteArray png = encodePng(image);
    QTextImageFormat format;
    format.setName(nameFor(png));
    document->addResource(QTextDocument::ImageResource, QUrl(format.name()), image);
    format.setWidth(image.width());
    format.setHeight(image.height());
    format.setProperty(PictureProperty::Data, png);
    format.setProperty(PictureProperty::Tag, sizeWords("\\pngblip", image.size()));
    cursor.insertImage(format);
}

QImage PictureImage(const QTextDocument &document, const QTextImageFormat &format)
{
    // An empty name is not looked up.
    if (format.name().isEmpty())
        return {};
    const QVariant resource = document.resource(QTextDocument::ImageResource, QUrl(format.name()));
    // A resource may be a QImage, a QPixmap or encoded bytes. Any other type, or no resource at
    // all, gives a null image.
    switch (resource.typeId()) {
    case QMetaType::QImage:
        return resource.value<QImage>();
    case QMetaType::QPixmap:
        return resource.value<QPixmap>().toImage();
    case QMetaType::QByteArray:
        return QImage::fromData(resource.toByteArray());
    default:
        return {};
    }
}
