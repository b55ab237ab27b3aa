#include "import_text.h"

#include "code_page.h"

#include <QStringDecoder>

#include <cstring>

namespace {

QString decodeWith(QStringConverter::Encoding encoding, QByteArrayView bytes)
{
    // Stateless: a character cut off at the end becomes U+FFFD, not nothing.
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    return decoder.decode(bytes);
}

bool inRange(unsigned char c, unsigned char low, unsigned char high)
{
    return c >= low && c <= high;
}

} // namespace

bool IsValidUtf8(QByteArrayView bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto *const end = p + bytes.size();
    while (p != end) {
        // Most text is ASCII: eight bytes at a time.
        if (end - p >= 8) {
            quint64 word;
            std::memcpy(&word, p, 8);
            if ((word & 0x8080808080808080ull) == 0) {
                p += 8;
                continue;
            }
        }
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        qsizetype length;
        unsigned char low = 0x80, high = 0xBF; // the range of the second byte
        if (inRange(c, 0xC2, 0xDF)) {
            length = 2;
        } else if (inRange(c, 0xE0, 0xEF)) {
            length = 3;
            if (c == 0xE0)
                low = 0xA0;
            else if (c == 0xED)
                high = 0x9F;
        } else if (inRange(c, 0xF0, 0xF4)) {
            length = 4;
            if (c == 0xF0)
                low = 0x90;
            else if (c == 0xF4)
                high = 0x8F;
        } else {
            return false;
        }
        if (end - p < length || !inRange(p[1], low, high))
            return false;
        for (qsizetype i = 2; i < length; ++i) {
            if (!inRange(p[i], 0x80, 0xBF))
                return false;
        }
        p += length;
    }
    return true;
}

QString DecodeWindows1252(QByteArrayView bytes)
{
    static const CodePage windows1252(1252);
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char c : bytes)
        *out++ = QChar(windows1252.charOf(static_cast<unsigned char>(c)));
    return text;
}

QString DecodeImportText(const QByteArray &bytes)
{
    const QByteArrayView view(bytes);
    if (view.startsWith("\xEF\xBB\xBF"))
        return decodeWith(QStringConverter::Utf8, view.sliced(3));
    if (view.startsWith("\xFF\xFE"))
        return decodeWith(QStringConverter::Utf16LE, view.sliced(2));
    if (view.startsWith("\xFE\xFF"))
        return decodeWith(QStringConverter::Utf16BE, view.sliced(2));
    return IsValidUtf8(view) ? QString::fromUtf8(view) : DecodeWindows1252(view);
}
