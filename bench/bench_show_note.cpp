// Showing a huge note in the main window's pane, as the program does it: from
// the click on the note (and, above 5 MB, on Show the whole note) until the
// whole note is in the pane and painted, for notes of 1, 5, 15 and 30 MB of
// RTF and one of 30 MB in a single paragraph, each beside reading the same
// RTF into a document that no view shows.
//
// Goal 3 for each: showing costs at most three such reads. A read takes
// about 35 ms per MB on a desktop of today, so the goal stands for about
// 0.1 s per MB, within the 0.5 s per MB a note may take to show; the
// series shows that the cost grows as the size does, and no faster.
//
// Then the view lays out the rest of the note, a screen at a time, while the
// window answers. show_note_30mb_laid_out (and the same for the single
// paragraph) counts to the last line laid out, Qt's pauses of 10 ms
// between its steps included: goal 8, about 0.3 s per MB.
// show_note_30mb_longest_pause: the longest the window went without
// answering all that time, beside the read of 1 MB: goal 3, about a tenth
// of a second.
//
// A note that is one table of thousands of rows is timed as well, and
// printed on standard error only: Qt lays out a table in one piece, about
// 1 s per MB of RTF with collapsed borders, which this program cannot make
// faster.

#include "figures.h"

#include "app_error.h"
#include "items.h"
#include "main_window.h"
#include "notes_list.h"
#include "notes_search.h"
#include "options.h"
#include "rtf_reader.h"

#include <QApplication>
#include <QPushButton>
#include <QRandomGenerator>
#include <QThread>
#include <QTextBrowser>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int Repetitions = 3;

// Paragraphs of a few runs in several fonts, sizes, colours and styles, as
// the program writes them, with an address now and then; every 40th
// paragraph some 16 KB long; a table of 100 rows at a third and at two
// thirds. With oneParagraph the runs never end their paragraph.
// A vocabulary list: one table of four columns, row after row, as Word writes it.
QByteArray makeTable(qsizetype bytes)
{
    QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\n";
    for (int r = 0; rtf.size() < bytes; ++r) {
        rtf += "\\trowd\\trgaph108\\trleft-108";
        for (int c = 1; c <= 4; ++c)
            rtf += "\\cellx" + QByteArray::number(c * 2160);
        for (int c = 0; c < 4; ++c)
            rtf += "\\pard\\intbl Row " + QByteArray::number(r) + " word memory review\\cell";
        rtf += "\\row\n";
    }
    return rtf + "\\pard\\par}";
}

QByteArray makeNote(qsizetype bytes, bool oneParagraph)
{
    static const char *const words[] = {"memory",
                                        "note",
                                        "review",
                                        "the",
                                        "and",
                                        "schedule",
                                        "question",
                                        "answer",
                                        "caf\\'e9",
                                        "\\u937?\\u956?\\u941?\\u947?\\u945?",
                                        "\\u1087?\\u1072?\\u1084?\\u1103?\\u1090?\\u1100?",
                                        "\\{braces\\}",
                                        "interval",
                                        "easiness",
                                        "grade",
                                        "of"};
    QRandomGenerator rng(42);
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}"
                     "{\\f1\\fnil\\fcharset0 Times New Roman;}{\\f2\\fnil\\fcharset0 Courier New;}"
                     "{\\f3\\fnil\\fcharset0 Georgia;}}\n"
                     "{\\colortbl ;\\red0\\green0\\blue0;\\red255\\green0\\blue0;\\red0\\green0\\blue128;"
                     "\\red0\\green128\\blue0;}\n";
    rtf.reserve(bytes + 65536);
    auto run = [&] {
        rtf += "{\\f" + QByteArray::number(rng.bounded(4)) + "\\fs" + QByteArray::number(18 + 2 * rng.bounded(6));
        if (rng.bounded(4) == 0)
            rtf += "\\b";
        if (rng.bounded(5) == 0)
            rtf += "\\i";
        if (rng.bounded(8) == 0)
            rtf += "\\ul";
        if (rng.bounded(3) == 0)
            rtf += "\\cf" + QByteArray::number(1 + rng.bounded(4));
        rtf += ' ';
        const int n = 2 + int(rng.bounded(10));
        for (int w = 0; w < n; ++w) {
            if (rng.bounded(200) == 0)
                rtf += "https://example.org/page" + QByteArray::number(rng.bounded(100000)) + ' ';
            else
                rtf += QByteArray(words[rng.bounded(16)]) + ' ';
        }
        rtf += '}';
    };
    auto table = [&] {
        for (int r = 0; r < 100; ++r) {
            rtf += "\\trowd\\trgaph57\\trleft0";
            for (int c = 1; c <= 4; ++c)
                rtf += "\\clbrdrt\\brdrs\\brdrw10\\cellx" + QByteArray::number(c * 2160);
            for (int c = 0; c < 4; ++c) {
                rtf += "\\pard\\plain\\intbl";
                run();
                rtf += "\\cell\n";
            }
            rtf += "\\row\n";
        }
    };
    const qsizetype third = bytes / 3;
    int tables = 0;
    if (oneParagraph)
        rtf += "\\pard\\plain";
    for (int p = 0; rtf.size() < bytes; ++p) {
        if (!oneParagraph && tables < 2 && rtf.size() >= third * (tables + 1)) {
            table();
            ++tables;
        }
        if (!oneParagraph) {
            rtf += "\\pard\\plain";
            if (p % 7 == 3)
                rtf += "\\qc";
        }
        const int runs = p % 40 == 39 ? 400 : 3 + int(rng.bounded(6));
        for (int r = 0; r < runs; ++r)
            run();
        if (!oneParagraph)
            rtf += "\\par\n";
    }
    rtf += "\\par}";
    return rtf;
}

