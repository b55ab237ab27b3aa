#include "rtf_reader.h"

#include "app_error.h"
#include "code_page.h"
#include "rtf_formats.h"
#include "rtf_list.h"
#include "rtf_picture.h"
#include "rtf_table.h"
#include "symbol_fonts.h"
#include "translate.h"

#include <QColor>
#include <QHash>
#include <QPointer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

#include <algorithm>
#include <climits>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

// Groups nested deeper than this are read for their braces only: real
// documents stay far below it, and the state stack stays small.
constexpr size_t MaxDepth = 512;
constexpr qsizetype MaxFontName = 256; // characters; more is read but cut off
constexpr qsizetype MaxFontNameBytes = 4 * MaxFontName;
constexpr qsizetype MaxShapeNameBytes = 64;
constexpr int DefaultHalfPoints = 24;
constexpr int MaxHalfPoints = 3276;
constexpr qsizetype MaxInstructionLength = 4096;
constexpr qsizetype MaxLevelTextLength = 64;
constexpr int MaxRowCells = 1000;
constexpr int MaxListLevels = 9;
constexpr double TwipsPerPixel = 15;
// Indents beyond this (about 55 cm) are taken as this.
constexpr int MaxIndentTwips = 31680;
// Cell edges go further: the widest table the writer makes has 63 columns of
// at most 100,000 pixels each.
constexpr int MaxCellEdgeTwips = 100'000'000;

enum class Dest : quint8 {
    Text,             // the document's own text
    Skip,             // read for its braces and \bin data only
    FontTable,
    ColorTable,
    Picture,          // hex or \bin picture data
    FieldInstruction, // text dropped; pictures kept aside in case the result has none
    ShapeInstance,    // a shape's properties: only its picture and text box count
    ShapeProperty,
    ShapeName,
    PictureOnly,      // the value of a shape's picture property
    ListTable,        // \listtable and \listoverridetable
    LevelText,        // a list level's \leveltext
    NumberText,       // the text before or after an old-style number (\pntxtb, \pntxta)
};

enum class Kw : quint8 {
    // destinations
    FontTable, ColorTable, SkipGroup, Pict, Field, FldInst, FldRslt, Shp, ShpInst, Sp, Sn, Sv, ShpTxt, ShpRslt,
    NonShpPict, ListTable, ListOverrideTable, List, ListLevel, ListOverride, LevelText, ListText, Pn, PnTextBefore,
    PnTextAfter, DestinationEnd,
    // document and tables
    Ansi, Mac, Pc, Pca, AnsiCpg, Deff, FCharset, Cpg, Red, Green, Blue, U, Uc,
    // characters
    Plain, B, I, Ul, UlNone, Strike, Super, Sub, NoSuperSub, Up, Dn, Fs, F, Cf, Cb, V,
    // paragraphs
    Pard, Ql, Qc, Qr, Qj, PageBB, Li, Ri, Fi, Sb, Sa, InTbl, Itap, Ls, Ilvl,
    // lists
    ListId, LevelNfc, LevelStartAt, PnBullet, PnBody, PnLevel, PnNumbering, PnStart, PnFont,
    // table rows
    TRowD, TrLeft, CellX, ClMrg, ClVMrg, Row,
    // text
    Par, Line, Tab, Page, Cell, NestCell, Char,
    // pictures
    PngBlip, JpegBlip, EmfBlip, WMetafile, DiBitmap, WBitmap, OtherPicture, PicW, PicH, PicWGoal, PicHGoal, PicScaleX,
    PicScaleY, WbmWord,
};

struct Keyword
{
    Kw kw;
    char16_t ch = 0;
};

using KeywordTable = std::unordered_map<std::string_view, Keyword>;

const KeywordTable &keywords()
{
    static const KeywordTable table = [] {
        KeywordTable t = {
            {"fonttbl", {Kw::FontTable}}, {"colortbl", {Kw::ColorTable}}, {"pict", {Kw::Pict}},
            {"field", {Kw::Field}}, {"fldinst", {Kw::FldInst}}, {"fldrslt", {Kw::FldRslt}},
            {"shp", {Kw::Shp}}, {"shpgrp", {Kw::Shp}}, {"shpinst", {Kw::ShpInst}}, {"sp", {Kw::Sp}},
            {"sn", {Kw::Sn}}, {"sv", {Kw::Sv}}, {"shptxt", {Kw::ShpTxt}}, {"shprslt", {Kw::ShpRslt}},
            {"nonshppict", {Kw::NonShpPict}}, {"nonesttables", {Kw::NonShpPict}},
            {"ansi", {Kw::Ansi}}, {"mac", {Kw::Mac}}, {"pc", {Kw::Pc}}, {"pca", {Kw::Pca}},
            {"ansicpg", {Kw::AnsiCpg}}, {"deff", {Kw::Deff}}, {"fcharset", {Kw::FCharset}}, {"cpg", {Kw::Cpg}},
            {"red", {Kw::Red}}, {"green", {Kw::Green}}, {"blue", {Kw::Blue}}, {"u", {Kw::U}}, {"uc", {Kw::Uc}},
            {"listtable", {Kw::ListTable}}, {"listoverridetable", {Kw::ListOverrideTable}}, {"list", {Kw::List}},
            {"listlevel", {Kw::ListLevel}}, {"listoverride", {Kw::ListOverride}}, {"leveltext", {Kw::LevelText}},
            {"listtext", {Kw::ListText}}, {"pntext", {Kw::ListText}}, {"pn", {Kw::Pn}},
            {"pntxtb", {Kw::PnTextBefore}}, {"pntxta", {Kw::PnTextAfter}},
            {"listid", {Kw::ListId}}, {"levelnfc", {Kw::LevelNfc}}, {"levelnfcn", {Kw::LevelNfc}},
            {"levelstartat", {Kw::LevelStartAt}}, {"pnlvlblt", {Kw::PnBullet}}, {"pnlvlbody", {Kw::PnBody}},
            {"pnlvl", {Kw::PnLevel}}, {"pndec", {Kw::PnNumbering, 0}}, {"pnucrm", {Kw::PnNumbering, 1}},
            {"pnlcrm", {Kw::PnNumbering, 2}}, {"pnucltr", {Kw::PnNumbering, 3}}, {"pnlcltr", {Kw::PnNumbering, 4}},
            {"pnstart", {Kw::PnStart}}, {"pnf", {Kw::PnFont}},
            {"trowd", {Kw::TRowD}}, {"trleft", {Kw::TrLeft}}, {"cellx", {Kw::CellX}}, {"clmrg", {Kw::ClMrg}},
            {"clvmrg", {Kw::ClVMrg}}, {"row", {Kw::Row}}, {"intbl", {Kw::InTbl}}, {"itap", {Kw::Itap}},
            {"ls", {Kw::Ls}}, {"ilvl", {Kw::Ilvl}},
            {"li", {Kw::Li}}, {"lin", {Kw::Li}}, {"ri", {Kw::Ri}}, {"rin", {Kw::Ri}}, {"fi", {Kw::Fi}},
            {"sb", {Kw::Sb}}, {"sa", {Kw::Sa}}, {"up", {Kw::Up}}, {"dn", {Kw::Dn}},
            {"plain", {Kw::Plain}}, {"b", {Kw::B}}, {"i", {Kw::I}}, {"ulnone", {Kw::UlNone}},
            {"strike", {Kw::Strike}}, {"striked", {Kw::Strike}}, {"super", {Kw::Super}}, {"sub", {Kw::Sub}},
            {"nosupersub", {Kw::NoSuperSub}}, {"fs", {Kw::Fs}}, {"f", {Kw::F}}, {"cf", {Kw::Cf}},
            {"cb", {Kw::Cb}}, {"highlight", {Kw::Cb}}, {"chcbpat", {Kw::Cb}}, {"v", {Kw::V}},
            {"pard", {Kw::Pard}}, {"ql", {Kw::Ql}}, {"qc", {Kw::Qc}}, {"qr", {Kw::Qr}}, {"qj", {Kw::Qj}},
            {"qd", {Kw::Qj}}, {"pagebb", {Kw::PageBB}},
            {"par", {Kw::Par}}, {"sect", {Kw::Par}}, {"line", {Kw::Line}}, {"tab", {Kw::Tab}},
            {"page", {Kw::Page}}, {"cell", {Kw::Cell}}, {"nestcell", {Kw::NestCell}},
            {"lquote", {Kw::Char, 0x2018}}, {"rquote", {Kw::Char, 0x2019}}, {"ldblquote", {Kw::Char, 0x201C}},
            {"rdblquote", {Kw::Char, 0x201D}}, {"bullet", {Kw::Char, 0x2022}}, {"endash", {Kw::Char, 0x2013}},
            {"emdash", {Kw::Char, 0x2014}}, {"enspace", {Kw::Char, 0x2002}}, {"emspace", {Kw::Char, 0x2003}},
            {"qmspace", {Kw::Char, 0x2005}}, {"zwj", {Kw::Char, 0x200D}}, {"zwnj", {Kw::Char, 0x200C}},
            {"zwbo", {Kw::Char, 0x200B}}, {"ltrmark", {Kw::Char, 0x200E}}, {"rtlmark", {Kw::Char, 0x200F}},
            {"pngblip", {Kw::PngBlip}}, {"jpegblip", {Kw::JpegBlip}}, {"emfblip", {Kw::EmfBlip}},
            {"wmetafile", {Kw::WMetafile}}, {"dibitmap", {Kw::DiBitmap}}, {"wbitmap", {Kw::WBitmap}},
            {"macpict", {Kw::OtherPicture}}, {"pmmetafile", {Kw::OtherPicture}},
            {"picw", {Kw::PicW}}, {"pich", {Kw::PicH}}, {"picwgoal", {Kw::PicWGoal}}, {"pichgoal", {Kw::PicHGoal}},
            {"picscalex", {Kw::PicScaleX}}, {"picscaley", {Kw::PicScaleY}}, {"wbmbitspixel", {Kw::WbmWord, 1}},
            {"wbmplanes", {Kw::WbmWord, 2}}, {"wbmwidthbytes", {Kw::WbmWord, 3}}, {"shppict", {Kw::FldRslt}},
        };
        for (size_t i = 1; i < std::size(RtfUnderlines); ++i)
            t.emplace(RtfUnderlines[i].word, Keyword{Kw::Ul, char16_t(i)});
        // Destinations whose text is never part of the document, marked with \* or not.
        for (const char *name :
             {"stylesheet", "info", "header", "headerl", "headerr", "headerf", "footer", "footerl", "footerr",
              "footerf", "footnote", "annotation", "atnid", "atnauthor", "atnref", "atndate", "atnicn", "atrfstart",
              "atrfend", "pnseclvl", "levelnumbers", "listname", "lfolevel", "revtbl", "rsidtbl", "objdata",
              "objclass", "objname", "xmlnstbl", "themedata", "colorschememapping", "datastore", "latentstyles",
              "mmathPr", "pgdsctbl", "generator", "filetbl", "title", "subject", "author", "operator", "keywords",
              "comment", "doccomm", "company", "creatim", "revtim", "printim", "buptim", "txe", "xe", "tc",
              "bkmkstart", "bkmkend", "template", "userprops", "docvar", "blipuid", "picprop", "ftnsep", "ftnsepc",
              "ftncn", "aftnsep", "aftnsepc", "aftncn", "do", "listpicture", "fchars", "lchars", "protusertbl",
              "wgrffmtfilter", "private", "upr", "falt", "panose", "fname", "hlinkbase", "nesttableprops", "ffdeftext", "ffformat", "ffhelptext", "ffstattext", "ffentrymcr", "ffexitmcr",
              "ffname", "formfield", "datafield", "mhtmltag", "htmltag", "pgptbl", "ts"})
            t.emplace(name, Keyword{Kw::SkipGroup});
        return t;
    }();
    return table;
}

