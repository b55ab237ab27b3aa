#pragma once

#include "hex_digit.h"

#include <QByteArray>

#include <algorithm>
#include <climits>
#include <string_view>

// Where "{\rtf" begins, after any white space or UTF-8 byte-order mark; null
// when the bytes do not begin as RTF does.
const char *RtfStart(const QByteArray &bytes);

// One step of RTF: a brace, a control word or symbol, or one byte of text.
struct RtfToken
{
    enum Kind : unsigned char {
        End, // nothing left
        Open, // {
        Close, // }
        Word, // \word or \word-12: name, hasParam, param
        Symbol, // \ and one other character: symbol
        Hex, // \'hh: param, or -1 when no hex digit followed
        Binary, // \binN and its N bytes: data
        Text, // one byte of text: symbol
        LineEnd, // a CR or LF, which RTF ignores
    };
    Kind kind = End;
    char symbol = 0;
    bool hasParam = false;
    int param = 0;
    std::string_view name; // Word: the letters; Binary: the bytes
};

// Cuts RTF into tokens. It keeps no state beyond its position, so that a
// reader may stop after any token and go on later.
class RtfTokenizer
{
public:
    RtfTokenizer(const char *begin, const char *end) : m_p(begin), m_end(end) { }

    const char *position() const { return m_p; }
    const char *end() const { return m_end; }
    bool atEnd() const { return m_p >= m_end; }

    RtfToken next()
    {
        RtfToken t;
        if (m_p >= m_end)
            return t;
        const char c = *m_p++;
        switch (c) {
        case '{':
            t.kind = RtfToken::Open;
            break;
        case '}':
            t.kind = RtfToken::Close;
            break;
        case '\\':
            control(t);
            break;
        case '\r':
        case '\n':
            t.kind = RtfToken::LineEnd;
            break;
        default:
            t.kind = RtfToken::Text;
            t.symbol = c;
            break;
        }
        return t;
    }

    // Hex data of a picture, from the text byte just read on, over white
    // space, up to the first other character; a lone digit waits in `high`
    // for its partner.
    void readHex(QByteArray &out, int &high)
    {
        --m_p;
        while (m_p < m_end) {
            const char c = *m_p;
            const int v = HexDigitValue(c);
            if (v >= 0) {
                if (high < 0) {
                    high = v;
                } else {
                    out.append(char(high << 4 | v));
                    high = -1;
                }
            } else if (c != '\r' && c != '\n' && c != ' ' && c != '\t') {
                break;
            }
            ++m_p;
        }
    }

private:
    static bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

    // After a backslash. A backslash that ends the RTF is a line end: nothing.
    void control(RtfToken &t)
    {
        if (m_p >= m_end) {
            t.kind = RtfToken::LineEnd;
            return;
        }
        const char c = *m_p;
        if (!isLetter(c)) {
            ++m_p;
            if (c == '\'') {
                t.kind = RtfToken::Hex;
                t.param = -1;
                if (m_p < m_end && HexDigitValue(*m_p) >= 0) {
                    t.param = HexDigitValue(*m_p++);
                    if (m_p < m_end && HexDigitValue(*m_p) >= 0)
                        t.param = t.param * 16 + HexDigitValue(*m_p++);
                }
                return;
            }
            t.kind = RtfToken::Symbol;
            t.symbol = c;
            return;
        }
        const char *start = m_p;
        while (m_p < m_end && isLetter(*m_p))
            ++m_p;
        t.name = std::string_view(start, size_t(m_p - start));
        bool negative = false;
        if (m_end - m_p >= 2 && *m_p == '-' && isDigit(m_p[1])) {
            negative = true;
            ++m_p;
        }
        long long value = 0;
        while (m_p < m_end && isDigit(*m_p)) {
            if (value <= INT_MAX)
                value = value * 10 + (*m_p - '0');
            t.hasParam = true;
            ++m_p;
        }
        if (m_p < m_end && *m_p == ' ')
            ++m_p;
        if (negative)
            value = -value;
        t.param = int(std::clamp<long long>(value, INT_MIN, INT_MAX));
        t.kind = RtfToken::Word;
        if (t.name == "bin") {
            // Raw bytes, as many as the parameter says and the RTF still has.
            const long long n = std::clamp<long long>(t.hasParam ? t.param : 0, 0, m_end - m_p);
            t.kind = RtfToken::Binary;
            t.name = std::string_view(m_p, size_t(n));
            m_p += n;
        }
    }

    const char *m_p;
    const char *m_end;
};
