// Exporting a heavy user's 100,000 notes to tab-separated plain text, beside
// what no export can do without: reading every content file the export
// takes through the RTF reader and making it plain text.

#include "figures.h"
#include "table_generator.h"

#include "app_error.h"
#include "categories.h"
#include "category_tree.h"
#include "export_notes.h"
#include "file_io.h"
#include "items.h"
#include "rich_text.h"
#include "rtf_reader.h"
#include "rtf_writer.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <random>
#include <vector>

namespace {

// Every benchmark here works over the whole collection, and each iteration exports or reads all of
// it.
constexpr int NoteCount = 100000;
// There are fewer repetitions than elsewhere, since each one covers 100,000 notes.
constexpr int Repetitions = 3;

// main points this at a tree local to its try block and sets it back to nullptr before that tree
// ends. It is only valid while the benchmarks run.
TCategoryTree *categories = nullptr;
QString exportFile;
// These are the notes the export is expected to write. The plain-text baseline reads exactly this
// list, so both sides cover the same files.
std::vector<Bookmark> exported;

// The words mix scripts, accented letters, an emoji outside the Basic Multilingual Plane and
// characters such as &, < and quotes. An entry's size in UTF-16 units can differ from its letter
// count: the emoji counts 2.
const char16_t *const Words[] = {
    u"the",   u"memory",  u"of",     u"a",       u"question", u"answer",  u"interval",   u"chapter",    u"verb",
    u"noun",  u"example", u"review", u"theorem", u"enzyme",   u"century", u"café",       u"Straße",     u"naïve",
    u"Übung", u"Größe",   u"señor",  u"Łódź",    u"школа",    u"память",  u"слово",      u"λόγος",      u"Ελλάδα",
    u"学习",  u"記憶",    u"日本語", u"복습",    u"R&D",      u"a < b",   u"\"quoted\"", u"\U0001F4DA",
};

// A seeded std::mt19937 makes the same texts, in the same order of draws, on every run.
class TextMaker
{
public:
    explicit TextMaker(std::uint32_t seed) : m_random(seed) { }

    // Both ends are included: between(1, 3) returns 1, 2 or 3.
    int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }

    // Paragraphs of words up to the length, some words bold, italic or coloured.
    void write(QTextCursor &cursor, int length, bool styled)
    {
        // The cursor's format at the start is the base that each word's format is copied from.
        const QTextCharFormat plain = cursor.charFormat();
        int written = 0;
        // The length is counted in UTF-16 units of words and spaces, and the last word can
        // overshoot it. Paragraph breaks add nothing to the count.
        while (written < length) {
            // After the first word, one time in 40 a new paragraph replaces the space.
            if (written > 0 && between(1, 40) == 1) {
                cursor.insertBlock();
            } else if (written > 0) {
                cursor.insertText(QStringLiteral(" "), plain);
                ++written;
            }
            const QString word = QString::fromUtf16(Words[between(0, int(std::size(Words)) - 1)]);
            QTextCharFormat format = plain;
            // In styled notes one word in eight is bold, half of those are also italic, and a
            // third are red.
            if (styled && between(1, 8) == 1) {
                format.setFontWeight(QFont::Bold);
                format.setFontItalic(between(0, 1) == 1);
                if (between(1, 3) == 1)
                    format.setForeground(QColor(0xC0, 0x20, 0x20));
            }
            cursor.insertText(word, format);
            written += int(word.size());
        }
    }

private:
    std::mt19937 m_random;
};

// 200 to 4,000 characters of note, a third of the notes under a question,
// one in five with bold, italic and coloured words.
QByteArray makeContent(TextMaker &maker)
{
    // Whether a note is styled is decided once per note, one in five, and its question follows the
    // same choice.
    const bool styled = maker.between(1, 5) == 1;
    const auto note = CreateHiddenEditor();
    QTextCursor noteCursor(note.get());
    noteCursor.beginEditBlock();
    maker.write(noteCursor, maker.between(200, 4000), styled);
    noteCursor.endEditBlock();
    // The draw gives 2 or 3 two times in three, so those notes are written without a question.
    // Only a draw of 1 joins a question of 20 to 200 units.
    if (maker.between(1, 3) != 1)
        return WriteRtf(*note);
    const auto question = CreateHiddenEditor();
    QTextCursor questionCursor(question.get());
    maker.write(questionCursor, maker.between(20, 200), styled);
    return JoinQuestionAndNote(*question, *note);
}

void writeContentFiles()
{
    // The fixed seed makes the same contents for every run, provided makeContent keeps its order
    // of draws.
    TextMaker maker(20240613);
    for (const Bookmark b : Items().Table()) {
        QFile file(Items().ContentFileName(b));
        const QByteArray content = makeContent(maker);
        // A failed open or a short write throws AppError, which ends the program through main's
        // catch.
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            throw AppError(QStringLiteral("could not write %1").arg(file.fileName()));
    }
}

void exportTsv(benchmark::State &state)
{
    for (auto _ : state) {
        const auto start = Clock::now();
        // The category argument is the same empty QString that main passes to NotesToExport, so
        // report.written can be compared with exported.size().
        const ExportReport report =
            ExportNotes(*categories, QString(), {ExportLayout::TabSeparated, false}, exportFile);
        state.SetIterationTime(secondsSince(start));
        // Every exported note must be written, and none may go out without its content.
        if (report.written != qsizetype(exported.size()) || report.withoutContent != 0) {
            state.SkipWithError("not every note went out with its content");
            break;
        }
    }
}

void readAsPlainText(benchmark::State &state)
{
    // One document is made outside the loop and reused for every file, so making editors is not
    // part of the baseline.
    const auto document = CreateHiddenEditor();
    for (auto _ : state) {
        const auto start = Clock::now();
        qsizetype characters = 0;
        for (const Bookmark b : exported) {
            ReadRtf(*document, ReadWholeFile(Items().ContentFileName(b)));
            // The characters are summed and passed to DoNotOptimize, so the conversion to plain
            // text cannot be dropped.
            characters += document->toPlainText().size();
        }
        state.SetIterationTime(secondsSince(start));
        benchmark::DoNotOptimize(characters);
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
        Items().CreateTable();
        // The generated table replaces the one CreateTable made. Its categories are then written
        // and loaded into the local tree.
        Items().Table() = GenerateNotesTable(NoteCount);
        WriteCategoriesOfTable(Items().Table());
        TCategoryTree tree;
        LoadCategories(tree);
        categories = &tree;
        // Writing the content files and choosing the notes is timed only for the stderr line, not
        // for any figure.
        const auto start = Clock::now();
        writeContentFiles();
        exported = NotesToExport(tree, QString());
        exportFile = program.folder().filePath(QStringLiteral("export.tsv"));
        std::fprintf(stderr, "%d notes with content written in %.1f s; All exports %zu of them\n", NoteCount,
                     secondsSince(start), exported.size());

        RegisterPair(Repetitions, "export_tsv_100k", exportTsv, 1, "read_content_as_plain_text_100k", readAsPlainText,
                     1);

        FigureReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        benchmark::Shutdown();

        reporter.printPair("export_tsv_100k", 2, "read_content_as_plain_text_100k");
        // The pointer is cleared before the tree it points to goes out of scope.
        categories = nullptr;
    } catch (const AppError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
