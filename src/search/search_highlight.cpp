#include "search_highlight.h"

#include "search_query.h"
#include "text_folding.h"

#include <algorithm>

namespace {

// Letters, digits and the accents written after them: a word of the text as
// it stands, before folding takes the accents off.
bool isWordPart(char32_t c)
{
    const QChar::Category category = QChar::category(c);
    if (IsSearchWordCategory(category) || category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining
        || category == QChar::Mark_Enclosing)
        return true;
    // Symbols that stand for letters ("℡", "㎏", "™") are words to the index, which folds them first.
    const QString decomposed = QChar::decomposition(c);
    return std::any_of(decomposed.begin(), decomposed.end(), [](QChar part) { return part.isLetterOrNumber(); });
}

} // namespace

QList<std::pair<qsizetype, qsizetype>> SearchMatchRanges(const QString &text, const QString &userText)
{
    QList<std::pair<qsizetype, qsizetype>> ranges;
    const QStringList wanted = SearchWords(FoldForSearch(userText));
    if (wanted.isEmpty())
        return ranges;
    const auto matches = [&wanted](const QString &word) {
        // A word may fold into several ("½" into 1 and 2); any of them may match.
        const QStringList parts = SearchWords(FoldForSearch(word));
        return std::any_of(parts.begin(), parts.end(), [&wanted](const QString &part) {
            return std::any_of(wanted.begin(), wanted.end(), [&part](const QString &w) { return part.startsWith(w); });
        });
    };
    qsizetype start = -1;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        char32_t c = 0;
        qsizetype length = 1;
        if (i < text.size()) {
            c = text.at(i).unicode();
            if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
                c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
                length = 2;
            }
        }
        const bool part = i < text.size() && isWordPart(c);
        if (part && start < 0)
            start = i;
        if (!part && start >= 0) {
            if (matches(text.mid(start, i - start)))
                ranges.append({start, i - start});
            start = -1;
        }
        i += length - 1;
    }
    return ranges;
}
