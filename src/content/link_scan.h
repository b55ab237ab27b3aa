#pragma once

#include <QColor>
#include <QList>
#include <QStringView>

class QTextBlock;
class QTextCharFormat;
class QTextDocument;

// A stretch of a text run that reads as a web or e-mail address.
struct LinkSpan
{
    qsizetype start;
    qsizetype length;
    bool operator==(const LinkSpan &) const = default;
};

// The addresses in one run of text, in order. Tabs, line breaks and pictures
// end a run as spaces do.
QList<LinkSpan> FindLinks(QStringView text);

// Made for one link-detection pass over a viewer's document. Text styles are
// the document's formats, numbered as QTextDocument::allFormats() lists them.
class UrlScan
{
public:
    UrlScan(QTextDocument &viewer, const QColor &linkColour) : m_viewer(viewer), m_linkColour(linkColour) { }

    // The style a run of style styleIndex takes when it becomes a link
    // (in the link colour, underlined, an anchor) or stops being one. An equal style is
    // reused; otherwise the new one is added to the document's formats.
    int GetStyleForLink(int styleIndex, bool toHyperlink);

private:
    QTextDocument &m_viewer;
    QColor m_linkColour;
};

// True for a link that has no colour of its own: none stored, or the pure
// blue that older notes stored for every link. Such links are shown in the
// link colour of the theme.
bool HasStandardLinkColour(const QTextCharFormat &format);

// Turns the addresses in the document's text, table cells included, into
// links whose target is their own text, and gives every link of the
// standard colour the colour given, the theme's. For display copies only.
void DetectLinks(QTextDocument &viewer, const QColor &linkColour);
// The same for the paragraphs from `from` on, until about `characters` of
// text are looked at; gives the paragraph to go on from, invalid at the end.
QTextBlock DetectLinks(QTextDocument &viewer, const QColor &linkColour, QTextBlock from, qsizetype characters);
