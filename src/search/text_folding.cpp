#include "text_folding.h"

namespace {

// Letters that stand on their own in Unicode yet are written with plain
// Latin letters where the keyboard lacks them.
QLatin1String spelledOut(char16_t c)
{
    switch (c) {
    case u'ß': return QLatin1String("ss");
    case u'æ': return QLatin1String("ae");
    case u'œ': return QLatin1String("oe");
    case u'ø': return QLatin1String("o");
    case u'ł': return QLatin1String("l");
    case u'đ': return QLatin1String("d");
    case u'þ': return QLatin1String("th");
    case u'ı': return QLatin1String("i");
    default: return {};
    }
}

bool isAccent(QChar::Category category)
{
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_Enclosing;
}

} // namespace

QString FoldForSearch(const QString &text)
{
    // Decomposed first, so that the case folding sees the letters of ligatures
    // and compatibility forms ("ﬁ", "℡") too.
    const QString folded = text.normalized(QString::NormalizationForm_KD).toCaseFolded();
    QString result;
    result.reserve(folded.size());
    for (qsizetype i = 0; i < folded.size(); ++i) {
        const QChar c = folded.at(i);
        if (c.isHighSurrogate() && i + 1 < folded.size() && folded.at(i + 1).isLowSurrogate()) {
            const char32_t ucs4 = QChar::surrogateToUcs4(c, folded.at(i + 1));
            if (!isAccent(QChar::category(ucs4)))
                result.append(folded.mid(i, 2));
            ++i;
            continue;
        }
        if (isAccent(c.category()))
            continue;
        const QLatin1String spelled = spelledOut(c.unicode());
        if (spelled.isEmpty())
            result.append(c);
        else
            result.append(spelled);
    }
    return result;
}
