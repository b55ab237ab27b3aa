/*
 * Reads RTF list definitions and old-style \pn numbering into Qt list formats, and writes Qt lists
 * back as \listtable entries and plain-text markers. While reading, RtfListTable::word opens
 * destinations and flags the current group with what must end with it. textChar collects level or
 * number text, and end closes what the group began, turning the collected characters into shown
 * text through the font table. listFormat then maps a paragraph's \ls and list level, or its \pn
 * numbering index, to a cached QTextListFormat built by ListFormatOf. On writing,
 * RtfListDefinition emits every level of a list, and ListMarker renders the marker text a reader
 * without lists shows.
 */
#include "rtf_list.h"

#include "rtf_fonts.h"
#include "rtf_formats.h"
#include "rtf_writer.h"

#include <QTextBlock>
#include <QTextList>

#include <algorithm>

namespace {

// RTF lists have nine levels. In level text, character codes below this value are placeholders for
// level numbers.
constexpr int Levels = 9;
// Level L is written with \li 720*(L+1) and \fi-360, so level 0 indents 720 twips and level 2
// indents 2160, each with a 360-twip hanging marker.
constexpr int LevelIndentTwips = 720;
constexpr int HangingTwips = 360;
// textChar stops collecting beyond this, so a long \leveltext or \pntxtb cannot grow without
// bound.
constexpr qsizetype MaxLevelTextLength = 64;
// These caps bound how many definitions and \pn numberings a single read can create.
constexpr size_t MaxDefinitions = 4096;
constexpr size_t MaxNumberings = 4096;
// Clamps \levelstartat, \pnstart and \ls to 0..MaxStart.
constexpr int MaxStart = 1 << 20;

// The values are the \levelnfc codes, used both when reading and when writing.
enum Numbering {
    Decimal = 0,
    UpperRoman = 1,
    LowerRoman = 2,
    UpperLetter = 3,
    LowerLetter = 4,
    Bullet = 23,
    None = 255
};

// The style Qt draws a bullet with; ListStyleUndefined when it has none like it.
QTextListFormat::Style bulletStyle(const QString &bullet)
{
    // Only a single character maps to a style. Callers trim first, so " •" still maps to ListDisc.
    if (bullet.size() != 1)
        return QTextListFormat::ListStyleUndefined;
    switch (bullet.at(0).unicode()) {
    case 0x2022: // •
    case 0x25CF: // ●
    case 0x00B7: // ·
        return QTextListFormat::ListDisc;
    case u'o':
    case 0x25E6: // ◦
    case 0x25CB: // ○
        return QTextListFormat::ListCircle;
    case 0x25AA: // ▪
    case 0x25A0: // ■
        return QTextListFormat::ListSquare;
    default:
        return QTextListFormat::ListStyleUndefined;
    }
}

QString defaultBullet(QTextListFormat::Style style)
{
    // ListCircle gives ◦, ListSquare gives ▪, and every other style, numbered ones included, gives
    // •.
    return style == QTextListFormat::ListCircle ? QStringLiteral("\u25E6")
        : style == QTextListFormat::ListSquare  ? QStringLiteral("\u25AA")
                                                : QStringLiteral("\u2022");
}

int numberingOf(QTextListFormat::Style style)
{
    // Disc, circle, square, undefined and any other non-numbered style all become Bullet (23).
    switch (style) {
    case QTextListFormat::ListDecimal:
        return Decimal;
    case QTextListFormat::ListUpperRoman:
        return UpperRoman;
    case QTextListFormat::ListLowerRoman:
        return LowerRoman;
    case QTextListFormat::ListUpperAlpha:
        return UpperLetter;
    case QTextListFormat::ListLowerAlpha:
        return LowerLetter;
    default:
        return Bullet;
    }
}

QString roman(int n)
{
    static const std::pair<int, const char *> parts[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"},
                                                         {90, "xc"},  {50, "l"},   {40, "xl"}, {10, "x"},   {9, "ix"},
                                                         {5, "v"},    {4, "iv"},   {1, "i"}};
    // Values outside 1..3999 fall back to decimal. For example, 1994 takes m, cm, xc and iv to
    // give "mcmxciv".
    if (n <= 0 || n >= 4000)
        return QString::number(n);
    QString out;
    for (const auto &[value, letters] : parts) {
        for (; n >= value; n -= value)
            out += QLatin1String(letters);
    }
    return out;
}

QString letters(int n)
{
    // Bijective base 26: 1 gives a, 26 gives z and 27 gives aa. For 28: (28-1)%26=1 prepends b,
    // then n=27/26=1 prepends a, giving "ab". Zero and negative numbers fall back to decimal.
    if (n <= 0)
        return QString::number(n);
    QString out;
    for (; n > 0; n = (n - 1) / 26)
        out.prepend(QChar(u'a' + (n - 1) % 26));
    return out;
}

// Control characters and object marks are no text; a level's text counts
// what is written.
QString withoutControls(QString text)
{
    text.removeIf(
        [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F || c == QChar::ObjectReplacementCharacter; });
    return text;
}

// What the writer puts in a level's text: its length must fit in one byte.
QString levelPart(const QString &text)
{
    // Keeping at most 60 characters lets prefix, placeholder and suffix (at most 121) fit the
    // one-byte length that hexByte writes.
    return withoutControls(text).left(60);
}

// A bullet as the reader keeps it: no spaces around it.
QString bulletPart(const QString &text)
{
    return levelPart(text).trimmed();
}

// The bullet a list is written with. One that Qt has a style for reads
// back as that style's own, so it is written as that.
QString writtenBullet(const QTextListFormat &format)
{
    const QString bullet = bulletPart(format.stringProperty(RtfProperty::ListBullet));
    // A recognised bullet such as ● is written as its style's own character (•), so it reads back
    // identically.
    if (bulletStyle(bullet) != QTextListFormat::ListStyleUndefined)
        return defaultBullet(bulletStyle(bullet));
    // An empty bullet falls back to the character for the format's style.
    return bullet.isEmpty() ? defaultBullet(format.style()) : bullet;
}

QByteArray hexByte(int value)
{
    // The value is written as two lowercase hex digits, so 5 gives \'05 and 61 gives \'3d.
    return "\\'" + QByteArray::number(value, 16).rightJustified(2, '0');
}

} // namespace

