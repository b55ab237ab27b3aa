// Showing a note that holds a chart pasted as EMF (125 KB, four series of
// 1,500 points with markers, grid and labels; tests/data/rtf/pasted_chart.emf):
// the note read into a document until its picture is ready, the metafile
// helper's work included, beside decoding a PNG of the same pixels in-process.
// The helper is started once, before the timing, as the program keeps it
// running; the cache of drawn pictures is emptied before every reading.

#include "figures.h"

#include "metafile_render.h"
#include "rtf_picture.h"
#include "rtf_reader.h"

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QTextBlock>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

constexpr int Repetitions = 7;

struct Inputs
{
    QByteArray note;
    QByteArray png;
    QSize size;
};

Inputs &inputs()
{
    static Inputs in;
    return in;
}

QImage pictureOf(const QTextDocument &doc)
{
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat()) {
                const QTextImageFormat format = it.fragment().charFormat().toImageFormat();
                if (format.name().endsWith(QLatin1String("placeholder")))
                    return {};
                return PictureImage(doc, format);
            }
    return {};
}

// A note as a word processor writes it: a line of text and the picture at 16 × 10 cm.
bool prepare()
{
    QFile file(QStringLiteral(BENCH_DATA_DIR "/pasted_chart.emf"));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray emf = file.readAll();
    QByteArray hex;
    const QByteArray all = emf.toHex();
    for (qsizetype i = 0; i < all.size(); i += 128)
        hex += all.mid(i, 128) + "\r\n";
    inputs().note = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs20 Sales by month:\\par\r\n"
                    "{\\pict\\emfblip\\picw15999\\pich9999\\picwgoal9070\\pichgoal5669\r\n"
        + hex + "}\\par\r\n}";

    const auto start = Clock::now();
    QTextDocument doc;
    ReadRtf(doc, inputs().note);
    const QImage image = pictureOf(doc);
    std::fprintf(stderr, "first note, helper start included: %.1f ms\n", secondsSince(start) * 1e3);
    if (image.isNull())
        return false;
    inputs().size = image.size();
    QBuffer buffer(&inputs().png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    std::fprintf(stderr, "EMF %lld bytes, RTF %lld bytes, picture %dx%d, as PNG %lld bytes\n", qlonglong(emf.size()),
                 qlonglong(inputs().note.size()), image.width(), image.height(), qlonglong(inputs().png.size()));
    return true;
}

void showNote(benchmark::State &state)
{
    for (auto _ : state) {
        ClearMetafileCache();
        auto doc = std::make_unique<QTextDocument>();
        const auto start = Clock::now();
        ReadRtf(*doc, inputs().note);
        const QImage image = pictureOf(*doc);
        state.SetIterationTime(secondsSince(start));
        if (image.size() != inputs().size)
            state.SkipWithError("the picture was not drawn");
    }
}

void decodePng(benchmark::State &state)
{
    for (auto _ : state) {
        QImage image;
        const auto start = Clock::now();
        image.loadFromData(inputs().png, "PNG");
        state.SetIterationTime(secondsSince(start));
        if (image.size() != inputs().size)
            state.SkipWithError("the PNG did not decode");
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (!InitializeBenchmarks(argc, argv))
        return 1;
    QGuiApplication app(argc, argv);
    SetMetafileHelper(QStringLiteral(BENCH_METAFILE_HELPER));
    if (!prepare()) {
        std::fprintf(stderr, "the pasted chart could not be read or drawn\n");
        return 1;
    }

    RegisterPair(Repetitions, "show_note_emf", showNote, 10, "png_decode_same_size", decodePng, 10);

    FigureReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    reporter.printPair("show_note_emf", 3, "png_decode_same_size");
    return 0;
}
