#include "rtf_table.h"

#include "rtf_properties.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextTable>

#include <algorithm>

namespace {

constexpr int TwipsPerPixel = 15;
// Edges this close together are one edge: word processors round widths.
constexpr int EdgeTolerance = 10;
constexpr int DefaultCellWidth = 1440;
// Beyond these a table reads on as paragraphs in its last cell, so that a
// small file cannot make millions of cells.
constexpr int MaxColumns = 63;
constexpr qint64 MaxCells = 20000;
constexpr int MaxRowBatch = 128;
constexpr int MaxRowCells = 1000;
// Cell edges go further than indents: the widest table the writer makes has
// 63 columns of at most 100,000 pixels each.
constexpr int MaxCellEdgeTwips = 100'000'000;

QTextTableFormat tableFormat()
{
    QTextTableFormat format;
    format.setBorder(1);
    format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    format.setBorderCollapse(true);
    format.setCellPadding(3);
    format.setCellSpacing(0);
    return format;
}

} // namespace

void SetParagraphMark(QTextCursor &cursor, QTextCharFormat mark)
{
    const QTextCharFormat old = cursor.blockCharFormat();
    if (old.isTableCellFormat()) {
        const QMap<int, QVariant> properties = old.properties();
        for (auto it = properties.cbegin(); it != properties.cend(); ++it) {
            if (it.key() == QTextFormat::ObjectType
                || (it.key() >= QTextFormat::TableCellRowSpan && it.key() < QTextFormat::ImageName))
                mark.setProperty(it.key(), it.value());
        }
    }
    cursor.setBlockCharFormat(mark);
}

RtfTableBuilder::RtfTableBuilder(const QTextCursor &cursor) : m_cursor(cursor)
{ }

void RtfTableBuilder::setRow(std::vector<RtfCellDefinition> cells, int left)
{
    if (cells.size() > size_t(MaxColumns))
        cells.resize(MaxColumns);
    int previous = left;
    for (RtfCellDefinition &cell : cells) {
        cell.right = std::max(cell.right, previous + 1);
        previous = cell.right;
    }
    m_definition = std::move(cells);
    m_left = left;
}

// The grid column whose right edge is the given edge; a new edge splits the
// column it falls in, and cells of earlier rows then span one more column.
int RtfTableBuilder::gridIndex(int edge)
{
    const auto it = std::lower_bound(m_edges.begin(), m_edges.end(), edge - EdgeTolerance);
    if (it != m_edges.end() && *it <= edge + EdgeTolerance)
        return int(it - m_edges.begin());
    const int k = int(it - m_edges.begin());
    if (int(m_edges.size()) >= MaxColumns)
        return std::min(k, int(m_edges.size()) - 1);
    m_edges.insert(it, edge);
    // Column k is split (or, past the last edge, added): its left part
    // keeps the text, the new column k + 1 is the right part.
    if (k + 1 >= m_columnCount)
        m_table->appendColumns(1);
    else
        m_table->insertColumns(k + 1, 1);
    ++m_columnCount;
    for (std::vector<PlacedCell> &row : m_rows) {
        for (PlacedCell &cell : row) {
            if (cell.column > k)
                ++cell.column;
            else if (cell.column + cell.span > k)
                ++cell.span;
        }
    }
    return k;
}

void RtfTableBuilder::startRow()
{
    if (!m_table) {
        m_table = m_cursor.insertTable(1, 1, tableFormat());
        m_rowsAdded = m_columnCount = 1;
        m_gridLeft = m_left;
        m_edges.push_back(m_definition.empty() ? m_left + DefaultCellWidth : m_definition.front().right);
    } else if (m_rowCount == m_rowsAdded) {
        const int batch = std::min(m_rowsAdded, MaxRowBatch);
        m_table->appendRows(batch);
        m_rowsAdded += batch;
    }
    ++m_rowCount;
    m_rows.emplace_back();
    int next = 0;
    for (const RtfCellDefinition &definition : m_definition) {
        const int last = std::max(gridIndex(definition.right), next);
        if (last >= m_columnCount)
            break;
        m_rows.back().push_back({next, last - next + 1, definition.mergedWithLeft, definition.mergedWithAbove});
        next = last + 1;
    }
    m_rowOpen = true;
    m_cellInRow = 0;
}

QTextCursor RtfTableBuilder::nextCell()
{
    if (m_full)
        return {};
    if (!m_rowOpen)
        startRow();
    std::vector<PlacedCell> &row = m_rows.back();
    if (m_cellInRow >= int(row.size())) {
        // More cells than the row defines: each gets a column of its own.
        const int column = row.empty() ? 0 : row.back().column + row.back().span;
        if (column >= m_columnCount) {
            if (m_columnCount >= MaxColumns) {
                // Read on into the row's last cell.
                QTextCursor cursor = m_table->cellAt(m_rowCount - 1, m_columnCount - 1).lastCursorPosition();
                return cursor;
            }
            m_edges.push_back(m_edges.back() + DefaultCellWidth);
            m_table->appendColumns(1);
            ++m_columnCount;
        }
        row.push_back({column, 1, false, false});
    }
    const PlacedCell cell = row[size_t(m_cellInRow++)];
    m_covered = cell.mergedWithAbove || cell.mergedWithLeft;
    if (qint64(m_rowCount) * m_columnCount >= MaxCells)
        m_full = true;
    return m_table->cellAt(m_rowCount - 1, cell.column).firstCursorPosition();
}

