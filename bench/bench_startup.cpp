// `ravelstock --version`, `--help` and a mistyped option, each started and
// waited for as a shell does (fork, exec, wait, output to /dev/null), beside a
// Qt Core program that prints a line and ends, taking turns with it.

#include "figures.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <initializer_list>

namespace {

constexpr int Repetitions = 31;
constexpr int Iterations = 3;

// The program's exit code, or -1 when it could not be run or did not end by itself.
int runQuietly(const char *program, std::initializer_list<const char *> arguments)
{
    const char *argv[8] = {program};
    int n = 1;
    for (const char *argument : arguments)
        argv[n++] = argument;
    argv[n] = nullptr;
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        ::execv(program, const_cast<char **>(argv));
        ::_exit(127);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

template <int ExitCode>
void timeRuns(benchmark::State &state, const char *program, std::initializer_list<const char *> arguments)
{
    for (auto _ : state) {
        const auto start = Clock::now();
        const int code = runQuietly(program, arguments);
        state.SetIterationTime(secondsSince(start));
        if (code != ExitCode)
            state.SkipWithError("the program did not end as expected");
    }
}

void version(benchmark::State &state)
{
    timeRuns<0>(state, BENCH_FRONT, {"--version"});
}

void help(benchmark::State &state)
{
    timeRuns<0>(state, BENCH_FRONT, {"--help"});
}

void badOption(benchmark::State &state)
{
    timeRuns<2>(state, BENCH_FRONT, {"--no-such-option"});
}

void helloCore(benchmark::State &state)
{
    timeRuns<0>(state, BENCH_HELLO_CORE, {});
}

} // namespace

int main(int argc, char **argv)
{
    if (!InitializeBenchmarks(argc, argv))
        return 1;
    // One of each in turn, so that a slow spell of the machine weighs on all alike.
    for (int r = 0; r < Repetitions; ++r) {
        RegisterTimed("front_version", version, Iterations);
        RegisterTimed("front_help", help, Iterations);
        RegisterTimed("front_bad_option", badOption, Iterations);
        RegisterTimed("qt_core_hello", helloCore, Iterations);
    }
    FigureReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    reporter.printPair("front_version", 1.2, "qt_core_hello");
    reporter.printPair("front_help", 1.2, "qt_core_hello");
    reporter.printPair("front_bad_option", 1.2, "qt_core_hello");
    return 0;
}
