#include "search_query.h"

#include "text_folding.h"

#include <algorithm>

namespace {

// Words hold only letters and digits, so a quoted string needs no escaping.
QString quoted(const QStringList &words)
{
    return QLatin1Char('"') + words.join(QLatin1Char(' ')) + QLatin1Char('"');
}

} // namespace

bool IsSearchWordCategory(QChar::Category category)
{
    switch (category) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
    case QChar::Other_PrivateUse:
        return true;
    default:
        return false;
    }
}

QStringList SearchWords(const QString &foldedText)
{
    QStringList words;
    QString word;
    for (qsizetype i = 0; i < foldedText.size(); ++i) {
        const QChar c = foldedText.at(i);
        char32_t ucs4 = c.unicode();
        qsizetype length = 1;
        if (c.isHighSurrogate() && i + 1 < foldedText.size() && foldedText.at(i + 1).isLowSurrogate()) {
            ucs4 = QChar::surrogateToUcs4(c, foldedText.at(i + 1));
            length = 2;
        }
        if (IsSearchWordCategory(QChar::category(ucs4))) {
            word.append(foldedText.mid(i, length));
        } else if (!word.isEmpty()) {
            words.append(word);
            word.clear();
        }
        i += length - 1;
    }
    if (!word.isEmpty())
        words.append(word);
    return words;
}

namespace {

// What the user typed, read as loose words and quoted phrases.
struct Query
{
    QStringList words;
    QList<QStringList> phrases;
};

Query readQuery(const QString &userText)
{
    Query query;
    // Text before the last quote alternates between loose words and phrases;
    // after an unmatched quote it is loose words again.
    const QStringList pieces = FoldForSearch(userText).split(QLatin1Char('"'));
    const bool lastQuoteOpen = pieces.size() % 2 == 0;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const QStringList words = SearchWords(pieces.at(i));
        if (words.isEmpty())
            continue;
        if (i % 2 == 1 && !(lastQuoteOpen && i == pieces.size() - 1))
            query.phrases.append(words);
        else
            query.words += words;
    }
    return query;
}

} // namespace

QString SearchMatchExpression(const QString &userText)
{
    const Query query = readQuery(userText);
    QStringList parts;
    // A phrase's words are whole words here; that they stand together is
    // checked on the texts found (ContainsPhrase), as the index keeps no positions.
    for (const QStringList &phrase : query.phrases) {
        for (const QString &word : phrase)
            parts.append(quoted({word}));
    }
    for (const QString &word : query.words)
        parts.append(quoted({word}) + QLatin1Char('*'));
    return parts.join(QLatin1Char(' '));
}

QList<QStringList> SearchPhrases(const QString &userText)
{
    QList<QStringList> phrases;
    for (const QStringList &phrase : readQuery(userText).phrases) {
        if (phrase.size() > 1)
            phrases.append(phrase);
    }
    return phrases;
}

bool ContainsPhrase(const QStringList &words, const QStringList &phrase)
{
    if (phrase.isEmpty())
        return true;
    for (qsizetype start = 0; start + phrase.size() <= words.size(); ++start) {
        if (std::equal(phrase.begin(), phrase.end(), words.begin() + start))
            return true;
    }
    return false;
}
