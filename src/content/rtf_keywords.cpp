/*
 * Builds, once, the lookup from a control word's letters to the RtfKeyword the reader dispatches
 * on. Each keyword gets the part that reads it from the word's place in RtfWord's order, and
 * whether it opens a destination from a fixed list. Several names can share one word, and value
 * tells them apart where it matters: a Char's character, a numbering style, an underline style's
 * index or a bitmap header word. Names of groups whose text never reaches the document are added
 * last as SkipGroup.
 */
#include "rtf_keywords.h"

#include "rtf_formats.h"

#include <initializer_list>
#include <unordered_map>

namespace {

using W = RtfWord;

// Relies on RtfWord listing each part's words together: every comparison names the last word of a
// part, so a word declared outside its section would go to the wrong part. Example: Cf lies after
// Ls and no later than V, so it goes to Character.
RtfPart partOf(RtfWord word)
{
    if (word <= W::NonShpPict)
        return RtfPart::Skip;
    if (word <= W::F)
        return RtfPart::Fonts;
    if (word <= W::Blue)
        return RtfPart::Colours;
    if (word <= W::FldRslt)
        return RtfPart::Fields;
    if (word <= W::ShpRslt)
        return RtfPart::Shapes;
    if (word <= W::Ls)
        return RtfPart::Lists;
    if (word <= W::V)
        return RtfPart::Character;
    if (word <= W::Ilvl)
        return RtfPart::Paragraph;
    if (word <= W::Row)
        return RtfPart::Rows;
    if (word <= W::ListText)
        return RtfPart::Text;
    // Pict and every word after it.
    return RtfPart::Pictures;
}

// True for the words that open a group of their own: the skipped groups, the tables, fields,
// shapes, list and numbering words, list text and pictures. Character, paragraph, row and text
// words are false.
bool isDestination(RtfWord word)
{
    switch (word) {
    case W::SkipGroup:
    case W::NonShpPict:
    case W::FontTable:
    case W::ColorTable:
    case W::Field:
    case W::FldInst:
    case W::FldRslt:
    case W::Shp:
    case W::ShpInst:
    case W::Sp:
    case W::Sn:
    case W::Sv:
    case W::ShpTxt:
    case W::ShpRslt:
    case W::ListTable:
    case W::ListOverrideTable:
    case W::List:
    case W::ListLevel:
    case W::ListOverride:
    case W::LevelText:
    case W::Pn:
    case W::PnTextBefore:
    case W::PnTextAfter:
    case W::ListText:
    case W::Pict:
        return true;
    default:
        return false;
    }
}

// value defaults to 0, so most entries give only a name and a word.
struct Entry
{
    const char *name;
    RtfWord word;
    char16_t value = 0;
};

using Table = std::unordered_map<std::string_view, RtfKeyword>;

// The table is a function-local static, so it is built on the first call only, and C++ makes that
// first build safe when several threads call at once. Its keys are views of string literals, which
// live as long as the program.
const Table &table()
{
    static const Table t = [] {
        Table t;
        // Every keyword gets its part and destination flag here, from the word alone.
        const auto add = [&t](const char *name, RtfWord word, char16_t value) {
            t.emplace(name, RtfKeyword {word, partOf(word), isDestination(word), value});
        };
        // Aliases read as the word beside them: shpgrp as shp, pntext as listtext, lin and rin as
        // li and ri, highlight and chcbpat as cb, qd as qj, sect as par, striked as strike, and
        // shppict as a field result. nonesttables is skipped whole. PnNumbering values 0 to 4 name
        // decimal, upper and lower roman, upper and lower letters; WbmWord values 1 to 3 name the
        // bitmap words; a Char's value is its Unicode character.
        const std::initializer_list<Entry> entries = {
            {"fonttbl", W::FontTable},
            {"colortbl", W::ColorTable},
            {"pict", W::Pict},
            {"field", W::Field},
            {"fldinst", W::FldInst},
            {"fldrslt", W::FldRslt},
            {"shp", W::Shp},
            {"shpgrp", W::Shp},
            {"shpinst", W::ShpInst},
            {"sp", W::Sp},
            {"sn", W::Sn},
            {"sv", W::Sv},
            {"shptxt", W::ShpTxt},
            {"shprslt", W::ShpRslt},
            {"nonshppict", W::NonShpPict},
            {"nonesttables", W::NonShpPict},
            {"ansi", W::Ansi},
            {"mac", W::Mac},
            {"pc", W::Pc},
            {"pca", W::Pca},
            {"ansicpg", W::AnsiCpg},
            {"deff", W::Deff},
            {"fcharset", W::FCharset},
            {"cpg", W::Cpg},
            {"red", W::Red},
            {"green", W::Green},
            {"blue", W::Blue},
            {"u", W::U},
            {"uc", W::Uc},
            {"listtable", W::ListTable},
            {"listoverridetable", W::ListOverrideTable},
            {"list", W::List},
            {"listlevel", W::ListLevel},
            {"listoverride", W::ListOverride},
            {"leveltext", W::LevelText},
            {"listtext", W::ListText},
            {"pntext", W::ListText},
            {"pn", W::Pn},
            {"pntxtb", W::PnTextBefore},
            {"pntxta", W::PnTextAfter},
            {"listid", W::ListId},
            {"levelnfc", W::LevelNfc},
            {"levelnfcn", W::LevelNfc},
            {"levelstartat", W::LevelStartAt},
            {"pnlvlblt", W::PnBullet},
            {"pnlvlbody", W::PnBody},
            {"pnlvl", W::PnLevel},
            {"pndec", W::PnNumbering, 0},
            {"pnucrm", W::PnNumbering, 1},
            {"pnlcrm", W::PnNumbering, 2},
            {"pnucltr", W::PnNumbering, 3},
            {"pnlcltr", W::PnNumbering, 4},
            {"pnstart", W::PnStart},
            {"pnf", W::PnFont},
            {"trowd", W::TRowD},
            {"trleft", W::TrLeft},
            {"cellx", W::CellX},
            {"clmrg", W::ClMrg},
            {"clvmrg", W::ClVMrg},
            {"row", W::Row},
            {"intbl", W::InTbl},
            {"itap", W::Itap},
            {"ls", W::Ls},
            {"ilvl", W::Ilvl},
            {"li", W::Li},
            {"lin", W::Li},
            {"ri", W::Ri},
            {"rin", W::Ri},
            {"fi", W::Fi},
            {"sb", W::Sb},
            {"sa", W::Sa},
            {"up", W::Up},
            {"dn", W::Dn},
            {"plain", W::Plain},
            {"b", W::B},
            {"i", W::I},
            {"ulnone", W::UlNone},
            {"strike", W::Strike},
            {"striked", W::Strike},
            {"super", W::Super},
            {"sub", W::Sub},
            {"nosupersub", W::NoSuperSub},
            {"fs", W::Fs},
            {"f", W::F},
            {"cf", W::Cf},
            {"cb", W::Cb},
            {"highlight", W::Cb},
            {"chcbpat", W::Cb},
            {"v", W::V},
            {"pard", W::Pard},
            {"ql", W::Ql},
            {"qc", W::Qc},
            {"qr", W::Qr},
            {"qj", W::Qj},
            {"qd", W::Qj},
            {"pagebb", W::PageBB},
            {"par", W::Par},
            {"sect", W::Par},
            {"line", W::Line},
            {"tab", W::Tab},
            {"page", W::Page},
            {"cell", W::Cell},
            {"nestcell", W::NestCell},
            {"lquote", W::Char, 0x2018},
            {"rquote", W::Char, 0x2019},
            {"ldblquote", W::Char, 0x201C},
            {"rdblquote", W::Char, 0x201D},
            {"bullet", W::Char, 0x2022},
            {"endash", W::Char, 0x2013},
            {"emdash", W::Char, 0x2014},
            {"enspace", W::Char, 0x2002},
            {"emspace", W::Char, 0x2003},
            {"qmspace", W::Char, 0x2005},
            {"zwj", W::Char, 0x200D},
            {"zwnj", W::Char, 0x200C},
            {"zwbo", W::Char, 0x200B},
            {"ltrmark", W::Char, 0x200E},
            {"rtlmark", W::Char, 0x200F},
            {"pngblip", W::PngBlip},
            {"jpegblip", W::JpegBlip},
            {"emfblip", W::EmfBlip},
            {"wmetafile", W::WMetafile},
            {"dibitmap", W::DiBitmap},
            {"wbitmap", W::WBitmap},
            {"macpict", W::OtherPicture},
            {"pmmetafile", W::OtherPicture},
            {"picw", W::PicW},
            {"pich", W::PicH},
            {"picwgoal", W::PicWGoal},
            {"pichgoal", W::PicHGoal},
            {"picscalex", W::PicScaleX},
            {"picscaley", W::PicScaleY},
            {"wbmbitspixel", W::WbmWord, 1},
            {"wbmplanes", W::WbmWord, 2},
            {"wbmwidthbytes", W::WbmWord, 3},
            {"shppict", W::FldRslt},
        };
        // Room for the entries, the underline words and the skip names below, so adding them
        // rehashes little; too small a guess only costs a rehash.
        t.reserve(entries.size() + std::size(RtfUnderlines) + 100);
        for (const Entry &e : entries)
            add(e.name, e.word, e.value);
        // Starts at 1 because index 0, ulnone, is already an entry of its own. Each other style
        // maps to Ul with its index as value, so RtfUnderlines[value] gives both word and style.
        // Example: uldb is index 7, at RtfUnderlineVariants, so it draws as a single underline and
        // keeps its word in RtfProperty::Underline.
        for (size_t i = 1; i < std::size(RtfUnderlines); ++i)
            add(RtfUnderlines[i].word, W::Ul, char16_t(i));
        // Destinations whose text is never part of the document, marked with \* or not.
        for (const char *name : {"stylesheet",
                                 "info",
                                 "header",
                                 "headerl",
                                 "headerr",
                                 "headerf",
                                 "footer",
                                 "footerl",
                                 "footerr",
                                 "footerf",
                                 "footnote",
                                 "annotation",
                                 "atnid",
                                 "atnauthor",
                                 "atnref",
                                 "atndate",
                                 "atnicn",
                                 "atrfstart",
                                 "atrfend",
                                 "pnseclvl",
                                 "levelnumbers",
                                 "listname",
                                 "lfolevel",
                                 "revtbl",
                                 "rsidtbl",
                                 "objdata",
                                 "objclass",
                                 "objname",
                                 "xmlnstbl",
                                 "themedata",
                                 "colorschememapping",
                                 "datastore",
                                 "latentstyles",
                                 "mmathPr",
                                 "pgdsctbl",
                                 "generator",
                                 "filetbl",
                                 "title",
                                 "subject",
                                 "author",
                                 "operator",
                                 "keywords",
                                 "comment",
                                 "doccomm",
                                 "company",
                                 "creatim",
                                 "revtim",
                                 "printim",
                                 "buptim",
                                 "txe",
                                 "xe",
                                 "tc",
                                 "bkmkstart",
                                 "bkmkend",
                                 "template",
                                 "userprops",
                                 "docvar",
                                 "blipuid",
                                 "picprop",
                                 "ftnsep",
                                 "ftnsepc",
                                 "ftncn",
                                 "aftnsep",
                                 "aftnsepc",
                                 "aftncn",
                                 "do",
                                 "listpicture",
                                 "fchars",
                                 "lchars",
                                 "protusertbl",
                                 "wgrffmtfilter",
                                 "private",
                                 "upr",
                                 "falt",
                                 "panose",
                                 "fname",
                                 "hlinkbase",
                                 "nesttableprops",
                                 "ffdeftext",
                                 "ffformat",
                                 "ffhelptext",
                                 "ffstattext",
                                 "ffentrymcr",
                                 "ffexitmcr",
                                 "ffname",
                                 "formfield",
                                 "datafield",
                                 "mhtmltag",
                                 "htmltag",
                                 "pgptbl",
                                 "ts"})
            add(name, W::SkipGroup, 0);
        // emplace keeps an existing key, so a name added a second time keeps its first meaning.
        return t;
    }();
    return t;
}

} // namespace

// The match is exact and case-sensitive, so mmathPr must keep its capital. The pointer is into the
// static table and stays valid for the whole run.
const RtfKeyword *FindRtfKeyword(std::string_view name)
{
    const Table &t = table();
    const auto it = t.find(name);
    return it != t.end() ? &it->second : nullptr;
}
