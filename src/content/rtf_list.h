#pragma once

#include <QByteArray>
#include <QString>
#include <QTextListFormat>

#include <array>

class QTextBlock;
class QTextList;

// One level of a list as RTF defines it, in \listtable or in a \pn group.
struct RtfListLevel
{
    int numbering = 0;  // \levelnfc: 0 decimal, 1 and 2 upper and lower roman, 3 and 4 letters, 23 bullet, 255 none
    int start = 1;
    QString prefix;     // the text around the number, or the bullet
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
