// Note content: reading and writing a 1 MB RTF document of mixed formatting,
// each beside Qt's own HTML import or export of the same document, and the
// split and join of a note with a picture, beside one read and one write of
// the same content file (the unit the design counts a split or join in).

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

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>

namespace {

constexpr qsizetype TargetRtfBytes = 1 << 20;
constexpr int Repetitions = 7;

// Paragraphs of a few sentences in several fonts, sizes, colours and styles,
// some centred, some with Greek, Cyrillic and accented words.
void fillMixed(QTextDocument &doc, int paragraphs)
{
    static const QString words[] = {
        QStringLiteral("memory"), QStringLiteral("note"), QStringLiteral("review"), QStringLiteral("the"),
        QStringLiteral("and"), QStringLiteral("schedule"), QStringLiteral("question"), QStringLiteral("answer"),
        QStringLiteral("café"), QStringLiteral("Ωμέγα"), QStringLiteral("память"), QStringLiteral("{braces}"),
        QStringLiteral("interval"), QStringLiteral("easiness"), QStringLiteral("grade"), QStringLiteral("of")};
    static const QString fonts[] = {QStringLiteral("Arial"), QStringLiteral("Times New Roman"),
                                    QStringLiteral("Courier New"), QStringLiteral("Georgia")};
    static const double sizes[] = {9, 10, 11, 12, 14, 18};
    static const QColor colours[] = {Qt::black, Qt::red, Qt::darkBlue, Qt::darkGreen};
    QRandomGenerator rng(42);
    QTextCursor cursor(&doc);
    cursor.beginEditBlock();
    for (int p = 0; p < paragraphs; ++p) {
        QTextBlockFormat bf;
        if (p % 7 == 3)
            bf.setAlignment(Qt::AlignHCenter);
        if (p == 0)
            cursor.setBlockFormat(bf);
        else
            cursor.insertBlock(bf);
        const int runs = 3 + int(rng.bounded(6));
        for (int r = 0; r < runs; ++r) {
            QTextCharFormat f;
            f.setFontFamilies(QStringList(fonts[rng.bounded(4)]));
            f.setFontPointSize(sizes[rng.bounded(6)]);
            if (rng.bounded(4) == 0)
                f.setFontWeight(QFont::Bold);
            f.setFontItalic(rng.bounded(5) == 0);
            f.setFontUnderline(rng.bounded(8) == 0);
            if (rng.bounded(3) == 0)
                f.setForeground(colours[rng.bounded(4)]);
            QString text;
            const int n = 2 + int(rng.bounded(10));
            for (int w = 0; w < n; ++w)
                text += words[rng.bounded(16)] + QLatin1Char(' ');
            cursor.insertText(text, f);
        }
    }
    cursor.endEditBlock();
}

struct Inputs
{
    std::unique_ptr<QTextDocument> document;
    QByteArray rtf;
    QString html;
    std::unique_ptr<QTextDocument> question;
    std::unique_ptr<QTextDocument> note;
    QByteArray content;
};

Inputs &inputs()
{
    static Inputs in;
    return in;
}

void prepare()
{
    Inputs &in = inputs();
    // Grown until the RTF is 1 MB.
    int paragraphs = 1000;
    for (;;) {
        in.document = std::make_unique<QTextDocument>();
        fillMixed(*in.document, paragraphs);
        in.rtf = WriteRtf(*in.document);
        if (in.rtf.size() >= TargetRtfBytes)
            break;
        paragraphs = int(paragraphs * double(TargetRtfBytes) / double(in.rtf.size())) + 1;
    }
    in.html = in.document->toHtml();

    // A note of about 2 KB of text and a 100 KB picture.
    in.question = PlainTextToRichText(QStringLiteral("What does the picture show?"));
    in.note = CreateHiddenEditor();
    fillMixed(*in.note, 12);
    QImage noise(185, 185, QImage::Format_RGB32);
    QRandomGenerator rng(7);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, rng.generate() | 0xFF000000u);
    QTextCursor cursor(in.note.get());
    InsertPicture(cursor, noise);
    in.content = JoinQuestionAndNote(*in.question, *in.note);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    noise.save(&buffer, "PNG");
    std::fprintf(stderr, "document: %d paragraphs, RTF %lld bytes, HTML %lld characters; note: text %lld characters, "
                 "picture %lld bytes, content file %lld bytes\n",
                 paragraphs, qlonglong(in.rtf.size()), qlonglong(in.html.size()),
                 qlonglong(in.note->toPlainText().size()), qlonglong(png.size()), qlonglong(in.content.size()));
}

void readRtf(benchmark::State &state)
{
    for (auto _ : state) {
        auto doc = std::make_unique<QTextDocument>();
        const auto start = Clock::now();
        ReadRtf(*doc, inputs().rtf);
        state.SetIterationTime(secondsSince(start));
        benchmark::DoNotOptimize(doc->blockCount());
    }
}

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
    QGuiApplication app(argc, argv);
    prepare();
    {
        QTextDocument check;
        ReadRtf(check, inputs().rtf);
        if (check.toPlainText() != inputs().document->toPlainText()) {
            std::fprintf(stderr, "the document does not read back to the same text\n");
            return 1;
        }
    }

    RegisterPair(Repetitions, "rtf_read_1mb", readRtf, 3, "qt_set_html", setHtml, 3);
    RegisterPair(Repetitions, "rtf_write_1mb", writeRtf, 3, "qt_to_html", toHtml, 3);
    RegisterPair(Repetitions, "note_split_2kb_100kb_picture", splitNote, 20, "rtf_read_and_write_of_content", readWriteContent, 20);
    RegisterPair(Repetitions, "note_join_2kb_100kb_picture", joinNote, 20, "rtf_read_and_write_of_content", readWriteContent, 20);

    FigureReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    reporter.printPair("rtf_read_1mb", 1.5, "qt_set_html");
    reporter.printPair("rtf_write_1mb", 1.5, "qt_to_html");
    // For the record: a split is one read and two partial writes, a join
    // two writes, two reads and a write of about the same content.
    reporter.printPair("note_split_2kb_100kb_picture", 1.5, "rtf_read_and_write_of_content");
    reporter.printPair("note_join_2kb_100kb_picture", 3, "rtf_read_and_write_of_content");
    return 0;
}
