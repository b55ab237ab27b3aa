#pragma once

#include <QByteArray>
#include <QImage>
#include <QTextFormat>

class QTextCursor;
class QTextDocument;

// A picture in a note is an image format whose properties keep the bytes it
// came as and the RTF words that name their format, so that it is written
// back unchanged. The document holds the decoded image as a resource under
// the format's name; a metafile is drawn by the metafile helper
// (metafile_render.h), and a picture that cannot be shown shows a
// placeholder of the picture's size instead.
namespace PictureProperty {
constexpr int Data = QTextFormat::UserProperty + 0x5201; // QByteArray
constexpr int Tag = QTextFormat::UserProperty + 0x5202; // QByteArray, e.g. "\pngblip\picw40\pich30"
} // namespace PictureProperty

// What makes a character a picture: a format that keeps these is one.
inline constexpr int PictureProperties[] = {QTextFormat::ObjectType,  QTextFormat::ImageName, QTextFormat::ImageWidth,
                                            QTextFormat::ImageHeight, PictureProperty::Data,  PictureProperty::Tag};

// What the first bytes of picture data say it is, whatever its tag claims.
enum class PictureKind { Unknown, Png, Jpeg, Gif, Bmp, Emf, Wmf };
PictureKind SniffPicture(const QByteArray &data);

// One picture group as read from RTF.
struct PictureSource
{
    QByteArray data;
    QByteArray tag; // the format words as they came
    bool dib = false; // a bitmap without its file header (\dibitmap)
    bool metafileUnits = false; // \picw and \pich in hundredths of a millimetre
    int picw = 0;
    int pich = 0;
    int goalWidth = 0; // twips
    int goalHeight = 0;
    int scaleX = 100; // percent
    int scaleY = 100;
};

// Decoded picture pixels per document read or paste: 128 MB at 32 bits a
// pixel, 256 MB for the 64-bit images of 16-bit PNGs.
constexpr qint64 DocumentPixelBudget = 32LL * 1024 * 1024;

// The format of a picture ready to insert, its image added to the document.
// Decoding stops once pixelBudget pixels have been decoded: later pictures
// show the placeholder, so that a small file cannot claim gigabytes.
QTextImageFormat PreparePicture(QTextDocument &document, const PictureSource &source, qint64 &pixelBudget);

// Inserts an image as the editor does with a pasted one; it is kept as PNG.
void InsertPicture(QTextCursor &cursor, const QImage &image);

// The image shown for a picture format, or a null image when there is none.
QImage PictureImage(const QTextDocument &document, const QTextImageFormat &format);