enum class Shape { Paragraphs, OneParagraph, Table };

struct Note
{
    const char *name;
    qsizetype megabytes;
    Shape shape;
    QByteArray rtf;
    Bookmark bookmark;
    int characters = 0; // of the document a detached read makes
};

Note notes[] = {
    {"1mb", 1, Shape::Paragraphs, {}, {}},
    {"5mb", 5, Shape::Paragraphs, {}, {}},
    {"15mb", 15, Shape::Paragraphs, {}, {}},
    {"30mb", 30, Shape::Paragraphs, {}, {}},
    {"30mb_one_paragraph", 30, Shape::OneParagraph, {}, {}},
    {"1mb_table", 1, Shape::Table, {}, {}},
};

std::unique_ptr<TfrmMain> window;
QPushButton *wholeNoteButton = nullptr;
Bookmark small;
// Of each 30 MB note, per repetition: the time until the view had laid it
// out to its end, and the longest the window went without answering meanwhile.
struct Extras
{
    std::vector<double> laidOut;
    std::vector<double> longestPause;
};
std::map<std::string, Extras> extras;

void openWindow()
{
    Items().CreateTable();
    small = Items().AddItem(QString(), QStringLiteral("small"), "{\\rtf1 a small note\\par}");
    for (Note &note : notes) {
        note.rtf = note.shape == Shape::Table ? makeTable(note.megabytes << 20)
                                              : makeNote(note.megabytes << 20, note.shape == Shape::OneParagraph);
        note.bookmark = Items().AddItem(QString(), QString::fromLatin1(note.name), note.rtf);
        QTextDocument doc;
        ReadRtf(doc, note.rtf);
        note.characters = doc.characterCount();
        std::fprintf(stderr, "%s: RTF %lld bytes, %d characters in %d paragraphs\n", note.name,
                     qlonglong(note.rtf.size()), note.characters, doc.blockCount());
    }
    Items().Save();
    Options().SetDefaults();
    Options().ShowWelcomeDialog = false;
    Options().Save();
    window = std::make_unique<TfrmMain>();
    window->resize(1000, 800);
    window->show();
    wholeNoteButton = window->findChild<QPushButton *>(QStringLiteral("btnShowWholeNote"));
    // The search index reads every note once, on a thread of its own: done before anything is timed.
    window->search().waitForBuild();
    QApplication::processEvents();
}

// Runs what the window has to do now, timed: the user waits that long for it
// to answer. Gives that time.
double answer(double &longest)
{
    const auto start = Clock::now();
    QApplication::processEvents();
    const double took = secondsSince(start);
    longest = std::max(longest, took);
    return took;
}