bool isDestination(Kw kw)
{
    return kw < Kw::DestinationEnd;
}

struct CharProps
{
    int font = 0;
    int halfPoints = DefaultHalfPoints;
    int fg = 0;
    int bg = 0;
    bool bold = false;
    bool italic = false;
    quint8 underline = 0; // an index into RtfUnderlines
    bool strike = false;
    bool hidden = false;
    quint8 vertical = 0; // 1 superscript, 2 subscript
    bool symbol = false; // a symbol-font character shown as its Unicode one
    int link = 0;        // 1 + an index into the hyperlinks read

    bool operator==(const CharProps &) const = default;
};

struct State
{
    CharProps chr;
    Dest dest = Dest::Text;
    quint8 align = 0; // 1 centre, 2 right, 3 justify
    bool pageBreakBefore = false;
    bool inTable = false;
    int nesting = 1;     // \itap: 2 and more are tables inside a cell
    int leftIndent = 0;  // twips
    int rightIndent = 0;
    int firstIndent = 0;
    int spaceBefore = 0;
    int spaceAfter = 0;
    int list = 0;        // \ls
    int listLevel = 0;   // \ilvl
    int numbering = -1;  // an index into the old-style numberings read (\pn)
    bool ignorable = false; // after \*: an unknown destination is skipped
    int uc = 1;
};

struct Font
{
    QString name;
    int codePage = 0; // 0: the document's
    bool explicitCodePage = false;
    int charset = -1;
    SymbolFont symbol = SymbolFont::None;
};

struct FieldFrame
{
    size_t depth;
    bool resultShown = false;
    std::vector<PictureSource> instructionPictures;
    QString instruction;
    bool resultHasText = false;
};

struct ListDefinition
{
    int id = 0;
    std::vector<RtfListLevel> levels;
};

// An old-style number or bullet (\pn): one level of its own.
struct Numbering
{
    RtfListLevel level;
    int depth = 0;
    int font = -1;
};

struct ShapeFrame
{
    size_t depth;
    bool picture = false;
};

inline bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

inline bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

inline int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

const char *rtfStart(const QByteArray &bytes)
{
    const char *p = bytes.constData();
    const char *end = p + bytes.size();
    if (bytes.startsWith("\xEF\xBB\xBF"))
        p += 3;
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n'))
        ++p;
    if (end - p >= 5 && std::string_view(p, 5) == "{\\rtf")
        return p;
    return nullptr;
}

class Reader
{
public:
    Reader(QTextCursor &cursor, const QByteArray &rtf, qint64 pixelBudget = DocumentPixelBudget)
        : m_cursor(cursor), m_document(*cursor.document()), m_p(rtfStart(rtf)), m_end(rtf.constData() + rtf.size()),
          m_pixelBudget(pixelBudget)
    {
        const QTextBlock block = cursor.block();
        m_startBlockEmpty = block.length() <= 1;
        m_startPageBreak = block.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore;
        m_stack.reserve(64);
    }

    void run();
    // Reads tokens until `until` is passed or the RTF ends; true once it is
    // read to its end, and all that is open is closed.
    bool runUntil(const char *until);
    bool readOn(qsizetype bytes) { return runUntil(m_p + std::min<qsizetype>(bytes, m_end - m_p)); }
    // Reads up to a paragraph end after about `bytes` of the RTF and ends the
    // document there; true when something was left out.
    bool runFirstPart(qsizetype bytes);

private:
    // Ends the document where reading stopped, closing what is open.
    void stop();
    // In the document's own text, outside pictures: reading may stop here.
    bool inText() const;
    // Between paragraphs of the text and outside table rows.
    bool betweenParagraphs() const;

    // tokens
    void control();
    void word(std::string_view name, bool hasParam, int param);
    void keyword(const Keyword &k, bool hasParam, int param);
    void symbol(char c);
    void byte(unsigned char b, bool literal);
    void bin(int length);
    void openGroup();
    bool closeGroup();

    // text
    const CodePage &codePage(int number);
    int currentCodePage() const;
    void textByte(unsigned char b);
    void flushBytes();
    void unicode(int value);
    void appendChar(char16_t c);
    void put(char16_t c);
    void endSurrogate();
    void flushRun();
    void flushAll();
    QTextCharFormat charFormat(const CharProps &props);

    void collect(char16_t c, bool fromByte);
    const Font *currentFont() const;
    bool symbolChar(char32_t code);
    void appendSymbol(char32_t u);

    // paragraphs
    void ensureParagraph();
    void endParagraph();
    void pageBreak();
    void finish();

    // tables
    void enterCell();
    void endCell();
    void endRow();
    void closeTable();

    // lists
    void endListLevel();
    void endNumbering();
    QString symbolText(const QString &text, const QByteArray &fromBytes, int font);
    const QTextListFormat *listFormat(const State &s);
    void indents(const State &s, const QTextListFormat *list, QTextBlockFormat &block) const;
    void joinList(const State &s, const QTextListFormat &format);

    // tables and pictures
    void startFont(int number);
    void endFont();
    void endColour();
    void startPicture();
    void endPicture();
    void showPicture(const PictureSource &picture);
    void startFieldResult();
    char32_t symbolField(const QString &instruction);
    void endField();

    QTextCursor &m_cursor;
    QTextDocument &m_document;
    const char *m_p;
    const char *m_end;
    bool m_done = false;
    std::vector<State> m_stack;
    size_t m_overflow = 0;
    int m_ucSkip = 0;

    int m_documentCodePage = 1252;
    int m_defaultFont = 0;
    QHash<int, Font> m_fonts;
    std::unordered_map<int, std::unique_ptr<CodePage>> m_codePages;
    int m_fontNumber = -1;
    Font m_font;
    QByteArray m_fontBytes;
    QList<QColor> m_colours;
    int m_rgb[3] = {0, 0, 0};
    bool m_colourSet = false;