void SetLevelText(RtfListLevel &level, const QString &levelText)
{
    // Empty text leaves the level's prefix and suffix as they were.
    if (levelText.isEmpty())
        return;
    // The first character counts those that follow, the closing ';' not
    // included; a writer that counts too many leaves the ';' in.
    const int count = levelText.at(0).unicode();
    QString text = levelText.mid(1);
    // With "\x02\x00.;" the count is 2, so the text "\x00.;" is cut to "\x00.". If the count is
    // too large, the trailing ';' is chopped instead.
    if (text.size() > count)
        text.truncate(count);
    else if (text.endsWith(u';'))
        text.chop(1);
    level.prefix.clear();
    level.suffix.clear();
    // For a bullet, all of the text, placeholders removed, becomes the prefix.
    if (level.numbering == Bullet) {
        level.prefix = withoutControls(text);
        return;
    }
    // Qt shows one number: the text before the first number, after the last.
    qsizetype first = -1;
    qsizetype last = -1;
    // Records the first and last placeholder. With "(\x00.\x01)" the prefix is "(" and the suffix
    // is ")", and everything between them is dropped.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).unicode() < Levels) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    // Text without any placeholder becomes the prefix, and the suffix stays empty.
    if (first < 0) {
        level.prefix = withoutControls(text);
        return;
    }
    level.prefix = withoutControls(text.first(first));
    level.suffix = withoutControls(text.sliced(last + 1));
}

