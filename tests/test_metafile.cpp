// EMF and WMF pictures in notes: drawn by the helper program at the size the
// note shows them, written back as they came, and a placeholder whenever the
// picture or the helper is not what it should be.

#include "metafile_check.h"
#include "metafile_helper.h"
#include "metafile_drawing.h"
#include "metafile_render.h"
#include "paste.h"
#include "rich_text.h"
#include "rtf_picture.h"
#include "rtf_reader.h"
#include "rtf_writer.h"
#include "test_rtf_support.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QMimeData>
#include <QTest>
#include <QTextDocument>
#include <QtEndian>

#include <atomic>
#include <memory>
#include <thread>

using namespace rtftest;

namespace {

// Path of the real helper program, set at build time through the METAFILE_HELPER macro; init
// installs it before every test, and the shell scripts below exec it once they let it run.
const QString Helper = QStringLiteral(METAFILE_HELPER);
// Generous for pictures that must be drawn: a sanitizer build starts slowly.
constexpr int DrawingTimeoutMs = 30000;
// Used where the helper is made to fail, so each broken run costs about a second;
// survivesABrokenHelper allows reading to take this plus 2000 ms before it counts the program as
// waiting too long.
constexpr int HangTimeoutMs = 1000;

// Reads a file from the test data's rtf folder; qFatal stops the whole run when it is missing, so
// no row ever checks empty bytes it believes to be a real picture.
QByteArray fixture(const char *name)
{
    QFile file(QStringLiteral(TEST_DATA_DIR "/rtf/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", name);
    return file.readAll();
}

// Wraps the control words and the hex-encoded bytes in a one-picture RTF document; the newline
// ends the last control word, so the hex digits are not read as part of its number (\pichgoal3401
// followed by "01" would become 340101).
QByteArray pict(const QByteArray &words, const QByteArray &data)
{
    return "{\\rtf1 {\\pict" + words + "\n" + hexLines(data, 128) + "}}";
}

// A word processor's sizes for the bar chart: 8 × 6 cm.
const QByteArray ChartWords = "\\picw7999\\pich5999\\picwgoal4535\\pichgoal3401";

// The document lives on the heap and is handed out by unique_ptr because QTextDocument is a
// QObject and cannot be copied or returned by value.
std::unique_ptr<QTextDocument> read(const QByteArray &rtf)
{
    auto doc = std::make_unique<QTextDocument>();
    ReadRtf(*doc, rtf);
    return doc;
}

// Collects the image formats of every fragment of every block, in document order, so callers can
// count pictures and take the first one.
QList<QTextImageFormat> picturesIn(const QTextDocument &doc)
{
    QList<QTextImageFormat> pictures;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                pictures << it.fragment().charFormat().toImageFormat();
    return pictures;
}

// Placeholders are told apart only by the suffix of their name; a picture still waiting for its
// drawing keeps its own name, which shownNoteDrawsItsMetafilesLater relies on.
bool isPlaceholder(const QTextImageFormat &format)
{
    return format.name().endsWith(QLatin1String("placeholder"));
}

// Takes the bytes by value and returns the changed copy, so the fixture it was given stays as
// read; writes least significant byte first, e.g. 0x10000 at 4 becomes 00 00 01 00. The caller
// keeps at + 4 within data.
QByteArray withLe32(QByteArray data, qsizetype at, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        data[at + i] = char(value >> (8 * i));
    return data;
}

// The 16-bit form of withLe32, on a copy as well: 0x0102 becomes 02 01.
QByteArray withLe16(QByteArray data, qsizetype at, quint16 value)
{
    data[at] = char(value);
    data[at + 1] = char(value >> 8);
    return data;
}

// Where the first record after the header starts.
qsizetype firstEmfRecord(const QByteArray &emf)
{
    // An EMF record keeps its byte size at offset 4; the header is the first record, so its own
    // size is where the next one starts.
    return qsizetype(qFromLittleEndian<quint32>(emf.constData() + 4));
}

// Steps from record to record by the size at offset 4 until it passes the end and returns where
// the last record began, the end record in a well-formed file. Every size must be nonzero, or the
// walk does not advance.
qsizetype lastEmfRecord(const QByteArray &emf)
{
    qsizetype at = firstEmfRecord(emf);
    qsizetype last = at;
    while (at < emf.size()) {
        last = at;
        at += qFromLittleEndian<quint32>(emf.constData() + at + 4);
    }
    return last;
}

// The WMF header is 18 bytes after any placeable header of `header` bytes; each record keeps its
// size in 16-bit words at offset 0, so a record of size 3 takes 6 bytes. Returns where the last
// record starts.
qsizetype lastWmfRecord(const QByteArray &wmf, qsizetype header)
{
    qsizetype at = header + 18;
    qsizetype last = at;
    while (at < wmf.size()) {
        last = at;
        at += 2 * qsizetype(qFromLittleEndian<quint32>(wmf.constData() + at));
    }
    return last;
}

// A helper that misbehaves the first time it is started and is the real
// one from then on: the program must get over it without a restart of its own.
QStringList firstRunThen(const QString &flag, const QString &firstRun)
{
    // %1 is the flag file, %2 the real helper, %3 the misbehaviour: the first start finds no flag,
    // creates it with `: >` and misbehaves; every later start finds the flag and execs the real
    // helper in place of the shell.
    const QString script =
        QStringLiteral("if [ -e '%1' ]; then exec '%2'; fi; : > '%1'; %3").arg(flag, Helper, firstRun);
    // Arguments for /bin/sh, which the tests pass as the helper program.
    return {QStringLiteral("-c"), script};
}

// A helper that starts only once the gate file is there: until the test
// opens it, every picture asked of it is still being drawn.
QStringList gatedHelper(const QString &gate)
{
    // Polls for the gate every 20 ms and only then execs the real helper, so the helper process is
    // started but answers nothing until openGate.
    return {QStringLiteral("-c"),
            QStringLiteral("while [ ! -e '%1' ]; do sleep 0.02; done; exec '%2'").arg(gate, Helper)};
}

// Opening for writing creates the empty gate file; the QFile closes it when it goes out of scope.
// A failing QVERIFY here only leaves this function, the test goes on with the failure recorded.
void openGate(const QString &gate)
{
    QFile file(gate);
    QVERIFY(file.open(QIODevice::WriteOnly));
}

// The chart EMF shown at a width of its own: each width is a picture of its own.
QByteArray chartAt(int goalWidth)
{
    // A bare \pict group with no \rtf1 around it, so noteWith can put several in one note; only
    // \picwgoal changes, the height goal stays 3401 twips.
    return "{\\pict\\emfblip\\picw7999\\pich5999\\picwgoal" + QByteArray::number(goalWidth) + "\\pichgoal3401\n"
        + hexLines(fixture("metafile_chart.emf"), 128) + "}";
}

// One paragraph, "Chart " and then one chart per width in the order given.
QByteArray noteWith(std::initializer_list<int> goalWidths)
{
    QByteArray rtf = "{\\rtf1 Chart ";
    for (const int width : goalWidths)
        rtf += chartAt(width);
    return rtf + "\\par}";
}

// Twips to pixels at 96 per inch, 15 twips each: 4535 gives 302.33, drawn 302 wide; 3000 gives
// 200. The height is always 227 because chartAt keeps \pichgoal3401 (226.73, rounded).
QSize drawnSize(int goalWidth)
{
    return {int(std::lround(goalWidth / 15.0)), 227};
}

// The sizes of the images PictureImage returns for each picture, in document order; a waiting
// picture gives the 48 × 48 placeholder size.
QList<QSize> imageSizes(const QTextDocument &doc)
{
    QList<QSize> sizes;
    for (const QTextImageFormat &format : picturesIn(doc))
        sizes << PictureImage(doc, format).size();
    return sizes;
}

// Little-endian fields, as metafiles and bitmaps spell them.
QByteArray le16s(std::initializer_list<int> values)
{
    // Each value becomes two bytes, low byte first.
    QByteArray out;
    for (const int v : values)
        out += char(v & 0xff), out += char((v >> 8) & 0xff);
    return out;
}

// Takes qint64 so values such as 0xffffffff fit; negative heights keep their low 32 bits in two's
// complement, -2 giving FE FF FF FF.
QByteArray le32s(std::initializer_list<qint64> values)
{
    QByteArray out;
    for (const qint64 v : values)
        for (int i = 0; i < 4; ++i)
            out += char((v >> (8 * i)) & 0xff);
    return out;
}

// A BITMAPINFOHEADER; its colour table and pixels follow it.
QByteArray bitmapHeader(qint64 width, qint64 height, int bitCount, int compression = 0, qint64 colours = 0)
{
    // 40 bytes in all: size 40, width, height (negative means rows from the top), one plane, bit
    // count, then compression, image size, two resolutions, colours used and colours important,
    // the last left 0.
    return le32s({40, width, height}) + le16s({1, bitCount}) + le32s({compression, 0, 0, 0, colours, 0});
}

// A WMF without placeable header whose one record, before the end, is `function` with `params`.
QByteArray wmfOf(int function, const QByteArray &params)
{
    // Parameters are padded to whole 16-bit words, since WMF records are measured in words.
    QByteArray record = params;
    if (record.size() % 2)
        record += '\0';
    // Three words for the record's own 32-bit size and its function word, then the parameters: 10
    // parameter bytes make 8 words.
    const qint64 recordWords = 3 + record.size() / 2;
    record = le32s({recordWords}) + le16s({function}) + record;
    // Nine header words, the one record and the three-word end record: with 10 parameter bytes, 9
    // + 8 + 3 = 20 words.
    const qint64 words = 9 + recordWords + 3;
    // Header fields in order: type 1, header size 9 words, version 0x0300, file size in words, no
    // objects, largest record (the only one) and a zero word, then the record and the end record
    // of size 3 and function 0.
    return le16s({1, 9, 0x0300}) + le32s({words}) + le16s({0}) + le32s({recordWords}) + le16s({0}) + record + le32s({3})
        + le16s({0});
}

// The 32-bit raster operation that every bitmap record here starts its parameters with.
const QByteArray Copy = le32s({0x00CC0020});
// The fields of META_DIBSTRETCHBLT between the raster operation and the bitmap.
const QByteArray StretchPlaces = le16s({2, 2, 0, 0, 100, 100, 0, 0});

// A META_DIBSTRETCHBLT record, as the rows built with it are named, around `bitmap`.
QByteArray dibStretchBlt(const QByteArray &bitmap)
{
    return wmfOf(0x0B41, Copy + StretchPlaces + bitmap);
}

// The chart EMF with one more record before its end.
QByteArray emfWith(const QByteArray &record)
{
    // Uses the chart as a well-formed frame, so only the added record decides whether the check
    // passes.
    QByteArray emf = fixture("metafile_chart.emf");
    // The new record goes right before the end record, which must stay last.
    const qsizetype eof = lastEmfRecord(emf);
    emf.insert(eof, record);
    // Offsets 48 and 52 of the EMF header hold the file's byte count and record count; both are
    // updated so the header still describes the longer file.
    emf = withLe32(emf, 48, quint32(emf.size()));
    return withLe32(emf, 52, qFromLittleEndian<quint32>(emf.constData() + 52) + 1);
}

// EMR_STRETCHDIBITS of a bitmap whose header and colours are `header`, its pixels `bits`.
QByteArray stretchDiBits(const QByteArray &header, const QByteArray &bits, qint64 bitsAt = -1)
{
    // Twenty 32-bit fields before the bitmap, 80 bytes; the header, then the pixels, follow at
    // once.
    const qint64 fixed = 80;
    const qint64 size = fixed + header.size() + bits.size();
    // Fields in order: type 81, record size, bounds, destination and source origins, a 2 × 2
    // source, where the header lies and its size, where the pixels lie (or `bitsAt`) and their
    // size, colour usage, the raster operation and a 100 × 100 destination.
    return le32s({81,
                  size,
                  0,
                  0,
                  100,
                  100,
                  0,
                  0,
                  0,
                  0,
                  2,
                  2,
                  fixed,
                  header.size(),
                  bitsAt < 0 ? fixed + header.size() : bitsAt,
                  bits.size(),
                  0,
                  0x00CC0020,
                  100,
                  100})
        + header + bits;
}

// The bitmap records a picture may hold, honest and lying; the 130-byte file
// that made libwmf ask for 4 GB among them.
void addBitmapRows()
{
    // Two rows of two 32-bit pixels, 16 bytes. Each row gives whether the bytes are an EMF, the
    // bytes, and whether the check must pass.
    const QByteArray pixels2x2 = QByteArray(16, '\x7f');
    QTest::addRow("WMF bitmap claiming 65535 x 65535, the file") << false << fixture("huge_bitmap.wmf") << false;
    QTest::addRow("WMF bitmap of 2 x 2") << false << dibStretchBlt(bitmapHeader(2, 2, 32) + pixels2x2) << true;
    QTest::addRow("WMF bitmap claiming 65535 x 65535")
        << false << dibStretchBlt(bitmapHeader(65535, 65535, 32) + pixels2x2) << false;
    QTest::addRow("WMF bitmap one row short") << false << dibStretchBlt(bitmapHeader(2, 3, 32) + pixels2x2) << false;
    // Three 24-bit pixels take 9 bytes, padded to 12 per row, so two rows need 24 bytes; the next
    // row gives only the unpadded 18.
    QTest::addRow("WMF bitmap with padded rows")
        << false << dibStretchBlt(bitmapHeader(3, 2, 24) + QByteArray(24, 'p')) << true;
    QTest::addRow("WMF bitmap without its rows' padding")
        << false << dibStretchBlt(bitmapHeader(3, 2, 24) + QByteArray(18, 'p')) << false;
    QTest::addRow("WMF bitmap from the top") << false << dibStretchBlt(bitmapHeader(2, -2, 32) + pixels2x2) << true;
    QTest::addRow("WMF bitmap from the top, claiming 65535 rows")
        << false << dibStretchBlt(bitmapHeader(2, -65535, 32) + pixels2x2) << false;
    QTest::addRow("WMF bitmap of no width") << false << dibStretchBlt(bitmapHeader(0, 2, 32) + pixels2x2) << false;
    QTest::addRow("WMF bitmap header of a wrong size")
        << false << dibStretchBlt(withLe32(bitmapHeader(2, 2, 32), 0, 20) + pixels2x2) << false;
    QTest::addRow("WMF bitmap of an unknown depth")
        << false << dibStretchBlt(bitmapHeader(2, 2, 7) + pixels2x2) << false;
    QTest::addRow("WMF bitmap claiming four thousand million colours")
        << false << dibStretchBlt(bitmapHeader(2, 2, 32, 0, 0xffffffff) + pixels2x2) << false;
    // One bit per pixel with no colour count means two colour entries of 4 bytes; 8 pixels take 1
    // byte, padded to 4, so two rows are 8 bytes.
    QTest::addRow("WMF bitmap with its colour table")
        << false << dibStretchBlt(bitmapHeader(8, 2, 1) + QByteArray(8, 'c') + QByteArray(8, 'b')) << true;
    QTest::addRow("WMF bitmap without its colour table")
        << false << dibStretchBlt(bitmapHeader(8, 2, 1) + QByteArray(8, 'b')) << false;
    QTest::addRow("WMF run-length bitmap of 16 x 16")
        << false << dibStretchBlt(bitmapHeader(16, 16, 8, 1) + QByteArray(1024, 'c') + le16s({0x0110, 0x0100})) << true;
    QTest::addRow("WMF run-length bitmap claiming 65535 x 65535")
        << false << dibStretchBlt(bitmapHeader(65535, 65535, 8, 1) + QByteArray(1024, 'c') + le16s({0x0110, 0x0100}))
        << false;
    // 20000 one-bit pixels are 2500 bytes a row, already a multiple of 4, and all 1000 rows are
    // there: 20 million pixels, refused for their number alone.
    QTest::addRow("WMF bitmap all there, but of more pixels than any picture")
        << false << dibStretchBlt(bitmapHeader(20000, 1000, 1) + QByteArray(8, 'c') + QByteArray(2500 * 1000, 'b'))
        << false;
    // The 12-byte header with 16-bit width and height; two 24-bit pixels take 6 bytes, padded to
    // 8, so two rows fill the 16 bytes.
    QTest::addRow("WMF old-style bitmap header")
        << false << dibStretchBlt(le32s({12}) + le16s({2, 2, 1, 24}) + QByteArray(16, 'p')) << true;
    QTest::addRow("WMF old-style bitmap header claiming 65535 x 65535")
        << false << dibStretchBlt(le32s({12}) + le16s({65535, 65535, 1, 24}) + QByteArray(16, 'p')) << false;
    QTest::addRow("META_DIBBITBLT claiming 65535 x 65535")
        << false << wmfOf(0x0940, Copy + le16s({0, 0, 2, 2, 0, 0}) + bitmapHeader(65535, 65535, 32) + pixels2x2)
        << false;
    // One word more than the row above and no bitmap at all; a record with nothing to decode
    // passes.
    QTest::addRow("META_DIBBITBLT without a bitmap")
        << false << wmfOf(0x0940, Copy + le16s({0, 0, 0, 2, 2, 0, 0})) << true;
    QTest::addRow("META_STRETCHDIB claiming 65535 x 65535")
        << false << wmfOf(0x0F43, Copy + le16s({0}) + StretchPlaces + bitmapHeader(65535, 65535, 32) + pixels2x2)
        << false;
    QTest::addRow("META_STRETCHDIB of 2 x 2")
        << false << wmfOf(0x0F43, Copy + le16s({0}) + StretchPlaces + bitmapHeader(2, 2, 32) + pixels2x2) << true;
    // The second word names the scan lines carried: 2 of a 2 × 1000 bitmap, and the 16 pixel bytes
    // hold exactly those two rows.
    QTest::addRow("META_SETDIBTODEV with the two scan lines it names")
        << false << wmfOf(0x0D33, le16s({0, 2, 0, 0, 0, 1000, 2, 0, 0}) + bitmapHeader(2, 1000, 32) + pixels2x2)
        << true;
    QTest::addRow("META_SETDIBTODEV naming more scan lines than it carries")
        << false << wmfOf(0x0D33, le16s({0, 1000, 0, 0, 0, 1000, 2, 0, 0}) + bitmapHeader(2, 1000, 32) + pixels2x2)
        << false;
    QTest::addRow("META_DIBCREATEPATTERNBRUSH claiming 65535 x 65535")
        << false << wmfOf(0x0142, le16s({3, 0}) + bitmapHeader(65535, 65535, 32) + pixels2x2) << false;
    QTest::addRow("META_DIBCREATEPATTERNBRUSH of 2 x 2")
        << false << wmfOf(0x0142, le16s({3, 0}) + bitmapHeader(2, 2, 32) + pixels2x2) << true;
    QTest::addRow("META_STRETCHBLT with a 16-bit bitmap")
        << false << wmfOf(0x0B23, Copy + StretchPlaces + le16s({0, 2, 2, 8}) + QByteArray("\x01\x20", 2) + pixels2x2)
        << true;
    QTest::addRow("META_STRETCHBLT with a 16-bit bitmap claiming 32767 rows")
        << false
        << wmfOf(0x0B23, Copy + StretchPlaces + le16s({0, 2, 32767, 8}) + QByteArray("\x01\x20", 2) + pixels2x2)
        << false;
    // Ends three words after the raster operation, before any bitmap header.
    QTest::addRow("WMF bitmap record cut before its bitmap")
        << false << wmfOf(0x0F43, Copy + le16s({0, 2, 2})) << false;

    QTest::addRow("EMF bitmap of 2 x 2") << true << emfWith(stretchDiBits(bitmapHeader(2, 2, 32), pixels2x2)) << true;
    QTest::addRow("EMF bitmap claiming 65535 x 65535")
        << true << emfWith(stretchDiBits(bitmapHeader(65535, 65535, 32), pixels2x2)) << false;
    QTest::addRow("EMF bitmap with fewer pixels than it claims")
        << true << emfWith(stretchDiBits(bitmapHeader(2, 3, 32), pixels2x2)) << false;
    // Points the pixels far past the end of the record while their size stays 16.
    QTest::addRow("EMF bitmap whose pixels lie outside its record")
        << true << emfWith(stretchDiBits(bitmapHeader(2, 2, 32), pixels2x2, 0x7ffffff0)) << false;
    // Type 81 with a size of 20 bytes, shorter than the 80 fixed bytes the record needs.
    QTest::addRow("EMF bitmap record cut short") << true << emfWith(le32s({81, 20, 0, 0, 0})) << false;
    // A 100-byte EMR_BITBLT of 25 fields that, as its name says, has no source; with no bitmap to
    // look at it must still pass.
    QTest::addRow("EMR_BITBLT without a source")
        << true << emfWith(le32s({76,         100, 0, 0,          2, 2, 0, 0, 2, 2, 0x00F00021, 0, 0,
                                  0x3f800000, 0,   0, 0x3f800000, 0, 0, 0, 0, 0, 0, 0,          0}))
        << true;
}

} // namespace

// QTest runs init before each test function and cleanupTestCase once after the last one; the _data
// functions fill the rows their test is run with.
class TestMetafile : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanupTestCase();
    void showsMetafiles_data();
    void showsMetafiles();
    void writesMetafilesAsTheyCame();
    void showsAPastedMetafile();
    void keepsWithinThePixelBudget();
    void checksInput_data();
    void checksInput();
    void badInputShowsAPlaceholder_data();
    void badInputShowsAPlaceholder();
    void survivesABrokenHelper_data();
    void survivesABrokenHelper();
    void shownNoteDrawsItsMetafilesLater();
    void latePicturesOnlyReachDocumentsThatStillShowThem();
    void shutDownGivesUpThePictureInHand();
    void splittingANoteDrawsNothing();
};

