#pragma once

#include "rtf_keywords.h"

#include <QtGlobal>

// What a group says of its characters.
struct RtfCharProps
{
    static constexpr int DefaultHalfPoints = 24;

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
    int link = 0; // 1 + an index into the hyperlinks read

    bool operator==(const RtfCharProps &) const = default;
};

// What a group says of its paragraphs; \pard sets it back.
struct RtfParagraphProps
{
    quint8 align = 0; // 1 centre, 2 right, 3 justify
    bool pageBreakBefore = false;
    bool inTable = false;
    int nesting = 1; // \itap: 2 and more are tables inside a cell
    int leftIndent = 0; // twips
    int rightIndent = 0;
    int firstIndent = 0;
    int spaceBefore = 0;
    int spaceAfter = 0;
    int list = 0; // \ls
    int listLevel = 0; // \ilvl
    int numbering = -1; // an index into the old-style numberings read (\pn)
};

// Indents beyond this (about 55 cm) are taken as this.
constexpr int RtfMaxIndentTwips = 31680;
constexpr int RtfMaxListLevels = 9;

// A character word applied; \plain sets the font to the document's default.
void SetCharacterWord(RtfCharProps &props, const RtfKeyword &k, bool hasParam, int param, int defaultFont);
void SetParagraphWord(RtfParagraphProps &props, const RtfKeyword &k, bool hasParam, int param);
