// The main window with a heavy user's 100,000 notes: filling the list for
// All, starting up until the window shows, switching categories and
// scrolling, each beside a baseline measured in the same run.

#include "figures.h"
#include "table_generator.h"

#include "app_error.h"
#include "categories.h"
#include "clock.h"
#include "due_groups.h"
#include "items.h"
#include "main_window.h"
#include "notes_list.h"
#include "notes_list_view.h"
#include "options.h"
#include "paths.h"

#include <QApplication>
#include <QMainWindow>
#include <QScrollBar>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// The table that main generates and saves has this many notes, and startUp checks the count of the
// loaded table against it.
constexpr int NoteCount = 100000;
constexpr int Repetitions = 7;

// Filled in main by WriteCategoriesOfTable before any benchmark runs. timeWalk and the
// one-category scroll use its first id, and switchCategory cycles through all of it.
QStringList categoryIds;

// The machines are shared: each figure's value and baseline are timed in
// turn within one iteration, so a change of load touches both alike.
struct Paired
{
    // Seconds, one entry per iteration and gathered over every repetition. For the scroll figure,
    // value and baseline are filled by two separate benchmarks, so their counts can differ.
    std::vector<double> value;
    std::vector<double> baseline;
};
// Keyed by figure name. operator[] creates an empty entry on first use, so each benchmark and the
// figure lambda in main reach the same entry by name alone.
std::map<std::string, Paired> paired;

// Takes its argument by value, so sorting leaves the caller's vector in its order. For an even
// count it returns the upper middle value: {4, 1, 3, 2} sorts to {1, 2, 3, 4}, and index 2 gives
// 3. An empty vector gives 0.
double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// One walk over the table reading every note's due date and category.
double timeWalk()
{
    const NotesTable &table = Items().Table();
    const QString &first = categoryIds.first();
    const auto start = Clock::now();
    double sum = 0;
    int matches = 0;
    // Each category is compared with the first one, and the sum and the match count go to
    // DoNotOptimize, so reading the records cannot be optimised away.
    for (const Bookmark b : table) {
        const NoteRecord &r = table.record(b);
        sum += r.dueDate;
        matches += r.categoryId == first;
    }
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(matches);
    return secondsSince(start);
}

void fillAll(benchmark::State &state)
{
    // Made once, outside the loop. Each iteration clears it before filling, so every fill starts
    // from an empty list.
    TNotesList list;
    Paired &times = paired["notes_list_fill_all_100k"];
    for (auto _ : state) {
        // The walk runs just before the fill in the same iteration, so a change of load affects
        // both timings alike.
        times.baseline.push_back(timeWalk());
        const auto start = Clock::now();
        list.clear();
        list.fillAll(categoryIds);
        times.value.push_back(secondsSince(start));
        // Manual time reports only the fill. The walk is kept in paired and is not reported.
        state.SetIterationTime(times.value.back());
    }
    // An empty list after the last iteration marks the whole run as skipped.
    if (list.rowCount() == 0)
        state.SkipWithError("nothing listed");
}

double timeLoadTableAndEmptyWindow()
{
    // Resetting the table stays outside the clock. The timing covers only the load and showing a
    // bare window until the pending events are processed.
    Items().CreateTable();
    const auto start = Clock::now();
    Items().Load();
    QMainWindow window;
    window.resize(647, 440);
    window.show();
    QApplication::processEvents();
    // The return value is computed before the local window is destroyed, so closing the window is
    // not timed.
    return secondsSince(start);
}

void startUp(benchmark::State &state)
{
    Paired &times = paired["startup_100k"];
    for (auto _ : state) {
        times.baseline.push_back(timeLoadTableAndEmptyWindow());
        // The table and the options are reset before the clock starts, so the TfrmMain under test
        // has to load the notes itself. The count check below confirms that it did.
        Items().CreateTable();
        Options().SetDefaults();
        const auto start = Clock::now();
        auto window = std::make_unique<TfrmMain>();
        window->show();
        QApplication::processEvents();
        // The window is destroyed at the end of the iteration, after its time has been taken.
        times.value.push_back(secondsSince(start));
        state.SetIterationTime(times.value.back());
        if (Items().Table().count() != NoteCount) {
            state.SkipWithError("the notes did not load");
            break;
        }
    }
}

// Made by the first benchmark that needs it; gone before the application.
std::unique_ptr<TfrmMain> window;

TfrmMain *shownWindow()
{
    // Every later benchmark reuses this one window. Whatever one benchmark leaves behind, such as
    // the selected category or the expanded groups, is still there for the next.
    if (!window) {
        Items().CreateTable();
        window = std::make_unique<TfrmMain>();
        window->resize(1000, 800);
        window->show();
        QApplication::processEvents();
    }
    return window.get();
}

void switchCategory(benchmark::State &state)
{
    TfrmMain *w = shownWindow();
    Paired &times = paired["switch_category_100k"];
    int i = 0;
    for (auto _ : state) {
        times.baseline.push_back(timeWalk());
        const auto start = Clock::now();
        // Cycles through the ids. With three categories, the iterations select ids 0, 1, 2, 0 and
        // so on, so each iteration changes the category.
        SelectCategory(w->categories(), categoryIds[i++ % categoryIds.size()]);
        // Processing events puts the window's reaction to the new selection inside the timing.
        QApplication::processEvents();
        times.value.push_back(secondsSince(start));
        state.SetIterationTime(times.value.back());
    }
}