// Several tests change the helper and the timeout, so every test starts again from the real helper
// and the long limit.
void TestMetafile::init()
{
    SetMetafileHelper(Helper);
    SetMetafileTimeout(DrawingTimeoutMs);
}

void TestMetafile::cleanupTestCase()
{
    // An empty path unsets the helper once all tests are done.
    SetMetafileHelper(QString());
}

void TestMetafile::showsMetafiles_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QSizeF>("shown");
    QTest::addColumn<QSize>("drawn");

    // The goal size in twips over 15: about 302.33 × 226.73.
    const QSizeF chart(4535 / 15.0, 3401 / 15.0);
    QTest::addRow("EMF note") << fixture("metafile_chart_emf.rtf") << chart << QSize(302, 227);
    QTest::addRow("WMF note, as word processors embed it")
        << fixture("metafile_chart_wmf.rtf") << chart << QSize(302, 227);
    QTest::addRow("WMF with a placeable header")
        << pict("\\wmetafile8" + ChartWords, fixture("metafile_chart.wmf")) << chart << QSize(302, 227);
    QTest::addRow("EMF at half the size")
        << pict("\\emfblip\\picw7999\\pich5999\\picwgoal2268\\pichgoal1701", fixture("metafile_chart.emf"))
        << QSizeF(2268 / 15.0, 1701 / 15.0) << QSize(151, 113);
    // 90000 and 67500 twips are shown at 6000 × 4500, while the drawing is held to 4096 wide,
    // keeping the 4:3 shape, hence 3072 high.
    QTest::addRow("EMF larger than the helper draws: drawn smaller, shown at its size")
        << pict("\\emfblip\\picw7999\\pich5999\\picwgoal90000\\pichgoal67500", fixture("metafile_chart.emf"))
        << QSizeF(6000, 4500) << QSize(4096, 3072);
}

