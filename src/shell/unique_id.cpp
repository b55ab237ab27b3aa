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
