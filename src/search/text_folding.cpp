#include "text_folding.h"

#include <QHash>

#include <array>

namespace {

// Letters that stand on their own in Unicode yet are written with plain
// Latin letters where the keyboard lacks them.
QLatin1String spelledOut(char16_t c)
{
    switch (c) {
    case u'ß':
        return QLatin1String("ss");
    case u'æ':
        return QLatin1String("ae");
    case u'œ':
        return QLatin1String("oe");
    case u'ø':
        return QLatin1String("o");
    case u'ł':
        return QLatin1String("l");
    case u'đ':
        return QLatin1String("d");
    case u'þ':
        return QLatin1String("th");
    case u'ı':
        return QLatin1String("i");
    default:
        return {};
    }
}

bool isAccent(QChar::Category category)
{
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_Enclosing;
}

// Folds a text of whole characters the slow way: decomposed first, so that
// the case folding sees the letters of ligatures and compatibility forms
// ("ﬁ", "℡") too, then the accents taken off.
QString foldSlowly(const QString &text)
{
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

// Every character of the basic plane folds on its own, as accents are taken
// off whatever their order: its folding is looked up, not worked out again
// for each of the millions of characters an index build meets.
class FoldTable
{
public:
    FoldTable()
    {
        for (char32_t c = 0; c < 0x10000; ++c) {
            if (QChar::isSurrogate(c))
                continue;
            const QString folded = foldSlowly(QString(QChar(char16_t(c))));
            if (folded.size() == 1 && folded.at(0).unicode() != Several)
                m_single[c] = folded.at(0).unicode();
            else if (folded.isEmpty())
                m_single[c] = None;
            else {
                m_single[c] = Several;
                m_several.insert(char16_t(c), folded);
            }
        }
    }

    void append(QString &out, char16_t c) const
    {
        const char16_t single = m_single[c];
        if (single == None)
            return;
        if (single == Several)
            out += m_several.value(c);
        else
            out += QChar(single);
    }

private:
    // Noncharacters, which no folding gives.
    static constexpr char16_t None = 0xFDD0;
    static constexpr char16_t Several = 0xFDD1;
    std::array<char16_t, 0x10000> m_single {};
    QHash<char16_t, QString> m_several;
};

const FoldTable &foldTable()
{
    static const FoldTable table;
    return table;
}

} // namespace

QString FoldForSearch(const QString &text)
{
    const FoldTable &table = foldTable();
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < 0x80) {
            result += QChar(c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c);
        } else if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            result += foldSlowly(text.mid(i, 2));
            ++i;
        } else if (QChar::isSurrogate(c)) {
            result += QChar(c);
        } else {
            table.append(result, c);
        }
    }
    return result;
}
