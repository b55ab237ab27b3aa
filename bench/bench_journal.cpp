// What the notes journal costs and saves, in a heavy user's collection:
// grading one note and putting it on disk, beside one append of 300 bytes
// synced to a file in the same folder, at 100,000 and at 1,000,000 notes (the
// cost must not grow with the collection); the start with a journal of 2,000
// changes beside the start without one; and the compaction beside the plain
// write of the whole table.

#include "figures.h"
#include "table_generator.h"

#include "app_error.h"
#include "file_io.h"
#include "items.h"
#include "notes_journal.h"
#include "options.h"
#include "paths.h"
#include "table_file.h"

#include <QCoreApplication>
#include <QFile>

#include <benchmark/benchmark.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int Repetitions = 7;
// A start varies more from run to run than a save.
constexpr int StartRepetitions = 11;
constexpr int GradesPerRepetition = 20;
constexpr int JournalRecords = 2000;

std::vector<Bookmark> notes;
size_t nextNote = 0;

void gradeNote(benchmark::State &state)
{
    for (auto _ : state) {
        const Bookmark b = notes[nextNote++ % notes.size()];
        const auto start = Clock::now();
        Items().GradeItem(b, 4);
        Items().Save();
        state.SetIterationTime(secondsSince(start));
    }
}

// The floor of any change made durable: a record's worth of bytes appended and synced.
void appendSynced(benchmark::State &state)
{
    const QByteArray name = QFile::encodeName(GetDataFolder() + QStringLiteral("append-baseline"));
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    const QByteArray record(300, 'r');
    for (auto _ : state) {
        const auto start = Clock::now();
        if (::write(fd, record.constData(), size_t(record.size())) != record.size() || ::fdatasync(fd) != 0)
            state.SkipWithError("the append failed");
        state.SetIterationTime(secondsSince(start));
    }
    ::close(fd);
    ::unlink(name.constData());
}

QByteArray journalOfChanges(int records)
{
    QByteArray journal = JournalFileStart();
    for (int i = 0; i < records; ++i) {
        const Bookmark b = notes[size_t(i) * 37 % notes.size()];
        NoteRecord r = Items().Table().record(b);
        r.iterations += 1;
        r.dueDate += 3;
        r.lastGrade = 4;
        journal += EncodeJournalRecord({{r.uniqueId, r}});
    }
    return journal;
}

// The journal of the start figure steps aside for the start without one.
QString asideJournal()
{
    return GetDataFolder() + QStringLiteral("journal-aside");
}

void startWithJournal(benchmark::State &state)
{
    QFile::rename(asideJournal(), GetItemsJournalFileName());
    for (auto _ : state) {
        const auto start = Clock::now();
        Items().Load();
        state.SetIterationTime(secondsSince(start));
    }
    QFile::rename(GetItemsJournalFileName(), asideJournal());
}

void startWithoutJournal(benchmark::State &state)
{
    for (auto _ : state) {
        const auto start = Clock::now();
        Items().Load();
        state.SetIterationTime(secondsSince(start));
    }
}

void compact(benchmark::State &state)
{
    for (auto _ : state) {
        // A day's changes in the journal, then the fold into the table.
        for (int i = 0; i < 20; ++i) {
            Items().GradeItem(notes[nextNote++ % notes.size()], 4);
            Items().Save();
        }
        if (!Items().HasJournal())
            state.SkipWithError("no journal to compact");
        const auto start = Clock::now();
        Items().Compact();
        state.SetIterationTime(secondsSince(start));
    }
}

// The whole table written as every save wrote it before the journal.
void saveTable(benchmark::State &state)
{
    for (auto _ : state) {
        const auto start = Clock::now();
        WriteTableFile(GetItemsFileName(), GetItemsBackupFileName(), [](FileReplacer &file) {
            Items().Table().savePacket([&file](const char *data, size_t size) { file.write(data, size); });
        });
        state.SetIterationTime(secondsSince(start));
    }
}

// A collection of `count` notes on disk, without a journal, its notes in a shuffled order for grading.
void makeCollection(int count)
{
    Items().CreateTable();
    Items().Table() = GenerateNotesTable(count);
    Items().Save();
    notes.clear();
    for (const Bookmark b : Items().Table())
        notes.push_back(b);
    for (size_t i = 0; i < notes.size(); ++i)
        std::swap(notes[i], notes[(i * 7919 + 13) % notes.size()]);
    nextNote = 0;
    // The first save into the journal makes the file and learns which ids repeat.
    Items().GradeItem(notes[nextNote++], 4);
    Items().Save();
}

} // namespace

int main(int argc, char **argv)
{
    const BenchProgram<QCoreApplication> program(argc, argv);
    if (!program.ready())
        return 1;
    try {
        Options().SetDefaults();
        // The day's snapshot comes once a day, not with each grade.
        Options().SnapshotsKept = 0;

        makeCollection(100000);
        RegisterPair(Repetitions, "grade_note_100k", gradeNote, GradesPerRepetition, "append_300b_fdatasync",
                     appendSynced, GradesPerRepetition);
        RegisterPair(Repetitions, "compact_100k", compact, 1, "table_save_100k", saveTable, 1);
        FigureReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        reporter.printPair("grade_note_100k", 2, "append_300b_fdatasync");
        reporter.printPair("compact_100k", 1.25, "table_save_100k");

        Items().Compact();
        const QByteArray journal = journalOfChanges(JournalRecords);
        ReplaceFile(asideJournal(), journal);
        std::fprintf(stderr, "journal of %d changes: %lld bytes\n", JournalRecords, qlonglong(journal.size()));
        benchmark::ClearRegisteredBenchmarks();
        RegisterPair(StartRepetitions, "start_journal_2000_100k", startWithJournal, 3, "start_100k",
                     startWithoutJournal, 3);
        FigureReporter startReporter;
        benchmark::RunSpecifiedBenchmarks(&startReporter);
        startReporter.printPair("start_journal_2000_100k", 1.1, "start_100k");

        makeCollection(1000000);
        benchmark::ClearRegisteredBenchmarks();
        RegisterPair(Repetitions, "grade_note_1m", gradeNote, GradesPerRepetition, "append_300b_fdatasync_1m",
                     appendSynced, GradesPerRepetition);
        FigureReporter millionReporter;
        benchmark::RunSpecifiedBenchmarks(&millionReporter);
        millionReporter.printPair("grade_note_1m", 2, "append_300b_fdatasync_1m");
        benchmark::Shutdown();
    } catch (const AppError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
