#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <memory>

class Hunspell;

// One Hunspell dictionary, with the verdict on each word kept so that
// checking a paragraph again costs a lookup per word. Words reach the
// dictionary in its own encoding; a word the encoding cannot hold counts as
// correct, since the dictionary cannot know it.
class TSpellChecker
{
public:
    // Reads <folder>/<name>.aff and .dic; throws AppError when they cannot be read.
    TSpellChecker(const QString &folder, const QString &name);
    ~TSpellChecker();
    TSpellChecker(const TSpellChecker &) = delete;
    TSpellChecker &operator=(const TSpellChecker &) = delete;

    static constexpr int MaxSuggestions = 8;

    const QString &name() const { return m_name; }
    // The encoding the .aff file names ("UTF-8", "ISO8859-1").
    QString encoding() const;

    bool isCorrect(QStringView word);
    // The dictionary's best spellings of the word, at most MaxSuggestions.
    QStringList suggestions(QStringView word);
    // Takes the word as correct from now on, for as long as the checker lives.
    void addWord(const QString &word);
    // Forgets the verdicts, as when a note is checked for the first time.
    void clearCache();

private:
    // False when the encoding cannot hold the word.
    bool toDictionary(const QString &word, std::string &out) const;
    QString fromDictionary(const std::string &text) const;

    QString m_name;
    std::unique_ptr<Hunspell> m_hunspell;
    bool m_utf8 = true;
    void *m_encoder = reinterpret_cast<void *>(-1); // iconv_t from UTF-8
    void *m_decoder = reinterpret_cast<void *>(-1); // iconv_t to UTF-8
    QHash<QString, bool> m_verdicts;
};
