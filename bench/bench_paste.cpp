// Pasting into a note: 1 MB of HTML as a browser puts it on the clipboard
// (inline styles on every element, links, lists, tables, headings and a few
// pictures as data: addresses), beside Qt's QTextDocument::setHtml of the
// same bytes; and 1 MB of RTF as LibreOffice writes it, beside our own
// ReadRtf of the same bytes into a hidden document.

#include "figures.h"

#include "paste.h"
#include "rich_text.h"
#include "rtf_reader.h"

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QRandomGenerator>
#include <QTextCursor>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

// 1 << 20 is 1,048,576 bytes, the size both inputs are grown toward.
constexpr qsizetype TargetBytes = 1 << 20;
constexpr int Repetitions = 7;

// Built once in main and reused by every iteration, so no benchmark pays for generating its input.
struct Inputs
{
    QByteArray html;
    QMimeData htmlMime;
    QByteArray rtf;
    QMimeData rtfMime;
};

// Function-local static, first reached in main after the application object has been constructed.
Inputs &inputs()
{
    static Inputs in;
    return in;
}

// The style a browser gives every element it copies: the computed style.
const QString Computed = QStringLiteral(
    "color: rgb(32, 33, 34); font-family: sans-serif; font-size: 14px; font-style: normal; "
    "font-variant-ligatures: normal; font-variant-caps: normal; font-weight: 400; letter-spacing: normal; "
    "orphans: 2; text-align: start; text-indent: 0px; text-transform: none; widows: 2; word-spacing: 0px; "
    "-webkit-text-stroke-width: 0px; white-space: normal; background-color: rgb(255, 255, 255); "
    "text-decoration-thickness: initial; text-decoration-style: initial; text-decoration-color: initial;");

QString pngAddress(int side, quint32 seed)
{
    // Pixels come from a generator seeded with the given value, so the same seed gives the same
    // picture in every run. Random pixels also keep the PNG from compressing to almost nothing.
    QImage image(side, side, QImage::Format_RGB32);
    QRandomGenerator rng(seed);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            image.setPixel(x, y, rng.generate() | 0xFF000000u);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // Returns the PNG base64-encoded inside a data: address, ready for an img src.
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}

QByteArray browserHtml()
{
    static const QString words[] = {
        QStringLiteral("mitochondrion"), QStringLiteral("membrane"), QStringLiteral("the"),
        QStringLiteral("and"),           QStringLiteral("protein"),  QStringLiteral("energy"),
        QStringLiteral("cell"),          QStringLiteral("of"),       QStringLiteral("Größe"),
        QStringLiteral("Ωμέγα"),         QStringLiteral("клетка"),   QStringLiteral("matrix")};
    // A fixed seed makes the generated HTML the same in every run.
    QRandomGenerator rng(11);
    // Joins n words drawn from the twelve above with single spaces. Some of those words are not
    // ASCII, so they take several bytes each in UTF-8.
    auto sentence = [&](int n) {
        QString s;
        for (int i = 0; i < n; ++i)
            s += (i ? QStringLiteral(" ") : QString()) + words[rng.bounded(12)];
        return s;
    };
    const QString span = QStringLiteral("<span style=\"") + Computed + QStringLiteral("\">");
    QByteArray bytes = "<html><body>\n<!--StartFragment--><meta charset=\"utf-8\">";
    int part = 0;
    // Stops once the output reaches TargetBytes − 4096 = 1,044,480 bytes. The closing tags
    // appended afterwards add only a few bytes.
    while (bytes.size() < TargetBytes - 4096) {
        QString html;
        // Cycles through a heading, three paragraphs, a bulleted list, a table and a numbered
        // list. Each of these carries the computed style.
        switch (part++ % 8) {
        case 0:
            html += QStringLiteral("<h2 style=\"") + Computed + QStringLiteral(" font-size: 21px;\">") + sentence(3)
                + QStringLiteral("</h2>");
            break;
        case 1:
        case 2:
        case 3:
            html += QStringLiteral("<p style=\"") + Computed + QStringLiteral(" margin: 0.5em 0px;\">") + span
                + sentence(12) + QStringLiteral("</span> <b>") + sentence(2) + QStringLiteral("</b> ") + span
                + sentence(6)
                + QStringLiteral(" <a href=\"https://en.wikipedia.org/wiki/Page_%1\" title=\"Page\" "
                                 "style=\"color: rgb(51, 102, 204); text-decoration: none;\">")
                      .arg(part)
                + sentence(2) + QStringLiteral("</a> <i>") + sentence(3) + QStringLiteral("</i> ")
                + QStringLiteral("<span style=\"color: rgb(186, 0, 0);\">") + sentence(2)
                + QStringLiteral("</span>.</span></p>");
            break;
        case 4:
            html += QStringLiteral("<ul style=\"") + Computed + QStringLiteral(" list-style-type: disc;\">");
            for (int i = 0; i < 4; ++i)
                html += QStringLiteral("<li style=\"margin-bottom: 0.1em;\">") + span + sentence(5)
                    + QStringLiteral("</span></li>");
            html += QStringLiteral("</ul>");
            break;
        case 5:
            html += QStringLiteral("<table class=\"wikitable\" style=\"") + Computed
                + QStringLiteral(" border-collapse: collapse;\"><tbody>");
            for (int r = 0; r < 4; ++r) {
                html += QStringLiteral("<tr>");
                for (int c = 0; c < 3; ++c)
                    html += QStringLiteral("<td style=\"border: 1px solid rgb(162, 169, 177); padding: 0.2em;\">")
                        + sentence(2) + QStringLiteral("</td>");
                html += QStringLiteral("</tr>");
            }
            html += QStringLiteral("</tbody></table>");
            break;
        case 6:
            html += QStringLiteral("<ol style=\"") + Computed + QStringLiteral("\"><li>") + sentence(4)
                + QStringLiteral("</li><li>") + sentence(4) + QStringLiteral("</li></ol>");
            break;
        case 7:
            if (part % 64 == 7)
                html += QStringLiteral("<p style=\"") + Computed + QStringLiteral("\"><img src=\"")
                    + pngAddress(48, quint32(part)) + QStringLiteral("\" width=\"48\" height=\"48\"></p>");
            break;
        }
        // The size is measured after UTF-8 encoding, so the loop condition counts bytes rather
        // than characters.
        bytes += html.toUtf8();
    }
    return bytes + "<!--EndFragment-->\n</body>\n</html>";
}

