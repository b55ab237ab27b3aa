#include "translate.h"

#include <libintl.h>

namespace {
constexpr const char *Domain = "ravelstock";
}

QString Tr(const char *text)
{
    return QString::fromUtf8(dgettext(Domain, text));
}

void InitTranslations(const QString &localeFolder)
{
    bindtextdomain(Domain, localeFolder.toLocal8Bit().constData());
    bind_textdomain_codeset(Domain, "UTF-8");
}