    QString m_run;
    CharProps m_runProps;
    CharProps m_formatProps;
    QTextCharFormat m_format;
    bool m_formatValid = false;
    QByteArray m_pendingBytes;
    int m_pendingCodePage = 0;
    char16_t m_pendingHigh = 0;

    bool m_paraOpen = false;
    bool m_paraHasContent = false;
    bool m_blockFresh = true; // the cursor's block is empty and takes the next paragraph
    bool m_symbolChar = false;
    int m_symbolCacheFont = INT_MIN; // the font whose symbol kind m_symbolCache holds
    SymbolFont m_symbolCache = SymbolFont::None;
    int m_paragraphs = 0;
    bool m_pendingPageBreak = false;
    bool m_startBlockEmpty = true;
    bool m_startPageBreak = false;

    bool m_pictureActive = false;
    size_t m_pictureDepth = 0;
    Dest m_pictureContext = Dest::Text;
    PictureSource m_picture;
    QByteArray m_pictureKind;
    QByteArray m_pictureWbm;
    int m_hexHigh = -1;
    qint64 m_pixelBudget;

    std::vector<FieldFrame> m_fields;
    std::vector<ShapeFrame> m_shapes;
    QByteArray m_shapeName;
    QStringList m_links;

    std::unique_ptr<RtfTableBuilder> m_table;
    bool m_inCell = false;
    std::vector<RtfCellDefinition> m_rowCells;
    RtfCellDefinition m_nextCell;
    int m_rowLeft = 0;
    bool m_rowChanged = false;

    std::vector<ListDefinition> m_listDefinitions;
    std::unordered_map<int, int> m_listOverrides; // \ls to \listid
    size_t m_listLevelDepth = 0;
    size_t m_overrideDepth = 0;
    int m_overrideId = 0;
    QString m_levelText;
    QByteArray m_levelTextBytes; // 1 where a character came as a byte
    std::vector<Numbering> m_numberings;
    Numbering m_numbering;
    size_t m_numberingDepth = 0;
    size_t m_numberTextDepth = 0;
    bool m_numberTextAfter = false;
    std::unordered_map<int, QTextListFormat> m_listFormats;
    // Qt deletes a list whose last paragraph goes, as a merge of cells may do.
    std::unordered_map<int, QPointer<QTextList>> m_lists;
    size_t m_listTextDepth = 0;
    int m_listTextStart = -1;
    int m_listTextEnd = -1;
};

// The words of a field instruction; quoted ones are never switches.
struct FieldWord
{
    QString text;
    bool quoted;
};

std::vector<FieldWord> fieldWords(const QString &instruction)
{
    std::vector<FieldWord> words;
    for (qsizetype i = 0; i < instruction.size();) {
        const QChar c = instruction.at(i);
        if (c.isSpace()) {
            ++i;
        } else if (c == u'"') {
            const qsizetype end = instruction.indexOf(u'"', i + 1);
            const qsizetype stop = end < 0 ? instruction.size() : end;
            words.push_back({instruction.mid(i + 1, stop - i - 1), true});
            i = stop + 1;
        } else {
            qsizetype end = i;
            while (end < instruction.size() && !instruction.at(end).isSpace() && instruction.at(end) != u'"')
                ++end;
            words.push_back({instruction.mid(i, end - i), false});
            i = end;
        }
    }
    return words;
}

bool isSwitch(const FieldWord &word, char16_t letter)
{
    return !word.quoted && word.text.size() == 2 && word.text.at(0) == u'\\' && word.text.at(1).toLower() == letter;
}

