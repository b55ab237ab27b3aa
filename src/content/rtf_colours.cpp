/*
 * Builds the colour table while RTF is read. word starts the table on \colortbl and gathers the
 * pending red, green and blue values; byte turns each literal semicolon into one entry and resets
 * those values for the next.
 */
#include "rtf_colours.h"

#include <algorithm>

void RtfColourTable::word(const RtfKeyword &k, int param, RtfGroup &group)
{
    switch (k.word) {
    case RtfWord::ColorTable:
        group.dest = RtfDest::ColorTable;
        m_colours.clear();
        m_set = false;
        m_rgb[0] = m_rgb[1] = m_rgb[2] = 0;
        break;
    case RtfWord::Red:
    case RtfWord::Green:
    case RtfWord::Blue:
        if (group.dest == RtfDest::ColorTable) {
            // Values are clamped, so \red300 gives 255 and \red-5 gives 0.
            m_rgb[int(k.word) - int(RtfWord::Red)] = std::clamp(param, 0, 255);
            m_set = true;
        }
        break;
    default:
        break;
    }
}

bool RtfColourTable::byte(unsigned char b, bool literal)
{
    if (!literal || b != ';')
        return false;
    // An entry with no colour words, like the leading one in {\colortbl;}, is stored as an invalid
    // QColor.
    m_colours.append(m_set ? QColor(m_rgb[0], m_rgb[1], m_rgb[2]) : QColor());
    m_set = false;
    m_rgb[0] = m_rgb[1] = m_rgb[2] = 0;
    return true;
}
