/*
 * Carries out the note editor's list, indent, alignment, character-format, link and table commands
 * on a QTextCursor, each inside an edit block so that it undoes as one step. List commands gather
 * the paragraphs the selection touches and move each into or out of a QTextList whose indent is
 * its level, reusing a list of the same kind just above it when there is one. Character changes
 * all go through ChangeSelectionFormat, which records the changed stretches first and applies them
 * afterwards, keeping picture, object and hidden-text properties. The link commands build on it
 * and on linkExtent, which finds a whole link from a caret inside it. Table commands insert or
 * reshape a QTextTable and then have SetWrittenColumnWidths set its column widths again.
 */
#include "text_commands.h"

#include "rtf_formats.h"
#include "rtf_picture.h"
#include "rtf_writer.h"

#include <QBrush>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>

#include <algorithm>
#include <vector>

namespace {

// Word processors' nine levels; the RTF list table has as many.
constexpr int Levels = 9;
// Bound on both sides of a new table: InsertTable returns null for 0 or 51 rows or columns, and
// accepts anything from 1 to 50.
constexpr int MaxTableSide = 50;

// Cycles through three styles by level: level 1 gives disc or decimal, 2 circle or lower alpha, 3
// square or lower roman, and 4 starts again. A level below 1 counts as 1. For example, level 5
// gives (5 - 1) % 3 = 1, so circle or lower alpha.
QTextListFormat::Style styleOf(ListKind kind, int level)
{
    static constexpr QTextListFormat::Style bullets[] = {QTextListFormat::ListDisc, QTextListFormat::ListCircle,
                                                         QTextListFormat::ListSquare};
    static constexpr QTextListFormat::Style numbers[] = {QTextListFormat::ListDecimal, QTextListFormat::ListLowerAlpha,
                                                         QTextListFormat::ListLowerRoman};
    const int i = (std::max(level, 1) - 1) % 3;
    return kind == ListKind::Bulleted ? bullets[i] : numbers[i];
}

// Every style other than the three bullet styles counts as Numbered, including numbering styles
// that styleOf never makes. Null gives nullopt, so comparing the result with a ListKind is false
// for a plain paragraph.
std::optional<ListKind> kindOf(const QTextList *list)
{
    if (!list)
        return std::nullopt;
    const QTextListFormat::Style style = list->format().style();
    if (style == QTextListFormat::ListDisc || style == QTextListFormat::ListCircle
        || style == QTextListFormat::ListSquare)
        return ListKind::Bulleted;
    return ListKind::Numbered;
}

// The paragraphs the selection touches, or the cursor's one.
std::vector<QTextBlock> selectedBlocks(const QTextCursor &cursor)
{
    QTextDocument *document = cursor.document();
    std::vector<QTextBlock> blocks;
    // The walk stops at the paragraph holding selectionEnd. Without a selection, start and end are
    // the same, so the result is the cursor's one paragraph. A selection that ends right at a
    // paragraph's first position counts that paragraph too, because findBlock of that position is
    // that paragraph.
    const QTextBlock last = document->findBlock(cursor.selectionEnd());
    for (QTextBlock b = document->findBlock(cursor.selectionStart()); b.isValid(); b = b.next()) {
        blocks.push_back(b);
        if (b == last)
            break;
    }
    return blocks;
}

void leaveList(const QTextBlock &block)
{
    // Not QTextList::remove, which adds the list's indent to the paragraph's.
    QTextBlockFormat format = block.blockFormat();
    // Dropping the object index takes the paragraph out of its list. Its own block format, margins
    // included, stays as it was.
    format.clearProperty(QTextFormat::ObjectIndex);
    QTextCursor(block).setBlockFormat(format);
}

// Puts the paragraph in a list of the kind at the level: the one of the
// same kind and level among the list items just above it, within its
// parent item, else a new one.
void placeInList(const QTextBlock &block, ListKind kind, int level)
{
    QTextList *target = nullptr;
    // Walks upward through the list items just above. A plain paragraph or a shallower item ends
    // the search, and deeper items (sub-lists) are passed over. The first item at the same level
    // decides: its list is taken if it is of the same kind, otherwise a new list is made. Example:
    // placing at level 2 below items at levels 1, 2 and 3 skips the level 3 item and joins the
    // level 2 list.
    for (QTextBlock above = block.previous(); above.isValid(); above = above.previous()) {
        QTextList *list = above.textList();
        if (!list || list->format().indent() < level)
            break;
        if (list->format().indent() == level) {
            if (kindOf(list) == kind)
                target = list;
            break;
        }
    }
    // The paragraph is already in the right list, so nothing changes.
    if (block.textList() == target && target)
        return;
    // The paragraph leaves its old list before it joins another list or starts a new one.
    if (block.textList())
        leaveList(block);
    if (target) {
        target->add(block);
        return;
    }
    // A new list stores the level as its indent, which is what placeInList and ChangeLevel read
    // back as the level. Numbered lists get a "." after each number.
    QTextListFormat format;
    format.setStyle(styleOf(kind, level));
    format.setIndent(level);
    if (kind == ListKind::Numbered)
        format.setNumberSuffix(QStringLiteral("."));
    QTextCursor(block).createList(format);
}

// The extent of the link that holds the position, by its address.
std::pair<int, int> linkExtent(const QTextDocument &document, int position, const QString &address)
{
    // Looks only in the position's own paragraph. Starting from the empty range at the position,
    // it takes the fragments in the paragraph's order. A fragment joins when it carries the same
    // address and touches or overlaps the range found so far. Example: with the caret at 12 in a
    // linked fragment 10..15, followed by a fragment 15..20 with the same address, the result is
    // 10..20.
    const QTextBlock block = document.findBlock(position);
    int start = position;
    int end = position;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        const QTextCharFormat format = fragment.charFormat();
        const bool linked = format.isAnchor() && format.anchorHref() == address;
        const int from = fragment.position();
        const int to = from + fragment.length();
        if (linked && from <= end && to >= start) {
            start = std::min(start, from);
            end = std::max(end, to);
        }
    }
    return {start, end};
}

} // namespace

