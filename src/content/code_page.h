#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <memory>

// The Windows code page that an RTF font's \fcharset stands for, or 0 when
// the charset leaves it to the document (ANSI, default, unknown).
int CodePageOfCharset(int charset);

// Turns the bytes of one Windows code page into text. Single-byte code pages
// go through a table; the others (CJK, UTF-8) through iconv. A code page the
// system does not know reads as Windows-1252.
class CodePage
{
public:
    explicit CodePage(int codePage);
    ~CodePage();
    CodePage(const CodePage &) = delete;
    CodePage &operator=(const CodePage &) = delete;

    bool isSingleByte() const { return m_singleByte; }
    char16_t charOf(unsigned char byte) const { return m_table[byte]; }
    // Bytes that do not form a character become U+FFFD, one per byte.
    QString decode(const QByteArray &bytes) const;

private:
    bool m_singleByte = true;
    std::array<char16_t, 256> m_table {};
    void *m_iconv = nullptr; // iconv_t, for multi-byte code pages
};
