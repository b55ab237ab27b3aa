/*
 * Decodes bytes in a numbered code page into UTF-16. For single-byte pages, CodePage builds a
 * 256-entry table once: by hand for 1252 and for any page iconv cannot open, and one byte at a
 * time through iconv for the rest. For multi-byte pages it keeps an open iconv decoder, which
 * decode runs over the whole input. CodePageOfCharset maps a charset number to the code page to
 * construct, with 0 meaning none.
 */
#include "code_page.h"

#include <cerrno>
#include <iconv.h>

namespace {

constexpr char16_t Replacement = 0xFFFD;

// Windows-1252 bytes 0x80 to 0x9F; the rest of the page is Latin-1. Kept by
// hand, so that the default page needs no iconv module; the tests hold it
// against iconv's.
constexpr char16_t Windows1252High[32] = {0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                          0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
                                          0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                          0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

// Pages listed here cannot be decoded one byte at a time, so they keep a live iconv decoder
// instead of a table.
bool isMultiByte(int codePage)
{
    switch (codePage) {
    case 932:
    case 936:
    case 949:
    case 950:
    case 1361:
    case 54936:
    case 65001:
        return true;
    default:
        return false;
    }
}

// e.g. 28595 gives "ISO-8859-5", and 1251 falls through to "CP1251".
QByteArray iconvName(int codePage)
{
    if (codePage == 65001)
        return "UTF-8";
    if (codePage == 54936)
        return "GB18030";
    if (codePage == 10000)
        return "MACINTOSH";
    if (codePage == 10007)
        return "MAC-CYRILLIC";
    if (codePage == 20127)
        return "ASCII";
    if (codePage == 20866)
        return "KOI8-R";
    if (codePage == 21866)
        return "KOI8-U";
    if (codePage >= 28591 && codePage <= 28606)
        return "ISO-8859-" + QByteArray::number(codePage - 28590);
    return "CP" + QByteArray::number(codePage);
}

iconv_t openDecoder(int codePage)
{
    // Out-of-range numbers are refused without asking iconv, which then leads to the 1252
    // fallback.
    if (codePage <= 0 || codePage > 65535)
        return iconv_t(-1);
    return iconv_open("UTF-16LE", iconvName(codePage).constData());
}

// One byte through iconv, or U+FFFD when it is not a character by itself.
char16_t decodeByte(iconv_t cd, unsigned char byte)
{
    char in[1] = {char(byte)};
    char out[8];
    char *inPtr = in;
    char *outPtr = out;
    size_t inLeft = 1;
    size_t outLeft = sizeof out;
    // Resets the conversion state so nothing from the previous byte carries over.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    const size_t done = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    // Code pages with combining marks (1258) hold a base letter back until flushed.
    if (done != size_t(-1))
        iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
    // Exactly one UTF-16 unit (two bytes) must come out; a byte giving none, or a surrogate pair,
    // becomes U+FFFD.
    if (done == size_t(-1) || sizeof out - outLeft != 2)
        return Replacement;
    // The two output bytes are little-endian, matching the "UTF-16LE" the decoder was opened with.
    return char16_t(uchar(out[0]) | uchar(out[1]) << 8);
}

} // namespace

int CodePageOfCharset(int charset)
{
    switch (charset) {
    case 77:
        return 10000;
    case 78:
        return 10001;
    case 128:
        return 932;
    case 129:
        return 949;
    case 130:
        return 1361;
    case 134:
        return 936;
    case 136:
        return 950;
    case 161:
        return 1253;
    case 162:
        return 1254;
    case 163:
        return 1258;
    case 177:
        return 1255;
    case 178:
        return 1256;
    case 186:
        return 1257;
    case 204:
        return 1251;
    case 222:
        return 874;
    case 238:
        return 1250;
    case 254:
        return 437;
    case 255:
        return 850;
    default:
        // 0 makes openDecoder fail, so an unknown charset decodes with the 1252 table.
        return 0;
    }
}

CodePage::CodePage(int codePage)
{
    // The lower half is always the ASCII identity, even for pages built from iconv.
    for (int b = 0; b < 128; ++b)
        m_table[b] = char16_t(b);
    if (codePage == 1252) {
        for (int b = 128; b < 256; ++b)
            m_table[b] = b < 160 ? Windows1252High[b - 128] : char16_t(b);
        return;
    }
    iconv_t cd = openDecoder(codePage);
    // A page iconv cannot open, or a number openDecoder rejects, gets the 1252 table instead of
    // failing.
    if (cd == iconv_t(-1)) {
        for (int b = 128; b < 256; ++b)
            m_table[b] = b < 160 ? Windows1252High[b - 128] : char16_t(b);
        return;
    }
    if (isMultiByte(codePage)) {
        m_singleByte = false;
        // The decoder stays open for the object's lifetime and is closed by the destructor; the
        // table is then unused.
        m_iconv = cd;
        return;
    }
    for (int b = 128; b < 256; ++b)
        m_table[b] = decodeByte(cd, uchar(b));
    iconv_close(cd);
}

CodePage::~CodePage()
{
    if (m_iconv)
        iconv_close(iconv_t(m_iconv));
}

QString CodePage::decode(const QByteArray &bytes) const
{
    QString text;
    if (m_singleByte) {
        text.reserve(bytes.size());
        for (char c : bytes)
            text.append(QChar(m_table[uchar(c)]));
        return text;
    }
    iconv_t cd = iconv_t(m_iconv);
    // The state is reset on every call, so one decode never affects the next through a shared
    // decoder.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // No code page gives more UTF-16 units than it takes bytes.
    QByteArray out(bytes.size() * 2 + 16, Qt::Uninitialized);
    char *inPtr = const_cast<char *>(bytes.constData());
    size_t inLeft = size_t(bytes.size());
    auto flushOut = [&](char *outPtr) {
        const qsizetype units = (outPtr - out.data()) / 2;
        const auto *u = reinterpret_cast<const uchar *>(out.constData());
        for (qsizetype i = 0; i < units; ++i)
            text.append(QChar(char16_t(u[2 * i] | u[2 * i + 1] << 8)));
    };
    while (inLeft > 0) {
        char *outPtr = out.data();
        size_t outLeft = size_t(out.size());
        // iconv advances inPtr and outPtr itself; whatever it produced is appended before the
        // result is examined.
        const size_t done = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        flushOut(outPtr);
        if (done != size_t(-1))
            break;
        // E2BIG only means the buffer filled; after the flush the same buffer is reused for the
        // rest of the input.
        if (errno == E2BIG)
            continue;
        // A byte that starts no character, or a character cut off at the end.
        text.append(QChar(Replacement));
        // An invalid byte (EILSEQ) or a character cut off at the end (EINVAL) costs one U+FFFD,
        // and decoding resumes at the next byte with a fresh state.
        ++inPtr;
        --inLeft;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    char *outPtr = out.data();
    size_t outLeft = size_t(out.size());
    // A final flush emits anything the decoder still holds back after the last byte.
    iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
    flushOut(outPtr);
    return text;
}