std::optional<ListKind> ListKindAt(const QTextCursor &cursor)
{
    // Only the paragraph of the cursor's position is asked, not every paragraph of the selection.
    return kindOf(cursor.block().textList());
}

void ToggleList(QTextCursor &cursor, ListKind kind)
{
    // The command turns off only when every touched paragraph is already an item of this kind.
    // Otherwise each paragraph goes into a list of the kind, keeping its present level, or level 1
    // when it is a plain paragraph. Example: a numbered item at level 2 toggled to Bulleted
    // becomes a bulleted item at level 2.
    const std::vector<QTextBlock> blocks = selectedBlocks(cursor);
    const bool all =
        std::all_of(blocks.begin(), blocks.end(), [kind](const QTextBlock &b) { return kindOf(b.textList()) == kind; });
    cursor.beginEditBlock();
    for (const QTextBlock &block : blocks) {
        if (all)
            leaveList(block);
        else
            placeInList(block, kind, block.textList() ? block.textList()->format().indent() : 1);
    }
    cursor.endEditBlock();
}

void ChangeLevel(QTextCursor &cursor, int step)
{
    cursor.beginEditBlock();
    for (const QTextBlock &block : selectedBlocks(cursor)) {
        if (const QTextList *list = block.textList()) {
            // A list item's new level is its list's indent plus the step. Below 1 it leaves its
            // list. Above Levels (9) nothing changes. Otherwise it moves to a list of its own kind
            // at that level.
            const int level = list->format().indent() + step;
            if (level < 1)
                leaveList(block);
            else if (level <= Levels)
                placeInList(block, *kindOf(list), level);
            continue;
        }
        // A paragraph that is not a list item moves its left margin by the document's indentWidth
        // per step, clamped at 0. Example: with width 40 and margin 20, step -1 gives max(0, -20)
        // = 0. An unchanged margin is not written back.
        QTextBlockFormat format = block.blockFormat();
        const double width = block.document()->indentWidth();
        const double margin = std::max(0.0, format.leftMargin() + step * width);
        if (margin == format.leftMargin())
            continue;
        format.setLeftMargin(margin);
        QTextCursor(block).setBlockFormat(format);
    }
    cursor.endEditBlock();
}

void SetAlignment(QTextCursor &cursor, Qt::Alignment alignment)
{
    QTextBlockFormat format;
    format.setAlignment(alignment);
    // mergeBlockFormat sets the alignment on every paragraph the selection touches, and leaves
    // their other block properties as they were.
    cursor.mergeBlockFormat(format);
}