// The window on All left open overnight, with a note selected in each
// group: the regroup at midnight beside filling the list for All.
void midnightRegroup(benchmark::State &state)
{
    TfrmMain *w = shownWindow();
    // An empty id selects All.
    SelectCategory(w->categories(), QString());
    TNotesList &shown = w->notesList();
    QItemSelection some;
    // Selects the first note of every top-level group that has rows, so the regroup has a
    // selection in each group to carry over.
    for (int r = 0; r < shown.rowCount(); ++r) {
        const QModelIndex group = shown.index(r, 0);
        if (shown.rowCount(group) > 0)
            some.select(shown.index(0, 0, group), shown.index(0, 0, group));
    }
    shown.selectionModel()->select(some, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QApplication::processEvents();
    TNotesList list;
    Paired &times = paired["midnight_regroup_100k"];
    TDateTime night = Now();
    for (auto _ : state) {
        auto start = Clock::now();
        list.clear();
        list.fillAll(categoryIds);
        times.baseline.push_back(secondsSince(start));
        // Moves the test clock one day forward per iteration, so each call to CheckNewDay finds a
        // new day.
        night += 1.0;
        SetNowForTesting(night);
        start = Clock::now();
        w->CheckNewDay();
        QApplication::processEvents();
        times.value.push_back(secondsSince(start));
        state.SetIterationTime(times.value.back());
    }
    // Restores the real clock for the benchmarks that follow.
    SetNowForTesting(std::nullopt);
    if (shown.selectedNoteRows().isEmpty())
        state.SkipWithError("the selection was lost");
}

// Every group open, then a page down and a repaint, over the list of the
// category given by the argument: All (100,000 rows) or one category, with
// the same columns on view.
void scrollPage(benchmark::State &state, const QString &categoryId)
{
    TfrmMain *w = shownWindow();
    SelectCategory(w->categories(), categoryId);
    TNotesListView *view = w->notesView();
    // Shows the category column in both lists, so the All list and the one-category list paint the
    // same columns.
    view->setColumnShownByTag(ColumnTagCategory, true);
    view->expandAll();
    QApplication::processEvents();
    QScrollBar *bar = view->verticalScrollBar();
    Paired &times = paired["scroll_page_all_100k"];
    // Both scroll benchmarks write into the one entry: All fills value and a single category fills
    // baseline.
    std::vector<double> &out = categoryId.isEmpty() ? times.value : times.baseline;
    for (auto _ : state) {
        const auto start = Clock::now();
        // Wraps to the top when the next page would reach the end. For example, with value 900,
        // page step 100 and maximum 1000, the bar goes to 0 instead of 1000.
        bar->setValue(bar->value() + bar->pageStep() >= bar->maximum() ? 0 : bar->value() + bar->pageStep());
        // repaint paints at once instead of scheduling the paint, so the drawing falls inside the
        // timing.
        view->viewport()->repaint();
        out.push_back(secondsSince(start));
    }
}

} // namespace

int main(int argc, char **argv)
{
    const BenchProgram<QApplication> program(argc, argv);
    if (!program.ready())
        return 1;

    try {
        // The generated table is saved, so the loads in startUp and timeLoadTableAndEmptyWindow
        // read it from the file named in the message below.
        Items().Table() = GenerateNotesTable(NoteCount);
        Items().Save();
        categoryIds = WriteCategoriesOfTable(Items().Table());
        // A long-time user has seen the getting-started dialog; it would wait for a click.
        Options().ShowWelcomeDialog = false;
        Options().Save();
        std::fprintf(stderr, "%d notes in %d categories in %s\n", NoteCount, int(categoryIds.size()),
                     qPrintable(GetItemsFileName()));

        benchmark::RegisterBenchmark("notes_list_fill_all_100k", fillAll)
            ->Repetitions(Repetitions)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("startup_100k", startUp)
            ->Iterations(3)
            ->Repetitions(Repetitions)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("switch_category_100k", switchCategory)
            ->Repetitions(Repetitions)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("midnight_regroup_100k", midnightRegroup)
            ->Repetitions(Repetitions)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("scroll_page_one_category",
                                     [](benchmark::State &s) { scrollPage(s, categoryIds.first()); })
            ->Repetitions(Repetitions)
            ->Unit(benchmark::kMicrosecond);
        // These two are not on manual time. The figure is taken from the vector that scrollPage
        // fills, not from the reported time.
        benchmark::RegisterBenchmark("scroll_page_all_100k", [](benchmark::State &s) { scrollPage(s, QString()); })
            ->Repetitions(Repetitions)
            ->Unit(benchmark::kMicrosecond);

        FigureReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        benchmark::Shutdown();
        // The window is a global. Resetting it here destroys it while the application object in
        // program still exists.
        window.reset();

        auto figure = [](const char *name, double goal, const char *baselineIs) {
            const Paired &times = paired[name];
            // A figure is printed only when both of its sides ran, so a filter that leaves out
            // either benchmark drops the figure.
            if (!times.value.empty() && !times.baseline.empty())
                PrintTimeFigure(name, goal, median(times.value), median(times.baseline), baselineIs);
        };
        figure("notes_list_fill_all_100k", 3.0, "walk_reading_due_date_and_category");
        figure("startup_100k", 1.5, "table_load_plus_empty_window_shown");
        figure("switch_category_100k", 3.0, "walk_reading_due_date_and_category");
        figure("scroll_page_all_100k", 1.5, "scroll_page_one_category_of_4500");
        figure("midnight_regroup_100k", 1.5, "notes_list_fill_all");
    } catch (const AppError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
