#include "translate.h"

#include <QList>

#include <libintl.h>

#include <algorithm>

namespace {
constexpr const char *Domain = "ravelstock";
}

QString Tr(const char *text)
{
    return QString::fromUtf8(dgettext(Domain, text));
}

QString TrN(const char *singular, const char *plural, qint64 n)
{
    return QString::fromUtf8(dngettext(Domain, singular, plural, static_cast<unsigned long>(std::max<qint64>(n, 0))));
}

QString InterfaceLanguage()
{
    // The empty text looks up the catalogue's header, which names its language.
    const QString header = QString::fromUtf8(dgettext(Domain, ""));
    for (const QStringView line : QStringView(header).split(u'\n')) {
        if (line.startsWith(u"Language:")) {
            const QString language = line.mid(9).trimmed().toString();
            if (!language.isEmpty())
                return language;
        }
    }
    return QStringLiteral("en");
}

void InitTranslations(const QString &localeFolder)
{
    bindtextdomain(Domain, localeFolder.toLocal8Bit().constData());
    bind_textdomain_codeset(Domain, "UTF-8");
}
