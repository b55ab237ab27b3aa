#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

// What one paste or drop takes in at most, the bound the program's own
// files keep: a larger clipboard format or file is refused.
constexpr qint64 MaxPasteBytes = 50LL * 1024 * 1024;

// A local file that a paste or a drop brings in: regular files only, opened
// without waiting on a pipe or a device, at most MaxPasteBytes. Throws
// AppError naming the file when it cannot be read.
QByteArray ReadPastedFile(const QString &fileName);

// The same for a picture a pasted page points to: nothing, and no error,
// when it is not a regular file of PNG, JPEG, GIF or BMP, told by its first
// bytes before the rest is read.
QByteArray ReadPastedPictureFile(const QString &fileName);

// The bytes of a data: address (base64 or percent-encoded), or a null array
// when the text is not one.
QByteArray DecodeDataUrl(QStringView url);

// True for the bytes of a PNG, JPEG, GIF or BMP picture whose header gives
// a size a reader takes; metafiles and anything else are false.
bool IsBitmapPicture(const QByteArray &data);
