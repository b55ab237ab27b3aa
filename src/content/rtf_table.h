#pragma once

#include "rtf_keywords.h"

#include <QTextCursor>

#include <vector>

class QTextTable;

// Gives the cursor's paragraph the format of its mark (what sizes an empty
// paragraph). The mark of a cell's first paragraph also holds the cell's own
// format, its spans included; that part stays.
void SetParagraphMark(QTextCursor &cursor, QTextCharFormat mark);

// One cell of an RTF row definition: its right edge in twips and its merges.
struct RtfCellDefinition
{
    int right = 0;
    bool mergedWithLeft = false; // \clmrg
    bool mergedWithAbove = false; // \clvmrg
};

// The row definition being read: \trowd, \trleft, \cellx, \clmrg, \clvmrg.
class RtfRowDefinition
{
public:
    // A word of the row definition; those of the document's text only when
    // the group's text is the document's.
    void word(const RtfKeyword &k, int param, bool inText);
    // True once the definition changed since the table last took it.
    bool changed() const { return m_changed; }
    const std::vector<RtfCellDefinition> &cells() const { return m_cells; }
    int left() const { return m_left; }
    void taken() { m_changed = false; }

private:
    std::vector<RtfCellDefinition> m_cells;
    RtfCellDefinition m_next;
    int m_left = 0;
    bool m_changed = false;
};

// Builds a QTextTable from RTF rows as they are read. RTF gives each row
// its own cell edges; cells of different rows share a column where their
// edges meet, and a cell wider than one column spans several. Spans are
// merged only at the end, when every cell they cover is still empty, so
// that Qt moves no text around.
class RtfTableBuilder
{
public:
    // The table goes in at the cursor.
    explicit RtfTableBuilder(const QTextCursor &cursor);

    // The cells of the rows that follow (\trowd ... \cellx), with the
    // row's left edge (\trleft).
    void setRow(std::vector<RtfCellDefinition> cells, int left);

    // A cursor at the start of the next cell, a new row begun when needed.
    // Returns a null cursor once the table holds as many cells as it may.
    QTextCursor nextCell();
    void endRow();
    bool rowOpen() const { return m_rowOpen; }
    // True when the cell nextCell() gave last is to be covered by a merge.
    bool cellCovered() const { return m_covered; }

    // Merges spans and sets column widths; the cursor is after the table.
    QTextCursor finish();

private:
    struct PlacedCell
    {
        int column;
        int span;
        bool mergedWithLeft;
        bool mergedWithAbove;
    };

    int gridIndex(int edge);
    void merge(int row, int column, int rows, int columns);
    void startRow();

    QTextCursor m_cursor;
    QTextTable *m_table = nullptr;
    // Qt rebuilds a table's grid on the first look after rows are added,
    // which row by row would cost the square of the rows: rows are added in
    // batches, the ones left unused removed at the end, and the counts kept
    // here.
    int m_rowCount = 0; // rows in use
    int m_rowsAdded = 0; // rows the table has
    int m_columnCount = 0;
    std::vector<RtfCellDefinition> m_definition;
    int m_left = 0;
    int m_gridLeft = 0;
    std::vector<int> m_edges; // right edges of the grid's columns, ascending
    std::vector<std::vector<PlacedCell>> m_rows;
    bool m_rowOpen = false;
    int m_cellInRow = 0;
    bool m_full = false;
    bool m_covered = false;
};
