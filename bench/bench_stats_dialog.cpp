// Opening the statistics dialog on All over a heavy user's table with its
// longest period, until it is on screen. The charts may add only a small
// constant to the statistics they draw, so the baseline is computing the
// texts and the four charts alone plus that constant, measured in the same
// run: the dialog opened on an empty table with its shortest period.

#include "figures.h"
#include "table_generator.h"

#include "categories.h"
#include "category_tree.h"
#include "clock.h"
#include "items.h"
#include "modal_dialog.h"
#include "statistics.h"
#include "stats_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <utility>

namespace {

constexpr int NoteCount = 100000;
constexpr int Repetitions = 7;
constexpr int Iterations = 5;
// "7 Days" and "3 Years" in the period list.
constexpr int ShortestPeriodIndex = 0;
constexpr int LongestPeriodIndex = 5;
constexpr int LongestPeriodDays = 1095;

TCategoryTree *tree = nullptr;

double timeComputation()
{
    StatsChart charts[4];
    const auto start = Clock::now();
    const QString total = Items().GetStatsText(StatsTotalItems, QString());
    const QString first = Items().GetStatsText(StatsCategoryAge, QString());
    int i = 0;
    for (const int kind : {StatsDueNotes, StatsDueNotesTotal, StatsAddedNotes, StatsNotesByAge})
        Items().FillStatsChart(kind, QString(), charts[i++], LongestPeriodDays);
    const double seconds = secondsSince(start);
    benchmark::DoNotOptimize(total.size() + first.size());
    benchmark::DoNotOptimize(charts[0].series.front().points.data());
    return seconds;
}

// From the command until the dialog has painted itself, as the user sees it.
double timeOpening(int periodIndex)
{
    Clock::time_point start;
    double seconds = 0;
    SetDialogRunner([&](QDialog &dialog) {
        dialog.findChild<QComboBox *>(QStringLiteral("cbStatsPeriod"))->setCurrentIndex(periodIndex);
        dialog.show();
        QApplication::processEvents();
        dialog.repaint();
        seconds = secondsSince(start);
        return int(QDialog::Accepted);
    });
    start = Clock::now();
    RunStatsDialog(*tree, nullptr);
    SetDialogRunner({});
    return seconds;
}

void openDialog(benchmark::State &state)
{
    for (auto _ : state)
        state.SetIterationTime(timeOpening(LongestPeriodIndex));
}

// The dialog's own cost: its widgets and four charts with next to nothing in them.
void openEmptyDialog(benchmark::State &state)
{
    NotesTable empty;
    std::swap(Items().Table(), empty);
    for (auto _ : state)
        state.SetIterationTime(timeOpening(ShortestPeriodIndex));
    std::swap(Items().Table(), empty);
}

void computeAlone(benchmark::State &state)
{
    for (auto _ : state)
        state.SetIterationTime(timeComputation());
}

} // namespace

int main(int argc, char **argv)
{
    const BenchProgram<QApplication> program(argc, argv);
    if (!program.ready())
        return 1;

    Items().Table() = GenerateNotesTable(NoteCount);
    // The generated history ends mid-2024: seen from then, the due charts
    // reach into the future and the added chart into the past.
    SetNowForTesting(ToDateTime(QDateTime(QDate(2024, 6, 30), QTime(14, 0))));
    TCategoryTree categories;
    CreateCategoryRoots(categories);
    SelectCategory(categories, QString());
    tree = &categories;
    std::fprintf(stderr, "%d notes, dialog on %s with %d days\n", NoteCount,
                 qPrintable(FocusedCategoryName(categories)), LongestPeriodDays);

    // Turn about, so that a slow spell of the machine weighs on all alike.
    for (int r = 0; r < Repetitions; ++r) {
        RegisterTimed("stats_dialog_open_3y_100k", openDialog, Iterations);
        RegisterTimed("stats_computation_3y_100k", computeAlone, Iterations);
        RegisterTimed("stats_dialog_open_empty_7d", openEmptyDialog, Iterations);
    }

    FigureReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    if (reporter.has("stats_dialog_open_3y_100k") && reporter.has("stats_computation_3y_100k")
        && reporter.has("stats_dialog_open_empty_7d")) {
        const double value = reporter.medianSeconds("stats_dialog_open_3y_100k");
        const double computation = reporter.medianSeconds("stats_computation_3y_100k");
        const double constant = reporter.medianSeconds("stats_dialog_open_empty_7d");
        std::fprintf(stderr, "dialog %.1f ms = computation %.1f ms + %.1f ms; empty dialog %.1f ms\n", value * 1e3,
                     computation * 1e3, (value - computation) * 1e3, constant * 1e3);
        PrintTimeFigure("stats_dialog_open_3y_100k", 1.5, value, computation + constant,
                        "stats_computation_alone_plus_empty_dialog");
    }
    return 0;
}
