/*
 * Times every benchmark through a reporter that prints Google Benchmark's table on stderr and
 * leaves stdout for one figure line per comparison. ReportRuns stores each repetition's time in
 * seconds under its function name, and medianSeconds and printPair read those times back once
 * RunSpecifiedBenchmarks has returned. RegisterTimed uses manual time, so each benchmark function
 * must call SetIterationTime itself, usually with secondsSince. The setup helpers read Google
 * Benchmark's arguments and point the program's folders at a temporary directory.
 */
#include "figures.h"

#include "paths.h"

#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <unistd.h>

// Colour only when stderr is a terminal, so a redirected log carries no escape codes.
FigureReporter::FigureReporter() : benchmark::ConsoleReporter(::isatty(STDERR_FILENO) ? OO_Defaults : OO_Tabular)
{
    SetOutputStream(&std::cerr);
    SetErrorStream(&std::cerr);
}

void FigureReporter::ReportRuns(const std::vector<Run> &runs)
{
    for (const Run &run : runs) {
        // Aggregate rows and failed runs are left out, so a name whose every run failed never gets
        // an entry and has() returns false for it.
        if (run.run_type != Run::RT_Iteration || run.error_occurred)
            continue;
        // The adjusted time is in the run's own unit, milliseconds here: 12.5 ms divided by a
        // multiplier of 1e3 gives 0.0125 s. Repetitions registered under one name add to the same
        // vector.
        m_seconds[run.run_name.function_name].push_back(run.GetAdjustedRealTime()
                                                        / benchmark::GetTimeUnitMultiplier(run.time_unit));
    }
    benchmark::ConsoleReporter::ReportRuns(runs);
}

bool FigureReporter::has(const std::string &name) const
{
    return m_seconds.count(name) != 0;
}

double FigureReporter::medianSeconds(const std::string &name) const
{
    // A copy, so sorting leaves the stored order alone; at() throws on an unknown name, so callers
    // check has() first. For example, {3, 1, 2, 4} sorts with n = 4 and gives (2 + 3) / 2 = 2.5.
    std::vector<double> times = m_seconds.at(name);
    std::sort(times.begin(), times.end());
    const size_t n = times.size();
    return n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
}

void FigureReporter::printPair(const std::string &figure, double goal, const std::string &baseline) const
{
    if (has(figure) && has(baseline))
        PrintTimeFigure(figure, goal, medianSeconds(figure), medianSeconds(baseline), baseline);
}

namespace {

// Three significant digits at most, in ms down to 1 ms and in us below.
std::string formatSeconds(double seconds)
{
    const bool micro = seconds < 1e-3;
    const double v = seconds * (micro ? 1e6 : 1e3);
    // For example, 0.0456 s becomes "45.6ms" and 0.00042 s becomes "420us".
    const int decimals = v >= 100 ? 0 : v >= 10 ? 1 : 2;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f%s", decimals, v, micro ? "us" : "ms");
    return buf;
}

void printLine(const std::string &name, double ratio, double goal, const std::string &value,
               const std::string &baseline, const std::string &baselineIs)
{
    // Small ratios keep three significant digits rather than show as 0.00.
    std::printf("figure %s ratio=%.*f goal=%g value=%s baseline=%s baseline_is=%s\n", name.c_str(),
                ratio >= 0.1 || ratio == 0 ? 2 : std::max(2, 2 - int(std::floor(std::log10(ratio)))), ratio, goal,
                value.c_str(), baseline.c_str(), baselineIs.c_str());
    std::fflush(stdout);
}

} // namespace

void PrintTimeFigure(const std::string &name, double goal, double valueSeconds, double baselineSeconds,
                     const std::string &baselineIs)
{
    printLine(name, valueSeconds / baselineSeconds, goal, formatSeconds(valueSeconds), formatSeconds(baselineSeconds),
              baselineIs);
}

void PrintMemoryFigure(const std::string &name, double goal, double valueBytes, double budgetBytes)
{
    // Decimal megabytes: the stricter reading of a budget in MB.
    auto mb = [](double bytes) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.1f", bytes / 1e6);
        std::string text(buf);
        // Drops a bare ".0", so 40e6 prints "40MB" while 12.3e6 prints "12.3MB".
        if (text.size() > 2 && text.compare(text.size() - 2, 2, ".0") == 0)
            text.resize(text.size() - 2);
        return text + "MB";
    };
    printLine(name, valueBytes / budgetBytes, goal, mb(valueBytes), mb(budgetBytes), "budget");
}

void RegisterTimed(const char *name, BenchFunction function, int iterations)
{
    benchmark::RegisterBenchmark(name, function)
        ->Iterations(iterations)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
}

void RegisterPair(int repetitions, const char *name, BenchFunction function, int iterations, const char *baselineName,
                  BenchFunction baseline, int baselineIterations)
{
    // Benchmarks run in the order they are registered, so each name collects one entry per
    // repetition, taking turns with its baseline.
    for (int r = 0; r < repetitions; ++r) {
        RegisterTimed(name, function, iterations);
        RegisterTimed(baselineName, baseline, baselineIterations);
    }
}

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

bool InitializeBenchmarks(int &argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    // Initialize removes the flags it understands from argv, and anything left over makes this
    // false.
    return !benchmark::ReportUnrecognizedArguments(argc, argv);
}

bool UseAppFolder(const QTemporaryDir &folder)
{
    if (!folder.isValid()) {
        std::fprintf(stderr, "no temporary folder: %s\n", qPrintable(folder.errorString()));
        return false;
    }
    // This must come before CreateAppFolders so that the folders are made inside the temporary
    // one.
    SetAppFolderForTesting(folder.path());
    CreateAppFolders();
    return true;
}