// The target of a HYPERLINK field instruction, or nothing for other fields.
QString hyperlinkTarget(const QString &instruction)
{
    const std::vector<FieldWord> words = fieldWords(instruction);
    if (words.empty() || words.front().text.compare(QLatin1String("HYPERLINK"), Qt::CaseInsensitive) != 0)
        return {};
    QString target;
    QString bookmark;
    for (size_t i = 1; i < words.size(); ++i) {
        // \l names a bookmark; \o, \t take a value; \m and \n none.
        if (isSwitch(words[i], u'l') && i + 1 < words.size()) {
            bookmark = words[++i].text;
        } else if ((isSwitch(words[i], u'o') || isSwitch(words[i], u't')) && i + 1 < words.size()) {
            ++i;
        } else if (!words[i].quoted && words[i].text.startsWith(u'\\')) {
            continue;
        } else if (target.isEmpty()) {
            target = words[i].text;
        }
    }
    if (!bookmark.isEmpty())
        target += u'#' + bookmark.trimmed();
    // Control characters are no part of an address, and the writer leaves them out.
    target.removeIf([](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
    return target.trimmed();
}

void Reader::run()
{
    runUntil(m_end);
}

bool Reader::runUntil(const char *until)
{
    while (!m_done && m_p < m_end && m_p < until) {
        const char c = *m_p++;
        switch (c) {
        case '{':
            openGroup();
            break;
        case '}':
            if (!closeGroup())
                m_done = true;
            break;
        case '\\':
            control();
            break;
        case '\r':
        case '\n':
            break;
        default:
            byte(uchar(c), true);
            break;
        }
    }
    if (m_done)
        return true;
    if (m_p < m_end)
        return false;
    // Cut short: close what is open, keeping what was read.
    stop();
    return true;
}

bool Reader::runFirstPart(qsizetype bytes)
{
    const char *const soft = m_p + std::min<qsizetype>(bytes, m_end - m_p);
    // A paragraph that goes on and on ends the part within its text.
    const char *const hard = soft + std::min<qsizetype>(bytes, m_end - soft);
    for (const char *until = soft; !runUntil(until); until = m_p + 1) {
        if (m_p >= soft && inText() && ((m_paragraphs > 0 && betweenParagraphs()) || m_p >= hard)) {
            stop();
            return true;
        }
    }
    return false;
}

void Reader::stop()
{
    while (!m_stack.empty())
        closeGroup();
    m_done = true;
}

bool Reader::inText() const
{
    return !m_stack.empty() && m_stack.back().dest == Dest::Text && !m_pictureActive && m_overflow == 0;
}

bool Reader::betweenParagraphs() const
{
    return !m_paraOpen && !m_inCell && !(m_table && m_table->rowOpen());
}

void Reader::control()
{
    if (m_p >= m_end)
        return;
    const char c = *m_p;
    if (!isLetter(c)) {
        ++m_p;
        symbol(c);
        return;
    }
    const char *start = m_p;
    while (m_p < m_end && isLetter(*m_p))
        ++m_p;
    const std::string_view name(start, size_t(m_p - start));
    bool negative = false;
    if (m_end - m_p >= 2 && *m_p == '-' && isDigit(m_p[1])) {
        negative = true;
        ++m_p;
    }
    bool hasParam = false;
    qint64 value = 0;
    while (m_p < m_end && isDigit(*m_p)) {
        if (value <= INT_MAX)
            value = value * 10 + (*m_p - '0');
        hasParam = true;
        ++m_p;
    }
    if (m_p < m_end && *m_p == ' ')
        ++m_p;
    if (negative)
        value = -value;
    word(name, hasParam, int(std::clamp<qint64>(value, INT_MIN, INT_MAX)));
}

void Reader::word(std::string_view name, bool hasParam, int param)
{
    if (name == "bin") {
        bin(hasParam ? param : 0);
        return;
    }
    if (m_overflow > 0)
        return;
    if (m_ucSkip > 0) {
        --m_ucSkip;
        return;
    }
    flushBytes();
    State &s = m_stack.back();
    const bool ignorable = s.ignorable;
    s.ignorable = false;
    if (s.dest == Dest::Skip)
        return;
    const KeywordTable &table = keywords();
    const auto it = table.find(name);
    if (it == table.end() || (ignorable && !isDestination(it->second.kw))) {
        if (ignorable)
            s.dest = Dest::Skip;
        return;
    }
    keyword(it->second, hasParam, param);
}

void Reader::keyword(const Keyword &k, bool hasParam, int param)
{
    State &s = m_stack.back();
    const bool on = !hasParam || param != 0;
    switch (k.kw) {
    case Kw::FontTable:
        s.dest = Dest::FontTable;
        m_fontNumber = -1;
        break;
    case Kw::ColorTable:
        s.dest = Dest::ColorTable;
        m_colours.clear();
        m_colourSet = false;
        m_rgb[0] = m_rgb[1] = m_rgb[2] = 0;
        break;
    case Kw::SkipGroup:
    case Kw::NonShpPict:
        s.dest = Dest::Skip;
        break;
    case Kw::Pict:
        startPicture();
        break;
    case Kw::Field:
        if (s.dest == Dest::Text)
            m_fields.push_back(FieldFrame{m_stack.size(), false, {}, {}, false});
        break;
    case Kw::FldInst:
        s.dest = s.dest == Dest::Text ? Dest::FieldInstruction : Dest::Skip;
        break;
    case Kw::FldRslt:
        if (s.dest == Dest::Text)
            startFieldResult();
        break;
    case Kw::Shp:
        if (s.dest == Dest::Text)
            m_shapes.push_back(ShapeFrame{m_stack.size(), false});
        break;
    case Kw::ShpInst:
        s.dest = s.dest == Dest::Text && !m_shapes.empty() ? Dest::ShapeInstance : Dest::Skip;
        break;
    case Kw::Sp:
        s.dest = s.dest == Dest::ShapeInstance ? Dest::ShapeProperty : Dest::Skip;
        m_shapeName.clear();
        break;
    case Kw::Sn:
        s.dest = s.dest == Dest::ShapeProperty ? Dest::ShapeName : Dest::Skip;
        m_shapeName.clear();
        break;
    case Kw::Sv:
        s.dest = s.dest == Dest::ShapeProperty && m_shapeName.trimmed() == "pib" ? Dest::PictureOnly : Dest::Skip;
        break;
    case Kw::ShpTxt:
        s.dest = s.dest == Dest::ShapeInstance ? Dest::Text : Dest::Skip;
        break;
    case Kw::ShpRslt:
        // Shown only when the shape itself had no picture: the same picture again.
        if (!m_shapes.empty() && m_shapes.back().picture)
            s.dest = Dest::Skip;
        break;
    case Kw::ListTable:
    case Kw::ListOverrideTable:
        s.dest = s.dest == Dest::Text ? Dest::ListTable : Dest::Skip;
        break;
    case Kw::List:
        if (s.dest == Dest::ListTable && m_overrideDepth == 0 && m_listLevelDepth == 0 && m_listDefinitions.size() < 4096)
            m_listDefinitions.emplace_back();
        break;
    case Kw::ListLevel:
        if (s.dest == Dest::ListTable && !m_listDefinitions.empty() && m_listLevelDepth == 0
            && m_listDefinitions.back().levels.size() < size_t(MaxListLevels)) {
            m_listDefinitions.back().levels.emplace_back();
            m_listLevelDepth = m_stack.size();
            m_levelText.clear();
            m_levelTextBytes.clear();
        }
        break;
    case Kw::ListOverride:
        if (s.dest == Dest::ListTable && m_overrideDepth == 0) {
            m_overrideDepth = m_stack.size();
            m_overrideId = 0;
        }
        break;
    case Kw::LevelText:
        s.dest = s.dest == Dest::ListTable && m_listLevelDepth > 0 ? Dest::LevelText : Dest::Skip;
        break;
    case Kw::ListText:
        // What a reader without lists shows; taken out again once the paragraph is a list.
        if (s.dest == Dest::Text && m_listTextDepth == 0) {
            flushAll();
            ensureParagraph();
            m_listTextDepth = m_stack.size();
            m_listTextStart = m_cursor.position();
            m_listTextEnd = -1;
        }
        break;
    case Kw::Pn:
        if (s.dest == Dest::Text && m_numberingDepth == 0) {
            s.dest = Dest::ListTable;
            m_numberingDepth = m_stack.size();
            m_numbering = Numbering{};
        } else {
            s.dest = Dest::Skip;
        }
        break;
    case Kw::PnTextBefore:
    case Kw::PnTextAfter:
        if (m_numberingDepth > 0 && s.dest == Dest::ListTable && m_numberTextDepth == 0) {
            s.dest = Dest::NumberText;
            m_numberTextDepth = m_stack.size();
            m_numberTextAfter = k.kw == Kw::PnTextAfter;
            m_levelText.clear();
            m_levelTextBytes.clear();
        } else {
            s.dest = Dest::Skip;
        }
        break;
    case Kw::DestinationEnd:
        break;

    case Kw::ListId:
        if (s.dest == Dest::ListTable) {
            if (m_overrideDepth > 0)
                m_overrideId = param;
            else if (!m_listDefinitions.empty())
                m_listDefinitions.back().id = param;
        }
        break;
    case Kw::LevelNfc:
        if (s.dest == Dest::ListTable && m_listLevelDepth > 0)
            m_listDefinitions.back().levels.back().numbering = param;
        break;
    case Kw::LevelStartAt:
        if (s.dest == Dest::ListTable && m_listLevelDepth > 0)
            m_listDefinitions.back().levels.back().start = std::clamp(param, 0, 1 << 20);
        break;
    case Kw::PnBullet:
        if (m_numberingDepth > 0)
            m_numbering.level.numbering = 23;
        break;
    case Kw::PnBody:
        break;
    case Kw::PnLevel:
        if (m_numberingDepth > 0)
            m_numbering.depth = std::clamp(param - 1, 0, MaxListLevels - 1);
        break;
    case Kw::PnNumbering:
        if (m_numberingDepth > 0)
            m_numbering.level.numbering = k.ch;
        break;
    case Kw::PnStart:
        if (m_numberingDepth > 0)
            m_numbering.level.start = std::clamp(param, 0, 1 << 20);
        break;
    case Kw::PnFont:
        if (m_numberingDepth > 0)
            m_numbering.font = param;
        break;

    case Kw::Ansi:
        m_documentCodePage = 1252;
        break;
    case Kw::Mac:
        m_documentCodePage = 10000;
        break;
    case Kw::Pc:
        m_documentCodePage = 437;
        break;
    case Kw::Pca:
        m_documentCodePage = 850;
        break;
    case Kw::AnsiCpg:
        if (param > 0 && param < 65536)
            m_documentCodePage = param;
        break;
    case Kw::Deff:
        m_defaultFont = param;
        if (m_stack.size() == 1)
            s.chr.font = param;
        break;
    case Kw::FCharset:
        if (s.dest == Dest::FontTable && m_fontNumber >= 0) {
            m_font.charset = param;
            if (!m_font.explicitCodePage)
                m_font.codePage = CodePageOfCharset(param);
        }
        break;
    case Kw::Cpg:
        if (s.dest == Dest::FontTable && m_fontNumber >= 0 && param > 0 && param < 65536) {
            m_font.codePage = param;
            m_font.explicitCodePage = true;
        }
        break;
    case Kw::Red:
    case Kw::Green:
    case Kw::Blue:
        if (s.dest == Dest::ColorTable) {
            m_rgb[int(k.kw) - int(Kw::Red)] = std::clamp(param, 0, 255);
            m_colourSet = true;
        }
        break;
    case Kw::U:
        unicode(param);
        break;
    case Kw::Uc:
        s.uc = std::clamp(param, 0, 255);
        break;

    case Kw::Plain:
        s.chr = CharProps{};
        s.chr.font = m_defaultFont;
        break;
    case Kw::B:
        s.chr.bold = on;
        break;
    case Kw::I:
        s.chr.italic = on;
        break;
    case Kw::Ul:
        s.chr.underline = on ? quint8(k.ch) : 0;
        break;
    case Kw::UlNone:
        s.chr.underline = 0;
        break;
    case Kw::Strike:
        s.chr.strike = on;
        break;
    case Kw::Super:
        s.chr.vertical = on ? 1 : 0;
        break;
    case Kw::Sub:
        s.chr.vertical = on ? 2 : 0;
        break;
    case Kw::NoSuperSub:
        s.chr.vertical = 0;
        break;
    case Kw::Up:
        s.chr.vertical = hasParam && param == 0 ? 0 : 1;
        break;
    case Kw::Dn:
        s.chr.vertical = hasParam && param == 0 ? 0 : 2;
        break;
    case Kw::Fs:
        s.chr.halfPoints = hasParam && param > 0 ? std::min(param, MaxHalfPoints) : DefaultHalfPoints;
        break;
    case Kw::F:
        if (s.dest == Dest::FontTable)
            startFont(param);
        else
            s.chr.font = param;
        break;
    case Kw::Cf:
        s.chr.fg = param;
        break;
    case Kw::Cb:
        s.chr.bg = param;
        break;
    case Kw::V:
        s.chr.hidden = on;
        break;

    case Kw::Pard: {
        const Dest dest = s.dest;
        const CharProps chr = s.chr;
        const int uc = s.uc;
        s = State{};
        s.dest = dest;
        s.chr = chr;
        s.uc = uc;
        break;
    }
    case Kw::Li:
        s.leftIndent = std::clamp(param, -MaxIndentTwips, MaxIndentTwips);
        break;
    case Kw::Ri:
        s.rightIndent = std::clamp(param, -MaxIndentTwips, MaxIndentTwips);
        break;
    case Kw::Fi:
        s.firstIndent = std::clamp(param, -MaxIndentTwips, MaxIndentTwips);
        break;
    case Kw::Sb:
        s.spaceBefore = std::clamp(param, 0, MaxIndentTwips);
        break;
    case Kw::Sa:
        s.spaceAfter = std::clamp(param, 0, MaxIndentTwips);
        break;
    case Kw::InTbl:
        s.inTable = on;
        break;
    case Kw::Itap:
        s.nesting = param;
        s.inTable = param > 0;
        break;
    case Kw::Ls:
        if (s.dest == Dest::ListTable && m_overrideDepth > 0)
            m_listOverrides[param] = m_overrideId;
        else
            s.list = std::clamp(param, 0, 1 << 20);
        break;
    case Kw::Ilvl:
        s.listLevel = std::clamp(param, 0, MaxListLevels - 1);
        break;

    case Kw::TRowD:
        if (s.dest == Dest::Text) {
            m_rowCells.clear();
            m_nextCell = {};
            m_rowLeft = 0;
            m_rowChanged = true;
        }
        break;
    case Kw::TrLeft:
        if (s.dest == Dest::Text)
            m_rowLeft = std::clamp(param, -MaxIndentTwips, MaxIndentTwips);
        break;
    case Kw::CellX:
        if (s.dest == Dest::Text) {
            m_nextCell.right = std::clamp(param, -MaxIndentTwips, MaxCellEdgeTwips);
            if (m_rowCells.size() < size_t(MaxRowCells))
                m_rowCells.push_back(m_nextCell);
            m_nextCell = {};
            m_rowChanged = true;
        }
        break;
    case Kw::ClMrg:
        m_nextCell.mergedWithLeft = true;
        break;
    case Kw::ClVMrg:
        m_nextCell.mergedWithAbove = true;
        break;
    case Kw::Row:
        if (s.dest == Dest::Text)
            endRow();
        break;
    case Kw::Ql:
        s.align = 0;
        break;
    case Kw::Qc:
        s.align = 1;
        break;
    case Kw::Qr:
        s.align = 2;
        break;
    case Kw::Qj:
        s.align = 3;
        break;
    case Kw::PageBB:
        s.pageBreakBefore = on;
        break;

    case Kw::Par:
        if (s.dest == Dest::Text)
            endParagraph();
        break;
    case Kw::Line:
        appendChar(QChar::LineSeparator);
        break;
    case Kw::Tab:
        appendChar(u'\t');
        break;
    case Kw::Page:
        if (s.dest == Dest::Text)
            pageBreak();
        break;
    case Kw::Cell:
        if (s.dest == Dest::Text)
            endCell();
        break;
    case Kw::NestCell:
        // A table inside a cell reads as paragraphs of that cell.
        if (s.dest == Dest::Text) {
            flushAll();
            if (m_paraOpen && m_paraHasContent)
                endParagraph();
        }
        break;
    case Kw::Char:
        appendChar(k.ch);
        break;

    case Kw::PngBlip:
    case Kw::JpegBlip:
    case Kw::EmfBlip:
    case Kw::WMetafile:
    case Kw::DiBitmap:
    case Kw::WBitmap:
    case Kw::OtherPicture:
        if (s.dest == Dest::Picture) {
            m_pictureKind = k.kw == Kw::PngBlip    ? QByteArray("\\pngblip")
                          : k.kw == Kw::JpegBlip   ? QByteArray("\\jpegblip")
                          : k.kw == Kw::EmfBlip    ? QByteArray("\\emfblip")
                          : k.kw == Kw::WMetafile  ? "\\wmetafile" + QByteArray::number(hasParam ? param : 1)
                          : k.kw == Kw::DiBitmap   ? "\\dibitmap" + QByteArray::number(hasParam ? param : 0)
                          : k.kw == Kw::WBitmap    ? "\\wbitmap" + QByteArray::number(hasParam ? param : 0)
                                                   : QByteArray("\\pmmetafile0");
            m_picture.dib = k.kw == Kw::DiBitmap;
            m_picture.metafileUnits = k.kw == Kw::EmfBlip || k.kw == Kw::WMetafile || k.kw == Kw::OtherPicture;
        }
        break;
    case Kw::PicW:
        if (s.dest == Dest::Picture)
            m_picture.picw = param;
        break;
    case Kw::PicH:
        if (s.dest == Dest::Picture)
            m_picture.pich = param;
        break;
    case Kw::PicWGoal:
        if (s.dest == Dest::Picture)
            m_picture.goalWidth = param;
        break;
    case Kw::PicHGoal:
        if (s.dest == Dest::Picture)
            m_picture.goalHeight = param;
        break;
    case Kw::PicScaleX:
        if (s.dest == Dest::Picture)
            m_picture.scaleX = param;
        break;
    case Kw::PicScaleY:
        if (s.dest == Dest::Picture)
            m_picture.scaleY = param;
        break;
    case Kw::WbmWord:
        if (s.dest == Dest::Picture)
            m_pictureWbm += (k.ch == 1 ? "\\wbmbitspixel" : k.ch == 2 ? "\\wbmplanes" : "\\wbmwidthbytes")
                          + QByteArray::number(param);
        break;
    }
}

void Reader::symbol(char c)
{
    if (c == '\'') {
        int value = -1;
        if (m_p < m_end && hexValue(*m_p) >= 0) {
            value = hexValue(*m_p++);
            if (m_p < m_end && hexValue(*m_p) >= 0)
                value = value * 16 + hexValue(*m_p++);
        }
        if (value < 0 || m_overflow > 0)
            return;
        if (m_ucSkip > 0) {
            --m_ucSkip;
            return;
        }
        byte(uchar(value), false);
        return;
    }
    if (m_overflow > 0)
        return;
    if (m_ucSkip > 0) {
        --m_ucSkip;
        return;
    }
    switch (c) {
    case '\\':
    case '{':
    case '}':
        byte(uchar(c), false);
        return;
    case '*':
        m_stack.back().ignorable = true;
        return;
    }
    flushBytes();
    switch (c) {
    case '~':
        appendChar(0x00A0);
        break;
    case '_':
        appendChar(0x2011);
        break;
    case '\r':
    case '\n':
        if (m_stack.back().dest == Dest::Text)
            endParagraph();
        break;
    case '\t':
        appendChar(u'\t');
        break;
    default: // \- optional hyphen, \: index entry, \| formula, and unknown symbols
        break;
    }
}

void Reader::byte(unsigned char b, bool literal)
{
    if (m_overflow > 0)
        return;
    if (m_ucSkip > 0) {
        --m_ucSkip;
        return;
    }
    State &s = m_stack.back();
    switch (s.dest) {
    case Dest::Text:
        textByte(b);
        break;
    case Dest::Picture:
        if (!literal || hexValue(char(b)) < 0)
            break;
        // Picture data comes in hex lines of any length: read the whole line here.
        --m_p;
        while (m_p < m_end) {
            const char c = *m_p;
            const int v = hexValue(c);
            if (v >= 0) {
                if (m_hexHigh < 0) {
                    m_hexHigh = v;
                } else {
                    m_picture.data.append(char(m_hexHigh << 4 | v));
                    m_hexHigh = -1;
                }
            } else if (c != '\r' && c != '\n' && c != ' ' && c != '\t') {
                break;
            }
            ++m_p;
        }
        break;
    case Dest::FontTable:
        if (literal && b == ';')
            endFont();
        else if (m_fontNumber >= 0 && m_fontBytes.size() < MaxFontNameBytes)
            m_fontBytes.append(char(b));
        break;
    case Dest::ColorTable:
        if (literal && b == ';')
            endColour();
        break;
    case Dest::ShapeName:
        if (m_shapeName.size() < MaxShapeNameBytes)
            m_shapeName.append(char(b));
        break;
    case Dest::FieldInstruction:
    case Dest::LevelText:
    case Dest::NumberText:
        collect(b, true);
        break;
    default:
        break;
    }
}

// Text that describes rather than shows: a field's instruction, a list's numbers.
void Reader::collect(char16_t c, bool fromByte)
{
    const Dest dest = m_stack.back().dest;
    if (dest == Dest::FieldInstruction) {
        if (!m_fields.empty() && m_fields.back().instruction.size() < MaxInstructionLength)
            m_fields.back().instruction.append(QChar(c));
        return;
    }
    if (m_levelText.size() < MaxLevelTextLength) {
        m_levelText.append(QChar(c));
        m_levelTextBytes.append(fromByte ? '\1' : '\0');
    }
}

void Reader::bin(int length)
{
    const qint64 available = m_end - m_p;
    const qint64 n = std::clamp<qint64>(length, 0, available);
    if (m_overflow == 0 && m_ucSkip == 0 && m_stack.back().dest == Dest::Picture)
        m_picture.data.append(m_p, qsizetype(n));
    m_p += n;
    if (m_ucSkip > 0)
        --m_ucSkip;
}

void Reader::openGroup()
{
    flushBytes();
    m_ucSkip = 0;
    if (m_overflow > 0 || m_stack.size() >= MaxDepth) {
        ++m_overflow;
        return;
    }
    if (m_stack.empty()) {
        m_stack.emplace_back();
        return;
    }
    State copy = m_stack.back();
    copy.ignorable = false;
    m_stack.push_back(copy);
}

bool Reader::closeGroup()
{
    flushBytes();
    m_ucSkip = 0;
    if (m_overflow > 0) {
        --m_overflow;
        return true;
    }
    const size_t depth = m_stack.size();
    if (m_pictureActive && m_pictureDepth == depth)
        endPicture();
    const Dest dest = m_stack.back().dest;
    if (dest == Dest::FontTable && m_fontNumber >= 0)
        endFont();
    if (dest == Dest::FontTable || dest == Dest::ColorTable)
        m_formatValid = false;
    if (!m_fields.empty() && m_fields.back().depth == depth)
        endField();
    if (!m_shapes.empty() && m_shapes.back().depth == depth)
        m_shapes.pop_back();
    if (m_listTextDepth == depth) {
        flushAll();
        m_listTextEnd = m_cursor.position();
        m_listTextDepth = 0;
    }
    if (m_listLevelDepth == depth)
        endListLevel();
    if (m_overrideDepth == depth)
        m_overrideDepth = 0;
    if (m_numberTextDepth == depth) {
        (m_numberTextAfter ? m_numbering.level.suffix : m_numbering.level.prefix) =
            symbolText(m_levelText, m_levelTextBytes, m_numbering.font);
        m_numberTextDepth = 0;
    }
    if (m_numberingDepth == depth)
        endNumbering();
    if (depth == 1)
        finish();
    m_stack.pop_back();
    return !m_stack.empty();
}

const CodePage &Reader::codePage(int number)
{
    std::unique_ptr<CodePage> &slot = m_codePages[number];
    if (!slot)
        slot = std::make_unique<CodePage>(number);
    return *slot;
}

int Reader::currentCodePage() const
{
    const Font *font = currentFont();
    return font && font->codePage > 0 ? font->codePage : m_documentCodePage;
}

const Font *Reader::currentFont() const
{
    const auto font = m_fonts.constFind(m_stack.back().chr.font);
    return font != m_fonts.cend() ? &*font : nullptr;
}

// A character of a symbol font goes in as the Unicode character it shows.
bool Reader::symbolChar(char32_t code)
{
    const int number = m_stack.back().chr.font;
    if (number != m_symbolCacheFont) {
        const Font *font = currentFont();
        m_symbolCache = font ? font->symbol : SymbolFont::None;
        m_symbolCacheFont = number;
    }
    if (m_symbolCache == SymbolFont::None)
        return false;
    const char32_t u = SymbolToUnicode(m_symbolCache, code);
    if (!u)
        return false;
    appendSymbol(u);
    return true;
}

// A character a symbol font shows, in the base font.
void Reader::appendSymbol(char32_t u)
{
    m_symbolChar = true;
    if (u > 0xFFFF) {
        appendChar(QChar::highSurrogate(u));
        appendChar(QChar::lowSurrogate(u));
    } else {
        appendChar(char16_t(u));
    }
    m_symbolChar = false;
}

void Reader::textByte(unsigned char b)
{
    if (b >= 0x20 && m_pendingBytes.isEmpty() && symbolChar(b))
        return;
    const int number = currentCodePage();
    if (b < 0x80 && m_pendingBytes.isEmpty()) {
        appendChar(b);
        return;
    }
    const CodePage &page = codePage(number);
    if (page.isSingleByte()) {
        appendChar(page.charOf(b));
        return;
    }
    if (!m_pendingBytes.isEmpty() && m_pendingCodePage != number)
        flushBytes();
    m_pendingCodePage = number;
    m_pendingBytes.append(char(b));
}

void Reader::flushBytes()
{
    if (m_pendingBytes.isEmpty())
        return;
    QByteArray bytes;
    bytes.swap(m_pendingBytes);
    const QString text = codePage(m_pendingCodePage).decode(bytes);
    for (QChar c : text)
        appendChar(c.unicode());
}

void Reader::unicode(int value)
{
    State &s = m_stack.back();
    if (value >= -32768 && value < 0)
        value += 65536;
    const char16_t c = value >= 0 && value <= 0xFFFF ? char16_t(value) : char16_t(0xFFFD);
    if (s.dest == Dest::FontTable && m_fontNumber >= 0) {
        m_font.name += codePage(m_font.codePage > 0 ? m_font.codePage : m_documentCodePage).decode(m_fontBytes);
        m_fontBytes.clear();
        if (m_font.name.size() < MaxFontNameBytes)
            m_font.name.append(QChar(c));
    } else if (s.dest != Dest::Text || !symbolChar(c)) {
        appendChar(c);
    }
    m_ucSkip = s.uc;
}

void Reader::appendChar(char16_t c)
{
    const State &s = m_stack.back();
    if (s.dest == Dest::FieldInstruction || s.dest == Dest::LevelText || s.dest == Dest::NumberText) {
        collect(c, false);
        return;
    }
    if (s.dest != Dest::Text)
        return;
    flushBytes();
    if ((c < 0x20 && c != u'\t') || c == 0x7F)
        return;
    if (c == 0x2029)
        c = u' ';
    else if (c == QChar::ObjectReplacementCharacter || c == 0xFDD0 || c == 0xFDD1)
        c = 0xFFFD;
    if (QChar::isHighSurrogate(c)) {
        endSurrogate();
        m_pendingHigh = c;
        return;
    }
    if (QChar::isLowSurrogate(c)) {
        if (m_pendingHigh) {
            const char16_t high = m_pendingHigh;
            m_pendingHigh = 0;
            put(high);
            put(c);
        } else {
            put(0xFFFD);
        }
        return;
    }
    endSurrogate();
    put(c);
}

void Reader::put(char16_t c)
{
    CharProps props = m_stack.back().chr;
    props.symbol = m_symbolChar;
    ensureParagraph();
    if (!m_run.isEmpty() && !(m_runProps == props))
        flushRun();
    if (m_run.isEmpty())
        m_runProps = props;
    m_run.append(QChar(c));
    m_paraHasContent = true;
    if (!m_fields.empty())
        m_fields.back().resultHasText = true;
}

// A high surrogate that no low one followed.
void Reader::endSurrogate()
{
    if (!m_pendingHigh)
        return;
    m_pendingHigh = 0;
    put(0xFFFD);
}

void Reader::flushRun()
{
    if (m_run.isEmpty())
        return;
    if (m_runProps.hidden) {
        QTextCharFormat format = charFormat(m_runProps);
        format.setObjectType(HiddenTextObject);
        format.setProperty(RtfProperty::HiddenText, m_run);
        m_cursor.insertText(QString(QChar::ObjectReplacementCharacter), format);
    } else {
        m_cursor.insertText(m_run, charFormat(m_runProps));
    }
    m_run.clear();
}

void Reader::flushAll()
{
    flushBytes();
    if (m_pendingHigh && !m_stack.empty() && m_stack.back().dest == Dest::Text)
        endSurrogate();
    m_pendingHigh = 0;
    flushRun();
}

QTextCharFormat Reader::charFormat(const CharProps &props)
{
    if (m_formatValid && m_formatProps == props)
        return m_format;
    QTextCharFormat f;
    const auto font = m_fonts.constFind(props.font);
    if (font != m_fonts.cend() && !font->name.isEmpty() && !props.symbol)
        f.setFontFamilies(QStringList(font->name));
    f.setFontPointSize(props.halfPoints / 2.0);
    if (props.bold)
        f.setFontWeight(QFont::Bold);
    if (props.italic)
        f.setFontItalic(true);
    if (props.underline && props.underline < std::size(RtfUnderlines)) {
        f.setUnderlineStyle(RtfUnderlines[props.underline].style);
        if (props.underline >= RtfUnderlineVariants)
            f.setProperty(RtfProperty::Underline, QByteArray(RtfUnderlines[props.underline].word));
    }
    if (props.strike)
        f.setFontStrikeOut(true);
    if (props.vertical)
        f.setVerticalAlignment(props.vertical == 1 ? QTextCharFormat::AlignSuperScript
                                                   : QTextCharFormat::AlignSubScript);
    if (props.fg >= 0 && props.fg < m_colours.size() && m_colours[props.fg].isValid())
        f.setForeground(m_colours[props.fg]);
    if (props.bg >= 0 && props.bg < m_colours.size() && m_colours[props.bg].isValid())
        f.setBackground(m_colours[props.bg]);
    if (props.link > 0 && props.link <= m_links.size()) {
        f.setAnchor(true);
        f.setAnchorHref(m_links[props.link - 1]);
        // No colour of its own: shown in the link colour of the theme.
        if (!props.underline)
            f.setFontUnderline(true);
    }
    m_format = f;
    m_formatProps = props;
    m_formatValid = true;
    return f;
}

void Reader::ensureParagraph()
{
    if (m_paraOpen)
        return;
    const State &s = m_stack.back();
    if (s.inTable && s.dest == Dest::Text)
        enterCell();
    else if (m_table && !m_table->rowOpen())
        closeTable();
    if (!m_blockFresh)
        m_cursor.insertBlock(QTextBlockFormat());
    m_blockFresh = false;
    ++m_paragraphs;
    m_paraOpen = true;
    m_paraHasContent = false;
    m_listTextStart = m_listTextEnd = -1;
}

void Reader::endParagraph()
{
    flushAll();
    ensureParagraph();
    const State &s = m_stack.back();
    bool pageBreak = (m_pendingPageBreak || s.pageBreakBefore) && !m_inCell;
    const bool first = m_paragraphs == 1;
    QTextBlockFormat f;
    const QTextListFormat *list = listFormat(s);
    indents(s, list, f);
    if (!first || m_startBlockEmpty || m_inCell) {
        static constexpr Qt::Alignment Alignments[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight,
                                                       Qt::AlignJustify};
        if (s.align)
            f.setAlignment(Alignments[s.align]);
        if (first && m_startPageBreak)
            pageBreak = true;
        if (pageBreak)
            f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        if (s.rightIndent > 0)
            f.setRightMargin(s.rightIndent / TwipsPerPixel);
        if (s.spaceBefore > 0)
            f.setTopMargin(s.spaceBefore / TwipsPerPixel);
        if (s.spaceAfter > 0)
            f.setBottomMargin(s.spaceAfter / TwipsPerPixel);
        m_cursor.setBlockFormat(f);
    }
    if (list)
        joinList(s, *list);
    else if (!m_lists.empty())
        std::erase_if(m_lists, [](const auto &entry) { return entry.first < 0; }); // old-style numbers start again
    if (m_cursor.block().length() <= 1)
        SetParagraphMark(m_cursor, charFormat(s.chr));
    if (!m_inCell)
        m_pendingPageBreak = false;
    m_paraOpen = false;
}

void Reader::indents(const State &s, const QTextListFormat *list, QTextBlockFormat &block) const
{
    if (!list) {
        if (s.leftIndent > 0)
            block.setLeftMargin(s.leftIndent / TwipsPerPixel);
        if (s.firstIndent != 0)
            block.setTextIndent(s.firstIndent / TwipsPerPixel);
        return;
    }
    // The list's own indent makes room for the number; the rest is margin.
    const double margin = s.leftIndent / TwipsPerPixel - list->indent() * m_document.indentWidth();
    if (margin > 0)
        block.setLeftMargin(margin);
}

// The paragraph joins its list, and the text that stood for its number goes.
void Reader::joinList(const State &s, const QTextListFormat &format)
{
    const QTextBlock current = m_cursor.block();
    if (m_listTextStart >= 0 && m_listTextEnd > m_listTextStart && m_listTextStart >= current.position()) {
        QTextCursor marker(m_cursor);
        marker.setPosition(m_listTextStart);
        marker.setPosition(std::min(m_listTextEnd, current.position() + current.length() - 1), QTextCursor::KeepAnchor);
        marker.removeSelectedText();
    }
    const int key = s.numbering >= 0 ? -1 - s.numbering : s.list * 16 + s.listLevel;
    QPointer<QTextList> &list = m_lists[key];
    if (list && list->count() > 0)
        list->add(current);
    else
        list = m_cursor.createList(format);
}

void Reader::pageBreak()
{
    flushAll();
    if (m_paraOpen && m_paraHasContent)
        endParagraph();
    m_pendingPageBreak = true;
}

void Reader::finish()
{
    flushAll();
    if (m_paraOpen)
        endParagraph();
    if (m_table)
        closeTable();
}

// A paragraph of a table: the first of its cell goes into the next cell.
void Reader::enterCell()
{
    if (m_inCell)
        return;
    if (!m_table)
        m_table = std::make_unique<RtfTableBuilder>(m_cursor);
    if (!m_table->rowOpen() && m_rowChanged) {
        m_table->setRow(m_rowCells, m_rowLeft);
        m_rowChanged = false;
    }
    const QTextCursor cell = m_table->nextCell();
    if (cell.isNull()) {
        // Too many cells: the rest reads on as paragraphs after the table.
        closeTable();
        return;
    }
    m_cursor = cell;
    m_blockFresh = cell.block().length() <= 1;
    m_inCell = true;
}

void Reader::endCell()
{
    flushAll();
    if (m_paraOpen) {
        endParagraph();
    } else if (m_inCell) {
        // "\par\cell": the cell's last paragraph is an empty one.
        ensureParagraph();
        endParagraph();
    } else if (m_stack.back().inTable || (m_table && m_table->rowOpen())) {
        // An empty cell: its one paragraph still has a format and a mark,
        // unless a merge covers it (Qt would carry that format elsewhere).
        enterCell();
        if (m_inCell && !m_table->cellCovered()) {
            ensureParagraph();
            endParagraph();
        }
    }
    m_inCell = false;
}

void Reader::endRow()
{
    if (!m_table)
        return;
    flushAll();
    if (m_paraOpen)
        endParagraph();
    m_inCell = false;
    m_table->endRow();
}

void Reader::closeTable()
{
    std::unique_ptr<RtfTableBuilder> table = std::move(m_table);
    m_inCell = false;
    m_cursor = table->finish();
    m_blockFresh = true;
}

// Bytes of a symbol font stand for the characters it draws; other bytes for
// those of the font's code page.
QString Reader::symbolText(const QString &text, const QByteArray &fromBytes, int font)
{
    const auto it = m_fonts.constFind(font);
    const SymbolFont symbol = it != m_fonts.cend() ? it->symbol : SymbolFont::None;
    const int number = it != m_fonts.cend() && it->codePage > 0 ? it->codePage : m_documentCodePage;
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        const bool byte = i < fromBytes.size() && fromBytes.at(i);
        char32_t u = symbol != SymbolFont::None && c >= 0x20 ? SymbolToUnicode(symbol, c) : 0;
        // LibreOffice names bullets of its own font by a font it leaves out of the table.
        if (!u && it == m_fonts.cend() && c >= 0xE000 && c <= 0xE0FF)
            u = SymbolToUnicode(SymbolFont::OpenSymbol, c);
        if (!u && byte && c >= 0x80 && codePage(number).isSingleByte())
            u = codePage(number).charOf(uchar(c));
        if (!u)
            u = c;
        if (u > 0xFFFF) {
            out.append(QChar::highSurrogate(u));
            out.append(QChar::lowSurrogate(u));
        } else {
            out.append(QChar(char16_t(u)));
        }
    }
    return out;
}

void Reader::endListLevel()
{
    m_listLevelDepth = 0;
    RtfListLevel &level = m_listDefinitions.back().levels.back();
    // The level's font is set within its group, after its text.
    const QString text = symbolText(m_levelText, m_levelTextBytes, m_stack.back().chr.font);
    SetLevelText(level, text);
}

void Reader::endNumbering()
{
    m_numberingDepth = 0;
    if (m_stack.size() < 2 || m_numberings.size() >= 4096)
        return;
    const auto same = [&](const Numbering &n) {
        return n.depth == m_numbering.depth && n.font == m_numbering.font
            && n.level.numbering == m_numbering.level.numbering && n.level.start == m_numbering.level.start
            && n.level.prefix == m_numbering.level.prefix && n.level.suffix == m_numbering.level.suffix;
    };
    // Paragraphs of one numbering share it, also across its other levels.
    const size_t searched = std::min<size_t>(m_numberings.size(), 16);
    const auto found = std::find_if(m_numberings.rbegin(), m_numberings.rbegin() + qsizetype(searched), same);
    int index = int(m_numberings.size()) - 1 - int(found - m_numberings.rbegin());
    if (found == m_numberings.rbegin() + qsizetype(searched)) {
        m_numberings.push_back(m_numbering);
        index = int(m_numberings.size() - 1);
    }
    m_stack[m_stack.size() - 2].numbering = index;
}

// The list format of the paragraph's list, or none when it is not in one.
const QTextListFormat *Reader::listFormat(const State &s)
{
    if (s.numbering >= 0) {
        const int key = -1 - s.numbering;
        auto it = m_listFormats.find(key);
        if (it == m_listFormats.end()) {
            const Numbering &numbering = m_numberings[size_t(s.numbering)];
            it = m_listFormats.emplace(key, ListFormatOf(numbering.level, numbering.depth)).first;
        }
        return it->second.style() == QTextListFormat::ListStyleUndefined ? nullptr : &it->second;
    }
    if (s.list <= 0)
        return nullptr;
    const int key = s.list * 16 + s.listLevel;
    auto it = m_listFormats.find(key);
    if (it == m_listFormats.end()) {
        QTextListFormat format;
        const auto id = m_listOverrides.find(s.list);
        if (id != m_listOverrides.end()) {
            const auto definition = std::find_if(m_listDefinitions.begin(), m_listDefinitions.end(),
                                                 [&](const ListDefinition &d) { return d.id == id->second; });
            if (definition != m_listDefinitions.end() && size_t(s.listLevel) < definition->levels.size())
                format = ListFormatOf(definition->levels[size_t(s.listLevel)], s.listLevel);
        }
        it = m_listFormats.emplace(key, format).first;
    }
    return it->second.style() == QTextListFormat::ListStyleUndefined ? nullptr : &it->second;
}

void Reader::startFont(int number)
{
    if (m_fontNumber >= 0)
        endFont();
    m_fontNumber = number;
    m_font = Font{};
    m_fontBytes.clear();
}

void Reader::endFont()
{
    if (m_fontNumber < 0)
        return;
    m_font.name += codePage(m_font.codePage > 0 ? m_font.codePage : m_documentCodePage).decode(m_fontBytes);
    m_font.name.removeIf([](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
    m_font.name = m_font.name.trimmed();
    if (m_font.name.size() > MaxFontName) {
        m_font.name.truncate(m_font.name.at(MaxFontName - 1).isHighSurrogate() ? MaxFontName - 1 : MaxFontName);
        m_font.name = m_font.name.trimmed();
    }
    m_font.symbol = SymbolFontOf(m_font.name, m_font.charset);
    m_fonts.insert(m_fontNumber, m_font);
    m_symbolCacheFont = INT_MIN;
    m_fontNumber = -1;
    m_fontBytes.clear();
    m_formatValid = false;
}

void Reader::endColour()
{
    m_colours.append(m_colourSet ? QColor(m_rgb[0], m_rgb[1], m_rgb[2]) : QColor());
    m_colourSet = false;
    m_rgb[0] = m_rgb[1] = m_rgb[2] = 0;
    m_formatValid = false;
}

void Reader::startPicture()
{
    State &s = m_stack.back();
    if (m_pictureActive
        || (s.dest != Dest::Text && s.dest != Dest::FieldInstruction && s.dest != Dest::PictureOnly)) {
        s.dest = Dest::Skip;
        return;
    }
    m_pictureActive = true;
    m_pictureDepth = m_stack.size();
    m_pictureContext = s.dest;
    m_picture = PictureSource{};
    m_pictureKind.clear();
    m_pictureWbm.clear();
    m_hexHigh = -1;
    s.dest = Dest::Picture;
}

void Reader::endPicture()
{
    m_pictureActive = false;
    PictureSource picture = std::move(m_picture);
    m_picture = PictureSource{};
    if (picture.data.isEmpty())
        return;
    picture.tag = m_pictureKind;
    if (!picture.tag.isEmpty())
        picture.tag += "\\picw" + QByteArray::number(picture.picw) + "\\pich" + QByteArray::number(picture.pich)
                     + m_pictureWbm;
    switch (m_pictureContext) {
    case Dest::FieldInstruction:
        if (!m_fields.empty())
            m_fields.back().instructionPictures.push_back(std::move(picture));
        break;
    case Dest::PictureOnly:
        if (!m_shapes.empty())
            m_shapes.back().picture = true;
        showPicture(picture);
        break;
    default:
        if (!m_fields.empty())
            m_fields.back().resultShown = true;
        showPicture(picture);
        break;
    }
}

void Reader::showPicture(const PictureSource &picture)
{
    if (m_stack.back().chr.hidden)
        return;
    flushAll();
    ensureParagraph();
    QTextImageFormat format = PreparePicture(m_document, picture, m_pixelBudget);
    // A picture in a hyperlink's result is a link as its text would be.
    if (const int link = m_stack.back().chr.link; link > 0 && link <= m_links.size()) {
        format.setAnchor(true);
        format.setAnchorHref(m_links[link - 1]);
    }
    m_cursor.insertImage(format);
    m_paraHasContent = true;
}

// The result of a hyperlink field is a link to its target.
void Reader::startFieldResult()
{
    if (m_fields.empty())
        return;
    const QString target = hyperlinkTarget(m_fields.back().instruction);
    if (target.isEmpty())
        return;
    if (m_links.isEmpty() || m_links.last() != target)
        m_links.append(target);
    m_stack.back().chr.link = int(m_links.size());
}

// The character of a SYMBOL field, for a field whose result is empty.
char32_t Reader::symbolField(const QString &instruction)
{
    const std::vector<FieldWord> words = fieldWords(instruction);
    if (words.size() < 2 || words.front().text.compare(QLatin1String("SYMBOL"), Qt::CaseInsensitive) != 0)
        return 0;
    bool ok = false;
    const QString &number = words[1].text;
    const uint code = number.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? number.mid(2).toUInt(&ok, 16)
                                                                                   : number.toUInt(&ok);
    if (!ok || code == 0 || code > 0xFFFF)
        return 0;
    SymbolFont font = SymbolFont::None;
    bool unicode = false;
    for (size_t i = 2; i < words.size(); ++i) {
        if (isSwitch(words[i], u'f') && i + 1 < words.size())
            font = SymbolFontOf(words[++i].text, -1);
        else if (isSwitch(words[i], u'u'))
            unicode = true;
    }
    if (font != SymbolFont::None)
        return SymbolToUnicode(font, code);
    if (unicode || code < 0x80)
        return code >= 0x20 ? code : 0;
    const CodePage &page = codePage(m_documentCodePage);
    return code <= 0xFF && page.isSingleByte() ? page.charOf(uchar(code)) : 0;
}

// A picture that stood only in the field's instruction is shown once, here.
void Reader::endField()
{
    FieldFrame field = std::move(m_fields.back());
    m_fields.pop_back();
    if (!field.resultHasText && !field.resultShown) {
        if (const char32_t symbol = symbolField(field.instruction)) {
            appendSymbol(symbol);
            return;
        }
    }
    if (field.resultShown)
        return;
    for (const PictureSource &picture : field.instructionPictures)
        showPicture(picture);
    if (!m_fields.empty() && !field.instructionPictures.empty())
        m_fields.back().resultShown = true;
}

} // namespace

bool IsRtf(const QByteArray &bytes)
{
    return rtfStart(bytes) != nullptr;
}

namespace {

// The document's undo history is off while it is filled; the fill is one
// edit block, which begins before the document is cleared: a view then
// takes the whole document as new and lays it out a screen at a time,
// instead of all of it at once when the block ends.
class Refill
{
public:
    explicit Refill(QTextDocument &document)
        : m_document(document), m_undo(document.isUndoRedoEnabled()), m_cursor(&document)
    {
        document.setUndoRedoEnabled(false);
        m_cursor.beginEditBlock();
        document.clear();
    }
    ~Refill() { end(); }
    QTextCursor &cursor() { return m_cursor; }
    void end()
    {
        if (m_ended)
            return;
        m_ended = true;
        m_cursor.endEditBlock();
        m_document.setUndoRedoEnabled(m_undo);
    }

private:
    QTextDocument &m_document;
    bool m_undo;
    QTextCursor m_cursor;
    bool m_ended = false;
};

void throwUnlessRtf(const QByteArray &rtf)
{
    if (!IsRtf(rtf))
        throw AppError(Tr("The text is not in Rich Text Format (RTF), so it cannot be shown."));
}

} // namespace

void ReadRtf(QTextDocument &document, const QByteArray &rtf)
{
    Refill refill(document);
    if (IsRtf(rtf))
        Reader(refill.cursor(), rtf).run();
    refill.end();
    throwUnlessRtf(rtf);
}

bool ReadRtfFirstPart(QTextDocument &document, const QByteArray &rtf, qsizetype bytes)
{
    Refill refill(document);
    bool cut = false;
    if (IsRtf(rtf))
        cut = Reader(refill.cursor(), rtf).runFirstPart(bytes);
    refill.end();
    throwUnlessRtf(rtf);
    return cut;
}

void ReadRtfText(QTextDocument &document, const QByteArray &rtf)
{
    Refill refill(document);
    // No pixels to spend: every picture stays a placeholder, neither decoded nor drawn.
    if (IsRtf(rtf))
        Reader(refill.cursor(), rtf, 0).run();
}

struct RtfSliceReader::Parts
{
    Parts(QTextDocument &document, const QByteArray &rtf) : rtf(rtf), refill(document), reader(refill.cursor(), this->rtf)
    {
    }
    const QByteArray rtf;
    Refill refill;
    Reader reader;
};

RtfSliceReader::RtfSliceReader(QTextDocument &document, const QByteArray &rtf)
{
    throwUnlessRtf(rtf);
    m_parts = std::make_unique<Parts>(document, rtf);
}

RtfSliceReader::~RtfSliceReader() = default;

bool RtfSliceReader::readOn(qsizetype bytes)
{
    if (m_done)
        return true;
    m_done = m_parts->reader.readOn(bytes);
    if (m_done)
        m_parts->refill.end();
    return m_done;
}

void InsertRtf(QTextCursor &cursor, const QByteArray &rtf)
{
    if (!cursor.document())
        return;
    throwUnlessRtf(rtf);
    cursor.beginEditBlock();
    Reader reader(cursor, rtf);
    reader.run();
    cursor.endEditBlock();
}
