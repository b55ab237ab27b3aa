#pragma once

#include <QColor>
#include <QString>

#include <vector>

class NotesTable;

// What the statistics dialog draws, as plain data: the notes store fills it,
// the dialog only paints it.

struct StatsPoint
{
    double x = 0;
    double y = 0;
    QString label;
    QColor color; // invalid: drawn in the series' own colour
};

struct StatsSlice
{
    QString label;
    qsizetype count = 0;
    QColor color;
};

struct StatsSeries
{
    std::vector<StatsPoint> points;
    std::vector<StatsSlice> slices;
};

struct StatsChart
{
    std::vector<StatsSeries> series;
};

// The chart of TItems::FillStatsChart counted the slow way, one filtered pass
// over the table for each point; kept as the yardstick the one-pass count is
// checked and timed against.
void FillStatsChartPointByPoint(const NotesTable &table, int kind, const QString &categoryId, StatsChart &chart,
                                int days);
