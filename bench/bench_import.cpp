// Import at the size of a whole collection brought in at once: reading a
// large delimited file beside Python's csv module reading the same file, and
// importing 10,000 Q:/A: pairs beside plain writes of files of the same sizes.

#include "figures.h"

#include "app_error.h"
#include "delimited_text.h"
#include "file_io.h"
#include "items.h"
#include "paths.h"
#include "question_answer_text.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <unistd.h>
#include <vector>

namespace {

// The file has 100,000 data rows plus one header row.
constexpr int RowCount = 100000;
// This is the target size of the whole file: DelimitedBytes / RowCount gives about 500 bytes per
// row.
constexpr qsizetype DelimitedBytes = 50'000'000;
// Every import must turn each of these pairs into one note.
constexpr int PairCount = 10000;
constexpr int Repetitions = 5;

QString delimitedFile;
QString questionAnswerFile;
QString plainFolder;
// main fills these sizes from a first import, one entry per content file. plainWrites writes files
// of exactly these sizes.
std::vector<qsizetype> contentSizes;

// Words of several scripts, so that decoding is part of the work.
const char *const Words[] = {"the",      "memory", "of",         "café",    "Straße",   "naïve",    "Übung", "школа",
                             "question", "answer", "note",       "review",  "interval", "easiness", "grade", "tomorrow",
                             "λόγος",    "and",    "repetition", "chapter", "page",     "verb",     "noun",  "example"};

class TextMaker
{
public:
    explicit TextMaker(std::uint32_t seed) : m_random(seed) { }

    // n must be positive, because the value is taken modulo n. The result runs from 0 to n - 1.
    int below(int n) { return int(m_random() % std::uint32_t(n)); }

