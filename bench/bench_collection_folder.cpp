// Tidying what interrupted writes left at the start: 100 leftovers in the data
// folder of a collection of 100,000 notes, each with its content file. The
// figure is what the start waits for (the tidy runs on a worker), beside the
// start of the main window on the same collection; the worker's own time is
// shown on stderr, as tidy_leftovers_100_worker. The ids the tidy needs are
// gathered while the table is read, and so are part of the start it is timed beside.

#include "figures.h"
#include "table_generator.h"

#include "items.h"
#include "leftovers.h"
#include "main_window.h"
#include "options.h"
#include "paths.h"

#include <QApplication>
#include <QFile>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int NoteCount = 100000;
constexpr int Leftovers = 100;
constexpr int Repetitions = 7;

// Ids of notes whose texts get twins.
QStringList someIds;

// A kill during each kind of write: table twins, note text twins, texts of no note.
void leaveLeftovers()
{
    const QString data = GetDataFolder();
    for (int i = 0; i < Leftovers; ++i) {
        QString name;
        switch (i % 3) {
        case 0:
            name = QStringLiteral("Items.xml.new-Ab%1").arg(i, 4, 10, QLatin1Char('0'));
            break;
        case 1:
            name = QStringLiteral("%1.rtf.new-Cd%2").arg(someIds[i % someIds.size()]).arg(i, 4, 10, QLatin1Char('0'));
            break;
        default:
            name = QStringLiteral("zz%1.rtf").arg(i, 8, 10, QLatin1Char('0'));
            break;
        }
        const QByteArray fileName = QFile::encodeName(data + name);
        const int fd = ::open(fileName.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        [[maybe_unused]] const ssize_t written = ::write(fd, "x", 1);
        ::close(fd);
        // Left by an earlier run of the program.
        const struct timespec past[2] = {{::time(nullptr) - 60, 0}, {::time(nullptr) - 60, 0}};
        ::utimensat(AT_FDCWD, fileName.constData(), past, 0);
    }
}

// The part of the tidy the start waits for, or the worker's whole run.
template <bool Worker>
void tidy(benchmark::State &state)
{
    QObject context;
    for (auto _ : state) {
        state.PauseTiming();
        // The ids for the tidy are gathered as the table is read, once per reading.
        Items().CreateTable();
        Items().Load();
        leaveLeftovers();
        state.ResumeTiming();
        LeftoversTidied tidied;
        LeftoversWorker worker;
        const auto start = Clock::now();
        worker.start(Items().TakeLeftoversToTidy(), &context, [&tidied](const LeftoversTidied &t) { tidied = t; });
        if (Worker)
            worker.finish();
        const double waited = secondsSince(start);
        worker.finish();
        state.SetIterationTime(waited);
        if (tidied.removed != Leftovers || !tidied.keptAside.isEmpty()) {
            state.SkipWithError("the leftovers were not all removed");
            break;
        }
    }
}

void startUp(benchmark::State &state)
{
    for (auto _ : state) {
        Items().CreateTable();
        const auto start = Clock::now();
        auto window = std::make_unique<TfrmMain>();
        window->show();
        QApplication::processEvents();
        state.SetIterationTime(secondsSince(start));
        if (Items().Table().count() != NoteCount)
            state.SkipWithError("the notes did not load");
    }
}

} // namespace

int main(int argc, char **argv)
{
    const BenchProgram<QApplication> program(argc, argv);
    if (!program.ready())
        return 1;
    Items().Table() = GenerateNotesTable(NoteCount);
    for (const Bookmark b : Items().Table()) {
        const int fd = ::open(QFile::encodeName(GetItemFileName(Items().GetUniqueId(b))).constData(),
                              O_WRONLY | O_CREAT | O_TRUNC, 0600);
        [[maybe_unused]] const ssize_t written = ::write(fd, "{\\rtf1 x}", 9);
        ::close(fd);
        if (someIds.size() < Leftovers)
            someIds << Items().GetUniqueId(b);
    }
    Items().Save();
    WriteCategoriesOfTable(Items().Table());
    Options().ShowWelcomeDialog = false;
    Options().Save();

    RegisterPair(Repetitions, "tidy_leftovers_100", tidy<false>, 3, "startup_100k", startUp, 1);
    RegisterTimed("tidy_leftovers_100_worker", tidy<true>, 3);
    FigureReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    reporter.printPair("tidy_leftovers_100", 0.05, "startup_100k");
    return 0;
}