void TestMetafile::showsMetafiles()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QSizeF, shown);
    QFETCH(QSize, drawn);

    // read draws at once here, no drawing mode being set on the document.
    const auto doc = read(rtf);
    const QList<QTextImageFormat> pictures = picturesIn(*doc);
    QCOMPARE(pictures.size(), 1);
    const QTextImageFormat &format = pictures.first();
    QVERIFY2(!isPlaceholder(format), qPrintable(format.name()));
    QCOMPARE(QSizeF(format.width(), format.height()), shown);
    const QImage image = PictureImage(*doc, format);
    QCOMPARE(image.size(), drawn);

    // The bars of the chart (8 × 6 cm), the axis and the page left clear, where they are at any size.
    const struct
    {
        double x, y; // centimetres
        QRgb colour;
    } samples[] = {{2.25, 3.75, 0xffdc143c},
                   {4.25, 3.25, 0xff228b22},
                   {6.25, 4.25, 0xff4682b4},
                   {1.25, 4.5, 0},
                   {3.25, 4.5, 0},
                   {5.25, 4.5, 0},
                   {7.5, 0.3, 0}};
    for (const auto &sample : samples) {
        // Centimetres scaled to the drawn image: at 302 × 227 the first sample (2.25, 3.75) lands
        // on pixel (84, 141).
        const QPoint at(int(sample.x / 8 * drawn.width()), int(sample.y / 6 * drawn.height()));
        // Compared as ARGB names, so a colour where the page must stay clear fails even if only
        // its alpha differs.
        QCOMPARE(QColor::fromRgba(image.pixel(at)).name(QColor::HexArgb),
                 QColor::fromRgba(sample.colour).name(QColor::HexArgb));
    }
    // One centimetre in, at half height, where the axis line must be dark.
    const QColor axis(image.pixel(int(1.0 / 8 * drawn.width()), drawn.height() / 2));
    QVERIFY2(axis.lightness() < 128, qPrintable(axis.name()));
}

