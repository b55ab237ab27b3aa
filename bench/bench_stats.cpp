// The statistics dialog's four charts at the longest span it offers, over a
// heavy user's table: one pass over the table per chart, beside the count of
// one filtered pass per point that the charts were first drawn with.

#include "figures.h"
#include "table_generator.h"

#include "clock.h"
#include "items.h"
#include "statistics.h"

#include <QCoreApplication>
#include <QDateTime>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

namespace {

constexpr int NoteCount = 100000;
constexpr int Days = 1095;
constexpr int Repetitions = 5;
constexpr int Kinds[] = {StatsDueNotes, StatsDueNotesTotal, StatsAddedNotes, StatsNotesByAge};

// Every chart filled once, as the dialog does when it opens on All.
void fillAll(StatsChart (&charts)[4])
{
    for (int i = 0; i < 4; ++i)
        Items().FillStatsChart(Kinds[i], QString(), charts[i], Days);
}

void fillAllPointByPoint(StatsChart (&charts)[4])
{
    for (int i = 0; i < 4; ++i)
        FillStatsChartPointByPoint(Items().Table(), Kinds[i], QString(), charts[i], Days);
}

template <void (*Fill)(StatsChart (&)[4])>
void timed(benchmark::State &state)
{
    StatsChart charts[4];
    for (auto _ : state) {
        const auto start = Clock::now();
        Fill(charts);
        state.SetIterationTime(secondsSince(start));
        benchmark::DoNotOptimize(charts[0].series.front().points.data());
    }
}

bool sameCharts(const StatsChart (&a)[4], const StatsChart (&b)[4])
{
    for (int i = 0; i < 4; ++i) {
        const StatsSeries &x = a[i].series.front();
        const StatsSeries &y = b[i].series.front();
        if (x.points.size() != y.points.size() || x.slices.size() != y.slices.size())
            return false;
        for (size_t p = 0; p < x.points.size(); ++p) {
            if (x.points[p].x != y.points[p].x || x.points[p].y != y.points[p].y)
                return false;
        }
        for (size_t s = 0; s < x.slices.size(); ++s) {
            if (x.slices[s].count != y.slices[s].count)
                return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (!InitializeBenchmarks(argc, argv))
        return 1;
    QCoreApplication app(argc, argv);

    Items().Table() = GenerateNotesTable(NoteCount);
    // The generated history ends mid-2024: seen from then, the due chart
    // reaches into the future and the added chart into the past.
    SetNowForTesting(ToDateTime(QDateTime(QDate(2024, 6, 30), QTime(14, 0))));

    StatsChart fast[4], slow[4];
    fillAll(fast);
    fillAllPointByPoint(slow);
    if (!sameCharts(fast, slow)) {
        std::fprintf(stderr, "the one-pass charts differ from the point-by-point ones\n");
        return 1;
    }
    double dueInSpan = 0;
    for (const StatsPoint &p : fast[0].series.front().points)
        dueInSpan += p.y;
    std::fprintf(stderr, "%d notes, %.0f due within %d days (%.0f today or overdue)\n", NoteCount, dueInSpan, Days,
                 fast[0].series.front().points.front().y);

    // Turn about, so that a slow spell of the machine weighs on both alike.
    for (int r = 0; r < Repetitions; ++r) {
        RegisterTimed("stats_series_1095d_100k", timed<fillAll>, 20);
        RegisterTimed("per_point_filtered_count", timed<fillAllPointByPoint>, 1);
    }

    FigureReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    reporter.printPair("stats_series_1095d_100k", 0.01, "per_point_filtered_count");
    return 0;
}
