#include "unique_id.h"

#include "random.h"

QString GenerateUniqueId()
{
    QString id(10, Qt::Uninitialized);
    for (QChar &c : id) {
        if (RandomInt(2) == 0)
            c = QChar(u'a' + RandomInt(26));
        else
            c = QChar(u'0' + RandomInt(10));
    }
    return id;
}

bool IsSafeUniqueId(QStringView id)
{
    if (id.isEmpty() || id.size() > 10)
        return false;
    for (QChar c : id) {
        const char16_t u = c.unicode();
        if (!((u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9')))
            return false;
    }
    return true;
}

namespace {

// Base 37, no character being 0, so that ids of different lengths differ too.
template <typename Char>
quint64 packed(const Char *id, size_t length)
{
    if (length == 0 || length > 10)
        return 0;
    quint64 value = 0;
    for (size_t i = 0; i < length; ++i) {
        const auto c = char16_t(id[i]);
        quint64 digit;
        if (c >= u'a' && c <= u'z')
            digit = quint64(c - u'a') + 11;
        else if (c >= u'0' && c <= u'9')
            digit = quint64(c - u'0') + 1;
        else
            return 0;
        value = value * 37 + digit;
    }
    return value;
}

} // namespace

quint64 PackedUniqueId(QStringView id)
{
    return packed(id.utf16(), size_t(id.size()));
}

quint64 PackedUniqueId(std::string_view utf8)
{
    return packed(utf8.data(), utf8.size());
}
