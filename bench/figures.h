#pragma once

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>

#include <map>
#include <string>
#include <vector>

// Shows Google Benchmark's usual table on stderr, so that stdout carries only
// the figure lines, and keeps every repetition's time per benchmark.
class FigureReporter : public benchmark::ConsoleReporter
{
public:
    FigureReporter();

    void ReportRuns(const std::vector<Run> &runs) override;

    bool has(const std::string &name) const;
    // The median over the repetitions of the mean time of one iteration.
    double medianSeconds(const std::string &name) const;
    // The figure beside its baseline (PrintTimeFigure), when both have run.
    void printPair(const std::string &figure, double goal, const std::string &baseline) const;

private:
    std::map<std::string, std::vector<double>> m_seconds;
};

// One line "figure <name> ratio=... goal=... value=... baseline=... baseline_is=...";
// the goal is an upper bound on value / baseline.
void PrintTimeFigure(const std::string &name, double goal, double valueSeconds, double baselineSeconds,
                     const std::string &baselineIs);
void PrintMemoryFigure(const std::string &name, double goal, double valueBytes, double budgetBytes);

using BenchFunction = void (*)(benchmark::State &);

// A benchmark that times itself (manual time), shown in milliseconds.
void RegisterTimed(const char *name, BenchFunction function, int iterations);

// A figure and its baseline take turns, one repetition each, so that a slow
// spell of the machine or a heap grown by one weighs on both alike.
void RegisterPair(int repetitions, const char *name, BenchFunction function, int iterations, const char *baselineName,
                  BenchFunction baseline, int baselineIterations);

using Clock = std::chrono::steady_clock;
double secondsSince(Clock::time_point start);

// Takes Google Benchmark's arguments; false when one is not understood.
bool InitializeBenchmarks(int &argc, char **argv);

// Keeps the program's files in the folder for the run, never in the user's;
// false, said on stderr, when the folder could not be made.
bool UseAppFolder(const QTemporaryDir &folder);

// What a benchmark program starts with: Google Benchmark's arguments, the
// Qt application of the kind it needs, and a data folder of its own.
template <class Application>
class BenchProgram
{
public:
    BenchProgram(int &argc, char **argv)
        : m_arguments(InitializeBenchmarks(argc, argv)), m_app(argc, argv),
          m_ready(m_arguments && UseAppFolder(m_folder))
    { }
    bool ready() const { return m_ready; }
    const QTemporaryDir &folder() const { return m_folder; }

private:
    bool m_arguments;
    Application m_app;
    QTemporaryDir m_folder;
    bool m_ready;
};
