// Note content: reading and writing a 1 MB RTF document of mixed formatting,
// each beside Qt's own HTML import or export of the same document, and the
// split and join of a note with a picture, beside one read and one write of
// the same content file (the unit the design counts a split or join in).
// A table of 200 rows and 4 columns as Word writes it is read beside Qt's
// import of the same table as HTML.

#include "figures.h"

#include "rich_text.h"
#include "rtf_picture.h"
#include "rtf_reader.h"
#include "rtf_writer.h"

#include <QGuiApplication>
#include <QBuffer>
#include <QImage>
#include <QRandomGenerator>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

namespace {

// 1 << 20 = 1,048,576 bytes; prepare keeps enlarging the document until WriteRtf gives at least
// this many.
constexpr qsizetype TargetRtfBytes = 1 << 20;
constexpr int Repetitions = 7;

// Paragraphs of a few sentences in several fonts, sizes, colours and styles,
// some centred, some with Greek, Cyrillic and accented words.
void fillMixed(QTextDocument &doc, int paragraphs)
{
    // "{braces}" puts RTF group delimiters into the text, so the round-trip check in main fails if
    // the reader and writer disagree about them.
    static const QString words[] = {
        QStringLiteral("memory"),   QStringLiteral("note"),     QStringLiteral("review"),   QStringLiteral("the"),
        QStringLiteral("and"),      QStringLiteral("schedule"), QStringLiteral("question"), QStringLiteral("answer"),
        QStringLiteral("café"),     QStringLiteral("Ωμέγα"),    QStringLiteral("память"),   QStringLiteral("{braces}"),
        QStringLiteral("interval"), QStringLiteral("easiness"), QStringLiteral("grade"),    QStringLiteral("of")};
    static const QString fonts[] = {QStringLiteral("Arial"), QStringLiteral("Times New Roman"),
                                    QStringLiteral("Courier New"), QStringLiteral("Georgia")};
    static const double sizes[] = {9, 10, 11, 12, 14, 18};
    static const QColor colours[] = {Qt::black, Qt::red, Qt::darkBlue, Qt::darkGreen};
    // A fixed seed gives the same document on every run, so sizes and times can be compared
    // between runs.
    QRandomGenerator rng(42);
    QTextCursor cursor(&doc);
    cursor.beginEditBlock();
    for (int p = 0; p < paragraphs; ++p) {
        QTextBlockFormat bf;
        // Paragraphs 3, 10, 17, … are centred.
        if (p % 7 == 3)
            bf.setAlignment(Qt::AlignHCenter);
        // A new document already has one empty block, so the first paragraph takes its format
        // instead of inserting a block, which would leave an empty leading paragraph.
        if (p == 0)
            cursor.setBlockFormat(bf);
        else
            cursor.insertBlock(bf);
        // bounded(6) yields 0..5, so each paragraph has 3 to 8 runs.
        const int runs = 3 + int(rng.bounded(6));
        for (int r = 0; r < runs; ++r) {
            QTextCharFormat f;
            f.setFontFamilies(QStringList(fonts[rng.bounded(4)]));
            f.setFontPointSize(sizes[rng.bounded(6)]);
            if (rng.bounded(4) == 0)
                f.setFontWeight(QFont::Bold);
            // Bold about 1 run in 4, italic 1 in 5, underline 1 in 8 and a colour 1 in 3; italic
            // and underline are set to false otherwise, so every run carries both properties.
            f.setFontItalic(rng.bounded(5) == 0);
            f.setFontUnderline(rng.bounded(8) == 0);
            if (rng.bounded(3) == 0)
                f.setForeground(colours[rng.bounded(4)]);
            QString text;
            // Two to eleven words per run, each followed by a space.
            const int n = 2 + int(rng.bounded(10));
            for (int w = 0; w < n; ++w)
                text += words[rng.bounded(16)] + QLatin1Char(' ');
            cursor.insertText(text, f);
        }
    }
    cursor.endEditBlock();
}

// Filled once by prepare before any benchmark runs; the benchmarks only read it, so they all time
// the same content.
struct Inputs
{
    std::unique_ptr<QTextDocument> document;
    QByteArray rtf;
    QString html;
    QByteArray tableRtf;
    QString tableHtml;
    std::unique_ptr<QTextDocument> question;
    std::unique_ptr<QTextDocument> note;
    QByteArray content;
};

Inputs &inputs()
{
    // A function-local static, built on first call and kept until the program ends.
    static Inputs in;
    return in;
}

// Rows as Word writes them: the row's cells first, then each cell's paragraph.
void makeTable(int rows, int columns, QByteArray &rtf, QString &html)
{
    // Cell words are chosen by (r + c) % 8 and (r * 3 + c) % 8; for r = 1, c = 0 the text is "Row
    // 2 note interval".
    static const char *const words[] = {"memory", "note", "review", "interval", "answer", "question", "grade", "day"};
    rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\n";
    html = QStringLiteral("<html><body><table>");
    for (int r = 0; r < rows; ++r) {
        // Each row starts with \trowd and its right cell edges at c × 2160 twips: 2160, 4320, 6480
        // and 8640 for four columns.
        rtf += "\\trowd\\trgaph108\\trleft-108";
        for (int c = 1; c <= columns; ++c)
            rtf += "\\cellx" + QByteArray::number(c * 2160);
        rtf += '\n';
        html += QStringLiteral("<tr>");
        for (int c = 0; c < columns; ++c) {
            const QByteArray text =
                "Row " + QByteArray::number(r + 1) + ' ' + words[(r + c) % 8] + ' ' + words[(r * 3 + c) % 8];
            // Each cell's paragraph is marked \intbl and closed by \cell; \row then closes the
            // row.
            rtf += "\\pard\\intbl " + text + "\\cell";
            html += QStringLiteral("<td>") + QString::fromLatin1(text) + QStringLiteral("</td>");
        }
        rtf += "\\row\n";
        html += QStringLiteral("</tr>");
    }
    // The closing \pard\par leaves the table before the brace ends the document group.
    rtf += "\\pard\\par}";
    html += QStringLiteral("</table></body></html>");
}

void prepare()
{
    Inputs &in = inputs();
    // Grown until the RTF is 1 MB.
    int paragraphs = 1000;
    // Each round scales the paragraph count by target / actual size, plus one: 1000 paragraphs
    // giving 400,000 bytes become int(2621.44) + 1 = 2622. Because the size is below the target,
    // the count grows by at least one each round, so the loop ends.
    for (;;) {
        // Each round starts a fresh document, so in.document is always the one whose RTF is kept.
        in.document = std::make_unique<QTextDocument>();
        fillMixed(*in.document, paragraphs);
        in.rtf = WriteRtf(*in.document);
        if (in.rtf.size() >= TargetRtfBytes)
            break;
        paragraphs = int(paragraphs * double(TargetRtfBytes) / double(in.rtf.size())) + 1;
    }
    // The HTML comes from the same document, so both sides of each pair handle the same content.
    in.html = in.document->toHtml();
    makeTable(200, 4, in.tableRtf, in.tableHtml);

    // A note of about 2 KB of text and a 100 KB picture.
    in.question = PlainTextToRichText(QStringLiteral("What does the picture show?"));
    in.note = CreateHiddenEditor();
    fillMixed(*in.note, 12);
    // Random pixels hardly compress, so the PNG stays close to the 185 × 185 × 3 ≈ 102,700 raw
    // bytes, which is the picture size the note is meant to have.
    QImage noise(185, 185, QImage::Format_RGB32);
    QRandomGenerator rng(7);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, rng.generate() | 0xFF000000u);
    // A cursor made from the document sits at position 0, so the picture goes in before the text.
    QTextCursor cursor(in.note.get());
    InsertPicture(cursor, noise);
    // The content is joined once here; splitNote splits it and readWriteContent reads it back.
    in.content = JoinQuestionAndNote(*in.question, *in.note);
    // The PNG is encoded only to report its size in the log line below.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    noise.save(&buffer, "PNG");
    std::fprintf(stderr,
                 "document: %d paragraphs, RTF %lld bytes, HTML %lld characters; note: text %lld characters, "
                 "picture %lld bytes, content file %lld bytes\n",
                 paragraphs, qlonglong(in.rtf.size()), qlonglong(in.html.size()),
                 qlonglong(in.note->toPlainText().size()), qlonglong(png.size()), qlonglong(in.content.size()));
}