QTextListFormat ListFormatOf(const RtfListLevel &level, int depth)
{
    QTextListFormat format;
    // Qt indents count from 1, so depth 0 gives indent 1.
    format.setIndent(depth + 1);
    switch (level.numbering) {
    case None:
        // listFormat turns this undefined style into "no list".
        format.setStyle(QTextListFormat::ListStyleUndefined);
        return format;
    case Bullet: {
        const QString bullet = level.prefix.trimmed();
        const QTextListFormat::Style style = bulletStyle(bullet);
        // An unknown bullet is drawn as ListDisc. The bullet itself is kept in ListBullet, so
        // writtenBullet writes it back.
        format.setStyle(style == QTextListFormat::ListStyleUndefined ? QTextListFormat::ListDisc : style);
        if (style == QTextListFormat::ListStyleUndefined && !bullet.isEmpty())
            format.setProperty(RtfProperty::ListBullet, bullet);
        return format;
    }
    case UpperRoman:
        format.setStyle(QTextListFormat::ListUpperRoman);
        break;
    case LowerRoman:
        format.setStyle(QTextListFormat::ListLowerRoman);
        break;
    case UpperLetter:
        format.setStyle(QTextListFormat::ListUpperAlpha);
        break;
    case LowerLetter:
        format.setStyle(QTextListFormat::ListLowerAlpha);
        break;
    default:
        // Any other \levelnfc code is shown as decimal.
        format.setStyle(QTextListFormat::ListDecimal);
        break;
    }
    format.setNumberPrefix(level.prefix);
    format.setNumberSuffix(level.suffix);
    // A start of 1 is left unset. Readers treat a missing ListStart as 1.
    if (level.start != 1)
        format.setProperty(RtfProperty::ListStart, level.start);
    return format;
}

QByteArray RtfListDefinition(const RtfListLevels_t &levels, int id)
{
    // This is the first level that has a style of its own. It stands in for the levels that have
    // none.
    const auto defined = std::find_if(levels.begin(), levels.end(), [](const QTextListFormat &f) {
        return f.style() != QTextListFormat::ListStyleUndefined;
    });
    QByteArray out = "{\\list\\listtemplateid" + QByteArray::number(id) + "\\listhybrid";
    for (int level = 0; level < Levels; ++level) {
        // For example, if levels 0 and 1 are decimal, levels 2 to 8 are written as copies of level
        // 0. If no level has a style, each one is written as a default • bullet.
        const QTextListFormat &format =
            levels[size_t(level)].style() != QTextListFormat::ListStyleUndefined || defined == levels.end()
            ? levels[size_t(level)]
            : *defined;
        const int numbering = numberingOf(format.style());
        const int start = format.hasProperty(RtfProperty::ListStart) ? format.intProperty(RtfProperty::ListStart) : 1;
        // \levelnfc and \levelnfcn get the same code, so readers of either word agree.
        out += "{\\listlevel\\levelnfc" + QByteArray::number(numbering) + "\\levelnfcn" + QByteArray::number(numbering)
            + "\\leveljc0\\leveljcn0\\levelfollow0\\levelstartat" + QByteArray::number(start) + "{\\leveltext";
        if (numbering == Bullet) {
            const QString bullet = writtenBullet(format);
            // For a bullet, the length byte counts only the bullet's characters.
            out += hexByte(int(bullet.size()));
            AppendRtfText(out, bullet, true);
            out += ";}{\\levelnumbers;}";
        } else {
            const QString prefix = levelPart(format.numberPrefix());
            const QString suffix = levelPart(format.numberSuffix());
            // At level 2 with an empty prefix and a "." suffix, this writes \'02, the placeholder
            // \'02, then "." and ";". \levelnumbers then holds \'01, the placeholder's 1-based
            // position.
            out += hexByte(int(prefix.size() + 1 + suffix.size()));
            AppendRtfText(out, prefix, true);
            out += hexByte(level);
            AppendRtfText(out, suffix, true);
            out += ";}{\\levelnumbers" + hexByte(int(prefix.size()) + 1) + ";}";
        }
        out += "\\fi-" + QByteArray::number(HangingTwips) + "\\li" + QByteArray::number(LevelIndentTwips * (level + 1))
            + "}";
    }
    // \listid repeats the template id, which is the id RtfListTable matches overrides against.
    out += "\\listid" + QByteArray::number(id) + "}";
    return out;
}

QString ListMarker(const QTextList &list, const QTextBlock &block)
{
    const QTextListFormat format = list.format();
    const int numbering = numberingOf(format.style());
    if (numbering == Bullet) {
        // Bullets ignore the item position.
        return writtenBullet(format);
    }
    const int start = format.hasProperty(RtfProperty::ListStart) ? format.intProperty(RtfProperty::ListStart) : 1;
    // itemNumber counts from 0, so the third item of a list starting at 1 gets n = 3. In lower
    // roman with suffix ")" that gives "iii)".
    const int n = list.itemNumber(block) + start;
    QString number = numbering == Decimal ? QString::number(n)
        : numbering == LowerRoman         ? roman(n)
        : numbering == UpperRoman         ? roman(n).toUpper()
        : numbering == LowerLetter        ? letters(n)
                                          : letters(n).toUpper();
    return levelPart(format.numberPrefix()) + number + levelPart(format.numberSuffix());
}

