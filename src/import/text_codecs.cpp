/*
 * Turns file bytes into text, or into UTF-8 bytes, for import under a named encoding. DecodeText
 * and DecodeToUtf8 choose a path by the encoding name. UTF-8 is checked and each bad byte is
 * replaced, UTF-16 goes through QStringDecoder, four names map to CodePage tables, and every other
 * name goes through iconv. Each path counts the bytes that became U+FFFD. skipAscii underlies the
 * scans: it passes over ASCII a word at a time, so validation, the census and undefined-byte
 * counting do per-byte work only at bytes of 0x80 and above.
 */
#include "text_codecs.h"

#include "app_error.h"
#include "code_page.h"
#include "translate.h"

#include <QStringDecoder>

#include <array>
#include <cerrno>
#include <cstring>
#include <iconv.h>

namespace {

constexpr char16_t Replacement = 0xFFFD;
constexpr char ReplacementUtf8[] = "\xEF\xBF\xBD";

bool isName(const QString &name, const char *known)
{
    return name.compare(QLatin1StringView(known), Qt::CaseInsensitive) == 0;
}

bool isUtf16Name(const QString &name)
{
    return isName(name, "UTF-16LE") || isName(name, "UTF-16BE");
}

// Where the first byte past ASCII is, or the end. Most text is ASCII: 32
// bytes at a time, then the word that holds the byte.
const unsigned char *skipAscii(const unsigned char *p, const unsigned char *end)
{
    // The top bit of each of the eight bytes; a word ANDed with this is nonzero exactly when one
    // of its bytes is 0x80 or above.
    constexpr quint64 High = 0x8080808080808080ull;
    while (end - p >= 32) {
        quint64 words[4];
        std::memcpy(words, p, 32);
        // ORing the four words finds any high byte in the 32-byte block; the 8-byte loop below
        // then finds which word holds it.
        if (((words[0] | words[1] | words[2] | words[3]) & High) != 0)
            break;
        p += 32;
    }
    while (end - p >= 8) {
        quint64 word;
        std::memcpy(&word, p, 8);
        if (const quint64 high = word & High; high != 0) {
            // On little-endian the lowest set bit belongs to the earliest byte: high = 0x8000
            // gives ctz 15, so the byte is p + 1. On big-endian the byte loop below finds it.
            if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN)
                return p + __builtin_ctzll(high) / 8;
            break;
        }
        p += 8;
    }
    // Handles the last bytes that do not fill a word, and the big-endian case.
    while (p != end && *p < 0x80)
        ++p;
    return p;
}

// Where the first byte that starts no well-formed UTF-8 sequence is, or the end.
const unsigned char *firstBadUtf8Byte(const unsigned char *p, const unsigned char *end)
{
    for (;;) {
        p = skipAscii(p, end);
        if (p == end)
            return end;
        const qsizetype length = Utf8SequenceLength(p, end);
        // A length of 0 marks a byte that starts no well-formed sequence.
        if (length == 0)
            return p;
        p += length;
    }
}