    // Words up to about the given number of bytes, with commas now and then.
    QByteArray words(int bytes)
    {
        QByteArray out;
        while (out.size() < bytes) {
            // Each word after the first gets a separator before it: a comma and space one time in
            // eight, otherwise a space.
            if (!out.isEmpty())
                out += below(8) == 0 ? ", " : " ";
            out += Words[below(int(std::size(Words)))];
        }
        return out;
    }

private:
    std::mt19937 m_random;
};

// 100,000 rows of about 500 bytes: an id, a question (quoted when it holds
// a comma), a note quoted with commas, a line break and doubled quotes, tags.
QByteArray makeDelimited()
{
    TextMaker maker(20240611);
    // The header line gives the four columns that readDelimited later checks for.
    QByteArray out = "Id,Question,Note,Tags\r\n";
    // The reserve of 55,000,000 bytes covers the target plus a tenth, since rows can overshoot.
    out.reserve(DelimitedBytes + DelimitedBytes / 10);
    const qsizetype perRow = DelimitedBytes / RowCount;
    for (int row = 1; row <= RowCount; ++row) {
        const qsizetype rowStart = out.size();
        out += QByteArray::number(row) + ',';
        // A question is 40 to 79 bytes of words, then a question mark.
        const QByteArray question = maker.words(40 + maker.below(40)) + '?';
        // A question is quoted only when it contains a comma, so both quoted and bare fields
        // appear.
        out += question.contains(',') ? '"' + question + '"' : question;
        // The note field opens with a quote and holds doubled quotes and a CRLF inside the quotes.
        // Its closing quote comes on the next line of code.
        out += ",\"" + maker.words(150) + " \"\"" + maker.words(12) + "\"\"\r\n" + maker.words(100);
        // The 30 bytes are kept back for the filler separator, the closing quote and the tags. For
        // example, 320 bytes so far gives used = 350 and 150 bytes of filler. The filler never
        // drops below 10 bytes.
        const qsizetype used = out.size() - rowStart + 30;
        out += ' ' + maker.words(int(std::max<qsizetype>(perRow - used, 10))) + "\",";
        // Commas in the tags become semicolons, so the tags stay one bare field.
        out += maker.words(10 + maker.below(12)).replace(',', ';') + "\r\n";
    }
    return out;
}

// As SuperMemo writes a collection: learning data with every pair, a
// multiple-choice line now and then, and every other part in HTML.
QByteArray makeQuestionAnswer()
{
    // Each generator has its own seed, so the pairs do not repeat the delimited file's words.
    TextMaker maker(20240612);
    QByteArray out;
    for (int pair = 0; pair < PairCount; ++pair) {
        // Every question starts with the pair's number, so no two questions have the same text.
        const QByteArray id = QByteArray::number(pair) + ' ';
        // Even pairs are plain text, and odd pairs carry HTML tags, a subscript and a character
        // reference.
        if (pair % 2 == 0) {
            out += "Q: " + id + maker.words(30 + maker.below(50)) + "?\r\n";
            out += "A: " + maker.words(80 + maker.below(200)) + "\r\n";
        } else {
            out += "Q: <b>" + id + maker.words(20 + maker.below(30)) + "</b> H<sub>2</sub>O &#955;?\r\n";
            out += "A: <i>" + maker.words(60 + maker.below(150)) + "</i><br><font color=\"#c00000\">" + maker.words(20)
                + "</font>\r\n";
        }
        // One pair in four gets an indented continuation line.
        if (maker.below(4) == 0)
            out += "   " + maker.words(60) + "\r\n";
        // One pair in five gets an A1: line.
        if (maker.below(5) == 0)
            out += "A1: " + maker.words(15) + "\r\n";
        // EF is 1.3 plus a tenth of 0 to 16, which gives 1.3 to 2.9. REP runs from 1 to 8 and INT
        // from 1 to 400.
        out += "I: REP=" + QByteArray::number(1 + maker.below(8))
            + " LAP=0 EF=" + QByteArray::number(1.3 + maker.below(17) / 10.0) + " UF=1.500 INT="
            + QByteArray::number(1 + maker.below(400)) + " LAST=" + QByteArray::number(10 + maker.below(18)) + ".0"
            + QByteArray::number(1 + maker.below(9)) + ".2" + QByteArray::number(maker.below(7)) + "\r\n";
        // A blank line ends each pair.
        out += "\r\n";
    }
    return out;
}

void removeFiles(const QString &folder, const QString &pattern)
{
    // Only files matching the pattern directly in the folder are removed. Subfolders are left
    // alone.
    QDir dir(folder);
    for (const QString &name : dir.entryList({pattern}, QDir::Files))
        dir.remove(name);
}

constexpr int CategorySize = 100000;
const QString CrowdedCategory = QStringLiteral("crowded001");

// A category of 100,000 notes, as the table holds them: the check for notes
// already present walks the table and reads only the files whose title an
// imported note shares, so the records alone make the case.
void fillCrowdedCategory()
{
    // Only table records are appended. No content files are written for the 100,000 notes.
    TextMaker maker(20240613);
    Items().CreateTable();
    for (int i = 0; i < CategorySize; ++i) {
        NoteRecord r;
        r.title = QString::fromUtf8(maker.words(20 + maker.below(60)));
        r.categoryId = CrowdedCategory;
        // Shorter than the ids the import gives, which tells the two apart.
        r.uniqueId = QStringLiteral("n%1").arg(i, 8, 10, QLatin1Char('0'));
        // Due dates cycle through 300 consecutive values.
        r.dueDate = 46000 + i % 300;
        r.easiness = 2.5;
        r.iterations = 1;
        r.status = StatusActive;
        // One bit is set for each note column, so every column counts as present.
        r.present = quint16((1u << NoteColumnCount) - 1);
        Items().Table().append(std::move(r));
    }
}

// Takes out the notes an import added after the crowded category, and their files.
void removeImported()
{
    // Bookmarks are gathered first and removed afterwards, so the table does not change during the
    // range-for over it.
    std::vector<Bookmark> added;
    for (const Bookmark b : Items().Table()) {
        if (Items().Table().record(b).uniqueId.size() == IdWidth)
            added.push_back(b);
    }
    for (const Bookmark b : added)
        Items().Table().remove(b);
    // The crowded notes have no files, so every .rtf file here comes from the import.
    removeFiles(GetDataFolder(), QStringLiteral("*.rtf"));
}

void importIntoCrowded(benchmark::State &state, bool skipPresent)
{
    // The table is filled again whenever it holds a different count, for example after importPairs
    // has left a table of its own. After removeImported the count is back to CategorySize, so
    // repetitions reuse the table.
    if (Items().Table().count() != CategorySize)
        fillCrowdedCategory();
    for (auto _ : state) {
        const auto start = Clock::now();
        // skipPresent is the only difference between the two benchmarks of this pair.
        const ImportReport report = ImportQuestionAnswerText(questionAnswerFile, CrowdedCategory, skipPresent);
        state.SetIterationTime(secondsSince(start));
        // Cleanup runs after the manual time is taken, so it stays out of the figure.
        removeImported();
        // With skipping on, this also requires that none of the 10,000 pairs is taken for a note
        // already present.
        if (report.added != PairCount) {
            state.SkipWithError("not every pair became a note");
            break;
        }
    }
}

void importChecked(benchmark::State &state)
{
    importIntoCrowded(state, true);
}

void importUnchecked(benchmark::State &state)
{
    importIntoCrowded(state, false);
}

void readDelimited(benchmark::State &state)
{
    for (auto _ : state) {
        const auto start = Clock::now();
        // Reading the file falls inside the timed span, as the Python script's own timing is
        // assumed to cover its file reading too.
        const DelimitedTable table = ReadDelimitedText(ReadWholeFile(delimitedFile), DelimitedReadSettings());
        state.SetIterationTime(secondsSince(start));
        if (table.rowCount() != RowCount || table.columnCount() != 4) {
            state.SkipWithError("the file did not read whole");
            break;
        }
    }
}

void pythonCsv(benchmark::State &state)
{
    // BENCH_SOURCE_DIR is joined to the literal at compile time. Both paths sit in single quotes
    // for the shell.
    const QByteArray command =
        "python3 '" BENCH_SOURCE_DIR "/bench_import_csv.py' '" + QFile::encodeName(delimitedFile) + "' 1";
    for (auto _ : state) {
        FILE *pipe = ::popen(command.constData(), "r");
        double seconds = 0;
        long rows = 0;
        // The run counts only if the pipe opened and both numbers, seconds and rows, were parsed
        // from its output.
        const bool read = pipe && std::fscanf(pipe, "%lf %ld", &seconds, &rows) == 2;
        if (pipe)
            ::pclose(pipe);
        // The expected row count includes the header, hence RowCount + 1.
        if (!read || rows != RowCount + 1) {
            state.SkipWithError("python3 did not read the file");
            break;
        }
        // The script's own reported seconds are used, so starting Python is not part of the
        // figure.
        state.SetIterationTime(seconds);
    }
}

void importPairs(benchmark::State &state)
{
    for (auto _ : state) {
        // A fresh table for each iteration makes every pair a new note.
        Items().CreateTable();
        const auto start = Clock::now();
        ImportQuestionAnswerText(questionAnswerFile, QString(), true);
        state.SetIterationTime(secondsSince(start));
        // The count is taken before the files are removed, and the files are removed even on
        // failure, so no iteration leaves files behind.
        const bool whole = Items().Table().count() == PairCount;
        removeFiles(GetDataFolder(), QStringLiteral("*.rtf"));
        if (!whole) {
            state.SkipWithError("not every pair became a note");
            break;
        }
    }
}

void plainWrites(benchmark::State &state)
{
    // One buffer the size of the largest file serves every write, which takes a prefix of it.
    const QByteArray data(*std::max_element(contentSizes.begin(), contentSizes.end()), 'x');
    const QByteArray folder = QFile::encodeName(plainFolder);
    for (auto _ : state) {
        const auto start = Clock::now();
        bool written = true;
        for (size_t i = 0; i < contentSizes.size(); ++i) {
            // Adding 1,000,000,000 before writing i in base 36 gives distinct names of six
            // characters each, e.g. i = 0 gives "gjdgxs".
            const QByteArray name = folder + '/' + QByteArray::number(qulonglong(i) + 1000000000, 36) + ".rtf";
            const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
            // After the first failure, written stays false, but the remaining files are still
            // attempted.
            written = written && fd >= 0
                && ::write(fd, data.constData(), size_t(contentSizes[i])) == ssize_t(contentSizes[i]);
            if (fd >= 0)
                ::close(fd);
        }
        state.SetIterationTime(secondsSince(start));
        // The baseline files are removed after timing, before the next iteration.
        removeFiles(plainFolder, QStringLiteral("*.rtf"));
        if (!written) {
            state.SkipWithError("the baseline files could not be written");
            break;
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    // Notes are rich-text documents, which need the font system of a GUI application.
    const BenchProgram<QGuiApplication> program(argc, argv);
    if (!program.ready())
        return 1;

    try {
        delimitedFile = program.folder().filePath(QStringLiteral("rows.csv"));
        const QByteArray delimited = makeDelimited();
        // Both input files are written once and shared by every repetition.
        ReplaceFile(delimitedFile, delimited);
        questionAnswerFile = program.folder().filePath(QStringLiteral("pairs.txt"));
        ReplaceFile(questionAnswerFile, makeQuestionAnswer());
        plainFolder = program.folder().filePath(QStringLiteral("plain"));
        QDir().mkpath(plainFolder);
        std::fprintf(stderr, "%d rows, %lld bytes in %s\n", RowCount, qlonglong(delimited.size()),
                     qPrintable(delimitedFile));

        // One import first gives the sizes of the files the baseline writes.
        ImportQuestionAnswerText(questionAnswerFile, QString(), true);
        // The first import leaves one content file per note. Their sizes become contentSizes, and
        // the files are removed before any benchmark runs.
        QDir data(GetDataFolder());
        for (const QFileInfo &file : data.entryInfoList({QStringLiteral("*.rtf")}, QDir::Files))
            contentSizes.push_back(file.size());
        removeFiles(GetDataFolder(), QStringLiteral("*.rtf"));
        // Without exactly one file per pair, the baseline would not match the import, so the
        // program stops.
        if (contentSizes.size() != size_t(PairCount)) {
            std::fprintf(stderr, "the import made %zu notes of %d\n", contentSizes.size(), PairCount);
            return 1;
        }

        // Each pair is a measured figure and its baseline, one iteration per repetition. The
        // printed pairs below use the same names.
        RegisterPair(Repetitions, "delimited_read_50mb", readDelimited, 1, "python_csv_reader", pythonCsv, 1);
        RegisterPair(Repetitions, "qa_import_10k", importPairs, 1, "plain_writes_10k", plainWrites, 1);
        RegisterPair(Repetitions, "qa_import_skip_present_10k_into_100k", importChecked, 1,
                     "qa_import_10k_into_100k_unchecked", importUnchecked, 1);

        FigureReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        benchmark::Shutdown();

        reporter.printPair("delimited_read_50mb", 1, "python_csv_reader");
        reporter.printPair("qa_import_10k", 3, "plain_writes_10k");
        reporter.printPair("qa_import_skip_present_10k_into_100k", 1.2, "qa_import_10k_into_100k_unchecked");
    } catch (const AppError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
