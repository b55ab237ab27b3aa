#include "xml_scanner.h"

#include "app_error.h"
#include "hex_digit.h"
#include "translate.h"

#include <QStringDecoder>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The first byte at or after p that may end a plain run inside an attribute
// value: the closing quote, '&', '<' or a control character (only tab, line
// feed and carriage return among these need work). Table rows are mostly
// such runs, so sixteen bytes are looked at a time.
const char *findValueStop(const char *p, const char *end, char quote)
{
#ifdef __SSE2__
    const __m128i quotes = _mm_set1_epi8(quote);
    const __m128i amp = _mm_set1_epi8('&');
    const __m128i lt = _mm_set1_epi8('<');
    const __m128i control = _mm_set1_epi8(0x0D);
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const __m128i hit =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quotes), _mm_cmpeq_epi8(v, amp)),
                         _mm_or_si128(_mm_cmpeq_epi8(v, lt), _mm_cmpeq_epi8(_mm_min_epu8(v, control), v)));
        const int mask = _mm_movemask_epi8(hit);
        if (mask)
            return p + __builtin_ctz(unsigned(mask));
        p += 16;
    }
#endif
    while (p < end && *p != quote && *p != '&' && *p != '<' && static_cast<unsigned char>(*p) > 0x0D)
        ++p;
    return p;
}

// Characters that end an element or attribute name.
struct NameStops
{
    bool table[256] = {};
    constexpr NameStops()
    {
        for (unsigned char c : {' ', '\t', '\n', '\r', '>', '/', '=', '<', '"', '\''})
            table[c] = true;
    }
};
constexpr NameStops nameStops;

bool endsName(char c)
{
    return nameStops.table[static_cast<unsigned char>(c)];
}

// The end of the name that starts at p, sixteen bytes at a time: a byte up
// to space or one of the stops may end it, endsName decides.
const char *findNameEnd(const char *p, const char *end)
{
    for (;;) {
#ifdef __SSE2__
        const __m128i space = _mm_set1_epi8(' ');
        while (end - p >= 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
            __m128i hit = _mm_cmpeq_epi8(_mm_min_epu8(v, space), v);
            for (const char stop : {'>', '/', '=', '<', '"', '\''})
                hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, _mm_set1_epi8(stop)));
            const int mask = _mm_movemask_epi8(hit);
            if (mask) {
                p += __builtin_ctz(unsigned(mask));
                break;
            }
            p += 16;
        }
#endif
        while (p < end && !endsName(*p) && static_cast<unsigned char>(*p) > 0x20)
            ++p;
        if (p >= end || endsName(*p))
            return p;
        ++p; // another control character belongs to the name
    }
}

char *putUtf8(char *out, char32_t cp)
{
    if (cp < 0x80) {
        *out++ = char(cp);
    } else if (cp < 0x800) {
        *out++ = char(0xC0 | (cp >> 6));
        *out++ = char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *out++ = char(0xE0 | (cp >> 12));
        *out++ = char(0x80 | ((cp >> 6) & 0x3F));
        *out++ = char(0x80 | (cp & 0x3F));
    } else {
        *out++ = char(0xF0 | (cp >> 18));
        *out++ = char(0x80 | ((cp >> 12) & 0x3F));
        *out++ = char(0x80 | ((cp >> 6) & 0x3F));
        *out++ = char(0x80 | (cp & 0x3F));
    }
    return out;
}

// The encoding the declaration names, or empty.
QByteArray declaredEncoding(const QByteArray &bytes)
{
    if (!bytes.startsWith("<?xml"))
        return {};
    const qsizetype end = bytes.indexOf("?>");
    if (end < 0)
        return {};
    const QByteArray declaration = bytes.left(end);
    const qsizetype at = declaration.indexOf("encoding");
    if (at < 0)
        return {};
    qsizetype i = at + 8;
    while (i < declaration.size() && (isSpace(declaration[i]) || declaration[i] == '='))
        ++i;
    if (i >= declaration.size() || (declaration[i] != '"' && declaration[i] != '\''))
        return {};
    const char quote = declaration[i];
    const qsizetype close = declaration.indexOf(quote, i + 1);
    return close < 0 ? QByteArray() : declaration.mid(i + 1, close - i - 1).trimmed();
}