DecodedText decodeUtf16(QByteArrayView bytes, const QString &name)
{
    // Stateless: an odd byte at the end becomes U+FFFD, not nothing.
    QStringDecoder decoder(isName(name, "UTF-16LE") ? QStringConverter::Utf16LE : QStringConverter::Utf16BE,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    // ConvertInitialBom keeps a leading byte order mark as U+FEFF. The count is 1 exactly when the
    // byte count is odd.
    return {decoder.decode(bytes), bytes.size() % 2};
}

DecodedUtf8 iconvToUtf8(QByteArrayView bytes, const QString &name)
{
    const QByteArray from = name.toLatin1();
    // The encoding name is passed to iconv in Latin-1; an unknown name fails here.
    iconv_t cd = iconv_open("UTF-8", from.constData());
    if (cd == iconv_t(-1))
        throw AppError(Tr("the encoding %1 is not available on this system").arg(name));
    // Closer closes the descriptor on every return and exception after this point.
    struct Closer
    {
        iconv_t cd;
        ~Closer() { iconv_close(cd); }
    } closer {cd};

    DecodedUtf8 out;
    out.utf8.reserve(bytes.size() + bytes.size() / 2 + 16);
    char *in = const_cast<char *>(bytes.data());
    size_t inLeft = size_t(bytes.size());
    std::array<char, 16384> chunk;
    while (inLeft > 0) {
        char *outPtr = chunk.data();
        size_t outLeft = chunk.size();
        const size_t done = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        // errno is saved at once, before append can change it.
        const int error = errno;
        // Output converted before an error is kept.
        out.utf8.append(chunk.data(), outPtr - chunk.data());
        // E2BIG only means the chunk is full; the loop then converts the remaining input into a
        // fresh chunk. Other errors, whether an invalid or an incomplete sequence, fall through to
        // replacement.
        if (done != size_t(-1) || error == E2BIG)
            continue;
        // One byte at a time, so that the ASCII byte after a broken
        // character, a line end or a delimiter, is read as itself.
        out.utf8.append(ReplacementUtf8, 3);
        ++out.replacedBytes;
        ++in;
        --inLeft;
        // Resets the conversion state after a byte is skipped, so the next byte is read from the
        // initial state.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    char *outPtr = chunk.data();
    size_t outLeft = chunk.size();
    // With no input, iconv writes any closing shift sequence the encoding needs.
    iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
    out.utf8.append(chunk.data(), outPtr - chunk.data());
    return out;
}

} // namespace

bool IsValidUtf8(QByteArrayView bytes)
{
    const auto *begin = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto *const end = begin + bytes.size();
    return firstBadUtf8Byte(begin, end) == end;
}

const QList<ImportEncoding> &ImportEncodings()
{
    static const QList<ImportEncoding> encodings {
        {N_("Automatic"), QString()},
        {N_("UTF-8"), QStringLiteral("UTF-8")},
        {N_("Windows-1252 (Western European)"), QStringLiteral("CP1252")},
        {N_("Windows-1250 (Central European)"), QStringLiteral("CP1250")},
        {N_("Windows-1251 (Cyrillic)"), QStringLiteral("CP1251")},
        {N_("ISO-8859-15 (Western European)"), QStringLiteral("ISO-8859-15")},
        // Windows' Shift JIS: a backslash is a backslash, not a yen sign.
        {N_("Shift JIS (Japanese)"), QStringLiteral("CP932")},
        {N_("GBK (Simplified Chinese)"), QStringLiteral("GBK")},
    };
    return encodings;
}

bool IsUtf8Name(const QString &encodingName)
{
    return isName(encodingName, "UTF-8");
}

const CodePage *SingleByteEncoding(const QString &encodingName)
{
    if (isName(encodingName, "CP1252")) {
        static const CodePage page(1252);
        return &page;
    }
    if (isName(encodingName, "CP1250")) {
        static const CodePage page(1250);
        return &page;
    }
    if (isName(encodingName, "CP1251")) {
        static const CodePage page(1251);
        return &page;
    }
    if (isName(encodingName, "ISO-8859-15")) {
        static const CodePage page(28605);
        return &page;
    }
    return nullptr;
}

qsizetype CountUndefinedBytes(QByteArrayView bytes, const CodePage &page)
{
    // True for each byte from 0x80 up that the page maps to U+FFFD; ASCII entries stay false.
    std::array<bool, 256> undefined {};
    bool any = false;
    bool onlyC1 = true;
    for (int b = 0x80; b < 256; ++b) {
        undefined[b] = page.charOf(static_cast<unsigned char>(b)) == Replacement;
        any = any || undefined[b];
        onlyC1 = onlyC1 && (!undefined[b] || b < 0xA0);
    }
    // When a page defines every byte, the count is 0 and no scan is needed.
    if (!any)
        return 0;
    qsizetype count = 0;
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto *const end = p + bytes.size();
    // The Windows code pages leave bytes 0x80 to 0x9F undefined, if any,
    // which text seldom holds: eight bytes at a time are passed over unless
    // one of them has the top bit set and the next two clear.
    while (onlyC1 && end - p >= 8) {
        quint64 word;
        std::memcpy(&word, p, 8);
        // Shifting by 1 and by 2 brings bits 6 and 5 of each byte into bit 7, so a byte passes
        // only when it has the form 100xxxxx, that is 0x80 to 0x9F. For example, 0x85 passes,
        // while 0xE9 fails because bit 6 is set.
        if ((word & ~(word << 1) & ~(word << 2) & 0x8080808080808080ull) != 0) {
            for (int i = 0; i < 8; ++i)
                count += undefined[p[i]];
        }
        p += 8;
    }
    // Handles the rest of the bytes, or all of them when undefined bytes lie above 0x9F, one high
    // byte at a time.
    while ((p = skipAscii(p, end)) != end)
        count += undefined[*p++];
    return count;
}

QString DecodeSingleByte(QByteArrayView bytes, const CodePage &page)
{
    // One QChar per byte, so the text is exactly as long as the input.
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char c : bytes)
        *out++ = QChar(page.charOf(static_cast<unsigned char>(c)));
    return text;
}

