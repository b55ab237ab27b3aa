#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <limits>

class CodePage;

// Text made from a file's bytes. A byte that is no text in the encoding, or
// starts a character cut short, reads as U+FFFD and is counted.
struct DecodedText
{
    QString text;
    qsizetype replacedBytes = 0;
};

// The same as UTF-8, for readers that split text at ASCII characters.
struct DecodedUtf8
{
    QByteArray utf8;
    qsizetype replacedBytes = 0;
};

// An encoding the import offers.
struct ImportEncoding
{
    const char *caption; // shown through Tr()
    QString iconvName; // empty for Automatic
};
// Automatic first, then UTF-8, the Windows and ISO code pages, Shift JIS and GBK.
const QList<ImportEncoding> &ImportEncodings();

// Decodes bytes in the encoding of an iconv name. UTF-8, UTF-16LE, UTF-16BE
// and the single-byte encodings of ImportEncodings() are read without iconv;
// a byte-order mark is text like any other. Throws AppError when the system
// does not know the encoding.
DecodedText DecodeText(QByteArrayView bytes, const QString &encodingName);
DecodedUtf8 DecodeToUtf8(QByteArrayView bytes, const QString &encodingName);

bool IsUtf8Name(const QString &encodingName);
// True when the bytes are well-formed UTF-8: no overlong forms, surrogates,
// code points past U+10FFFF or sequences cut short.
bool IsValidUtf8(QByteArrayView bytes);
// The table of a single-byte encoding of ImportEncodings(), whose ASCII bytes
// stand for themselves; null for the others.
const CodePage *SingleByteEncoding(const QString &encodingName);
// Bytes a single-byte code page leaves without a character.
qsizetype CountUndefinedBytes(QByteArrayView bytes, const CodePage &page);
QString DecodeSingleByte(QByteArrayView bytes, const CodePage &page);

// The length of the well-formed UTF-8 sequence at p, or 0 when there is
// none: overlong forms, surrogates, code points past U+10FFFF and sequences
// cut short are not.
inline qsizetype Utf8SequenceLength(const unsigned char *p, const unsigned char *end)
{
    const unsigned char c = *p;
    if (c < 0x80)
        return 1;
    qsizetype length;
    unsigned char low = 0x80, high = 0xBF; // the range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        if (c == 0xE0)
            low = 0xA0;
        else if (c == 0xED)
            high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        if (c == 0xF0)
            low = 0x90;
        else if (c == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    if (end - p < length || p[1] < low || p[1] > high)
        return 0;
    for (qsizetype i = 2; i < length; ++i) {
        if (p[i] < 0x80 || p[i] > 0xBF)
            return 0;
    }
    return length;
}

// How bytes fare when read as UTF-8: characters of more than one byte, and
// bytes that start no well-formed sequence. The count stops once there are
// more bad bytes than enough.
struct Utf8Census
{
    qsizetype multiByteCharacters = 0;
    qsizetype badBytes = 0;
};
Utf8Census CensusUtf8(QByteArrayView bytes, qsizetype enoughBadBytes = std::numeric_limits<qsizetype>::max());
// Well-formed UTF-8 as text. Unlike QString::fromUtf8 it keeps a U+FEFF at
// the start: only a file's first one is a byte-order mark, and the readers
// drop that one themselves.
QString Utf8ToText(QByteArrayView bytes);
// UTF-8 with each byte that starts no well-formed sequence read as U+FFFD.
QString DecodeUtf8Replacing(QByteArrayView bytes, qsizetype *replacedBytes = nullptr);
// The same as UTF-8 bytes.
QByteArray ReplaceBadUtf8(QByteArrayView bytes, qsizetype *replacedBytes = nullptr);
