// The status bar's counts of the day after one grade in a heavy user's
// 100,000 notes, kept along note by note, beside the one walk over the table
// that counting them afresh would take.

#include "figures.h"
#include "table_generator.h"

#include "items.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

namespace {

constexpr int NoteCount = 100000;
constexpr int Repetitions = 7;
constexpr int GradesPerRepetition = 2000;

std::vector<Bookmark> activeNotes;
size_t nextNote = 0;
qsizetype seen = 0;

void gradeAndCount(benchmark::State &state)
{
    for (auto _ : state) {
        const Bookmark b = activeNotes[nextNote++ % activeNotes.size()];
        const auto start = Clock::now();
        Items().GradeItem(b, 4);
        const TodayCounts counts = Items().TodayCountsNow();
        state.SetIterationTime(secondsSince(start));
        seen += counts.reviewedToday;
    }
}

// What a count from scratch reads at the least: each note's due date and status.
void walkTable(benchmark::State &state)
{
    const NotesTable &table = Items().Table();
    for (auto _ : state) {
        const auto start = Clock::now();
        double due = 0;
        qsizetype active = 0;
        for (const Bookmark b : table) {
            const NoteRecord &r = table.record(b);
            due += r.dueDate;
            active += r.status == StatusActive;
        }
        benchmark::DoNotOptimize(due);
        benchmark::DoNotOptimize(active);
        state.SetIterationTime(secondsSince(start));
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (!InitializeBenchmarks(argc, argv))
        return 1;
    QCoreApplication app(argc, argv);

    Items().Table() = GenerateNotesTable(NoteCount);
    Items().RecountToday();
    for (const Bookmark b : Items().Table()) {
        if (Items().GetStatus(b) == StatusActive && Items().GetIterations(b) < 5)
            activeNotes.push_back(b);
    }
    const TodayCounts before = Items().TodayCountsNow();
    std::fprintf(stderr, "%d notes, %zu graded in turn; %lld due now, %lld due tomorrow\n", NoteCount,
                 activeNotes.size(), qlonglong(before.dueNow), qlonglong(before.dueTomorrow));

    RegisterPair(Repetitions, "today_counts_after_grade_100k", gradeAndCount, GradesPerRepetition, "table_walk_100k",
                 walkTable, 5);

    FigureReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // The counts kept along must be those of a fresh count.
    const TodayCounts kept = Items().TodayCountsNow();
    Items().RecountToday();
    if (!(kept == Items().TodayCountsNow()) || seen == 0) {
        std::fprintf(stderr, "the counts kept along differ from a fresh count\n");
        return 1;
    }
    reporter.printPair("today_counts_after_grade_100k", 0.1, "table_walk_100k");
    return 0;
}