void RtfListTable::word(const RtfKeyword &k, int param, RtfGroup &group)
{
    RtfDest &dest = group.dest;
    // This is captured before dest may change below, so each case sees the destination the keyword
    // arrived in.
    const bool inTable = dest == RtfDest::ListTable;
    switch (k.word) {
    case RtfWord::ListTable:
    case RtfWord::ListOverrideTable:
        // A table opens only from body text. A nested or misplaced table group is skipped whole.
        dest = dest == RtfDest::Text ? RtfDest::ListTable : RtfDest::Skip;
        break;
    case RtfWord::List:
        // A \list inside an override or a level, or beyond the cap, adds nothing. Its levels are
        // then ignored unless an earlier definition is still open.
        if (inTable && !m_inOverride && !m_inLevel && m_definitions.size() < MaxDefinitions)
            m_definitions.emplace_back();
        break;
    case RtfWord::ListLevel:
        // Flagging the group lets end() close the level when its brace closes. The text buffers
        // are cleared so each level starts empty.
        if (inTable && !m_definitions.empty() && !m_inLevel && m_definitions.back().levels.size() < size_t(Levels)) {
            m_definitions.back().levels.emplace_back();
            m_inLevel = true;
            group.ends |= EndsListLevel;
            m_levelText.clear();
            m_levelTextBytes.clear();
        }
        break;
    case RtfWord::ListOverride:
        if (inTable && !m_inOverride) {
            m_inOverride = true;
            group.ends |= EndsListOverride;
            // The id is reset per override, so an \ls read before that override's \listid maps to
            // 0.
            m_overrideId = 0;
        }
        break;
    case RtfWord::LevelText:
        dest = inTable && m_inLevel ? RtfDest::LevelText : RtfDest::Skip;
        break;
    case RtfWord::Pn:
        if (dest == RtfDest::Text && !m_inNumbering) {
            // A \pn group reuses the ListTable destination, so inTable holds for its \pntxtb and
            // \pntxta.
            dest = RtfDest::ListTable;
            m_inNumbering = true;
            group.ends |= EndsNumbering;
            m_numbering = Numbering {};
        } else {
            dest = RtfDest::Skip;
        }
        break;
    case RtfWord::PnTextBefore:
    case RtfWord::PnTextAfter:
        // Number text is taken only inside an open \pn, one piece at a time.
        if (m_inNumbering && inTable && !m_inNumberText) {
            dest = RtfDest::NumberText;
            m_inNumberText = true;
            group.ends |= EndsNumberText;
            m_numberTextAfter = k.word == RtfWord::PnTextAfter;
            m_levelText.clear();
            m_levelTextBytes.clear();
        } else {
            dest = RtfDest::Skip;
        }
        break;
    case RtfWord::ListId:
        if (inTable) {
            if (m_inOverride)
                m_overrideId = param;
            else if (!m_definitions.empty())
                m_definitions.back().id = param;
        }
        break;
    case RtfWord::LevelNfc:
        if (inTable && m_inLevel)
            m_definitions.back().levels.back().numbering = param;
        break;
    case RtfWord::LevelStartAt:
        if (inTable && m_inLevel)
            m_definitions.back().levels.back().start = std::clamp(param, 0, MaxStart);
        break;
    case RtfWord::PnBullet:
        if (m_inNumbering)
            m_numbering.level.numbering = Bullet;
        break;
    case RtfWord::PnLevel:
        if (m_inNumbering)
            m_numbering.depth = std::clamp(param - 1, 0, Levels - 1);
        break;
    case RtfWord::PnNumbering:
        if (m_inNumbering)
            m_numbering.level.numbering = k.value;
        break;
    case RtfWord::PnStart:
        if (m_inNumbering)
            m_numbering.level.start = std::clamp(param, 0, MaxStart);
        break;
    case RtfWord::PnFont:
        if (m_inNumbering)
            m_numbering.font = param;
        break;
    case RtfWord::Ls:
        // Inside an override, \ls maps to the pending \listid, and a repeated \ls number keeps the
        // last mapping. Anywhere else, it sets the paragraph's list.
        if (inTable && m_inOverride)
            m_overrides[param] = m_overrideId;
        else
            group.para.list = std::clamp(param, 0, MaxStart);
        break;
    default:
        break;
    }
}