void RtfTableBuilder::endRow()
{
    m_rowOpen = false;
}

// Qt joins each covered cell's paragraph to the paragraph before it, which
// then takes the covered one's format: those paragraphs get their own back.
void RtfTableBuilder::merge(int row, int column, int rows, int columns)
{
    struct Kept
    {
        QTextCursor at;
        QTextBlockFormat format;
        QTextCharFormat mark;
    };
    std::vector<Kept> kept;
    const auto inside = [&](const QTextTableCell &cell) {
        return cell.row() >= row && cell.row() < row + rows && cell.column() >= column
            && cell.column() < column + columns && !(cell.row() == row && cell.column() == column);
    };
    for (int r = row; r < row + rows; ++r) {
        for (int c = column; c < column + columns; ++c) {
            const QTextTableCell covered = m_table->cellAt(r, c);
            if (!inside(covered))
                continue;
            const QTextBlock before = m_table->document()->findBlock(covered.firstPosition() - 1);
            if (before.isValid() && !inside(m_table->cellAt(before.position())))
                kept.push_back({QTextCursor(before), before.blockFormat(), before.charFormat()});
        }
    }
    m_table->mergeCells(row, column, rows, columns);
    for (Kept &k : kept) {
        k.at.setBlockFormat(k.format);
        SetParagraphMark(k.at, k.mark);
    }
}

QTextCursor RtfTableBuilder::finish()
{
    if (!m_table)
        return m_cursor;
    if (m_rowsAdded > m_rowCount)
        m_table->removeRows(m_rowCount, m_rowsAdded - m_rowCount);
    // A cell marked as merged with its left neighbour widens that one.
    for (std::vector<PlacedCell> &row : m_rows) {
        for (size_t i = row.size(); i-- > 1;) {
            if (row[i].mergedWithLeft && row[i - 1].column + row[i - 1].span == row[i].column) {
                row[i - 1].span += row[i].span;
                row.erase(row.begin() + qsizetype(i));
            }
        }
    }
    for (size_t r = 0; r < m_rows.size(); ++r) {
        for (const PlacedCell &cell : m_rows[r]) {
            if (cell.mergedWithAbove && r > 0)
                continue;
            // The cells below that continue this one down, of the same width.
            size_t down = r + 1;
            for (; down < m_rows.size(); ++down) {
                const auto &below = m_rows[down];
                const auto same = std::find_if(below.begin(), below.end(), [&](const PlacedCell &c) {
                    return c.column == cell.column && c.span == cell.span && c.mergedWithAbove;
                });
                if (same == below.end())
                    break;
            }
            const int rows = int(down - r);
            if (rows > 1 || cell.span > 1)
                merge(int(r), cell.column, rows, cell.span);
        }
    }
    QTextTableFormat format = m_table->format();
    QList<QTextLength> widths;
    int left = m_gridLeft;
    for (const int edge : m_edges) {
        widths.append(
            QTextLength(QTextLength::FixedLength, std::max(edge - left, TwipsPerPixel) / double(TwipsPerPixel)));
        left = edge;
    }
    while (widths.size() < m_table->columns())
        widths.append(QTextLength(QTextLength::FixedLength, DefaultCellWidth / double(TwipsPerPixel)));
    format.setColumnWidthConstraints(widths);
    m_table->setFormat(format);
    QTextCursor after = m_table->lastCursorPosition();
    after.movePosition(QTextCursor::NextCharacter);
    return after;
}

void RtfRowDefinition::word(const RtfKeyword &k, int param, bool inText)
{
    switch (k.word) {
    case RtfWord::TRowD:
        if (inText) {
            m_cells.clear();
            m_next = {};
            m_left = 0;
            m_changed = true;
        }
        break;
    case RtfWord::TrLeft:
        if (inText)
            m_left = std::clamp(param, -RtfMaxIndentTwips, RtfMaxIndentTwips);
        break;
    case RtfWord::CellX:
        if (inText) {
            m_next.right = std::clamp(param, -RtfMaxIndentTwips, MaxCellEdgeTwips);
            if (m_cells.size() < size_t(MaxRowCells))
                m_cells.push_back(m_next);
            m_next = {};
            m_changed = true;
        }
        break;
    case RtfWord::ClMrg:
        m_next.mergedWithLeft = true;
        break;
    case RtfWord::ClVMrg:
        m_next.mergedWithAbove = true;
        break;
    default:
        break;
    }
}
