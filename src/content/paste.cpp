#include "paste.h"

#include "rtf_picture.h"

#include <QImage>
#include <QMimeData>
#include <QStringList>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>

#include <algorithm>

namespace {

const QStringList EmfTypes = {QStringLiteral("image/emf"), QStringLiteral("image/x-emf")};
const QStringList WmfTypes = {QStringLiteral("image/wmf"), QStringLiteral("image/x-wmf"),
                              QStringLiteral("windows/x-wmf")};

qint32 le32(const QByteArray &d, qsizetype at)
{
    const auto *p = reinterpret_cast<const uchar *>(d.constData() + at);
    return qint32(quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24);
}

qint16 le16(const QByteArray &d, qsizetype at)
{
    const auto *p = reinterpret_cast<const uchar *>(d.constData() + at);
    return qint16(quint16(p[0]) | quint16(p[1]) << 8);
}

QByteArray firstOf(const QMimeData &mime, const QStringList &types)
{
    for (const QString &type : types) {
        if (mime.hasFormat(type))
            return mime.data(type);
    }
    return {};
}

// A metafile on offer, as the RTF picture it becomes; its size, in
// hundredths of a millimetre, comes from its own header.
bool metafileSource(const QMimeData &mime, PictureSource &source)
{
    QByteArray data = firstOf(mime, EmfTypes);
    if (!data.isEmpty() && SniffPicture(data) == PictureKind::Emf && data.size() >= 40) {
        source.picw = le32(data, 32) - le32(data, 24); // the frame
        source.pich = le32(data, 36) - le32(data, 28);
        source.tag = "\\emfblip";
    } else {
        data = firstOf(mime, WmfTypes);
        if (data.isEmpty() || SniffPicture(data) != PictureKind::Wmf)
            return false;
        if (le32(data, 0) == qint32(0x9AC6CDD7)) {
            // RTF holds the metafile without its placeable header.
            if (data.size() <= 22)
                return false;
            const int inch = quint16(le16(data, 14));
            if (inch > 0) {
                source.picw = (le16(data, 10) - le16(data, 6)) * 2540 / inch;
                source.pich = (le16(data, 12) - le16(data, 8)) * 2540 / inch;
            }
            data = data.mid(22);
        }
        source.tag = "\\wmetafile8";
    }
    source.data = data;
    source.metafileUnits = true;
    source.picw = std::max(source.picw, 0);
    source.pich = std::max(source.pich, 0);
    source.tag += "\\picw" + QByteArray::number(source.picw) + "\\pich" + QByteArray::number(source.pich);
    return true;
}

QString plainText(const QMimeData &mime)
{
    QString text = mime.hasText() ? mime.text()
                 : mime.hasHtml() ? QTextDocumentFragment::fromHtml(mime.html()).toPlainText()
                                  : QString();
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

// The style typed text would take: after a picture that is the picture's
// format, which must not pass on to text.
QTextCharFormat textFormat(const QTextCursor &cursor)
{
    QTextCharFormat format = cursor.charFormat();
    if (format.isImageFormat()) {
        for (const int property : {int(QTextFormat::ObjectType), int(QTextFormat::ImageName),
                                   int(QTextFormat::ImageWidth), int(QTextFormat::ImageHeight),
                                   PictureProperty::Data, PictureProperty::Tag})
            format.clearProperty(property);
    }
    return format;
}

} // namespace

bool CanPasteIntoNote(const QMimeData &mime)
{
    PictureSource source;
    return mime.hasImage() || metafileSource(mime, source) || !plainText(mime).isEmpty();
}

bool PasteIntoNote(QTextCursor &cursor, const QMimeData &mime)
{
    if (mime.hasImage()) {
        const QImage image = qvariant_cast<QImage>(mime.imageData());
        if (!image.isNull()) {
            InsertPicture(cursor, image);
            return true;
        }
    }
    PictureSource source;
    if (metafileSource(mime, source) && cursor.document()) {
        qint64 pixelBudget = DocumentPixelBudget;
        cursor.insertImage(PreparePicture(*cursor.document(), source, pixelBudget));
        return true;
    }
    const QString text = plainText(mime);
    if (text.isEmpty())
        return false;
    cursor.insertText(text, textFormat(cursor));
    return true;
}
