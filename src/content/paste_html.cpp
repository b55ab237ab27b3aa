/*
 * Reads cleaned, pasted HTML into a hidden document and reshapes it into a note's form before it
 * goes anywhere else. ReadPastedHtml sets the base font as the document's default and lets Qt
 * parse the HTML. Then, in one edit block, it puts pictures in place of their placeholder
 * characters, closes up the empty paragraph after each top-level table, restyles text to the
 * note's font while keeping a chosen set of character properties, and sets table widths. Pictures
 * are prepared against the target document and share its pixel budget; those that cannot be read
 * are added to lostPictures. Pictures are placed before styling, and the styling skips image
 * fragments, so picture formats survive it.
 */
#include "paste_html.h"

#include "html_style.h"
#include "paste_input.h"
#include "rtf_picture.h"
#include "rtf_table.h"
#include "rtf_writer.h"

#include <QGuiApplication>
#include <QHash>
#include <QPalette>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextFrame>
#include <QTextTable>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace {

// CSS pixels to points (72 per inch over 96 per inch): a 12 px font becomes 9 points.
constexpr double PointsPerPixel = 0.75;

// Properties of pasted text that a note keeps; the font is the note's.
constexpr int KeptCharacterProperties[] = {
    QTextFormat::FontWeight,         QTextFormat::FontItalic,      QTextFormat::FontUnderline,
    QTextFormat::TextUnderlineStyle, QTextFormat::FontStrikeOut,   QTextFormat::TextVerticalAlignment,
    QTextFormat::ForegroundBrush,    QTextFormat::BackgroundBrush, QTextFormat::IsAnchor,
    QTextFormat::AnchorHref,
};

// Starts from base, the note's font and size, and copies in only the kept properties the pasted
// format sets, so any other font setting of the page is lost.
QTextCharFormat noteStyle(const QTextCharFormat &pasted, const QTextCharFormat &base)
{
    QTextCharFormat out = base;
    for (const int property : KeptCharacterProperties) {
        if (pasted.hasProperty(property))
            out.setProperty(property, pasted.property(property));
    }
    // A link with no target is not kept as a link.
    if (out.isAnchor() && out.anchorHref().isEmpty())
        out.clearProperty(QTextFormat::IsAnchor);
    // Qt's reader gives links the link colour of the palette at hand; a note
    // keeps none, so that its links follow whatever theme shows them.
    if (out.isAnchor() && out.hasProperty(QTextFormat::ForegroundBrush)
        && out.foreground().color() == QGuiApplication::palette().color(QPalette::Link))
        out.clearForeground();
    // Code keeps a fixed-pitch font, the one every reader of RTF has.
    const QString families = pasted.fontFamilies().toStringList().join(u',');
    // The match is case-insensitive and anywhere in the joined family list, so "DejaVu Sans Mono"
    // or "Courier" both become Courier New.
    if (pasted.fontFixedPitch() || families.contains(QLatin1String("mono"), Qt::CaseInsensitive)
        || families.contains(QLatin1String("courier"), Qt::CaseInsensitive))
        out.setFontFamilies(QStringList(QStringLiteral("Courier New")));
    const double basePoints = base.fontPointSize();
    double points = basePoints;
    // Size is taken from the point size, else the pixel size times 0.75, else the size adjustment,
    // which picks SizeFactors[adjustment + 2] clamped to 0..6. Rounding to half points turns 10.3
    // into round(20.6) / 2 = 10.5, then the result is clamped to 1..MaxCssPoints.
    if (pasted.hasProperty(QTextFormat::FontPointSize) && pasted.fontPointSize() > 0)
        points = pasted.fontPointSize();
    else if (pasted.hasProperty(QTextFormat::FontPixelSize) && pasted.intProperty(QTextFormat::FontPixelSize) > 0)
        points = pasted.intProperty(QTextFormat::FontPixelSize) * PointsPerPixel;
    else if (pasted.hasProperty(QTextFormat::FontSizeAdjustment))
        points = basePoints * SizeFactors[std::clamp(pasted.intProperty(QTextFormat::FontSizeAdjustment) + 2, 0, 6)];
    // In half points, as RTF keeps them.
    out.setFontPointSize(std::clamp(std::round(points * 2) / 2, 1.0, MaxCssPoints));
    return out;
}