// LibreOffice's own file, its body repeated: its header, style sheet and
// list table once, its paragraphs, lists, table and picture over and over.
QByteArray libreOfficeRtf()
{
    QFile file(QStringLiteral(BENCH_DATA_DIR "/libreoffice.rtf"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray whole = file.readAll();
    // The body runs from the first plain paragraph to just before the file's last closing brace.
    // Everything before it is kept once as the header.
    const qsizetype bodyStart = whole.indexOf("\\pard\\plain");
    const qsizetype end = whole.lastIndexOf('}');
    // A missing file or marker gives an empty result, and main stops on it.
    if (bodyStart < 0 || end < bodyStart)
        return {};
    const QByteArray body = whole.mid(bodyStart, end - bodyStart) + "\\par\n";
    QByteArray rtf = whole.left(bodyStart);
    // Copies are added only while one more still fits under the target. For example, a 20,000-byte
    // header and a 100,000-byte body stop after ten copies, at 1,020,000 bytes, because an
    // eleventh would reach 1,120,000.
    while (rtf.size() + body.size() < TargetBytes)
        rtf += body;
    rtf += "}";
    return rtf;
}

// Into an empty note, as a note of its own would take it.
void pasteInto(benchmark::State &state, const QMimeData &mime)
{
    for (auto _ : state) {
        // A fresh hidden document is created each iteration, before the clock starts, so only the
        // paste is timed.
        const std::unique_ptr<QTextDocument> note = CreateHiddenEditor();
        QTextCursor cursor(note.get());
        const auto start = Clock::now();
        const PasteResult result = PasteIntoNote(cursor, mime);
        state.SetIterationTime(secondsSince(start));
        // A paste that inserts nothing marks the run as skipped.
        if (!result.inserted)
            state.SkipWithError("nothing was pasted");
    }
}

void pasteHtml(benchmark::State &state)
{
    pasteInto(state, inputs().htmlMime);
}

void setHtml(benchmark::State &state)
{
    for (auto _ : state) {
        auto doc = std::make_unique<QTextDocument>();
        const auto start = Clock::now();
        // The UTF-8 decoding sits inside the timing. The paste receives the same bytes, so both
        // sides decode them.
        doc->setHtml(QString::fromUtf8(inputs().html));
        state.SetIterationTime(secondsSince(start));
        benchmark::DoNotOptimize(doc->blockCount());
    }
}

void pasteRtf(benchmark::State &state)
{
    pasteInto(state, inputs().rtfMime);
}

void readRtf(benchmark::State &state)
{
    for (auto _ : state) {
        // Reads into the same kind of hidden document that the paste uses, so the two sides differ
        // only in the paste's own work.
        const std::unique_ptr<QTextDocument> doc = CreateHiddenEditor();
        const auto start = Clock::now();
        ReadRtf(*doc, inputs().rtf);
        state.SetIterationTime(secondsSince(start));
        benchmark::DoNotOptimize(doc->blockCount());
    }
}

} // namespace

int main(int argc, char **argv)
{
    // The benchmark arguments are handled before the application object is constructed.
    if (!InitializeBenchmarks(argc, argv))
        return 1;
    QGuiApplication app(argc, argv);
    Inputs &in = inputs();
    in.html = browserHtml();
    // The MIME types under which the paste receives each input.
    in.htmlMime.setData(QStringLiteral("text/html"), in.html);
    in.rtf = libreOfficeRtf();
    if (in.rtf.isEmpty()) {
        std::fprintf(stderr, "could not read %s\n", BENCH_DATA_DIR "/libreoffice.rtf");
        return 1;
    }
    in.rtfMime.setData(QStringLiteral("text/rtf"), in.rtf);
    {
        const std::unique_ptr<QTextDocument> html = CreateHiddenEditor();
        QTextCursor htmlCursor(html.get());
        const PasteResult pasted = PasteIntoNote(htmlCursor, in.htmlMime);
        const std::unique_ptr<QTextDocument> rtf = CreateHiddenEditor();
        QTextCursor rtfCursor(rtf.get());
        PasteIntoNote(rtfCursor, in.rtfMime);
        std::fprintf(stderr,
                     "HTML %lld bytes, pasted as %d paragraphs (%d pictures left out); RTF %lld bytes, pasted "
                     "as %d paragraphs\n",
                     qlonglong(in.html.size()), html->blockCount(), pasted.lostPictures + pasted.remotePictures,
                     qlonglong(in.rtf.size()), rtf->blockCount());
    }

    // Registers the timed paste together with its baseline, which takes the same bytes.
    RegisterPair(Repetitions, "paste_html_1mb", pasteHtml, 3, "qt_set_html", setHtml, 3);
    RegisterPair(Repetitions, "paste_rtf_1mb", pasteRtf, 3, "rtf_read", readRtf, 3);

    FigureReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    reporter.printPair("paste_html_1mb", 1.5, "qt_set_html");
    reporter.printPair("paste_rtf_1mb", 1.5, "rtf_read");
    return 0;
}