void RtfListTable::textChar(char16_t c, bool fromByte)
{
    // Characters past the cap are dropped. The parallel byte array marks each character that came
    // as a byte, so the font table can reinterpret it.
    if (m_levelText.size() < MaxLevelTextLength) {
        m_levelText.append(QChar(c));
        m_levelTextBytes.append(fromByte ? '\1' : '\0');
    }
}

void RtfListTable::end(quint8 ends, const RtfGroup &group, RtfGroup *parent, RtfFontTable &fonts)
{
    if (ends & EndsListLevel) {
        m_inLevel = false;
        // The level's font is set within its group, after its text.
        SetLevelText(m_definitions.back().levels.back(),
                     fonts.symbolText(m_levelText, m_levelTextBytes, group.chr.font));
    }
    if (ends & EndsListOverride)
        m_inOverride = false;
    if (ends & EndsNumberText) {
        (m_numberTextAfter ? m_numbering.level.suffix : m_numbering.level.prefix) =
            fonts.symbolText(m_levelText, m_levelTextBytes, m_numbering.font);
        m_inNumberText = false;
    }
    // Checked last, so number text ending in the same group reaches m_numbering before it is
    // stored.
    if (ends & EndsNumbering)
        endNumbering(parent);
}

void RtfListTable::endNumbering(RtfGroup *parent)
{
    m_inNumbering = false;
    // Without a parent group, there is no paragraph to attach the numbering to.
    if (!parent || m_numberings.size() >= MaxNumberings)
        return;
    const auto same = [&](const Numbering &n) {
        return n.depth == m_numbering.depth && n.font == m_numbering.font
            && n.level.numbering == m_numbering.level.numbering && n.level.start == m_numbering.level.start
            && n.level.prefix == m_numbering.level.prefix && n.level.suffix == m_numbering.level.suffix;
    };
    // Paragraphs of one numbering share it, also across its other levels.
    const size_t searched = std::min<size_t>(m_numberings.size(), 16);
    const auto found = std::find_if(m_numberings.rbegin(), m_numberings.rbegin() + qsizetype(searched), same);
    // A match at reverse offset k means index size-1-k. With 5 entries and k=1, the index is 3.
    int index = int(m_numberings.size()) - 1 - int(found - m_numberings.rbegin());
    if (found == m_numberings.rbegin() + qsizetype(searched)) {
        m_numberings.push_back(m_numbering);
        index = int(m_numberings.size() - 1);
    }
    parent->para.numbering = index;
}

const QTextListFormat *RtfListTable::listFormat(const RtfParagraphProps &p)
{
    // A paragraph with no \pn numbering and no positive \ls is in no list.
    if (p.numbering < 0 && p.list <= 0)
        return nullptr;
    const int key = listKey(p);
    // Formats are cached per key, so paragraphs of one list get the same pointer. unordered_map
    // keeps element addresses stable across later inserts.
    auto it = m_formats.find(key);
    if (it == m_formats.end()) {
        QTextListFormat format;
        // \pn numbering takes precedence over \ls.
        if (p.numbering >= 0) {
            const Numbering &numbering = m_numberings[size_t(p.numbering)];
            format = ListFormatOf(numbering.level, numbering.depth);
        } else if (const auto id = m_overrides.find(p.list); id != m_overrides.end()) {
            const auto definition = std::find_if(m_definitions.begin(), m_definitions.end(),
                                                 [&](const Definition &d) { return d.id == id->second; });
            if (definition != m_definitions.end() && size_t(p.listLevel) < definition->levels.size())
                format = ListFormatOf(definition->levels[size_t(p.listLevel)], p.listLevel);
        }
        // An unknown \ls, \listid or level caches an undefined format. Later lookups for that key
        // therefore also return null.
        it = m_formats.emplace(key, format).first;
    }
    return it->second.style() == QTextListFormat::ListStyleUndefined ? nullptr : &it->second;
}
