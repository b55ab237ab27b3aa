#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// The text of an imported file. A byte-order mark says UTF-8, UTF-16 LE or
// UTF-16 BE. Without one the file is UTF-8 when its bytes are valid UTF-8,
// else Windows-1252, the code page of files made on Western Windows systems.
QString DecodeImportText(const QByteArray &bytes);

// True when the bytes are well-formed UTF-8: no overlong forms, surrogates,
// code points past U+10FFFF or sequences cut short.
bool IsValidUtf8(QByteArrayView bytes);

// Windows-1252 bytes as text.
QString DecodeWindows1252(QByteArrayView bytes);
