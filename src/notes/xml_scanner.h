#pragma once

#include <QByteArray>

#include <string_view>
#include <vector>

// A pull scanner over an XML document held in memory, made for the table
// files: elements and their attributes, nothing else. It reads the buffer in
// place (attribute values are unescaped over their own bytes), skips the
// declaration, comments, processing instructions, CDATA, a document type and
// text, expands no entities beyond the five of XML and character references,
// and checks that the elements nest. Any bytes give either elements or an
// AppError; memory beyond the buffer grows only with the nesting depth.
class XmlScanner
{
public:
    enum class Token { StartElement, EndElement, EndOfDocument };

    struct Attribute
    {
        std::string_view name;
        std::string_view value; // unescaped, UTF-8
    };

    // Takes the bytes; UTF-16 and other declared encodings become UTF-8 first.
    explicit XmlScanner(QByteArray bytes);

    // The next element boundary; throws AppError on malformed XML.
    Token next();

    // Of the last StartElement or EndElement.
    std::string_view name() const { return m_name; }
    // Of the last StartElement.
    const std::vector<Attribute> &attributes() const { return m_attributes; }
    bool isEmptyElement() const { return m_emptyElement; }
    int depth() const { return int(m_open.size()); }

    // Skips the content of the element just started, up to its end.
    void skipElement();

private:
    [[noreturn]] void fail(const char *what) const;
    void skipMarkup();
    void readStartTag();
    void readEndTag();
    std::string_view readValue(char quote);

    QByteArray m_buffer;
    char *m_begin = nullptr;
    char *m_p = nullptr;
    char *m_end = nullptr;
    std::string_view m_name;
    std::vector<Attribute> m_attributes;
    std::vector<std::string_view> m_open;
    bool m_emptyElement = false;
    bool m_rootSeen = false;
    bool m_rootClosed = false;
};