void readRtf(benchmark::State &state)
{
    // The document is made before the clock starts and destroyed after it is read, so only ReadRtf
    // is timed through SetIterationTime.
    for (auto _ : state) {
        auto doc = std::make_unique<QTextDocument>();
        const auto start = Clock::now();
        ReadRtf(*doc, inputs().rtf);
        state.SetIterationTime(secondsSince(start));
        // Using the block count keeps the read from being optimised away.
        benchmark::DoNotOptimize(doc->blockCount());
    }
}

// Built like readRtf, so the pair differs only in the import call.
void setHtml(benchmark::State &state)
{
    for (auto _ : state) {
        auto doc = std::make_unique<QTextDocument>();
        const auto start = Clock::now();
        doc->setHtml(inputs().html);
        state.SetIterationTime(secondsSince(start));
        benchmark::DoNotOptimize(doc->blockCount());
    }
}

void readTable(benchmark::State &state)
{
    for (auto _ : state) {
        auto doc = std::make_unique<QTextDocument>();
        const auto start = Clock::now();
        ReadRtf(*doc, inputs().tableRtf);
        state.SetIterationTime(secondsSince(start));
        benchmark::DoNotOptimize(doc->blockCount());
    }
}

void setHtmlTable(benchmark::State &state)
{
    for (auto _ : state) {
        auto doc = std::make_unique<QTextDocument>();
        const auto start = Clock::now();
        doc->setHtml(inputs().tableHtml);
        state.SetIterationTime(secondsSince(start));
        benchmark::DoNotOptimize(doc->blockCount());
    }
}

