// A snapshot of a heavy user's collection, 100,000 notes each with its
// content file, and a restore of one, beside `cp -al` of the data folder:
// the plain hard-link copy is the floor, the snapshot's own work (choosing
// the files, the manifest, the syncs, the swap) should add little to it.
// Old snapshots are removed between repetitions, outside the timed part,
// never by the pruning, which runs in the background.

#include "figures.h"
#include "table_generator.h"

#include "app_error.h"
#include "categories.h"
#include "file_io.h"
#include "items.h"
#include "options.h"
#include "paths.h"
#include "snapshots.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <benchmark/benchmark.h>

#include <cerrno>
#include <cstdio>
#include <vector>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

constexpr int NoteCount = 100000;
constexpr int Repetitions = 5;

// Runs a command without a shell; false when it could not run or failed.
bool run(std::vector<QByteArray> arguments)
{
    std::vector<char *> argv;
    for (QByteArray &a : arguments)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void removeFolder(const QString &folder)
{
    run({"rm", "-rf", "--", QFile::encodeName(folder)});
}

QString copyFolder()
{
    return GetBackupsFolder() + QStringLiteral("cp-al-copy");
}

void writeCollection()
{
    Items().Table() = GenerateNotesTable(NoteCount);
    Items().Save();
    TCategoryTree tree;
    CreateCategoryRoots(tree);
    SaveCategories(tree);
    int written = 0;
    for (const Bookmark b : Items().Table()) {
        const QString fileName = Items().ContentFileName(b);
        if (fileName.isEmpty())
            continue;
        WriteNewFile(fileName, "{\\rtf1\\ansi A short note, " + QByteArray::number(++written) + ".\\par}");
    }
    SyncDeferredWrites();
    // Both sides start from a disk with nothing left to write.
    ::sync();
    std::fprintf(stderr, "%d notes, %d content files in %s\n", NoteCount, written, qPrintable(GetDataFolder()));
}

void takeSnapshot(benchmark::State &state)
{
    for (auto _ : state) {
        const auto start = Clock::now();
        const SnapshotInfo s = TakeSnapshot();
        state.SetIterationTime(secondsSince(start));
        removeFolder(s.folder);
    }
}

// The snapshot every restore goes back to.
SnapshotInfo restored;

void restoreSnapshot(benchmark::State &state)
{
    for (auto _ : state) {
        const auto start = Clock::now();
        RestoreSnapshot(restored);
        state.SetIterationTime(secondsSince(start));
        // The collection as it was before, kept by the restore.
        removeFolder(ListSnapshots().front().folder);
    }
}

void copyWithLinks(benchmark::State &state)
{
    const QByteArray from = QFile::encodeName(QDir::cleanPath(GetDataFolder()));
    const QByteArray to = QFile::encodeName(copyFolder());
    for (auto _ : state) {
        const auto start = Clock::now();
        if (!run({"cp", "-al", from, to})) {
            state.SkipWithError("cp -al failed");
            break;
        }
        state.SetIterationTime(secondsSince(start));
        removeFolder(copyFolder());
    }
}

} // namespace

int main(int argc, char **argv)
{
    const BenchProgram<QCoreApplication> program(argc, argv);
    if (!program.ready())
        return 1;

    try {
        Options().SetDefaults();
        // No pruning: the copies are removed outside the timed part.
        Options().SnapshotsKept = 999;
        writeCollection();
        QDir().mkpath(GetBackupsFolder());
        restored = TakeSnapshot();

        RegisterPair(Repetitions, "snapshot_100k", takeSnapshot, 1, "cp_al_snapshot", copyWithLinks, 1);
        RegisterPair(Repetitions, "restore_100k", restoreSnapshot, 1, "cp_al_restore", copyWithLinks, 1);

        FigureReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        benchmark::Shutdown();

        if (reporter.has("snapshot_100k") && reporter.has("cp_al_snapshot"))
            PrintTimeFigure("snapshot_100k", 1.5, reporter.medianSeconds("snapshot_100k"),
                            reporter.medianSeconds("cp_al_snapshot"), "cp_al");
        if (reporter.has("restore_100k") && reporter.has("cp_al_restore"))
            PrintTimeFigure("restore_100k", 2, reporter.medianSeconds("restore_100k"),
                            reporter.medianSeconds("cp_al_restore"), "cp_al");
    } catch (const AppError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