QByteArray toUtf8(QByteArray bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return bytes.mid(3);
    const bool le = bytes.startsWith("\xFF\xFE") || bytes.startsWith(QByteArray("<\0?\0", 4));
    const bool be = bytes.startsWith("\xFE\xFF") || bytes.startsWith(QByteArray("\0<\0?", 4));
    if (le || be) {
        QStringDecoder decoder(le ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        QString text = decoder.decode(bytes);
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        return text.toUtf8();
    }
    const QByteArray encoding = declaredEncoding(bytes).toLower();
    if (encoding.isEmpty() || encoding == "utf-8" || encoding == "utf8")
        return bytes;
    QStringDecoder decoder(encoding.constData());
    if (!decoder.isValid())
        throw AppError(Tr("its encoding \"%1\" is not supported").arg(QString::fromLatin1(encoding)));
    return QString(decoder.decode(bytes)).toUtf8();
}

} // namespace

XmlScanner::XmlScanner(QByteArray bytes) : m_buffer(toUtf8(std::move(bytes)))
{
    m_buffer.detach();
    m_begin = m_p = m_buffer.data();
    m_end = m_begin + m_buffer.size();
}

void XmlScanner::fail(const char *what) const
{
    throw AppError(Tr("it is not a valid XML document (%1 near byte %2)").arg(Tr(what)).arg(qint64(m_p - m_begin)));
}

XmlScanner::Token XmlScanner::next()
{
    for (;;) {
        // Text between tags means nothing in a table file.
        char *open = static_cast<char *>(std::memchr(m_p, '<', size_t(m_end - m_p)));
        if (!open) {
            m_p = m_end;
            if (!m_open.empty())
                fail(N_("the document ends before its elements are closed"));
            if (!m_rootSeen)
                fail(N_("no element"));
            return Token::EndOfDocument;
        }
        m_p = open + 1;
        if (m_p >= m_end)
            fail(N_("the document ends inside a tag"));
        const char c = *m_p;
        if (c == '?' || c == '!') {
            skipMarkup();
            continue;
        }
        if (c == '/') {
            readEndTag();
            return Token::EndElement;
        }
        if (m_rootClosed)
            fail(N_("a second root element"));
        readStartTag();
        m_rootSeen = true;
        if (m_emptyElement && m_open.empty())
            m_rootClosed = true;
        return Token::StartElement;
    }
}

void XmlScanner::skipMarkup()
{
    auto skipPast = [this](const char *terminator, const char *what) {
        const size_t n = std::strlen(terminator);
        const void *found = memmem(m_p, size_t(m_end - m_p), terminator, n);
        if (!found)
            fail(what);
        m_p = static_cast<char *>(const_cast<void *>(found)) + n;
    };
    const size_t left = size_t(m_end - m_p);
    if (*m_p == '?') {
        skipPast("?>", N_("a processing instruction is not closed"));
    } else if (left >= 3 && std::memcmp(m_p, "!--", 3) == 0) {
        m_p += 3;
        skipPast("-->", N_("a comment is not closed"));
    } else if (left >= 8 && std::memcmp(m_p, "![CDATA[", 8) == 0) {
        skipPast("]]>", N_("a CDATA section is not closed"));
    } else if (left >= 8 && ::strncasecmp(m_p, "!DOCTYPE", 8) == 0) {
        // Skipped whole, internal subset included; nothing in it is used.
        int brackets = 0;
        char quote = 0;
        for (++m_p; m_p < m_end; ++m_p) {
            const char c = *m_p;
            if (quote) {
                if (c == quote)
                    quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '[') {
                ++brackets;
            } else if (c == ']') {
                --brackets;
            } else if (c == '>' && brackets <= 0) {
                ++m_p;
                return;
            }
        }
        fail(N_("a document type is not closed"));
    } else {
        fail(N_("unknown markup"));
    }
}

void XmlScanner::readEndTag()
{
    char *start = ++m_p;
    while (m_p < m_end && !isSpace(*m_p) && *m_p != '>')
        ++m_p;
    m_name = std::string_view(start, size_t(m_p - start));
    while (m_p < m_end && isSpace(*m_p))
        ++m_p;
    if (m_p >= m_end || *m_p != '>')
        fail(N_("an end tag is not closed"));
    ++m_p;
    if (m_open.empty() || m_open.back() != m_name)
        fail(N_("an end tag does not match its start tag"));
    m_open.pop_back();
    if (m_open.empty())
        m_rootClosed = true;
}

