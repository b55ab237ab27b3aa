#pragma once

#include "code_page.h"
#include "rtf_destinations.h"
#include "symbol_fonts.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <climits>
#include <memory>
#include <unordered_map>

struct RtfFont
{
    QString name;
    int codePage = 0; // 0: the document's
    bool explicitCodePage = false;
    int charset = -1;
    SymbolFont symbol = SymbolFont::None;
};

// The font table as it is read, and the code pages that the document and its
// fonts name.
class RtfFontTable
{
public:
    // A word of the document's character set or of the font table; true when
    // it ended a font entry, which changes how text looks.
    bool word(const RtfKeyword &k, int param, RtfGroup &group, bool outermost);
    // A byte of the font table; true when it ended a font entry.
    bool byte(unsigned char b, bool literal);
    // A \u character of the font table, in the entry being read if any;
    // false when no entry is being read.
    bool unicode(char16_t c);
    // Ends the entry being read; true when there was one.
    bool end();

    const RtfFont *find(int number) const;
    const CodePage &codePage(int number);
    int documentCodePage() const { return m_documentCodePage; }
    int defaultFont() const { return m_defaultFont; }
    // The code page of text in this font.
    int codePageOf(int font) const;
    // Asked for every byte of text: the last answer is kept.
    SymbolFont symbolOf(int font)
    {
        if (font != m_symbolCacheFont) {
            const RtfFont *f = find(font);
            m_symbolCache = f ? f->symbol : SymbolFont::None;
            m_symbolCacheFont = font;
        }
        return m_symbolCache;
    }
    // Text that came in this font as the characters it shows: bytes of a
    // symbol font stand for the characters it draws, other bytes for those of
    // the font's code page. fromBytes holds 1 where a character came as a byte.
    QString symbolText(const QString &text, const QByteArray &fromBytes, int font);

private:
    void start(int number);

    int m_documentCodePage = 1252;
    int m_defaultFont = 0;
    QHash<int, RtfFont> m_fonts;
    std::unordered_map<int, std::unique_ptr<CodePage>> m_codePages;
    int m_number = -1; // of the entry being read, or -1
    RtfFont m_font;
    QByteArray m_bytes;
    int m_symbolCacheFont = INT_MIN; // the font whose symbol kind m_symbolCache holds
    SymbolFont m_symbolCache = SymbolFont::None;
};
