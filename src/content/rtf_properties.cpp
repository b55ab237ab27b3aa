/*
 * Applies one character or paragraph keyword to a group's properties, clamping numeric parameters
 * into fixed ranges before they are stored. A word without a parameter, or one with a nonzero
 * parameter, turns a flag on. \plain and \pard reset the whole struct.
 */
#include "rtf_properties.h"

#include <algorithm>

namespace {

// The largest size \fs keeps, in half points; anything bigger is cut to it.
constexpr int MaxHalfPoints = 3276;

// Indents may be negative, as for a hanging first line, but stay within plus or minus
// RtfMaxIndentTwips: 40000 becomes 31680.
int indent(int param)
{
    return std::clamp(param, -RtfMaxIndentTwips, RtfMaxIndentTwips);
}

// Spacing is never negative: -10 becomes 0, and values beyond RtfMaxIndentTwips are capped.
int space(int param)
{
    return std::clamp(param, 0, RtfMaxIndentTwips);
}

} // namespace

void SetCharacterWord(RtfCharProps &p, const RtfKeyword &k, bool hasParam, int param, int defaultFont)
{
    // A word without a parameter turns on; one with 0 turns off.
    const bool on = !hasParam || param != 0;
    switch (k.word) {
    case RtfWord::Plain:
        // Every character property is cleared, link and symbol included, but the font becomes the
        // document's default rather than 0.
        p = RtfCharProps {};
        p.font = defaultFont;
        break;
    case RtfWord::B:
        p.bold = on;
        break;
    case RtfWord::I:
        p.italic = on;
        break;
    case RtfWord::Ul:
        p.underline = on ? quint8(k.value) : 0;
        break;
    case RtfWord::UlNone:
        p.underline = 0;
        break;
    case RtfWord::Strike:
        p.strike = on;
        break;
    case RtfWord::Super:
        p.vertical = on ? 1 : 0;
        break;
    case RtfWord::Sub:
        p.vertical = on ? 2 : 0;
        break;
    case RtfWord::NoSuperSub:
        p.vertical = 0;
        break;
    case RtfWord::Up:
        p.vertical = hasParam && param == 0 ? 0 : 1;
        break;
    case RtfWord::Dn:
        p.vertical = hasParam && param == 0 ? 0 : 2;
        break;
    case RtfWord::Fs:
        // \fs with no parameter, or with 0 or less, falls back to 24 half points; \fs10000 is cut
        // to MaxHalfPoints.
        p.halfPoints = hasParam && param > 0 ? std::min(param, MaxHalfPoints) : RtfCharProps::DefaultHalfPoints;
        break;
    case RtfWord::Cf:
        // Colour indexes are stored unchecked; charFormat looks them up and leaves out colours
        // that are not valid.
        p.fg = param;
        break;
    case RtfWord::Cb:
        p.bg = param;
        break;
    case RtfWord::V:
        p.hidden = on;
        break;
    default:
        break;
    }
}

void SetParagraphWord(RtfParagraphProps &p, const RtfKeyword &k, bool hasParam, int param)
{
    const bool on = !hasParam || param != 0;
    switch (k.word) {
    case RtfWord::Pard:
        p = RtfParagraphProps {};
        break;
    case RtfWord::Ql:
        p.align = 0;
        break;
    case RtfWord::Qc:
        p.align = 1;
        break;
    case RtfWord::Qr:
        p.align = 2;
        break;
    case RtfWord::Qj:
        p.align = 3;
        break;
    case RtfWord::PageBB:
        p.pageBreakBefore = on;
        break;
    case RtfWord::Li:
        p.leftIndent = indent(param);
        break;
    case RtfWord::Ri:
        p.rightIndent = indent(param);
        break;
    case RtfWord::Fi:
        p.firstIndent = indent(param);
        break;
    case RtfWord::Sb:
        p.spaceBefore = space(param);
        break;
    case RtfWord::Sa:
        p.spaceAfter = space(param);
        break;
    case RtfWord::InTbl:
        p.inTable = on;
        break;
    case RtfWord::Itap:
        // \itap0 means outside any table, so it clears inTable as well; \itap2 sets inTable with
        // nesting 2.
        p.nesting = param;
        p.inTable = param > 0;
        break;
    case RtfWord::Ilvl:
        // Levels outside 0 to 8 are clamped, so \ilvl12 gives 8.
        p.listLevel = std::clamp(param, 0, RtfMaxListLevels - 1);
        break;
    default:
        break;
    }
}
