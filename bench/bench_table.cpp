// The notes table at the size of a heavy user's collection: loading, saving,
// deleting a large selection and the memory it holds, each beside a baseline.

#include "figures.h"
#include "table_generator.h"

#include "app_error.h"
#include "file_io.h"
#include "items.h"
#include "notes_table.h"
#include "paths.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <malloc.h>
#include <sys/wait.h>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

constexpr int NoteCount = 100000;
constexpr int DeleteEvery = 10;
constexpr int Repetitions = 7;

size_t residentBytes()
{
    FILE *f = std::fopen("/proc/self/statm", "r");
    long size = 0, resident = 0;
    if (!f)
        return 0;
    if (std::fscanf(f, "%ld %ld", &size, &resident) != 2)
        resident = 0;
    std::fclose(f);
    return size_t(resident) * size_t(::sysconf(_SC_PAGESIZE));
}

const QByteArray &fileBytes()
{
    static const QByteArray bytes = ReadWholeFile(GetItemsFileName());
    return bytes;
}

// Loaded once and never changed, for the walk.
const NotesTable &fullTable()
{
    static const std::unique_ptr<NotesTable> table = [] {
        auto t = std::make_unique<NotesTable>();
        t->loadPacket(fileBytes());
        return t;
    }();
    return *table;
}

void ensureItemsLoaded()
{
    if (Items().Table().count() != NoteCount)
        Items().Load();
}

// A program that has just started takes fresh memory from the system, and
// touching it costs time. Both sides of the load figure start that way:
// with fixed thresholds, large blocks are mapped anew each time and freed
// memory goes back to the system before the next run.
void fixMallocThresholds()
{
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024);
}

// Every timed region below is measured by hand, so that setting up and
// tearing down a table of 100,000 notes stays out of it.

void loadItems(benchmark::State &state)
{
    for (auto _ : state) {
        Items().CreateTable();
        malloc_trim(0);
        const auto start = Clock::now();
        Items().Load();
        state.SetIterationTime(secondsSince(start));
    }
    if (Items().Table().count() != NoteCount)
        state.SkipWithError("the table did not load whole");
}

void parseDom(benchmark::State &state)
{
    const QByteArray path = QFile::encodeName(GetItemsFileName());
    for (auto _ : state) {
        auto document = std::make_unique<pugi::xml_document>();
        malloc_trim(0);
        const auto start = Clock::now();
        const pugi::xml_parse_result result = document->load_file(path.constData());
        state.SetIterationTime(secondsSince(start));
        if (!result) {
            state.SkipWithError(result.description());
            break;
        }
        benchmark::DoNotOptimize(document->first_child().internal_object());
    }
}

void saveItems(benchmark::State &state)
{
    ensureItemsLoaded();
    for (auto _ : state) {
        const auto start = Clock::now();
        Items().Save();
        state.SetIterationTime(secondsSince(start));
    }
}

void writeOnce(benchmark::State &state)
{
    const QByteArray &bytes = fileBytes();
    const QByteArray path = QFile::encodeName(GetDataFolder() + QStringLiteral("Baseline.xml"));
    for (auto _ : state) {
        // A fresh file each time, as each save writes a new one.
        ::unlink(path.constData());
        const auto start = Clock::now();
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        const ssize_t written = fd >= 0 ? ::write(fd, bytes.constData(), size_t(bytes.size())) : -1;
        const bool synced = fd >= 0 && ::fsync(fd) == 0;
        if (fd >= 0)
            ::close(fd);
        state.SetIterationTime(secondsSince(start));
        if (written != bytes.size() || !synced) {
            state.SkipWithError("the baseline file could not be written");
            break;
        }
    }
    ::unlink(path.constData());
}

void deleteEveryTenth(benchmark::State &state)
{
    double removeSeconds = 0;
    for (auto _ : state) {
        auto table = std::make_unique<NotesTable>();
        table->loadPacket(fileBytes());
        const auto start = Clock::now();
        // As a selection is deleted: its bookmarks are gathered first.
        std::vector<Bookmark> chosen;
        chosen.reserve(NoteCount / DeleteEvery);
        int index = 0;
        for (const Bookmark b : *table) {
            if (index++ % DeleteEvery == 0)
                chosen.push_back(b);
        }
        const auto removing = Clock::now();
        for (const Bookmark b : chosen)
            table->remove(b);
        const auto end = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        removeSeconds += std::chrono::duration<double>(end - removing).count();
        if (table->count() != NoteCount - NoteCount / DeleteEvery) {
            state.SkipWithError("the wrong number of notes is left");
            break;
        }
    }
    state.counters["remove_only_ms"] = 1e3 * removeSeconds / double(state.iterations());
}

void walkTitles(benchmark::State &state)
{
    const NotesTable &table = fullTable();
    for (auto _ : state) {
        const auto start = Clock::now();
        qsizetype total = 0;
        for (const Bookmark b : table)
            total += table.record(b).title.size();
        benchmark::DoNotOptimize(total);
        state.SetIterationTime(secondsSince(start));
    }
}

} // namespace

int main(int argc, char **argv)
{
    const BenchProgram<QCoreApplication> program(argc, argv);
    if (!program.ready())
        return 1;

    try {
        QByteArray generated;
        {
            const NotesTable table = GenerateNotesTable(NoteCount);
            generated = table.savePacket();
        }
        ReplaceFile(GetItemsFileName(), generated);
        std::fprintf(stderr, "%d notes, %lld bytes in %s\n", NoteCount, qlonglong(generated.size()),
                     qPrintable(GetItemsFileName()));

        // Measured before anything else has grown the heap.
        Items().CreateTable();
        generated = QByteArray();
        malloc_trim(0);
        const double emptyBytes = double(residentBytes());
        Items().Load();
        malloc_trim(0);
        const double loadedBytes = double(residentBytes());
        if (Items().Table().count() != NoteCount || Items().Table().savePacket() != fileBytes()) {
            std::fprintf(stderr, "the table does not come back unchanged through a load and a save\n");
            return 1;
        }
        Items().CreateTable();
        malloc_trim(0);

        // The loads run in a process of their own, as at start-up; the rest
        // runs here, as in a program that has been open for a while.
        std::fflush(nullptr);
        const pid_t loader = ::fork();
        if (loader < 0) {
            std::perror("fork");
            return 1;
        }
        if (loader == 0) {
            fixMallocThresholds();
            RegisterPair(Repetitions, "table_load_100k", loadItems, 3, "pugixml_dom_parse", parseDom, 3);
        } else {
            int status = 0;
            if (::waitpid(loader, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
                std::fprintf(stderr, "the load figures could not be measured\n");
                return 1;
            }
            RegisterPair(Repetitions, "table_save_100k", saveItems, 3, "write_fsync", writeOnce, 3);
            RegisterPair(Repetitions, "table_delete_10k_of_100k", deleteEveryTenth, 3, "walk_100k_titles", walkTitles,
                         50);
        }

        FigureReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        benchmark::Shutdown();

        reporter.printPair("table_load_100k", 1.5, "pugixml_dom_parse");
        reporter.printPair("table_save_100k", 2, "write_fsync");
        reporter.printPair("table_delete_10k_of_100k", 20, "walk_100k_titles");
        if (loader == 0) {
            std::fflush(nullptr);
            ::_exit(0); // the parent owns the folder and cleans it up
        }
        PrintMemoryFigure("table_memory_100k", 1, loadedBytes - emptyBytes, 40e6);
    } catch (const AppError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