void ChangeSelectionFormat(QTextCursor &cursor, const std::function<void(QTextCharFormat &)> &change)
{
    if (!cursor.hasSelection())
        return;
    QTextDocument *document = cursor.document();
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    struct Stretch
    {
        int from;
        int to;
        QTextCharFormat format;
    };
    // The stretches are collected first and applied after the walk, so the walk over fragments
    // sees the document unchanged.
    std::vector<Stretch> stretches;
    for (QTextBlock block = document->findBlock(start); block.isValid() && block.position() < end;
         block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // Each fragment is clipped to the selection. Example: with selection 5..12, a fragment
            // 0..8 gives the stretch 5..8. A fragment outside the selection clips to an empty
            // range and is skipped.
            const int from = std::max(start, fragment.position());
            const int to = std::min(end, fragment.position() + fragment.length());
            if (from >= to)
                continue;
            QTextCharFormat format = fragment.charFormat();
            const QTextCharFormat before = format;
            // The change works on a copy. keep then puts back only those properties the fragment
            // had before, so a property that the change newly adds stays.
            change(format);
            // What makes a picture or hidden text stays whatever the change.
            auto keep = [&](int property) {
                if (before.hasProperty(property))
                    format.setProperty(property, before.property(property));
            };
            for (const int property : PictureProperties)
                keep(property);
            keep(QTextFormat::ObjectIndex);
            keep(RtfProperty::HiddenText);
            // Stretches that the change left unchanged are not written, so they make no edit.
            if (format != before)
                stretches.push_back({from, to, format});
        }
    }
    cursor.beginEditBlock();
    // The stretches are written with a separate cursor, so the caller's selection stays as it was.
    QTextCursor range(document);
    for (const Stretch &s : stretches) {
        range.setPosition(s.from);
        range.setPosition(s.to, QTextCursor::KeepAnchor);
        range.setCharFormat(s.format);
    }
    cursor.endEditBlock();
}

void SetTextColour(QTextCharFormat &format, std::optional<QColor> colour)
{
    // A colour becomes a solid brush. nullopt removes the property altogether instead of storing a
    // colour.
    if (colour)
        format.setForeground(QBrush(*colour));
    else
        format.clearForeground();
}

// Same rule as SetTextColour, but for the background.
void SetHighlightColour(QTextCharFormat &format, std::optional<QColor> colour)
{
    if (colour)
        format.setBackground(QBrush(*colour));
    else
        format.clearBackground();
}

void ClearCharFormat(QTextCharFormat &format, const QTextCharFormat &base)
{
    // Everything is replaced by a copy of base. From a link only the anchor, its address and the
    // underline carry over. Example: a bold red link becomes base font and size, underlined, with
    // the same address and no colour.
    QTextCharFormat clean = base;
    if (format.isAnchor()) {
        clean.setAnchor(true);
        clean.setAnchorHref(format.anchorHref());
        clean.setFontUnderline(true);
    }
    format = clean;
}

QString LinkAt(const QTextCursor &cursor)
{
    if (!cursor.hasSelection())
        return cursor.charFormat().isAnchor() ? cursor.charFormat().anchorHref() : QString();
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    // With a selection, the first anchored fragment that overlaps it, in document order, gives the
    // address. A selection over two links gives the first link's address. The condition below
    // skips fragments that end at or before start, or that begin at or after end.
    for (QTextBlock block = cursor.document()->findBlock(start); block.isValid() && block.position() < end;
         block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.position() + fragment.length() <= start || fragment.position() >= end)
                continue;
            if (fragment.charFormat().isAnchor())
                return fragment.charFormat().anchorHref();
        }
    }
    return {};
}