Utf8Census CensusUtf8(QByteArrayView bytes, qsizetype enoughBadBytes)
{
    Utf8Census census;
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto *const end = p + bytes.size();
    while ((p = skipAscii(p, end)) != end) {
        // Windows-1252 text mostly has one such byte between ASCII ones.
        const qsizetype length = end - p > 1 && p[1] >= 0x80 ? Utf8SequenceLength(p, end) : 0;
        if (length > 0) {
            ++census.multiByteCharacters;
            p += length;
        } else if (++census.badBytes > enoughBadBytes) {
            break;
        } else {
            ++p;
        }
    }
    return census;
}

QByteArray ReplaceBadUtf8(QByteArrayView bytes, qsizetype *replacedBytes)
{
    qsizetype replaced = 0;
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto *const end = p + bytes.size();
    QByteArray out;
    out.reserve(bytes.size());
    while (p != end) {
        const unsigned char *const bad = firstBadUtf8Byte(p, end);
        out.append(reinterpret_cast<const char *>(p), bad - p);
        if (bad == end)
            break;
        // Each bad byte becomes a three-byte U+FFFD, and checking starts again at the next byte,
        // so a broken sequence can yield several replacements.
        out.append(ReplacementUtf8, 3);
        ++replaced;
        p = bad + 1;
    }
    // A null pointer means the caller does not need the count.
    if (replacedBytes)
        *replacedBytes = replaced;
    return out;
}

QString Utf8ToText(QByteArrayView bytes)
{
    if (!bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes);
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}

QString DecodeUtf8Replacing(QByteArrayView bytes, qsizetype *replacedBytes)
{
    const auto *begin = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto *const end = begin + bytes.size();
    const unsigned char *bad = firstBadUtf8Byte(begin, end);
    // Valid input is decoded in one call, without being split into pieces.
    if (bad == end) {
        if (replacedBytes)
            *replacedBytes = 0;
        return Utf8ToText(bytes);
    }
    QString text;
    text.reserve(bytes.size());
    qsizetype replaced = 0;
    const unsigned char *p = begin;
    for (;;) {
        // Each valid run is decoded on its own; the loop ends after the last run, when no bad byte
        // remains.
        text += Utf8ToText(QByteArrayView(p, bad - p));
        if (bad == end)
            break;
        text += QChar(Replacement);
        ++replaced;
        p = bad + 1;
        bad = firstBadUtf8Byte(p, end);
    }
    if (replacedBytes)
        *replacedBytes = replaced;
    return text;
}

DecodedText DecodeText(QByteArrayView bytes, const QString &encodingName)
{
    if (IsUtf8Name(encodingName)) {
        DecodedText out;
        out.text = DecodeUtf8Replacing(bytes, &out.replacedBytes);
        return out;
    }
    if (isUtf16Name(encodingName))
        return decodeUtf16(bytes, encodingName);
    if (const CodePage *page = SingleByteEncoding(encodingName))
        return {DecodeSingleByte(bytes, *page), CountUndefinedBytes(bytes, *page)};
    // Any other name, including unknown ones, goes through iconv; an unavailable encoding throws
    // AppError.
    const DecodedUtf8 utf8 = iconvToUtf8(bytes, encodingName);
    return {Utf8ToText(utf8.utf8), utf8.replacedBytes};
}

DecodedUtf8 DecodeToUtf8(QByteArrayView bytes, const QString &encodingName)
{
    if (IsUtf8Name(encodingName)) {
        DecodedUtf8 out;
        out.utf8 = ReplaceBadUtf8(bytes, &out.replacedBytes);
        return out;
    }
    // UTF-16 and the single-byte pages are decoded to text and then encoded back to UTF-8, so
    // their counts match DecodeText's.
    if (isUtf16Name(encodingName) || SingleByteEncoding(encodingName)) {
        const DecodedText text = DecodeText(bytes, encodingName);
        return {text.text.toUtf8(), text.replacedBytes};
    }
    return iconvToUtf8(bytes, encodingName);
}