// The bytes and the words that name them go back as they came; read again,
// the picture shows again.
void TestMetafile::writesMetafilesAsTheyCame()
{
    const QByteArray emf = fixture("metafile_chart.emf");
    const QByteArray words = "\\emfblip" + ChartWords;
    const auto doc = read(pict(words, emf));
    const QByteArray rtf = WriteRtf(*doc);
    QVERIFY(rtf.contains("{\\pict" + words));
    // Line breaks are dropped because the hex is split over lines; the match is on lowercase hex,
    // as toHex gives it.
    QVERIFY(QByteArray(rtf).replace("\n", "").replace("\r", "").contains(emf.toHex()));

    const auto again = read(rtf);
    const QList<QTextImageFormat> pictures = picturesIn(*again);
    QCOMPARE(pictures.size(), 1);
    // The picture's data property keeps the metafile bytes themselves, not the drawn image.
    QCOMPARE(pictures.first().property(PictureProperty::Data).toByteArray(), emf);
    QVERIFY(!isPlaceholder(pictures.first()));
    // The picture read back draws to the same pixels as the first one.
    QCOMPARE(pixelsOf(PictureImage(*again, pictures.first())), pixelsOf(PictureImage(*doc, picturesIn(*doc).first())));
}

// What a Windows program puts on the clipboard shows as soon as it is pasted.
void TestMetafile::showsAPastedMetafile()
{
    QTextDocument doc;
    QTextCursor cursor(&doc);
    QMimeData mime;
    // The clipboard format under which the EMF bytes arrive.
    mime.setData(QStringLiteral("image/x-emf"), fixture("metafile_chart.emf"));
    QVERIFY(PasteIntoNote(cursor, mime).inserted);
    const QList<QTextImageFormat> pictures = picturesIn(doc);
    QCOMPARE(pictures.size(), 1);
    QVERIFY2(!isPlaceholder(pictures.first()), qPrintable(pictures.first().name()));
    QVERIFY(!PictureImage(doc, pictures.first()).isNull());
}