bool SetLink(QTextCursor &cursor, const QString &address)
{
    // The address is trimmed, and one that is empty after trimming returns false before any edit
    // block opens.
    const QString target = address.trimmed();
    if (target.isEmpty())
        return false;
    cursor.beginEditBlock();
    if (!cursor.hasSelection()) {
        const QString current = LinkAt(cursor);
        // A caret inside a link selects the whole link, found by linkExtent, and then falls
        // through to relink it. The caller's cursor keeps that selection afterwards.
        if (!current.isEmpty()) {
            const auto [from, to] = linkExtent(*cursor.document(), cursor.position(), current);
            cursor.setPosition(from);
            cursor.setPosition(to, QTextCursor::KeepAnchor);
        } else {
            // With no link at the caret, the trimmed address is inserted as its own linked text,
            // in the caret's format.
            QTextCharFormat format = cursor.charFormat();
            format.setAnchor(true);
            format.setAnchorHref(target);
            format.setFontUnderline(true);
            cursor.insertText(target, format);
            // The edit block is closed before this early return, so every beginEditBlock stays
            // paired.
            cursor.endEditBlock();
            return true;
        }
    }
    // ChangeSelectionFormat's own edit block nests inside this one, so relinking is still one undo
    // step.
    ChangeSelectionFormat(cursor, [&target](QTextCharFormat &format) {
        // Pictures and other objects are left unlinked.
        if (format.isImageFormat() || format.objectType() != QTextFormat::NoObject)
            return;
        format.setAnchor(true);
        format.setAnchorHref(target);
        format.setFontUnderline(true);
    });
    cursor.endEditBlock();
    return true;
}

void RemoveLink(QTextCursor &cursor)
{
    // Works on a copy, so the caller's caret and selection do not move.
    QTextCursor range = cursor;
    if (!range.hasSelection()) {
        const QString current = LinkAt(range);
        if (current.isEmpty())
            return;
        const auto [from, to] = linkExtent(*range.document(), range.position(), current);
        range.setPosition(from);
        range.setPosition(to, QTextCursor::KeepAnchor);
    }
    // Only runs that are anchors change. They lose their anchor properties, underline and
    // foreground, so an underline or colour that the linked text had of its own goes as well.
    ChangeSelectionFormat(range, [](QTextCharFormat &format) {
        if (!format.isAnchor())
            return;
        format.clearProperty(QTextFormat::IsAnchor);
        format.clearProperty(QTextFormat::AnchorHref);
        format.clearProperty(QTextFormat::AnchorName);
        format.clearProperty(QTextFormat::TextUnderlineStyle);
        format.clearProperty(QTextFormat::FontUnderline);
        format.clearForeground();
    });
}

QTextTable *InsertTable(QTextCursor &cursor, int rows, int columns)
{
    if (rows < 1 || columns < 1 || rows > MaxTableSide || columns > MaxTableSide)
        return nullptr;
    // New tables get a 1-pixel solid border, cell padding 3 and no spacing between cells.
    QTextTableFormat format;
    format.setBorder(1);
    format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    format.setCellPadding(3);
    format.setCellSpacing(0);
    cursor.beginEditBlock();
    QTextTable *table = cursor.insertTable(rows, columns, format);
    // Column widths are set inside the same edit block as the insertion, so undo removes the table
    // in one step.
    SetWrittenColumnWidths(*table);
    cursor.endEditBlock();
    return table;
}

bool EditTable(QTextCursor &cursor, TableEdit edit)
{
    QTextTable *table = cursor.currentTable();
    if (!table)
        return false;
    const QTextTableCell cell = table->cellAt(cursor);
    const int row = cell.row();
    // RowBelow and ColumnRight insert after the cell's span. Example: a cell at row 2 spanning 2
    // rows gets its new row at 4.
    const int column = cell.column();
    // Qt removes the whole table with its last row or column.
    const bool removesTable = (edit == TableEdit::RemoveRow && table->rows() == 1)
        || (edit == TableEdit::RemoveColumn && table->columns() == 1);
    cursor.beginEditBlock();
    switch (edit) {
    case TableEdit::RowAbove:
        table->insertRows(row, 1);
        break;
    case TableEdit::RowBelow:
        table->insertRows(row + cell.rowSpan(), 1);
        break;
    case TableEdit::ColumnLeft:
        table->insertColumns(column, 1);
        break;
    case TableEdit::ColumnRight:
        table->insertColumns(column + cell.columnSpan(), 1);
        break;
    case TableEdit::RemoveRow:
        table->removeRows(row, 1);
        break;
    case TableEdit::RemoveColumn:
        table->removeColumns(column, 1);
        break;
    }
    if (!removesTable) {
        // The columns share the page anew.
        QTextTableFormat format = table->format();
        // Old widths are cleared, so SetWrittenColumnWidths works them out for the new number of
        // columns.
        format.clearColumnWidthConstraints();
        table->setFormat(format);
        SetWrittenColumnWidths(*table);
    }
    cursor.endEditBlock();
    return true;
}
