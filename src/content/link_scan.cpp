/*
 * Finds web and e-mail addresses in a document's text and makes each one a link whose target is
 * its own text. DetectLinks walks the paragraphs, joins fragments of one format into runs, and
 * gives each run to FindLinks. FindLinks splits the run into words at separators, trims the edges
 * and tests each word with isLink. Existing anchors are left as they are, apart from those of the
 * standard colour. All positions are gathered before one edit block applies the colours and link
 * formats from UrlScan::GetStyleForLink, so the walk never meets a format it is changing.
 */
#include "link_scan.h"

#include <QColor>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>

#include <climits>
#include <vector>

namespace {

// Characters that end a candidate word: spaces, ASCII and typographic quotes, brackets that open
// markup, and what stands for tabs, line breaks and pictures.
bool isSeparator(char16_t c)
{
    switch (c) {
    case u' ':
    case u'"':
    case u'\'':
    case u',':
    case u';':
    case u'<':
    case u'>':
    case u'[':
    case 0x2018:
    case 0x2019:
    case 0x201C:
    case 0x201D:
    // not text: they end a run
    case u'\t':
    case QChar::LineSeparator:
    case QChar::ObjectReplacementCharacter:
        return true;
    default:
        return false;
    }
}

bool skippedBeforeStart(char16_t c)
{
    return c == u'(' || c == u')' || c == u'{' || c == u']';
}

// Called only on a non-empty candidate. A closing bracket is dropped only when its opening one is
// not inside the candidate, so "x.org/a_(b)" keeps its ")".
bool droppedAtEnd(QStringView candidate)
{
    switch (candidate.back().unicode()) {
    case u'(':
    case u'{':
    case u'.':
    case u':':
        return true;
    case u')':
        return !candidate.contains(u'(');
    case u'}':
        return !candidate.contains(u'{');
    case u']':
        return !candidate.contains(u'[');
    default:
        return false;
    }
}

bool isLink(QStringView candidate)
{
    if (!candidate.contains(u'.'))
        return false;
    static const char16_t *const prefixes[] = {u"http://", u"ftp://",   u"file://", u"gopher://",
                                               u"mailto:", u"https://", u"news:",   u"telnet:",
                                               u"wais:",   u"www.",     u"ftp."};
    for (const char16_t *prefix : prefixes) {
        const QStringView p(prefix);
        if (candidate.size() > p.size() && candidate.startsWith(p, Qt::CaseInsensitive))
            return true;
    }
    const qsizetype at = candidate.indexOf(u'@');
    return at >= 0 && at < candidate.lastIndexOf(u'.');
}

// Document positions of a link found, the allFormats() index of its run's format, and its text,
// which becomes the target.
struct PendingLink
{
    int position;
    int length;
    int formatIndex;
    QString text;
};

} // namespace

QList<LinkSpan> FindLinks(QStringView text)
{
    QList<LinkSpan> links;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        while (i < n && (isSeparator(text[i].unicode()) || skippedBeforeStart(text[i].unicode())))
            ++i;
        const qsizetype start = i;
        while (i < n && !isSeparator(text[i].unicode()))
            ++i;
        qsizetype end = i;
        if (end == start)
            continue;
        if (droppedAtEnd(text.sliced(start, end - start))) {
            --end;
            // Scanning goes on at the dropped character, unless nothing is left before it.
            if (end > start)
                i = end;
        }
        if (end > start && isLink(text.sliced(start, end - start)))
            links.append({start, end - start});
    }
    return links;
}

