#pragma once

#include <QString>
#include <QStringView>

#include <initializer_list>

class QColor;

// The CSS of pasted HTML: what a note keeps of a style attribute.

// The largest size RTF holds, in points, and Qt's factors for sizes given in
// steps (<font size>, <small>, <big>, headings), from step -2 to +4.
constexpr double MaxCssPoints = 1638;
constexpr double SizeFactors[] = {0.7, 0.8, 1.0, 1.2, 1.5, 2.0, 2.4};
constexpr int MaxCssListDepth = 9; // as deep as RTF lists go

// What an element passes on to those inside it.
struct InheritedStyle
{
    bool coloured = false; // a text colour is set around it: even black then stays
    bool shaded = false; // ... a background colour
    double points = 0; // the font size set around it, or 0: the note's own
};

// A colour of CSS or of an HTML attribute: #rgb, #rrggbb, rgb(), rgba()
// (invalid when transparent) and the named ones; invalid for anything else.
QColor CssColour(QStringView value);

// The ink and the paper of a web page: black or dark grey writing, white or
// light grey ground. Set on every run that a browser copies, they would make
// a note unreadable under a dark theme, and the note has its own anyway.
bool IsPageInk(const QColor &colour);
bool IsPagePaper(const QColor &colour);

// The declarations of a style attribute that a note keeps, written anew for
// Qt's reader: colours (but the page's ink and paper, unless a colour is set
// around), weight, slant, size in points, decorations, vertical and text
// alignment, list style, white space, left margin and indent. Sizes
// relative to a size set around become points; what they set is passed on
// in around. Nothing that points elsewhere (url()) survives.
QString CleanCssStyle(QStringView style, InheritedStyle &around);

// A number as CSS writes it, and whether the value is one of the words.
QString CssNumber(double n);
bool IsOneOf(QStringView value, std::initializer_list<const char *> words);
