#include "rtf_fonts.h"

namespace {

constexpr qsizetype MaxFontName = 256; // characters; more is read but cut off
constexpr qsizetype MaxFontNameBytes = 4 * MaxFontName;

} // namespace

bool RtfFontTable::word(const RtfKeyword &k, int param, RtfGroup &group, bool outermost)
{
    // True only while an entry is open, so \fcharset or \cpg before the first \f of the table is
    // ignored.
    const bool inTable = group.dest == RtfDest::FontTable && m_number >= 0;
    switch (k.word) {
    case RtfWord::FontTable:
        group.dest = RtfDest::FontTable;
        m_number = -1;
        break;
    case RtfWord::Ansi:
        m_documentCodePage = 1252;
        break;
    case RtfWord::Mac:
        m_documentCodePage = 10000;
        break;
    case RtfWord::Pc:
        m_documentCodePage = 437;
        break;
    case RtfWord::Pca:
        m_documentCodePage = 850;
        break;
    case RtfWord::AnsiCpg:
        // A parameter outside 1 to 65535 keeps the earlier page.
        if (param > 0 && param < 65536)
            m_documentCodePage = param;
        break;
    case RtfWord::Deff:
        m_defaultFont = param;
        if (outermost)
            group.chr.font = param;
        break;
    case RtfWord::FCharset:
        if (inTable) {
            m_font.charset = param;
            // An explicit \cpg outweighs \fcharset, whichever of the two comes first.
            if (!m_font.explicitCodePage)
                m_font.codePage = CodePageOfCharset(param);
        }
        break;
    case RtfWord::Cpg:
        if (inTable && param > 0 && param < 65536) {
            m_font.codePage = param;
            m_font.explicitCodePage = true;
        }
        break;
    case RtfWord::F:
        if (group.dest != RtfDest::FontTable) {
            group.chr.font = param;
            break;
        }
        {
            // The entry being read is stored before the next starts, so an entry that lacks its
            // ';' is still kept.
            const bool ended = end();
            start(param);
            return ended;
        }
    default:
        break;
    }
    return false;
}

bool RtfFontTable::byte(unsigned char b, bool literal)
{
    // Only a literal ';' ends an entry; one written as a hex byte is part of the name.
    if (literal && b == ';')
        return end();
    if (m_number >= 0 && m_bytes.size() < MaxFontNameBytes)
        m_bytes.append(char(b));
    return false;
}

bool RtfFontTable::unicode(char16_t c)
{
    if (m_number < 0)
        return false;
    // Bytes gathered so far are decoded first, so the name keeps the order its characters came in.
    m_font.name += codePage(m_font.codePage > 0 ? m_font.codePage : m_documentCodePage).decode(m_bytes);
    m_bytes.clear();
    if (m_font.name.size() < MaxFontNameBytes)
        m_font.name.append(QChar(c));
    return true;
}

void RtfFontTable::start(int number)
{
    m_number = number;
    m_font = RtfFont {};
    m_bytes.clear();
}

bool RtfFontTable::end()
{
    if (m_number < 0)
        return false;
    m_font.name += codePage(m_font.codePage > 0 ? m_font.codePage : m_documentCodePage).decode(m_bytes);
    m_font.name.removeIf([](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
    m_font.name = m_font.name.trimmed();
    // Cuts a name longer than MaxFontName, one unit shorter when the cut would split a surrogate
    // pair. Example: 300 characters become 256, or 255 if the 256th is a high surrogate.
    if (m_font.name.size() > MaxFontName) {
        m_font.name.truncate(m_font.name.at(MaxFontName - 1).isHighSurrogate() ? MaxFontName - 1 : MaxFontName);
        m_font.name = m_font.name.trimmed();
    }
    m_font.symbol = SymbolFontOf(m_font.name, m_font.charset);
    // A number seen twice keeps its last entry.
    m_fonts.insert(m_number, m_font);
    // The entry just stored may change what symbolOf answers, so its kept answer is dropped.
    m_symbolCacheFont = INT_MIN;
    m_number = -1;
    m_bytes.clear();
    return true;
}

const RtfFont *RtfFontTable::find(int number) const
{
    const auto font = m_fonts.constFind(number);
    return font != m_fonts.cend() ? &*font : nullptr;
}

// Each CodePage is owned by its slot, so the returned reference stays valid while the table lives.
const CodePage &RtfFontTable::codePage(int number)
{
    std::unique_ptr<CodePage> &slot = m_codePages[number];
    if (!slot)
        slot = std::make_unique<CodePage>(number);
    return *slot;
}

int RtfFontTable::codePageOf(int number) const
{
    const RtfFont *font = find(number);
    return font && font->codePage > 0 ? font->codePage : m_documentCodePage;
}

// Each character is tried in order: a symbol font's mapping for codes from 0x20, then OpenSymbol
// for a private-use code 0xE000 to 0xE0FF in a font missing from the table, then the font's
// single-byte page for a byte from 0x80; otherwise it stays as it came. Results above 0xFFFF
// become surrogate pairs. Characters past the end of fromBytes count as not from bytes.
QString RtfFontTable::symbolText(const QString &text, const QByteArray &fromBytes, int number)
{
    const RtfFont *font = find(number);
    const SymbolFont symbol = font ? font->symbol : SymbolFont::None;
    const int page = font && font->codePage > 0 ? font->codePage : m_documentCodePage;
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        const bool byte = i < fromBytes.size() && fromBytes.at(i);
        char32_t u = symbol != SymbolFont::None && c >= 0x20 ? SymbolToUnicode(symbol, c) : 0;
        // LibreOffice names bullets of its own font by a font it leaves out of the table.
        if (!u && !font && c >= 0xE000 && c <= 0xE0FF)
            u = SymbolToUnicode(SymbolFont::OpenSymbol, c);
        if (!u && byte && c >= 0x80 && codePage(page).isSingleByte())
            u = codePage(page).charOf(uchar(c));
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