// Drawn metafiles count against the same budget of pixels as decoded pictures.
void TestMetafile::keepsWithinThePixelBudget()
{
    QTextDocument doc;
    PictureSource source;
    source.data = fixture("metafile_chart.emf");
    source.tag = "\\emfblip";
    source.goalWidth = 4535;
    source.goalHeight = 3401;
    // Exactly the 302 × 227 pixels the first drawing takes, so after it the budget must be 0.
    qint64 budget = 302 * 227;
    QVERIFY(!isPlaceholder(PreparePicture(doc, source, budget)));
    QCOMPARE(budget, 0);
    source.goalWidth = 4500; // another size is another picture
    const QTextImageFormat second = PreparePicture(doc, source, budget);
    // With nothing left, the next picture gets a placeholder yet keeps its width of 4500 / 15 =
    // 300 and its bytes, so it can be written back unchanged.
    QVERIFY(isPlaceholder(second));
    QCOMPARE(second.width(), 300.0);
    QCOMPARE(second.property(PictureProperty::Data).toByteArray(), source.data);
}

void TestMetafile::checksInput_data()
{
    QTest::addColumn<bool>("emf");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("ok");

    const QByteArray emf = fixture("metafile_chart.emf");
    const QByteArray wmf = fixture("metafile_chart.wmf"); // placeable
    // The placeable header takes the first 22 bytes; the rest is a plain WMF.
    const QByteArray bare = wmf.mid(22);
    const qsizetype first = firstEmfRecord(emf);
    const qsizetype eof = lastEmfRecord(emf);

    QTest::addRow("EMF") << true << emf << true;
    QTest::addRow("EMF with bytes after it") << true << emf + QByteArray(100, 'x') << true;
    QTest::addRow("EMF cut short") << true << emf.left(emf.size() - 4) << false;
    QTest::addRow("EMF header only") << true << emf.left(first) << false;
    // Offset 4 is the header's own size; 0x10000 reaches past the file.
    QTest::addRow("EMF header larger than the file") << true << withLe32(emf, 4, 0x10000) << false;
    QTest::addRow("EMF header of an odd size") << true << withLe32(emf, 4, quint32(first) + 2) << false;
    QTest::addRow("EMF record of no size") << true << withLe32(emf, first + 4, 0) << false;
    QTest::addRow("EMF record past the end") << true << withLe32(emf, first + 4, 0x7ffffff0) << false;
    QTest::addRow("EMF unknown record") << true << withLe32(emf, first, 0x4000) << false;
    QTest::addRow("EMF second header") << true << withLe32(emf, first, 1) << false;
    QTest::addRow("EMF without an end record") << true << withLe32(emf, eof, 33) << false;
    // Sets the frame's right edge (offset 32) to its left edge (offset 24), leaving no width.
    QTest::addRow("EMF empty frame") << true << withLe32(emf, 32, qFromLittleEndian<quint32>(emf.constData() + 24))
                                     << false;
    QTest::addRow("EMF huge bounds") << true << withLe32(emf, 16, 0x7fffffff) << false;
    // Offset 64 is where the header says its description lies.
    QTest::addRow("EMF description outside its header") << true << withLe32(emf, 64, 0x10000) << false;
    QTest::addRow("WMF read as EMF") << true << wmf << false;

    QTest::addRow("placeable WMF") << false << wmf << true;
    QTest::addRow("WMF without placeable header") << false << bare << true;
    QByteArray padded = bare + QByteArray(4, '\0');
    // Offset 6 holds the file size in words, updated so the four zero bytes count as part of the
    // file.
    padded = withLe32(padded, 6, quint32(padded.size() / 2));
    QTest::addRow("WMF with words after its end record") << false << padded << true;
    QTest::addRow("WMF cut short") << false << bare.left(bare.size() - 2) << false;
    QTest::addRow("placeable header alone") << false << wmf.left(22) << false;
    // In the placeable header offsets 10 and 14 are read here as its size and its units, as the
    // row names say.
    QTest::addRow("placeable header of no size") << false << withLe16(wmf, 10, 0) << false;
    QTest::addRow("placeable header without units") << false << withLe16(wmf, 14, 0) << false;
    QTest::addRow("WMF header of a wrong size") << false << withLe16(bare, 2, 10) << false;
    QTest::addRow("WMF of an unknown version") << false << withLe16(bare, 4, 0x200) << false;
    // States the byte count as a word count, twice the real size.
    QTest::addRow("WMF larger than stated") << false << withLe32(bare, 6, quint32(bare.size())) << false;
    // The largest record, kept in the WMF header at offset 12.
    const quint32 largest = qFromLittleEndian<quint32>(bare.constData() + 12);
    QTest::addRow("WMF record past the largest") << false << withLe32(bare, 18, largest + 1) << false;
    // Two words, less than the three a record's size and function already take.
    QTest::addRow("WMF record below its header") << false << withLe32(bare, 18, 2) << false;
    // Replaces the function word of the end record.
    QTest::addRow("WMF without an end record") << false << withLe16(bare, lastWmfRecord(bare, 0) + 4, 0x0102) << false;
    QTest::addRow("RTF's fake metafile") << false << metafileBytes(1) << false;
    QTest::addRow("nothing") << false << QByteArray() << false;
    addBitmapRows();
}

