#pragma once

#include "rtf_destinations.h"

#include <QByteArray>
#include <QString>
#include <QTextListFormat>

#include <array>
#include <unordered_map>
#include <vector>

class QTextBlock;
class QTextList;
class RtfFontTable;

// One level of a list as RTF defines it, in \listtable or in a \pn group.
struct RtfListLevel
{
    int numbering = 0; // \levelnfc: 0 decimal, 1 and 2 upper and lower roman, 3 and 4 letters, 23 bullet, 255 none
    int start = 1;
    QString prefix; // the text around the number, or the bullet
    QString suffix;
};

// The level's text from \leveltext: a length, then characters in which
// codes 0 to 8 stand for the numbers of the levels.
void SetLevelText(RtfListLevel &level, const QString &levelText);

// The Qt list format of a level at the given depth (0 the outermost); a
// level without a number or bullet gives an undefined style.
QTextListFormat ListFormatOf(const RtfListLevel &level, int depth);

// The levels of one RTF list: Qt lists of different indents whose items
// follow each other make one list with several levels.
constexpr int RtfListLevels = 9;
using RtfListLevels_t = std::array<QTextListFormat, RtfListLevels>;

// The \listtable entry for a list; a level without a format of its own
// takes that of the first level that has one.
QByteArray RtfListDefinition(const RtfListLevels_t &levels, int id);

// The marker a reader without lists shows before the item: "•", "3." or "iv)".
QString ListMarker(const QTextList &list, const QTextBlock &block);

// The list table (\listtable, \listoverridetable) and the old-style numbers
// (\pn) as they are read, and the list formats of paragraphs that use them.
class RtfListTable
{
public:
    // A word of the list table or of a \pn group; what begins here is marked
    // on the group to end with it.
    void word(const RtfKeyword &k, int param, RtfGroup &group);
    // A character of a level's text or of the text around a number.
    void textChar(char16_t c, bool fromByte);
    // Ends what began in the group being closed (RtfGroupEnd flags); the
    // fonts turn the text read into the characters it shows.
    void end(quint8 ends, const RtfGroup &group, RtfGroup *parent, RtfFontTable &fonts);

    // The list format of a paragraph, or null when it is in no list.
    const QTextListFormat *listFormat(const RtfParagraphProps &p);
    // Paragraphs of one key belong to one list; negative for old-style numbers.
    static int listKey(const RtfParagraphProps &p)
    {
        return p.numbering >= 0 ? -1 - p.numbering : p.list * 16 + p.listLevel;
    }

private:
    struct Definition
    {
        int id = 0;
        std::vector<RtfListLevel> levels;
    };
    // An old-style number or bullet: one level of its own.
    struct Numbering
    {
        RtfListLevel level;
        int depth = 0;
        int font = -1;
    };

    void endNumbering(RtfGroup *parent);

    std::vector<Definition> m_definitions;
    std::unordered_map<int, int> m_overrides; // \ls to \listid
    bool m_inLevel = false;
    bool m_inOverride = false;
    int m_overrideId = 0;
    QString m_levelText;
    QByteArray m_levelTextBytes; // 1 where a character came as a byte
    std::vector<Numbering> m_numberings;
    Numbering m_numbering;
    bool m_inNumbering = false;
    bool m_inNumberText = false;
    bool m_numberTextAfter = false;
    std::unordered_map<int, QTextListFormat> m_formats;
};
