#pragma once

#include <QStringView>

// Fonts whose characters are pictures, not the letters their codes stand for:
// a run in Symbol that says "a" shows α, Wingdings "Ø" shows ➢.
enum class SymbolFont : quint8 {
    None,
    Symbol, // Adobe Symbol: Greek, arrows, mathematics
    Wingdings,
    Wingdings2,
    Wingdings3,
    Webdings,
    ZapfDingbats, // also Monotype Sorts and URW's Dingbats, the same layout
    OpenSymbol, // LibreOffice's bullet font: Unicode, plus its own private-use bullets
};

// Which symbol font a font-table entry is, by its name (case, spaces and
// hyphens aside), or Symbol for any other font given charset 2 (\fcharset2).
SymbolFont SymbolFontOf(QStringView family, int rtfCharset);

// The Unicode character that a code of a symbol font shows. The code is a
// byte 0x20..0xFF or its private-use form U+F020..U+F0FF (the same glyph);
// for OpenSymbol, one of its private-use bullets U+E000.. . 0 when Unicode
// has no equivalent, when the code is of neither form, or for None: the
// character then stays as it was.
char32_t SymbolToUnicode(SymbolFont font, char32_t code);
