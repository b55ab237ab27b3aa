#pragma once

#include "rtf_destinations.h"
#include "rtf_picture.h"
#include "symbol_fonts.h"

#include <QString>
#include <QStringList>

#include <vector>

class CodePage;

// What a field's instruction asks for, of what the reader shows.
struct RtfFieldInstruction
{
    enum Kind { Other, Hyperlink, Symbol };
    Kind kind = Other;
    QString target; // Hyperlink: the address, a bookmark after '#'; may be empty
    uint code = 0; // Symbol: the character's code, 0 when it has no valid one
    SymbolFont font = SymbolFont::None; // Symbol: a symbol font named by \f
    bool unicode = false; // Symbol: \u, the code is a Unicode one
};

RtfFieldInstruction ParseFieldInstruction(const QString &instruction);

// The character a SYMBOL field shows, or 0 when it shows none. A code of
// no symbol font and above 0x7F is one of the document's code page.
char32_t SymbolFieldChar(const RtfFieldInstruction &field, const CodePage &documentPage);

// One field being read.
struct RtfField
{
    size_t depth; // of the group that began it
    bool resultShown = false;
    std::vector<PictureSource> instructionPictures;
    QString instruction;
    bool resultHasText = false;
};

// The fields open around what is read, innermost last, and the hyperlinks
// their results are links to.
class RtfFields
{
public:
    // \field, \fldinst, \fldrslt in a group at this depth.
    void word(const RtfKeyword &k, RtfGroup &group, size_t depth);
    void instructionChar(char16_t c);

    RtfField *current() { return m_fields.empty() ? nullptr : &m_fields.back(); }
    // A group may begin more than one field: the innermost ends with each
    // group closed at its depth.
    bool endsAt(size_t depth) const { return !m_fields.empty() && m_fields.back().depth == depth; }
    RtfField take();

    // The target of RtfCharProps::link, or null for none.
    const QString *link(int link) const { return link > 0 && link <= m_links.size() ? &m_links[link - 1] : nullptr; }

private:
    std::vector<RtfField> m_fields;
    QStringList m_links;
};
