/*
 * Finds where RTF begins: past one UTF-8 byte-order mark and any spaces, tabs or line ends, at
 * "{\rtf".
 */
#include "rtf_tokenizer.h"

const char *RtfStart(const QByteArray &bytes)
{
    const char *p = bytes.constData();
    const char *end = p + bytes.size();
    if (bytes.startsWith("\xEF\xBB\xBF"))
        p += 3;
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n'))
        ++p;
    if (end - p >= 5 && std::string_view(p, 5) == "{\\rtf")
        return p;
    return nullptr;
}
