#include "rtf_reader.h"

#include "app_error.h"
#include "code_page.h"
#include "rtf_picture.h"
#include "translate.h"

#include <QColor>
#include <QHash>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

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
// Decoded picture pixels per read: 128 MB at 32 bits a pixel, 256 MB for
// the 64-bit images of 16-bit PNGs.
constexpr qint64 PixelBudget = 32LL * 1024 * 1024;
constexpr qsizetype MaxFontName = 256; // characters; more is read but cut off
constexpr qsizetype MaxFontNameBytes = 4 * MaxFontName;
constexpr qsizetype MaxShapeNameBytes = 64;
constexpr int DefaultHalfPoints = 24;
constexpr int MaxHalfPoints = 3276;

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
};

enum class Kw : quint8 {
    // destinations
    FontTable, ColorTable, SkipGroup, Pict, Field, FldInst, FldRslt, Shp, ShpInst, Sp, Sn, Sv, ShpTxt, ShpRslt,
    NonShpPict, DestinationEnd,
    // document and tables
    Ansi, Mac, Pc, Pca, AnsiCpg, Deff, FCharset, Cpg, Red, Green, Blue, U, Uc,
    // characters
    Plain, B, I, Ul, UlNone, Strike, Super, Sub, NoSuperSub, Fs, F, Cf, Cb, V,
    // paragraphs
    Pard, Ql, Qc, Qr, Qj, PageBB,
    // text
    Par, Line, Tab, Page, Cell, Char,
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
            {"plain", {Kw::Plain}}, {"b", {Kw::B}}, {"i", {Kw::I}}, {"ul", {Kw::Ul}}, {"ulnone", {Kw::UlNone}},
            {"strike", {Kw::Strike}}, {"striked", {Kw::Strike}}, {"super", {Kw::Super}}, {"sub", {Kw::Sub}},
            {"nosupersub", {Kw::NoSuperSub}}, {"fs", {Kw::Fs}}, {"f", {Kw::F}}, {"cf", {Kw::Cf}},
            {"cb", {Kw::Cb}}, {"highlight", {Kw::Cb}}, {"chcbpat", {Kw::Cb}}, {"v", {Kw::V}},
            {"pard", {Kw::Pard}}, {"ql", {Kw::Ql}}, {"qc", {Kw::Qc}}, {"qr", {Kw::Qr}}, {"qj", {Kw::Qj}},
            {"qd", {Kw::Qj}}, {"pagebb", {Kw::PageBB}},
            {"par", {Kw::Par}}, {"sect", {Kw::Par}}, {"line", {Kw::Line}}, {"tab", {Kw::Tab}},
            {"page", {Kw::Page}}, {"cell", {Kw::Cell}}, {"nestcell", {Kw::Cell}},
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
        // Destinations whose text is never part of the document, marked with \* or not.
        for (const char *name :
             {"stylesheet", "info", "header", "headerl", "headerr", "headerf", "footer", "footerl", "footerr",
              "footerf", "footnote", "annotation", "atnid", "atnauthor", "atnref", "atndate", "atnicn", "atrfstart",
              "atrfend", "pn", "pnseclvl", "listtable", "listoverridetable", "revtbl", "rsidtbl", "objdata",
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
    bool underline = false;
    bool strike = false;
    bool hidden = false;
    quint8 vertical = 0; // 1 superscript, 2 subscript

    bool operator==(const CharProps &) const = default;
};

struct State
{
    CharProps chr;
    Dest dest = Dest::Text;
    quint8 align = 0; // 1 centre, 2 right, 3 justify
    bool pageBreakBefore = false;
    bool ignorable = false; // after \*: an unknown destination is skipped
    int uc = 1;
};

struct Font
{
    QString name;
    int codePage = 0; // 0: the document's
    bool explicitCodePage = false;
};

struct FieldFrame
{
    size_t depth;
    bool resultShown = false;
    std::vector<PictureSource> instructionPictures;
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
    Reader(QTextCursor &cursor, const QByteArray &rtf)
        : m_cursor(cursor), m_document(*cursor.document()), m_p(rtfStart(rtf)), m_end(rtf.constData() + rtf.size())
    {
        const QTextBlock block = cursor.block();
        m_startBlockEmpty = block.length() <= 1;
        m_startPageBreak = block.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore;
        m_stack.reserve(64);
    }

    void run();

private:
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

    // paragraphs
    void ensureParagraph();
    void endParagraph();
    void pageBreak();
    void endCell();
    void finish();

    // tables and pictures
    void startFont(int number);
    void endFont();
    void endColour();
    void startPicture();
    void endPicture();
    void showPicture(const PictureSource &picture);
    void endField();

    QTextCursor &m_cursor;
    QTextDocument &m_document;
    const char *m_p;
    const char *m_end;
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
    qint64 m_pixelBudget = PixelBudget;

    std::vector<FieldFrame> m_fields;
    std::vector<ShapeFrame> m_shapes;
    QByteArray m_shapeName;
};

void Reader::run()
{
    while (m_p < m_end) {
        const char c = *m_p++;
        switch (c) {
        case '{':
            openGroup();
            break;
        case '}':
            if (!closeGroup())
                return;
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
    // Cut short: close what is open, keeping what was read.
    while (!m_stack.empty())
        closeGroup();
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
            m_fields.push_back(FieldFrame{m_stack.size(), false, {}});
        break;
    case Kw::FldInst:
        s.dest = s.dest == Dest::Text ? Dest::FieldInstruction : Dest::Skip;
        break;
    case Kw::FldRslt:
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
    case Kw::DestinationEnd:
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
        if (s.dest == Dest::FontTable && m_fontNumber >= 0 && !m_font.explicitCodePage)
            m_font.codePage = CodePageOfCharset(param);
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
        s.chr.underline = on;
        break;
    case Kw::UlNone:
        s.chr.underline = false;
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

    case Kw::Pard:
        s.align = 0;
        s.pageBreakBefore = false;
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
    default:
        break;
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
    const auto font = m_fonts.constFind(m_stack.back().chr.font);
    return font != m_fonts.cend() && font->codePage > 0 ? font->codePage : m_documentCodePage;
}

void Reader::textByte(unsigned char b)
{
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
    } else {
        appendChar(c);
    }
    m_ucSkip = s.uc;
}

void Reader::appendChar(char16_t c)
{
    const State &s = m_stack.back();
    if (s.dest != Dest::Text || s.chr.hidden)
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
            put(m_pendingHigh);
            m_pendingHigh = 0;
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
    const CharProps &props = m_stack.back().chr;
    ensureParagraph();
    if (!m_run.isEmpty() && !(m_runProps == props))
        flushRun();
    if (m_run.isEmpty())
        m_runProps = props;
    m_run.append(QChar(c));
    m_paraHasContent = true;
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
    m_cursor.insertText(m_run, charFormat(m_runProps));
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
    if (font != m_fonts.cend() && !font->name.isEmpty())
        f.setFontFamilies(QStringList(font->name));
    f.setFontPointSize(props.halfPoints / 2.0);
    if (props.bold)
        f.setFontWeight(QFont::Bold);
    if (props.italic)
        f.setFontItalic(true);
    if (props.underline)
        f.setFontUnderline(true);
    if (props.strike)
        f.setFontStrikeOut(true);
    if (props.vertical)
        f.setVerticalAlignment(props.vertical == 1 ? QTextCharFormat::AlignSuperScript
                                                   : QTextCharFormat::AlignSubScript);
    if (props.fg >= 0 && props.fg < m_colours.size() && m_colours[props.fg].isValid())
        f.setForeground(m_colours[props.fg]);
    if (props.bg >= 0 && props.bg < m_colours.size() && m_colours[props.bg].isValid())
        f.setBackground(m_colours[props.bg]);
    m_format = f;
    m_formatProps = props;
    m_formatValid = true;
    return f;
}

void Reader::ensureParagraph()
{
    if (m_paraOpen)
        return;
    if (m_paragraphs > 0)
        m_cursor.insertBlock();
    ++m_paragraphs;
    m_paraOpen = true;
    m_paraHasContent = false;
}

void Reader::endParagraph()
{
    flushAll();
    ensureParagraph();
    const State &s = m_stack.back();
    bool pageBreak = m_pendingPageBreak || s.pageBreakBefore;
    const bool first = m_paragraphs == 1;
    if (!first || m_startBlockEmpty) {
        QTextBlockFormat f;
        static constexpr Qt::Alignment Alignments[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight,
                                                       Qt::AlignJustify};
        if (s.align)
            f.setAlignment(Alignments[s.align]);
        if (first && m_startPageBreak)
            pageBreak = true;
        if (pageBreak)
            f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        m_cursor.setBlockFormat(f);
    }
    m_paraOpen = false;
    m_pendingPageBreak = false;
}

void Reader::pageBreak()
{
    flushAll();
    if (m_paraOpen && m_paraHasContent)
        endParagraph();
    m_pendingPageBreak = true;
}

// Each cell's text becomes a paragraph of its own; empty cells leave nothing.
void Reader::endCell()
{
    flushAll();
    if (m_paraOpen && m_paraHasContent)
        endParagraph();
}

void Reader::finish()
{
    flushAll();
    if (m_paraOpen)
        endParagraph();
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
    m_fonts.insert(m_fontNumber, m_font);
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
    m_cursor.insertImage(PreparePicture(m_document, picture, m_pixelBudget));
    m_paraHasContent = true;
}

// A picture that stood only in the field's instruction is shown once, here.
void Reader::endField()
{
    FieldFrame field = std::move(m_fields.back());
    m_fields.pop_back();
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

void ReadRtf(QTextDocument &document, const QByteArray &rtf)
{
    const bool undo = document.isUndoRedoEnabled();
    document.setUndoRedoEnabled(false);
    document.clear();
    if (IsRtf(rtf)) {
        QTextCursor cursor(&document);
        InsertRtf(cursor, rtf);
    }
    document.setUndoRedoEnabled(undo);
    if (!IsRtf(rtf))
        throw AppError(Tr("The text is not in Rich Text Format (RTF), so it cannot be shown."));
}

void InsertRtf(QTextCursor &cursor, const QByteArray &rtf)
{
    if (!cursor.document())
        return;
    if (!IsRtf(rtf))
        throw AppError(Tr("The text is not in Rich Text Format (RTF), so it cannot be shown."));
    cursor.beginEditBlock();
    Reader reader(cursor, rtf);
    reader.run();
    cursor.endEditBlock();
}