// An index outside the list yields an empty format, which is then made into a link or plain style
// like any other.
int UrlScan::GetStyleForLink(int styleIndex, bool toHyperlink)
{
    const QList<QTextFormat> formats = m_viewer.allFormats();
    QTextCharFormat style = formats.value(styleIndex).toCharFormat();
    if (toHyperlink) {
        style.setAnchor(true);
        style.setFontUnderline(true);
        style.setForeground(m_linkColour);
    } else {
        style.clearProperty(QTextFormat::IsAnchor);
        style.clearProperty(QTextFormat::AnchorHref);
        style.clearProperty(QTextFormat::TextUnderlineStyle);
        style.clearForeground(); // the window-text colour of the viewer's palette
    }
    const qsizetype found = formats.indexOf(style);
    if (found >= 0)
        return int(found);
    // A cursor without a selection takes the format into the document's list
    // without changing any text.
    QTextCursor cursor(&m_viewer);
    cursor.setCharFormat(style);
    return int(m_viewer.allFormats().indexOf(style));
}

// Anchors only: one with no foreground stored, or a solid pure blue brush.
bool HasStandardLinkColour(const QTextCharFormat &format)
{
    if (!format.isAnchor())
        return false;
    if (!format.hasProperty(QTextFormat::ForegroundBrush))
        return true;
    const QBrush brush = format.foreground();
    return brush.style() == Qt::SolidPattern && brush.color() == QColor(0, 0, 255);
}

void DetectLinks(QTextDocument &viewer, const QColor &linkColour)
{
    // INT_MAX stands for no limit, so every paragraph is scanned.
    DetectLinks(viewer, linkColour, viewer.begin(), INT_MAX);
}

QTextBlock DetectLinks(QTextDocument &viewer, const QColor &linkColour, QTextBlock from, qsizetype characters)
{
    std::vector<PendingLink> pending;
    std::vector<std::pair<int, int>> standard; // links the note holds, of the standard colour
    QTextBlock block = from;
    // The length is added before a paragraph is scanned, so the one that crosses the limit is
    // still scanned whole: with a limit of 100 and paragraphs of 60, two are scanned and the third
    // is returned.
    for (qsizetype seen = 0; block.isValid() && seen < characters; block = block.next()) {
        seen += block.length();
        // A run is the stretch of one style; Qt may hold it in several fragments.
        QString run;
        int runStart = 0;
        int runFormat = -1;
        // FindLinks gives positions within the run; runStart turns them into document positions.
        auto scanRun = [&] {
            for (const LinkSpan &link : FindLinks(run))
                pending.push_back(
                    {runStart + int(link.start), int(link.length), runFormat, run.sliced(link.start, link.length)});
            run.clear();
        };
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            // A link the note holds already keeps its own target.
            if (fragment.charFormat().isAnchor()) {
                if (HasStandardLinkColour(fragment.charFormat()))
                    standard.emplace_back(fragment.position(), fragment.length());
                // Ending the run here and clearing runFormat means the text after an anchor starts
                // a fresh run, even in the same format.
                scanRun();
                runFormat = -1;
                continue;
            }
            // Each picture starts a run of its own.
            if (fragment.charFormatIndex() != runFormat || fragment.charFormat().isImageFormat()) {
                scanRun();
                runStart = fragment.position();
                runFormat = fragment.charFormatIndex();
            }
            run += fragment.text();
        }
        scanRun();
    }
    if (pending.empty() && standard.empty())
        return block;
    UrlScan scan(viewer, linkColour);
    QTextCursor cursor(&viewer);
    cursor.beginEditBlock();
    QTextCharFormat coloured;
    coloured.setForeground(linkColour);
    // Merging sets only the colour, so the anchor keeps its target and other properties.
    for (const auto &[position, length] : standard) {
        cursor.setPosition(position);
        cursor.setPosition(position + length, QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(coloured);
    }
    for (const PendingLink &link : pending) {
        const int style = scan.GetStyleForLink(link.formatIndex, true);
        QTextCharFormat format = viewer.allFormats().value(style).toCharFormat();
        format.setAnchorHref(link.text);
        cursor.setPosition(link.position);
        cursor.setPosition(link.position + link.length, QTextCursor::KeepAnchor);
        // Only formats change, never text, so the positions gathered before the edits still hold.
        cursor.setCharFormat(format);
    }
    cursor.endEditBlock();
    return block;
}
