#include "spell_dictionaries.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

namespace {

QString &testFolder()
{
    static QString folder;
    return folder;
}

QString languageOf(const QString &name)
{
    return name.section(u'_', 0, 0).section(u'-', 0, 0).toLower();
}

} // namespace

QString DictionaryFolder()
{
    return testFolder().isEmpty() ? QStringLiteral("/usr/share/hunspell") : testFolder();
}

void SetDictionaryFolderForTesting(const QString &folder)
{
    testFolder() = folder;
}

QStringList InstalledDictionaries(const QString &folder)
{
    const QDir dir(folder);
    QStringList names;
    const QFileInfoList dics = dir.entryInfoList({QStringLiteral("*.dic")}, QDir::Files | QDir::Readable, QDir::Name);
    for (const QFileInfo &dic : dics) {
        const QString name = dic.completeBaseName();
        if (!name.isEmpty() && QFileInfo(dir.filePath(name + QStringLiteral(".aff"))).isReadable())
            names << name;
    }
    return names;
}

QString DictionaryForLanguage(const QStringList &installed, const QString &language)
{
    if (installed.isEmpty())
        return {};
    const QString wanted = QString(language).replace(u'-', u'_');
    const QString lang = languageOf(wanted);
    for (const QString &candidate : {wanted, QLocale(lang).name()}) {
        if (installed.contains(candidate))
            return candidate;
    }
    for (const QString &fallback : {lang, QStringLiteral("en")}) {
        if (fallback == QStringLiteral("en") && installed.contains(QStringLiteral("en_US")))
            return QStringLiteral("en_US");
        for (const QString &name : installed) {
            if (languageOf(name) == fallback)
                return name;
        }
    }
    return installed.first();
}

QString ChosenDictionary(bool checkSpelling, const QString &chosen, const QStringList &installed,
                         const QString &interfaceLanguage)
{
    if (!checkSpelling)
        return {};
    if (!chosen.isEmpty() && installed.contains(chosen))
        return chosen;
    return DictionaryForLanguage(installed, interfaceLanguage);
}

QString DictionaryCaption(const QString &name)
{
    const QLocale locale(name);
    if (locale.language() == QLocale::C || locale.name() != name || locale.nativeLanguageName().isEmpty())
        return name;
    return QStringLiteral("%1 (%2)").arg(locale.nativeLanguageName(), locale.nativeTerritoryName());
}
