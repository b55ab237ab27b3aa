#pragma once

#include <QString>
#include <QStringList>

// The folder of the system's Hunspell dictionaries (/usr/share/hunspell), or
// the one a test set.
QString DictionaryFolder();
// An empty folder name puts the system's back.
void SetDictionaryFolderForTesting(const QString &folder);

// The dictionaries of a folder, sorted: the names of the .dic files that have
// an .aff file beside them ("de_AT", "en_US"). A missing folder has none.
QStringList InstalledDictionaries(const QString &folder);

// The dictionary for text in a language ("de", or "de_CH" with its country):
// the exact one, the language's main country's (de_DE), any of the language
// (de_AT), then American or any English, then the first installed. Empty when
// none is installed.
QString DictionaryForLanguage(const QStringList &installed, const QString &language);

// The dictionary the spelling options choose: none when checking is off or
// nothing is installed, the chosen one while it is installed, else the one of
// the program's language.
QString ChosenDictionary(bool checkSpelling, const QString &chosen, const QStringList &installed,
                         const QString &interfaceLanguage);

// What the user sees for a dictionary: its language and country in their own
// words ("Deutsch (Österreich)"), or the name itself when Qt does not know it.
QString DictionaryCaption(const QString &name);