// The walk over headers and records that stands between outside bytes and the libraries.
void TestMetafile::checksInput()
{
    QFETCH(bool, emf);
    QFETCH(QByteArray, data);
    QFETCH(bool, ok);
    // CheckMetafile takes raw unsigned bytes and a size; check.why is printed whichever way the
    // result differs from the row.
    const auto *bytes = reinterpret_cast<const unsigned char *>(data.constData());
    const MetafileCheck check = CheckMetafile(emf ? MetafileType::Emf : MetafileType::Wmf, bytes, size_t(data.size()));
    QVERIFY2(check.ok == ok, check.why);
}

void TestMetafile::badInputShowsAPlaceholder_data()
{
    QTest::addColumn<QByteArray>("words");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("mayShow");

    const QByteArray emf = fixture("metafile_chart.emf");
    const QByteArray wmf = fixture("metafile_chart.wmf").mid(22);
    // A fixed formula fills the noise, so every run sees the same bytes.
    QByteArray noise(4096, Qt::Uninitialized);
    for (qsizetype i = 0; i < noise.size(); ++i)
        noise[i] = char(i * 7919 % 251);
    QTest::addRow("RTF's fake metafile") << QByteArray("\\wmetafile8\\picw2540\\pich1270") << metafileBytes(3) << false;
    QTest::addRow("EMF header then noise") << QByteArray("\\emfblip") << emf.left(firstEmfRecord(emf)) + noise << false;
    QTest::addRow("EMF cut in half") << QByteArray("\\emfblip") << emf.left(emf.size() / 2) << false;
    QTest::addRow("WMF cut in half") << QByteArray("\\wmetafile8") << wmf.left(wmf.size() / 2) << false;
    QTest::addRow("EMF records of no size")
        << QByteArray("\\emfblip") << withLe32(emf, firstEmfRecord(emf) + 4, 0) << false;
    // Well formed records whose contents lie: for the library and the helper's limits.
    QByteArray lying = emf;
    // Every record but the end record, while 12 bytes fit before it, has its first field after
    // type and size set to 0x7fffffff; the sizes stay, so the file still passes the walk.
    for (qsizetype at = firstEmfRecord(emf); at + 12 <= lastEmfRecord(emf);
         at += qFromLittleEndian<quint32>(emf.constData() + at + 4))
        lying = withLe32(lying, at + 8, 0x7fffffff);
    QTest::addRow("EMF records full of huge numbers") << QByteArray("\\emfblip") << lying << true;
    QByteArray lyingWmf = wmf;
    // The same for WMF: each record before the end record gets its first parameter word, after the
    // size and function, set to 0x7fff.
    for (qsizetype at = 18; at + 8 <= lastWmfRecord(wmf, 0);
         at += 2 * qsizetype(qFromLittleEndian<quint32>(wmf.constData() + at)))
        lyingWmf = withLe16(lyingWmf, at + 6, 0x7fff);
    QTest::addRow("WMF records full of huge numbers") << QByteArray("\\wmetafile8") << lyingWmf << true;
    QTest::addRow("WMF bitmap claiming 65535 x 65535")
        << QByteArray("\\wmetafile8") << fixture("huge_bitmap.wmf") << false;
}

