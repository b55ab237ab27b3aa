// The categories store with far more categories than anyone keeps: loading
// and sorting them, and finding the one the walk reaches last among the live.

#include "figures.h"

#include "app_error.h"
#include "categories.h"
#include "paths.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>

namespace {

// Both benchmarks and the setup in main check their results against this count: all of these
// categories must load under the All node.
constexpr int CategoryCount = 1000;
constexpr int Repetitions = 7;

// Names in no order, in mixed letter case and with repeats, as people write them.
std::vector<CategoryNode> generatedCategories()
{
    // There are twelve words in mixed letter case, so sorting has to deal with upper and lower
    // case starting letters.
    static const char *const words[] = {"verbs", "Nouns", "history", "Capitals", "chemistry", "Anatomy",
                                        "law",   "Music", "poems",   "Kanji",    "dates",     "Physics"};
    std::vector<CategoryNode> out;
    // A fixed seed makes every run save the same names in the same order.
    quint32 state = 12345;
    for (int i = 0; i < CategoryCount; ++i) {
        // This is a linear congruential step on an unsigned 32-bit value, so the multiply wraps
        // modulo 2^32 instead of overflowing.
        state = state * 1103515245u + 12345u;
        // The word comes from the higher bits, (state >> 16) % 12, and the number on the next line
        // from bits 8 and up.
        const QString word = QString::fromLatin1(words[(state >> 16) % std::size(words)]);
        // The name is a word plus a number from 0 to 499, so names can repeat across 1,000 draws.
        // The id is "c" and i padded to nine digits, e.g. i = 7 gives "c000000007", which keeps
        // every id distinct.
        out.push_back({QStringLiteral("%1 %2").arg(word).arg((state >> 8) % 500), CategoryKindUser,
                       QStringLiteral("c%1").arg(i, 9, 10, QLatin1Char('0'))});
    }
    return out;
}

// Each iteration builds a fresh tree with its roots, so earlier loads never add to the count. Only
// LoadCategories falls inside the manually timed span.
void loadAndSort(benchmark::State &state)
{
    for (auto _ : state) {
        auto tree = std::make_unique<TCategoryTree>();
        CreateCategoryRoots(*tree);
        const auto start = Clock::now();
        LoadCategories(*tree);
        state.SetIterationTime(secondsSince(start));
        // The count is checked after timing, so the check costs nothing in the figure.
        if (tree->rowCount(AllNode(*tree)) != CategoryCount) {
            state.SkipWithError("the categories did not load whole");
            break;
        }
    }
}

// The tree is loaded once, outside the loop. The id searched for is that of the last row under All
// as loaded.
void findLast(benchmark::State &state)
{
    TCategoryTree tree;
    CreateCategoryRoots(tree);
    LoadCategories(tree);
    const QModelIndex all = AllNode(tree);
    const QString id = tree.node(tree.index(tree.rowCount(all) - 1, 0, all))->UniqueId;
    for (auto _ : state) {
        const QModelIndex found = FindCategory(tree, id);
        // DoNotOptimize keeps the lookup's result alive, so the search is not dropped from the
        // loop.
        benchmark::DoNotOptimize(found.internalPointer());
    }
    // The search is checked once, after the timed loop: the found row must be the last of all the
    // categories.
    if (FindCategory(tree, id).row() != CategoryCount - 1)
        state.SkipWithError("the last category was not found");
}

} // namespace

int main(int argc, char **argv)
{
    const BenchProgram<QCoreApplication> program(argc, argv);
    if (!program.ready())
        return 1;

    try {
        {
            TCategoryTree tree;
            CreateCategoryRoots(tree);
            tree.appendChildren(AllNode(tree), generatedCategories());
            SaveCategories(tree);
        }
        std::fprintf(stderr, "%d categories in %s\n", CategoryCount, qPrintable(GetCategoriesFileName()));

        // This benchmark has a fixed twenty iterations per repetition and uses the manual times
        // set in loadAndSort.
        benchmark::RegisterBenchmark("categories_load_sort_1000", loadAndSort)
            ->Iterations(20)
            ->Repetitions(Repetitions)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
        // This benchmark has no manual time, so the loop's own time is measured, in microseconds.
        benchmark::RegisterBenchmark("categories_find_last_of_1000", findLast)
            ->Repetitions(Repetitions)
            ->Unit(benchmark::kMicrosecond);

        FigureReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        benchmark::Shutdown();

        // A figure is printed only when the reporter holds a result under that name. The median in
        // seconds is scaled to ms or µs.
        if (reporter.has("categories_load_sort_1000"))
            std::printf("figure categories_load_sort_1000 value=%.2fms\n",
                        reporter.medianSeconds("categories_load_sort_1000") * 1e3);
        if (reporter.has("categories_find_last_of_1000"))
            std::printf("figure categories_find_last_of_1000 value=%.2fus\n",
                        reporter.medianSeconds("categories_find_last_of_1000") * 1e6);
    } catch (const AppError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