// Writing reuses the one prepared document and needs no setup in each iteration.
void writeRtf(benchmark::State &state)
{
    for (auto _ : state) {
        const auto start = Clock::now();
        const QByteArray rtf = WriteRtf(*inputs().document);
        state.SetIterationTime(secondsSince(start));
        benchmark::DoNotOptimize(rtf.size());
    }
}

void toHtml(benchmark::State &state)
{
    for (auto _ : state) {
        const auto start = Clock::now();
        const QString html = inputs().document->toHtml();
        state.SetIterationTime(secondsSince(start));
        benchmark::DoNotOptimize(html.size());
    }
}

void splitNote(benchmark::State &state)
{
    for (auto _ : state) {
        // Fresh outputs each iteration, declared before the clock starts; an empty question ends
        // the benchmark with an error.
        QByteArray note, question;
        const auto start = Clock::now();
        SplitQuestionAndNote(inputs().content, note, question);
        state.SetIterationTime(secondsSince(start));
        if (question.isEmpty())
            state.SkipWithError("the note lost its question");
    }
}

void joinNote(benchmark::State &state)
{
    for (auto _ : state) {
        const auto start = Clock::now();
        const QByteArray content = JoinQuestionAndNote(*inputs().question, *inputs().note);
        state.SetIterationTime(secondsSince(start));
        benchmark::DoNotOptimize(content.size());
    }
}

// Unlike readRtf, the timed span includes creating the hidden editor, as a split or join would
// need one.
void readWriteContent(benchmark::State &state)
{
    for (auto _ : state) {
        const auto start = Clock::now();
        const std::unique_ptr<QTextDocument> doc = CreateHiddenEditor();
        ReadRtf(*doc, inputs().content);
        const QByteArray rtf = WriteRtf(*doc);
        state.SetIterationTime(secondsSince(start));
        benchmark::DoNotOptimize(rtf.size());
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (!InitializeBenchmarks(argc, argv))
        return 1;
    // The application must exist before prepare and the checks, which lay out text documents.
    QGuiApplication app(argc, argv);
    prepare();
    {
        // Reading the 1 MB RTF back must give the source document's plain text, or the program
        // exits with 1 before timing anything.
        QTextDocument check;
        ReadRtf(check, inputs().rtf);
        if (check.toPlainText() != inputs().document->toPlainText()) {
            std::fprintf(stderr, "the document does not read back to the same text\n");
            return 1;
        }
    }
    {
        QTextDocument table;
        ReadRtf(table, inputs().tableRtf);
        // The text of the last row must survive the read.
        if (!table.toPlainText().contains(QLatin1String("Row 200 "))) {
            std::fprintf(stderr, "the table lost its last row\n");
            return 1;
        }
        // Whether the reader produced a QTextTable or plain paragraphs is only reported; neither
        // outcome fails the run.
        const QList<QTextFrame *> frames = table.rootFrame()->childFrames();
        const bool asTable = std::any_of(frames.begin(), frames.end(),
                                         [](QTextFrame *frame) { return qobject_cast<QTextTable *>(frame); });
        std::fprintf(stderr, "table: RTF %lld bytes, HTML %lld characters, read as %s\n",
                     qlonglong(inputs().tableRtf.size()), qlonglong(inputs().tableHtml.size()),
                     asTable ? "a table" : "paragraphs");
    }

    // The content read-and-write baseline is registered twice under one name, once beside the
    // split and once beside the join.
    RegisterPair(Repetitions, "rtf_read_1mb", readRtf, 3, "qt_set_html", setHtml, 3);
    RegisterPair(Repetitions, "rtf_write_1mb", writeRtf, 3, "qt_to_html", toHtml, 3);
    RegisterPair(Repetitions, "read_table_200x4", readTable, 10, "qt_set_html_table_200x4", setHtmlTable, 10);
    RegisterPair(Repetitions, "note_split_2kb_100kb_picture", splitNote, 20, "rtf_read_and_write_of_content",
                 readWriteContent, 20);
    RegisterPair(Repetitions, "note_join_2kb_100kb_picture", joinNote, 20, "rtf_read_and_write_of_content",
                 readWriteContent, 20);

    // The reporter keeps the results, so printPair can still use them after Shutdown.
    FigureReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    reporter.printPair("rtf_read_1mb", 1.5, "qt_set_html");
    reporter.printPair("rtf_write_1mb", 1.5, "qt_to_html");
    reporter.printPair("read_table_200x4", 1.5, "qt_set_html_table_200x4");
    // For the record: a split is one read and two partial writes, a join
    // two writes, two reads and a write of about the same content.
    reporter.printPair("note_split_2kb_100kb_picture", 1.5, "rtf_read_and_write_of_content");
    // The join is given 3 where the other pairs are given 1.5, in line with the larger work
    // described above.
    reporter.printPair("note_join_2kb_100kb_picture", 3, "rtf_read_and_write_of_content");
    return 0;
}