QByteArray pictureBytes(const QString &source)
{
    // A data: address is decoded in place; anything else is read as a local file.
    if (source.startsWith(QLatin1String("data:"), Qt::CaseInsensitive))
        return DecodeDataUrl(source);
    return ReadPastedPictureFile(source);
}

// Puts each picture in place of the character that stands for it, or
// leaves it out when it cannot be read.
void placePictures(QTextDocument &document, QTextCursor &cursor, const std::vector<CleanHtml::Picture> &pictures,
                   QTextDocument &target, qint64 &pixelBudget, int &lost)
{
    // Every placeholder character in document order, table cells included, since the walk covers
    // all blocks.
    std::vector<int> positions;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QString text = block.text();
        for (qsizetype i = text.indexOf(QChar::ObjectReplacementCharacter); i >= 0;
             i = text.indexOf(QChar::ObjectReplacementCharacter, i + 1))
            positions.push_back(block.position() + int(i));
    }
    // Should Qt have left one out, none can be told apart from another.
    const bool matched = positions.size() == pictures.size();
    // From the end, so that a picture left out moves none still to come.
    for (size_t k = positions.size(); k-- > 0;) {
        cursor.setPosition(positions[k]);
        cursor.setPosition(positions[k] + 1, QTextCursor::KeepAnchor);
        // When the counts differ, the bytes are empty, so every placeholder is removed and counted
        // as lost.
        const QByteArray bytes = matched ? pictureBytes(pictures[k].source) : QByteArray();
        if (!IsBitmapPicture(bytes)) {
            cursor.removeSelectedText();
            ++lost;
            continue;
        }
        PictureSource source;
        source.data = bytes;
        // The picture is prepared against the target document and draws on its shared pixel
        // budget.
        QTextImageFormat picture = PreparePicture(target, source, pixelBudget);
        const double width = pictures[k].width;
        const double height = pictures[k].height;
        const double naturalWidth = picture.width();
        const double naturalHeight = picture.height();
        // With both sizes from the HTML, both are used as given; with one, the other follows the
        // natural ratio. For example, width 200 on a 400 by 300 picture gives height 150, never
        // less than 1. With neither, the natural size stays.
        if (width > 0 && height > 0) {
            picture.setWidth(width);
            picture.setHeight(height);
        } else if (width > 0 && naturalWidth > 0) {
            picture.setWidth(width);
            picture.setHeight(std::max(1.0, std::round(naturalHeight * width / naturalWidth)));
        } else if (height > 0 && naturalHeight > 0) {
            picture.setHeight(height);
            picture.setWidth(std::max(1.0, std::round(naturalWidth * height / naturalHeight)));
        }
        // A picture in a link stays a link.
        const QTextCharFormat around = cursor.charFormat();
        if (around.isAnchor() && !around.anchorHref().isEmpty()) {
            picture.setAnchor(true);
            picture.setAnchorHref(around.anchorHref());
        }
        // Setting the image format on the selected placeholder turns it into the picture.
        cursor.setCharFormat(picture);
    }
}