// Bytes that fail the checks show the placeholder; of well-formed records
// that lie, the library makes what it can. Either way the note is read and
// the helper goes on.
void TestMetafile::badInputShowsAPlaceholder()
{
    QFETCH(QByteArray, words);
    QFETCH(QByteArray, data);
    QFETCH(bool, mayShow);
    // Bad bytes must not keep the long limit; it is put back below before the check that the
    // helper still works.
    SetMetafileTimeout(3000);

    // 1500 twips are 100 pixels each way, the only size a picture drawn from lying records may
    // have.
    const auto doc = read(pict(words + "\\picwgoal1500\\pichgoal1500", data));
    const QList<QTextImageFormat> pictures = picturesIn(*doc);
    QCOMPARE(pictures.size(), 1);
    const QImage image = PictureImage(*doc, pictures.first());
    QVERIFY(isPlaceholder(pictures.first()) || (mayShow && image.size() == QSize(100, 100)));
    // Placeholder or not, the picture keeps its bytes for writing back.
    QCOMPARE(pictures.first().property(PictureProperty::Data).toByteArray(), data);

    SetMetafileTimeout(DrawingTimeoutMs);
    // Emptied so the chart below is really drawn by the helper and not taken from the cache.
    ClearMetafileCache();
    QVERIFY(!RenderMetafile(PictureKind::Emf, fixture("metafile_chart.emf"), QSize(80, 60)).isNull());
}

void TestMetafile::survivesABrokenHelper_data()
{
    // What the helper does the first time it is started; none at all when empty.
    QTest::addColumn<QString>("firstRun");

    // An empty row makes the test point at a program that does not exist.
    QTest::addRow("missing") << QString();
    QTest::addRow("exits at once") << QStringLiteral("exit 0");
    QTest::addRow("crashes at once") << QStringLiteral("kill -SEGV $$");
    QTest::addRow("crashes reading the picture") << QStringLiteral("head -c 100 > /dev/null; kill -SEGV $$");
    QTest::addRow("hangs") << QStringLiteral("exec sleep 60");
    QTest::addRow("hangs after reading") << QStringLiteral("cat > /dev/null");
    QTest::addRow("answers garbage") << QStringLiteral("head -c 100 > /dev/null; head -c 200000 /dev/zero; sleep 60");
    QTest::addRow("answers its own request") << QStringLiteral("exec cat");
    QTest::addRow("answers too large a picture")
        << QStringLiteral("head -c 20 > /dev/null; printf 'RvM1\\0\\0\\0\\0'; "
                          "printf '\\377\\377\\0\\0\\377\\377\\0\\0\\374\\377\\377\\17'; sleep 60");
}

// The picture gives way to a placeholder within the time limit, and the next
// picture is drawn by a new helper.
void TestMetafile::survivesABrokenHelper()
{
    QFETCH(QString, firstRun);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // The flag lives in a new temporary folder, so every row starts with a first run that
    // misbehaves.
    if (firstRun.isEmpty())
        SetMetafileHelper(QStringLiteral("/nonexistent/ravelstock-metafile"));
    else
        SetMetafileHelper(QStringLiteral("/bin/sh"),
                          firstRunThen(folder.filePath(QStringLiteral("started")), firstRun));
    SetMetafileTimeout(HangTimeoutMs);

    const QByteArray rtf = fixture("metafile_chart_emf.rtf");
    QElapsedTimer timer;
    timer.start();
    const auto doc = read(rtf);
    // Reading must give up within the limit plus two seconds of slack.
    QVERIFY(timer.elapsed() < HangTimeoutMs + 2000);
    QVERIFY(isPlaceholder(picturesIn(*doc).first()));
    // Even as a placeholder the picture writes back its original words.
    QVERIFY(WriteRtf(*doc).contains("\\emfblip\\picw7999\\pich5999\\picwgoal4535\\pichgoal3401"));

    // A helper that does not exist never recovers, so there is no second drawing to check.
    if (firstRun.isEmpty())
        return;
    SetMetafileTimeout(DrawingTimeoutMs);
    // This start finds the flag and runs the real helper.
    const QImage next = RenderMetafile(PictureKind::Emf, fixture("metafile_chart.emf"), QSize(80, 60));
    QCOMPARE(next.size(), QSize(80, 60));
}

// Reading returns at once with placeholders; the pictures come in one after
// another, and the note shown again takes them from the cache.
void TestMetafile::shownNoteDrawsItsMetafilesLater()
{
    QTemporaryDir folder;
    const QString gate = folder.filePath(QStringLiteral("gate"));
    SetMetafileHelper(QStringLiteral("/bin/sh"), gatedHelper(gate));
    const QSize placeholder(48, 48);
    // Two charts, 302 and 200 pixels wide, as drawnSize gives.
    const QByteArray note = noteWith({4535, 3000});

    QTextDocument doc;
    SetMetafileDrawing(doc, MetafileDrawing::Later);
    QCOMPARE(MetafileDrawingOf(doc), MetafileDrawing::Later);
    ReadRtf(doc, note);
    QCOMPARE(imageSizes(doc), (QList<QSize> {placeholder, placeholder}));
    // Both pictures wait, since the helper is held at the gate.
    QCOMPARE(MetafilesWaiting(), 2);
    for (const QTextImageFormat &format : picturesIn(doc))
        QVERIFY2(!isPlaceholder(format), "the picture waits under its own name");
    // Written while it waits, the note keeps its pictures' bytes.
    QVERIFY(QByteArray(WriteRtf(doc)).replace("\n", "").contains(fixture("metafile_chart.emf").toHex()));

    openGate(gate);
    // QTRY polls and runs events until both images have their drawn sizes or the limit passes.
    QTRY_COMPARE_WITH_TIMEOUT(imageSizes(doc), (QList<QSize> {drawnSize(4535), drawnSize(3000)}), DrawingTimeoutMs);
    QCOMPARE(MetafilesWaiting(), 0);
    const QImage drawn = PictureImage(doc, picturesIn(doc).first());
    // The same bar colour as the first sample in showsMetafiles.
    QCOMPARE(QColor::fromRgba(drawn.pixel(int(2.25 / 8 * drawn.width()), int(3.75 / 6 * drawn.height()))),
             QColor(0xdc, 0x14, 0x3c));

    QTextDocument again;
    SetMetafileDrawing(again, MetafileDrawing::Later);
    ReadRtf(again, note);
    // Both drawings are already in the cache, so nothing waits and the sizes match at once.
    QCOMPARE(MetafilesWaiting(), 0);
    QCOMPARE(imageSizes(again), imageSizes(doc));
}