// Clicks the note in the list and, when the pane shows its first part, the
// button that shows it whole; gives the time until the whole note is on view.
double showWhole(const Note &note, double &longest)
{
    TNotesList &list = window->notesList();
    list.selectNotes({small}, small);
    QApplication::processEvents();
    const auto start = Clock::now();
    list.selectNotes({note.bookmark}, note.bookmark);
    longest = secondsSince(start);
    answer(longest);
    if (wholeNoteButton->isVisible()) {
        const auto click = Clock::now();
        wholeNoteButton->click();
        longest = std::max(longest, secondsSince(click));
        while (wholeNoteButton->isVisible())
            answer(longest);
    }
    const auto paint = Clock::now();
    window->notePane()->viewport()->repaint();
    longest = std::max(longest, secondsSince(paint));
    return secondsSince(start);
}

// The view lays out the rest of the note a screen at a time, every 10 ms
// while the window waits for the user: done once the window has had nothing
// to do for a while. Gives the time until its last piece of work.
double waitForLayout(double &longest)
{
    const auto start = Clock::now();
    auto idle = start;
    while (secondsSince(idle) < 0.5) {
        if (answer(longest) > 0.002)
            idle = Clock::now();
        QThread::msleep(1);
    }
    return std::chrono::duration<double>(idle - start).count();
}

void showNote(benchmark::State &state, const Note &note)
{
    for (auto _ : state) {
        double longest = 0;
        const double shown = showWhole(note, longest);
        state.SetIterationTime(shown);
        if (note.megabytes == 30) {
            const double layout = waitForLayout(longest);
            extras[note.name].laidOut.push_back(shown + layout);
            extras[note.name].longestPause.push_back(longest);
        }
    }
    if (window->notePane()->document()->characterCount() < note.characters)
        state.SkipWithError("the note was not shown whole");
}

void readDetached(benchmark::State &state, const Note &note)
{
    for (auto _ : state) {
        auto doc = std::make_unique<QTextDocument>();
        const auto start = Clock::now();
        ReadRtf(*doc, note.rtf);
        state.SetIterationTime(secondsSince(start));
        benchmark::DoNotOptimize(doc->blockCount());
    }
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    const BenchProgram<QApplication> program(argc, argv);
    if (!program.ready())
        return 1;
    try {
        openWindow();
        for (const Note &note : notes) {
            const std::string show = std::string("show_note_") + note.name;
            const std::string read = std::string("rtf_read_detached_") + note.name;
            for (int r = 0; r < Repetitions; ++r) {
                benchmark::RegisterBenchmark(show.c_str(), [&note](benchmark::State &s) { showNote(s, note); })
                    ->Iterations(1)
                    ->UseManualTime()
                    ->Unit(benchmark::kMillisecond);
                benchmark::RegisterBenchmark(read.c_str(), [&note](benchmark::State &s) { readDetached(s, note); })
                    ->Iterations(1)
                    ->UseManualTime()
                    ->Unit(benchmark::kMillisecond);
            }
        }
        FigureReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        benchmark::Shutdown();
        window.reset();
        for (const Note &note : notes) {
            const std::string show = std::string("show_note_") + note.name;
            if (note.shape != Shape::Table)
                reporter.printPair(show, 3, std::string("rtf_read_detached_") + note.name);
            if (reporter.has(show))
                std::fprintf(stderr, "%s: %.3f s per MB\n", show.c_str(),
                             reporter.medianSeconds(show) / (double(note.rtf.size()) / (1 << 20)));
        }
        for (const auto &[name, times] : extras) {
            const std::string read = "rtf_read_detached_" + name;
            if (reporter.has(read))
                PrintTimeFigure("show_note_" + name + "_laid_out", 8, median(times.laidOut),
                                reporter.medianSeconds(read), read);
            if (reporter.has("rtf_read_detached_1mb"))
                PrintTimeFigure("show_note_" + name + "_longest_pause", 3, median(times.longestPause),
                                reporter.medianSeconds("rtf_read_detached_1mb"), "rtf_read_detached_1mb");
        }
    } catch (const AppError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
