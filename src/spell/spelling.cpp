/*
 * Keeps one spell checker for the whole program and builds it on first use from the options, the
 * installed dictionaries and the interface language, then adds the personal words. reset() drops
 * it so that the next checker() call builds it again, and every change emits changed().
 */
#include "spelling.h"

#include "app_error.h"
#include "collection_state.h"
#include "options.h"
#include "personal_words.h"
#include "spell_checker.h"
#include "spell_dictionaries.h"
#include "translate.h"

#include <QtDebug>

TSpelling::TSpelling() = default;
TSpelling::~TSpelling() = default;

TSpellChecker *TSpelling::checker()
{
    if (m_loaded)
        return m_checker.get();
    // Set before any early return, so that checking turned off or a dictionary that fails to load
    // gives null without another try until reset().
    m_loaded = true;
    const QString name = ChosenDictionary(Options().CheckSpelling, Options().SpellingDictionary,
                                          InstalledDictionaries(DictionaryFolder()), InterfaceLanguage());
    if (name.isEmpty())
        return nullptr;
    try {
        m_checker = std::make_unique<TSpellChecker>(DictionaryFolder(), name);
    } catch (const AppError &e) {
        // The editor works on without checking, as with no dictionary at all.
        qWarning("%s", qPrintable(e.message()));
        return nullptr;
    }
    for (const QString &word : ReadPersonalWords(PersonalWordsFileName()))
        m_checker->addWord(word);
    return m_checker.get();
}

void TSpelling::addPersonalWord(const QString &word)
{
    // The file is read first so a listed word is not written twice; on a read-only collection the
    // word only reaches the loaded checker.
    if (!IsCollectionReadOnly() && !ReadPersonalWords(PersonalWordsFileName()).contains(word))
        AddPersonalWord(PersonalWordsFileName(), word);
    if (TSpellChecker *spell = checker())
        spell->addWord(word);
    emit changed();
}

void TSpelling::reset()
{
    m_checker.reset();
    m_loaded = false;
    emit changed();
}

TSpelling &Spelling()
{
    static TSpelling instance;
    return instance;
}