void XmlScanner::readStartTag()
{
    char *start = m_p;
    while (m_p < m_end && !endsName(*m_p))
        ++m_p;
    if (m_p == start)
        fail(N_("an element has no name"));
    m_name = std::string_view(start, size_t(m_p - start));
    m_attributes.clear();
    m_emptyElement = false;
    for (;;) {
        while (m_p < m_end && isSpace(*m_p))
            ++m_p;
        if (m_p >= m_end)
            fail(N_("the document ends inside a tag"));
        if (*m_p == '>') {
            ++m_p;
            break;
        }
        if (*m_p == '/') {
            if (m_p + 1 >= m_end || m_p[1] != '>')
                fail(N_("a tag is not closed"));
            m_p += 2;
            m_emptyElement = true;
            break;
        }
        char *nameStart = m_p;
        m_p = const_cast<char *>(findNameEnd(m_p, m_end));
        if (m_p == nameStart)
            fail(N_("an attribute has no name"));
        const std::string_view name(nameStart, size_t(m_p - nameStart));
        while (m_p < m_end && isSpace(*m_p))
            ++m_p;
        if (m_p >= m_end || *m_p != '=')
            fail(N_("an attribute has no value"));
        ++m_p;
        while (m_p < m_end && isSpace(*m_p))
            ++m_p;
        if (m_p >= m_end || (*m_p != '"' && *m_p != '\''))
            fail(N_("an attribute value is not quoted"));
        const char quote = *m_p++;
        m_attributes.push_back({name, readValue(quote)});
    }
    if (!m_emptyElement) {
        // Nesting costs a few bytes per level; the buffer bounds it.
        m_open.push_back(m_name);
    }
}

std::string_view XmlScanner::readValue(char quote)
{
    char *start = m_p;
    char *out = nullptr; // set once the value needs rewriting in place
    for (;;) {
        char *run = m_p;
        m_p = const_cast<char *>(findValueStop(m_p, m_end, quote));
        if (out && m_p > run) {
            std::memmove(out, run, size_t(m_p - run));
            out += m_p - run;
        }
        if (m_p >= m_end)
            fail(N_("an attribute value is not closed"));
        const char c = *m_p;
        if (c == quote)
            break;
        if (static_cast<unsigned char>(c) <= 0x0D && c != '\t' && c != '\n' && c != '\r') {
            // Other control characters are kept as they are.
            if (out)
                *out++ = c;
            ++m_p;
            continue;
        }
        if (c == '<')
            fail(N_("an attribute value holds '<'"));
        if (!out)
            out = m_p;
        if (c == '\r') {
            // A line break of either kind becomes one space, as XML asks.
            ++m_p;
            if (m_p < m_end && *m_p == '\n')
                ++m_p;
            *out++ = ' ';
            continue;
        }
        if (c == '\t' || c == '\n') {
            ++m_p;
            *out++ = ' ';
            continue;
        }
        // A reference: the five entities of XML or a character number; any
        // other ampersand stays as it is.
        char *semicolon = static_cast<char *>(std::memchr(m_p, ';', size_t(std::min<ptrdiff_t>(m_end - m_p, 12))));
        const std::string_view ref =
            semicolon ? std::string_view(m_p + 1, size_t(semicolon - m_p - 1)) : std::string_view();
        char32_t cp = 0;
        bool known = true;
        if (ref == "lt")
            cp = '<';
        else if (ref == "gt")
            cp = '>';
        else if (ref == "amp")
            cp = '&';
        else if (ref == "quot")
            cp = '"';
        else if (ref == "apos")
            cp = '\'';
        else if (ref.size() >= 2 && ref[0] == '#') {
            const bool hex = ref[1] == 'x';
            const std::string_view digits = ref.substr(hex ? 2 : 1);
            known = !digits.empty();
            for (char d : digits) {
                const int v = hex ? HexDigitValue(d) : (d >= '0' && d <= '9' ? d - '0' : -1);
                if (v < 0 || cp > 0x10FFFF) {
                    known = false;
                    break;
                }
                cp = cp * (hex ? 16 : 10) + char32_t(v);
            }
            if (known && (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)))
                cp = 0xFFFD;
        } else {
            known = false;
        }
        if (!known) {
            *out++ = '&';
            ++m_p;
            continue;
        }
        out = putUtf8(out, cp); // never longer than the reference it replaces
        m_p = semicolon + 1;
    }
    std::string_view value(start, size_t((out ? out : m_p) - start));
    ++m_p; // the closing quote
    return value;
}

void XmlScanner::skipElement()
{
    if (m_emptyElement)
        return;
    const size_t depth = m_open.size();
    while (m_open.size() >= depth) {
        if (next() == Token::EndOfDocument)
            return;
    }
}