// A document read again, cleared or deleted before its pictures come: the
// picture being drawn is kept for later, those only queued are never drawn.
void TestMetafile::latePicturesOnlyReachDocumentsThatStillShowThem()
{
    QTemporaryDir folder;
    const QString gate = folder.filePath(QStringLiteral("gate"));
    SetMetafileHelper(QStringLiteral("/bin/sh"), gatedHelper(gate));
    const QByteArray emf = fixture("metafile_chart.emf");

    QTextDocument shown;
    SetMetafileDrawing(shown, MetafileDrawing::Later);
    // Charts 300 and 200 pixels wide; the helper stays at the gate until openGate.
    ReadRtf(shown, noteWith({4500, 3000}));
    QCoreApplication::processEvents(); // the first goes to the helper, the second waits
    auto deleted = std::make_unique<QTextDocument>();
    SetMetafileDrawing(*deleted, MetafileDrawing::Later);
    ReadRtf(*deleted, noteWith({4500, 2400}));
    QTextDocument cleared;
    SetMetafileDrawing(cleared, MetafileDrawing::Later);
    ReadRtf(cleared, noteWith({1800}));
    QCOMPARE(MetafilesWaiting(), 4);

    // Reading the document again replaces its pictures with a single 100-pixel chart.
    ReadRtf(shown, noteWith({1500}));
    deleted.reset();
    cleared.clear();
    openGate(gate);
    // Only the picture the document still shows reaches it.
    QTRY_COMPARE_WITH_TIMEOUT(imageSizes(shown), QList<QSize> {drawnSize(1500)}, DrawingTimeoutMs);
    QTRY_COMPARE(MetafilesWaiting(), 0);
    // The 300-pixel drawing was already with the helper, so it is finished and cached.
    QVERIFY(CachedMetafile(PictureKind::Emf, emf, drawnSize(4500)).has_value());
    // These were only queued, so none was drawn.
    for (const int width : {3000, 2400, 1800})
        QVERIFY2(!CachedMetafile(PictureKind::Emf, emf, drawnSize(width)), qPrintable(QString::number(width)));
    // The cleared document gains nothing from late pictures.
    QVERIFY(cleared.isEmpty());
}

// The program ends without waiting for a picture that hangs its helper.
void TestMetafile::shutDownGivesUpThePictureInHand()
{
    QTemporaryDir folder;
    const QString started = folder.filePath(QStringLiteral("started"));
    // The helper marks its start and then sleeps, so it never answers.
    SetMetafileHelper(QStringLiteral("/bin/sh"),
                      {QStringLiteral("-c"), QStringLiteral(": > '%1'; exec sleep 600").arg(started)});
    // With ten minutes of timeout, only shutDown can end the drawing during the test.
    SetMetafileTimeout(600000);
    MetafileHelper helper;
    std::atomic<bool> done = false;
    // Starts with a value so the test can see the render set it to nothing.
    std::optional<QImage> answer = QImage(1, 1, QImage::Format_ARGB32);
    // The drawing blocks, so it runs on its own thread while the test shuts the helper down; done
    // is atomic because this thread writes it and the test polls it.
    std::thread drawing([&] {
        answer = RenderMetafileWith(helper, PictureKind::Emf, fixture("metafile_chart.emf"), QSize(80, 60));
        done = true;
    });
    // Waits until the helper is running, so the shutdown hits a drawing in progress.
    QTRY_VERIFY(QFile::exists(started));
    helper.shutDown();
    QTRY_VERIFY_WITH_TIMEOUT(done, 20000);
    drawing.join();
    QVERIFY(!answer);
    // After shutDown a further render also gives nothing, and nothing is cached.
    QVERIFY(!RenderMetafileWith(helper, PictureKind::Emf, fixture("metafile_chart.emf"), QSize(80, 60)));
    QVERIFY(!CachedMetafile(PictureKind::Emf, fixture("metafile_chart.emf"), QSize(80, 60)));
}

// Showing a note splits its content file first; that reading is written
// again at once and must neither wait for a helper nor change the picture.
void TestMetafile::splittingANoteDrawsNothing()
{
    QTemporaryDir folder;
    const QString started = folder.filePath(QStringLiteral("started"));
    // The helper leaves a marker file when started, so the test can tell whether splitting ran it.
    SetMetafileHelper(QStringLiteral("/bin/sh"),
                      {QStringLiteral("-c"), QStringLiteral(": > '%1'; exec '%2'").arg(started, Helper)});
    const QByteArray emf = fixture("metafile_chart.emf");
    QByteArray note;
    QByteArray question;
    SplitQuestionAndNote(noteWith({4535}), note, question);
    // No marker: splitting never started the helper.
    QVERIFY(!QFile::exists(started));
    QVERIFY(question.isEmpty());
    QVERIFY(note.contains("{\\pict\\emfblip" + ChartWords));
    QVERIFY(QByteArray(note).replace("\n", "").replace("\r", "").contains(emf.toHex()));
    // Read normally the split note does draw, at 302 × 227.
    QCOMPARE(imageSizes(*read(note)), QList<QSize> {drawnSize(4535)});
}

// Creates the application object and runs the test functions above.
QTEST_MAIN(TestMetafile)
#include "test_metafile.moc"
