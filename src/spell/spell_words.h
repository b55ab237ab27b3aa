#pragma once

#include <QList>
#include <QString>
#include <QStringView>

// A word of a paragraph as the spell checker sees it: where it stands in
// the paragraph's text (UTF-16 units) and its letters.
struct CheckedWord
{
    qsizetype start = 0;
    qsizetype length = 0;

    QStringView in(QStringView text) const { return text.mid(start, length); }
};

// The words of one paragraph that are worth checking, in order. Words are
// runs of letters; an apostrophe between letters ("don't", "l'homme") stays
// inside the word, any other punctuation and hyphens split words. Left out:
// words with digits or underscores, single letters, words in capitals (mostly
// abbreviations), words too long to be words, and web addresses and e-mail
// addresses whole.
QList<CheckedWord> WordsToCheck(QStringView text);

// The word as a dictionary spells it: typographic apostrophes become "'".
QString DictionaryForm(QStringView word);