// Text in the note's style, paragraphs without the spacing of web pages.
void takeNoteStyle(QTextDocument &document, QTextCursor &cursor, const QTextCharFormat &base)
{
    // Results are cached by format index; nullopt means noteStyle would change nothing, so that
    // text is left untouched.
    QHash<int, std::optional<QTextCharFormat>> styles;
    auto styleOf = [&](int index, const QTextCharFormat &format) -> const std::optional<QTextCharFormat> & {
        auto it = styles.find(index);
        if (it == styles.end()) {
            QTextCharFormat style = noteStyle(format, base);
            it = styles.insert(index, style == format ? std::nullopt : std::optional<QTextCharFormat>(style));
        }
        return *it;
    };
    // Cached by block format index: the format with margins, line height and page break cleared,
    // or nullopt when the paragraph had none of these.
    QHash<int, std::optional<QTextBlockFormat>> paragraphs;
    struct Change
    {
        int position;
        int length;
        QTextCharFormat style;
    };
    // Character changes are gathered during the walk and applied after it, because setting formats
    // splits and merges the fragments being walked.
    std::vector<Change> changes;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        auto paragraph = paragraphs.find(block.blockFormatIndex());
        if (paragraph == paragraphs.end()) {
            QTextBlockFormat format = block.blockFormat();
            const bool spaced = format.topMargin() != 0 || format.bottomMargin() != 0
                || format.hasProperty(QTextFormat::LineHeight) || format.hasProperty(QTextFormat::PageBreakPolicy);
            format.setTopMargin(0);
            format.setBottomMargin(0);
            for (const int property :
                 {int(QTextFormat::LineHeight), int(QTextFormat::LineHeightType), int(QTextFormat::PageBreakPolicy)})
                format.clearProperty(property);
            paragraph = paragraphs.insert(block.blockFormatIndex(),
                                          spaced ? std::optional<QTextBlockFormat>(format) : std::nullopt);
        }
        // The paragraph mark, the block's own character format, goes through the same cache as its
        // text.
        if (const std::optional<QTextCharFormat> &mark = styleOf(block.charFormatIndex(), block.charFormat());
            mark || *paragraph) {
            cursor.setPosition(block.position());
            if (*paragraph)
                cursor.setBlockFormat(**paragraph);
            if (mark)
                SetParagraphMark(cursor, *mark);
        }
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.charFormat().isImageFormat())
                continue;
            const std::optional<QTextCharFormat> &style = styleOf(fragment.charFormatIndex(), fragment.charFormat());
            if (style)
                changes.push_back({fragment.position(), fragment.length(), *style});
        }
    }
    for (const Change &change : changes) {
        cursor.setPosition(change.position);
        cursor.setPosition(change.position + change.length, QTextCursor::KeepAnchor);
        cursor.setCharFormat(change.style);
    }
}

// Qt's reader starts the paragraph after a table anew, leaving the one
// that must follow a table empty; the paragraph takes its place.
void closeUpAfterTables(QTextDocument &document, QTextCursor &cursor)
{
    // Only tables directly in the root frame are found; each entry is the position just after the
    // table.
    std::vector<int> after;
    for (const QTextFrame *frame : document.rootFrame()->childFrames()) {
        if (qobject_cast<const QTextTable *>(frame))
            after.push_back(frame->lastPosition() + 1);
    }
    // Tables are worked from the last one, so a removal does not shift the positions of those
    // before it.
    for (auto it = after.rbegin(); it != after.rend(); ++it) {
        const QTextBlock empty = document.findBlock(*it);
        const QTextBlock next = empty.next();
        // Work happens only when the block after the table is empty and is followed by a paragraph
        // in the root frame rather than by another table.
        if (!empty.isValid() || empty.position() != *it || empty.length() > 1 || !next.isValid()
            || QTextCursor(next).currentFrame() != document.rootFrame())
            continue;
        const QTextBlockFormat format = next.blockFormat();
        const QTextCharFormat mark = next.charFormat();
        cursor.setPosition(empty.position());
        cursor.setPosition(next.position(), QTextCursor::KeepAnchor);
        // Removing the separator pulls the next paragraph's text into the empty block, which then
        // takes that paragraph's block and character formats.
        cursor.removeSelectedText();
        cursor.setBlockFormat(format);
        cursor.setBlockCharFormat(mark);
    }
}

} // namespace

void ReadPastedHtml(QTextDocument &document, const CleanHtml &html, const QTextCharFormat &base, QTextDocument &target,
                    qint64 &pixelBudget, int &lostPictures)
{
    // The default font is set before parsing, so text that sets no font is read in the base family
    // and size.
    QFont font = document.defaultFont();
    font.setFamilies(base.fontFamilies().toStringList());
    font.setPointSizeF(base.fontPointSize());
    document.setDefaultFont(font);
    document.setHtml(html.html);
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    placePictures(document, cursor, html.pictures, target, pixelBudget, lostPictures);
    closeUpAfterTables(document, cursor);
    takeNoteStyle(document, cursor, base);
    SetWrittenTableWidths(document);
    cursor.endEditBlock();
}
