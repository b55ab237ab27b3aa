#include "spell_words.h"

namespace {

// Longer runs of letters are codes or garbage, and would only slow the dictionary down.
constexpr qsizetype MaxWordLength = 60;

// The character at i, and where the next one starts; a lone surrogate is a character of its own.
char32_t codePointAt(QStringView text, qsizetype i, qsizetype &next)
{
    const QChar c = text[i];
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
        next = i + 2;
        return QChar::surrogateToUcs4(c, text[i + 1]);
    }
    next = i + 1;
    return c.unicode();
}

bool isApostrophe(char32_t c)
{
    return c == U'\'' || c == U'\u2019' || c == U'\u02BC';
}

bool isWordPart(char32_t c)
{
    return QChar::isLetterOrNumber(c) || QChar::isMark(c) || c == U'_';
}

// Chinese and Japanese are written without spaces between words, which a
// dictionary of words cannot take apart.
bool unspaced(char32_t c)
{
    const QChar::Script script = QChar::script(c);
    return script == QChar::Script_Han || script == QChar::Script_Hiragana || script == QChar::Script_Katakana;
}

// "https://...", "www.example.org", "someone@example.org", "file:///home": a
// stretch of text between spaces that is an address, not words.
bool isAddress(QStringView chunk)
{
    if (chunk.contains(u"://") || chunk.startsWith(u"www.", Qt::CaseInsensitive))
        return true;
    const qsizetype at = chunk.indexOf(u'@');
    return at > 0 && chunk.indexOf(u'.', at) > at + 1;
}

bool worthChecking(QStringView word)
{
    if (word.size() > MaxWordLength)
        return false;
    int letters = 0;
    bool lower = false;
    for (qsizetype i = 0, next = 0; i < word.size(); i = next) {
        const char32_t c = codePointAt(word, i, next);
        if (QChar::isNumber(c) || c == U'_' || unspaced(c))
            return false;
        if (QChar::isLetter(c)) {
            ++letters;
            lower = lower || !QChar::isUpper(c);
        }
    }
    return letters > 1 && lower;
}

void addWords(QStringView text, qsizetype from, qsizetype to, QList<CheckedWord> &words)
{
    const QStringView chunk = text.first(to);
    qsizetype i = from;
    while (i < to) {
        qsizetype end = 0;
        if (!isWordPart(codePointAt(chunk, i, end))) {
            i = end;
            continue;
        }
        const qsizetype start = i;
        for (qsizetype next = 0; end < to; end = next) {
            const char32_t c = codePointAt(chunk, end, next);
            if (isWordPart(c))
                continue;
            // An apostrophe with a letter after it stays inside the word.
            qsizetype after = 0;
            if (isApostrophe(c) && next < to && QChar::isLetter(codePointAt(chunk, next, after)))
                continue;
            break;
        }
        const CheckedWord word {start, end - start};
        if (worthChecking(word.in(text)))
            words << word;
        i = end;
    }
}

} // namespace

QList<CheckedWord> WordsToCheck(QStringView text)
{
    QList<CheckedWord> words;
    qsizetype i = 0;
    const qsizetype size = text.size();
    while (i < size) {
        while (i < size && text[i].isSpace())
            ++i;
        qsizetype end = i;
        while (end < size && !text[end].isSpace())
            ++end;
        if (end > i && !isAddress(text.mid(i, end - i)))
            addWords(text, i, end, words);
        i = end;
    }
    return words;
}

QString DictionaryForm(QStringView word)
{
    QString form = word.toString();
    form.replace(QChar(0x2019), u'\'');
    form.replace(QChar(0x02BC), u'\'');
    return form;
}
