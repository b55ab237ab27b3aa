#pragma once

#include "text_codecs.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// How an imported file whose encoding is left to the program is read. A
// byte-order mark says UTF-8, UTF-16 LE or UTF-16 BE. Without one the file
// is UTF-8 when its bytes are valid UTF-8, and also when they are but for a
// few bytes (at most 10,000, and four characters of more than one byte for
// each; those few then read as U+FFFD); else it is Windows-1252, the code
// page of files made on Western Windows systems.
struct FoundEncoding
{
    QString name; // for DecodeText
    qsizetype markLength = 0;
    qsizetype replacedBytes = 0; // of the bytes after the mark
};
FoundEncoding FindImportEncoding(QByteArrayView bytes);

// The text of an imported file in the encoding of an iconv name, or, for an
// empty name, as FindImportEncoding finds it. A UTF-8 byte-order mark is
// dropped when the file is read as UTF-8. Throws AppError when the system
// does not know the encoding.
DecodedText DecodeImportTextCounted(const QByteArray &bytes, const QString &encodingName = {});
QString DecodeImportText(const QByteArray &bytes);

// Windows-1252 bytes as text.
QString DecodeWindows1252(QByteArrayView bytes);
