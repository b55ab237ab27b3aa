// Paste and drop into a note: what each kind of clipboard content becomes,
// what survives a save (RTF written and read back), which offer wins, the
// note's own look under pasted HTML, dropped files, and bounds that hostile
// content cannot get past.

#include "app_error.h"
#include "html_clean.h"
#include "paste.h"
#include "rich_text.h"
#include "rtf_picture.h"
#include "rtf_reader.h"
#include "rtf_writer.h"
#include "test_rtf_support.h"

#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextList>
#include <QTextTable>
#include <QUrl>

#include <algorithm>
#include <memory>
#include <sys/stat.h>

using namespace rtftest;

namespace {

// Reads a test input from the paste folder under TEST_DATA_DIR. A file that cannot be opened stops
// the whole run through qFatal, so a test never goes on with empty bytes that would fail for an
// unrelated reason.
QByteArray fixture(const char *name)
{
    // TEST_DATA_DIR is a string literal, so it joins "/paste/" at compile time before the file
    // name is appended.
    QFile file(QStringLiteral(TEST_DATA_DIR "/paste/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", name);
    return file.readAll();
}

// The smallest GIF: one white pixel. Qt reads GIF but does not write it.
const QByteArray Gif("GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff!\xf9\x04\x01\x00\x00\x00\x00,"
                     "\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02D\x01\x00;",
                     43);

// A 4 by 3 red picture as PNG bytes. Its size is what the "\picw4\pich3" picture tags expect
// further down. The bytes also serve as a reference that stored picture data is compared against.
QByteArray redPng()
{
    return imageBytes(testImage(4, 3, Qt::red), "PNG");
}

// Inlines the PNG as a base64 data: address, so pasted HTML can carry a picture that needs no file
// and no network.
QString dataAddress(const QByteArray &png)
{
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}

QString listStyleName(QTextListFormat::Style style)
{
    switch (style) {
    case QTextListFormat::ListDisc:
        return QStringLiteral("disc");
    case QTextListFormat::ListCircle:
        return QStringLiteral("circle");
    case QTextListFormat::ListSquare:
        return QStringLiteral("square");
    case QTextListFormat::ListDecimal:
        return QStringLiteral("decimal");
    case QTextListFormat::ListLowerAlpha:
        return QStringLiteral("a");
    case QTextListFormat::ListUpperAlpha:
        return QStringLiteral("A");
    case QTextListFormat::ListLowerRoman:
        return QStringLiteral("i");
    case QTextListFormat::ListUpperRoman:
        return QStringLiteral("I");
    default:
        return QStringLiteral("?");
    }
}

// Clipboard content of the kinds named, each under its usual type.
void offer(QMimeData &mime, const QStringList &kinds)
{
    // Each kind sets one format. A later kind of the same MIME type replaces an earlier one, since
    // setText, setHtml and setData each hold one value per type. "broken png" keeps only the first
    // 12 bytes of a valid PNG: the data is labelled PNG but cannot decode.
    for (const QString &kind : kinds) {
        // An unknown kind aborts the run through qFatal, so a mistyped data row cannot quietly
        // offer nothing.
        if (kind == u"text")
            mime.setText(QStringLiteral("from text"));
        else if (kind == u"crlf text")
            mime.setText(QStringLiteral("plain one\r\nplain two"));
        else if (kind == u"html")
            mime.setHtml(QStringLiteral("<p>from <b>HTML</b></p>"));
        else if (kind == u"rich html")
            mime.setHtml(QStringLiteral("<p><span style=\"font-size:30pt\">Big</span> <b>bold</b><img "
                                        "src=\"x.png\"></p><p>next</p><table><tr><td>cell</table>"));
        else if (kind == u"web image html")
            mime.setHtml(QStringLiteral("<meta charset=\"utf-8\"><img src=\"https://example.org/cat.png\"/>"));
        else if (kind == u"rtf")
            mime.setData(QStringLiteral("text/rtf"), "{\\rtf1 from RTF}");
        else if (kind == u"rich rtf")
            mime.setData(QStringLiteral("text/rtf"), "{\\rtf1 {\\b rich} text\\par line}");
        else if (kind == u"fake rtf")
            mime.setData(QStringLiteral("text/rtf"), "from nowhere");
        else if (kind == u"png")
            mime.setData(QStringLiteral("image/png"), redPng());
        else if (kind == u"broken png")
            mime.setData(QStringLiteral("image/png"), redPng().left(12));
        else if (kind == u"jpeg")
            mime.setData(QStringLiteral("image/jpeg"), imageBytes(testImage(8, 6, Qt::blue), "JPEG"));
        else if (kind == u"image")
            mime.setImageData(testImage(5, 5, Qt::yellow));
        else
            qFatal("no such kind: %s", qPrintable(kind));
    }
}

// Depth-first walk over child frames that collects every table, including tables nested inside
// cells. A table is listed before the tables inside it, so first() is the outer one.
QList<QTextTable *> tablesIn(const QTextFrame *frame)
{
    QList<QTextTable *> out;
    for (QTextFrame *child : frame->childFrames()) {
        if (auto *table = qobject_cast<QTextTable *>(child))
            out << table;
        // The walk goes into every child frame, tables included, because a nested table is a child
        // frame of the outer table.
        out << tablesIn(child);
    }
    return out;
}

// What a reader of the note sees of its structure.
struct Shape
{
    // QTextDocument::blockCount, which also counts the blocks of table cells.
    int blocks = 0;
    QString lists; // the style of each list, in order
    QString table; // rows x columns of the first table
    QString bold; // the first bold run
    QString link; // the first link's address
    // Counts picture characters, not fragments, because neighbouring pictures with one format can
    // share a fragment.
    int pictures = 0;
    QString text;

    // Defaulted equality compares every field, so one QCOMPARE of two Shapes catches a change in
    // any of them. toString below prints both sides when they differ.
    bool operator==(const Shape &) const = default;
};

// Builds the Shape in one pass over the blocks for lists, links, bold and pictures. Tables come
// from a separate walk over the frames, and the text from the support helper plainText.
Shape shapeOf(const QTextDocument &doc)
{
    Shape shape;
    shape.blocks = doc.blockCount();
    QList<const QTextList *> lists;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        // A list spans many blocks, so it is recorded only once, at its first item. A nested list
        // therefore comes after its parent: "<ul><li>a<ol type=i>…" gives "disc i".
        if (const QTextList *list = block.textList(); list && !lists.contains(list)) {
            lists << list;
            shape.lists +=
                (shape.lists.isEmpty() ? QString() : QStringLiteral(" ")) + listStyleName(list->format().style());
        }
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat f = fragment.charFormat();
            // The first link is taken whatever else the run carries, so a linked picture still
            // yields the address.
            if (shape.link.isEmpty() && !f.anchorHref().isEmpty())
                shape.link = f.anchorHref();
            // A picture run is never taken as the bold run, even when its format carries a heavy
            // weight, because of the else.
            if (f.isImageFormat())
                shape.pictures += fragment.length();
            else if (shape.bold.isEmpty() && f.fontWeight() >= QFont::DemiBold)
                shape.bold = fragment.text();
        }
    }
    // The table shape is the row and column count of the first table found. For example, a table
    // of three rows whose widest row has two cells gives "3x2".
    if (const QList<QTextTable *> tables = tablesIn(doc.rootFrame()); !tables.isEmpty())
        shape.table = QStringLiteral("%1x%2").arg(tables.first()->rows()).arg(tables.first()->columns());
    shape.text = plainText(doc);
    return shape;
}

// QTest uses this overload to print Shapes in a failed QCOMPARE. The char buffer from
// QTest::toString is freed by QTest. The first .arg fills %1, the four-argument form fills %2 to
// %5 in one step, and the last two fill %6 and %7.
char *toString(const Shape &s)
{
    return QTest::toString(QStringLiteral("blocks %1, lists [%2], table [%3], bold [%4], link [%5], pictures %6, "
                                          "text [%7]")
                               .arg(s.blocks)
                               .arg(s.lists, s.table, s.bold, s.link)
                               .arg(s.pictures)
                               .arg(s.text));
}

// Pastes into a fresh document from CreateHiddenEditor with the cursor at its start. The
// PasteResult is copied out only when the caller asks for it.
std::unique_ptr<QTextDocument> paste(const QMimeData &mime, PasteResult *result = nullptr)
{
    std::unique_ptr<QTextDocument> doc = CreateHiddenEditor();
    QTextCursor cursor(doc.get());
    const PasteResult r = PasteIntoNote(cursor, mime);
    if (result)
        *result = r;
    return doc;
}

// Offers exactly one MIME type, so the data under test cannot lose to another offer.
std::unique_ptr<QTextDocument> pasteOne(const QString &type, const QByteArray &data, PasteResult *result = nullptr)
{
    QMimeData mime;
    mime.setData(type, data);
    return paste(mime, result);
}

// Stands in for a save and a reopen: the document is written as RTF and read back into a new
// editor document, so comparisons show what a saved note keeps.
std::unique_ptr<QTextDocument> roundTrip(const QTextDocument &doc)
{
    std::unique_ptr<QTextDocument> again = CreateHiddenEditor();
    ReadRtf(*again, WriteRtf(doc));
    return again;
}

// The deepest nesting of tables and the widest table of a document.
void tableBounds(const QTextFrame *frame, int depth, int &deepest, int &widest)
{
    // Depth counts tables only. A frame that is not a table passes the current depth to its
    // children unchanged. A table in a cell of a table in a cell of a table gives deepest 3.
    for (QTextFrame *child : frame->childFrames()) {
        const auto *table = qobject_cast<QTextTable *>(child);
        if (table) {
            deepest = std::max(deepest, depth + 1);
            widest = std::max(widest, table->columns());
        }
        tableBounds(child, depth + (table ? 1 : 0), deepest, widest);
    }
}

// Takes the list format's indent as the nesting depth and returns the largest over all blocks, or
// 0 when the document has no list.
int deepestList(const QTextDocument &doc)
{
    int deepest = 0;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        if (const QTextList *list = block.textList())
            deepest = std::max(deepest, list->format().indent());
    }
    return deepest;
}

// Finds the first run whose text contains the given text, not one equal to it. With no match it
// returns an empty format, so a later property check fails cleanly instead of crashing.
QTextCharFormat firstRunFormat(const QTextDocument &doc, const QString &text)
{
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().text().contains(text))
                return it.fragment().charFormat();
        }
    }
    return {};
}

// Creates a file in the temporary folder and stops the run through qFatal if it cannot be opened
// or is written short, so each test starts from the exact bytes it asked for.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

} // namespace

// QTest runs each private slot as a test. A slot ending in _data supplies the rows for the slot of
// the same name without the suffix.
class TestPaste : public QObject
{
    Q_OBJECT

private slots:
    void keepsTheShapeThroughASave_data();
    void keepsTheShapeThroughASave();
    void takesTheBestOffer_data();
    void takesTheBestOffer();
    void htmlTakesTheNoteLook_data();
    void htmlTakesTheNoteLook();
    void cleanedHtmlPointsNowhere_data();
    void cleanedHtmlPointsNowhere();
    void readsOnlyLocalPictureFiles();
    void firstPastedParagraphKeepsItsFormat();
    void pageBreaksAreDropped();
    void plainTextPaste_data();
    void plainTextPaste();
    void droppedFiles_data();
    void droppedFiles();
    void droppedFilesAreAllOrNothing();
    void refusesWhatIsTooLarge();
    void hostileHtmlStaysBounded_data();
    void hostileHtmlStaysBounded();
    void reportsPicturesLeftOut();
};

// Each row has a MIME type, the bytes offered, the Shape expected both before and after a save,
// and how many web pictures the paste should report as left out.
void TestPaste::keepsTheShapeThroughASave_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<Shape>("shape");
    QTest::addColumn<int>("remote");

    // U+FFFC stands for the pasted picture. Several list items keep a trailing space in the
    // expected text.
    const QString article = QStringLiteral("Cell biology\n"
                                           "The mitochondrion makes most of the cell’s energy; see the article.\n"
                                           "Outer membrane \nInner membrane \nMatrix \nGlycolysis \nKrebs cycle \n"
                                           "Organelle\nRole\nFound in\nNucleus\nHolds the DNA\nEukaryotes\n"
                                           "A red square: \uFFFC\nGreek αβγ, Cyrillic жизнь.");
    // The Shape fields in order are blocks, lists, table, bold, link, pictures and text. 15
    // blocks: one for each of the 15 lines of the article, which hold a disc list of three items,
    // a decimal list of two, and the six cells of the 2x3 table.
    QTest::addRow("LibreOffice RTF")
        << "text/rtf" << fixture("libreoffice.rtf")
        << Shape {15, "disc decimal", "2x3", "Cell biology", "https://en.wikipedia.org/wiki/Mitochondrion", 1, article}
        << 0;
    // RTF under application/rtf is expected to paste just as it does under text/rtf.
    QTest::addRow("RTF as application/rtf")
        << "application/rtf" << QByteArray("{\\rtf1\\ansi {\\b Bold} and plain\\par second}")
        << Shape {2, {}, {}, "Bold", {}, 0, "Bold and plain\nsecond"} << 0;
    // Under text/richtext an RTF field is expected to paste as a link: the HYPERLINK instruction
    // gives the address and the field result "here" gives the visible text.
    QTest::addRow("RTF as text/richtext")
        << "text/richtext"
        << QByteArray("{\\rtf1\\ansi{\\field{\\*\\fldinst HYPERLINK \"https://example.org/\"}"
                      "{\\fldrslt here}}}")
        << Shape {1, {}, {}, {}, "https://example.org/", 0, "here"} << 0;
    // The fragment holds 12 blocks, one for each line, and the six lines from "Part" to "enzymes"
    // are the 3x2 table. The drawing is inlined and stays. The photograph is on the web, so the
    // text ends after "and a photograph: " and the row expects 1 remote picture.
    const QString fragment = QStringLiteral(
        "Structure\n"
        "A mitochondrion has an outer and an inner membrane; the inner one folds into cristae. Its DNA is "
        "circular — Größe ≈ 16 kb.\nOuter membrane\nIntermembrane space\nInner membrane\n"
        "Part\nProteins\nOuter membrane\nporins\nMatrix\nenzymes\nDrawing: \uFFFC and a photograph: ");
    QTest::addRow("browser's HTML") << "text/html" << fixture("browser_fragment.html")
                                    << Shape {12, "disc",  "3x2", "outer", "https://en.wikipedia.org/wiki/Crista",
                                              1,  fragment}
                                    << 1;
    // An ol of type i inside a ul item gives two lists. The outer one is met first, so the lists
    // read "disc i", and there are four item blocks.
    QTest::addRow("nested lists") << "text/html"
                                  << QByteArray("<ul><li>a<ol type=\"i\"><li>b</li><li>c</li></ol></li><li>d</li></ul>")
                                  << Shape {4, "disc i", {}, {}, {}, 0, "a\nb\nc\nd"} << 0;
    // The last row has one cell, yet the table is still two columns wide because of the colspan=2
    // head. The bold run is "head".
    QTest::addRow("table with spans")
        << "text/html"
        << QByteArray("<table><tr><td colspan=2><b>head</b></td></tr><tr><td>1</td><td>2</td></tr>"
                      "<tr><td>3</td></tr></table>")
        << Shape {7, {}, "3x2", "head", {}, 0, "\nhead\n1\n2\n3\n\n"} << 0;
    // A picture wrapped in a link keeps both the picture and the link address.
    QTest::addRow("picture inside a link") << "text/html"
                                           << (QStringLiteral("<a href=\"https://example.org/big\"><img src=\"")
                                               + dataAddress(redPng()) + QStringLiteral("\"></a> text"))
                                                  .toUtf8()
                                           << Shape {1, {}, {}, {}, "https://example.org/big", 1, "\uFFFC text"} << 0;
    // The web picture is dropped with no replacement character, leaving "before after" with its
    // single space, and it is counted as one remote picture.
    QTest::addRow("web picture left out")
        << "text/html" << QByteArray("<p>before <img src=\"https://example.org/a.png\"> after</p>")
        << Shape {1, {}, {}, {}, {}, 0, "before after"} << 1;
    // A pasted picture alone makes one block holding one replacement character.
    QTest::addRow("PNG") << "image/png" << redPng() << Shape {1, {}, {}, {}, {}, 1, "\uFFFC"} << 0;
    QTest::addRow("JPEG") << "image/jpeg" << imageBytes(testImage(8, 6, Qt::blue), "JPEG")
                          << Shape {1, {}, {}, {}, {}, 1, "\uFFFC"} << 0;
    // GIF is included because Qt can read it but cannot write it, and the picture must still be
    // there after the save.
    QTest::addRow("GIF") << "image/gif" << Gif << Shape {1, {}, {}, {}, {}, 1, "\uFFFC"} << 0;
    // CR LF, a lone CR and a lone LF each end a line, so the four words become four blocks.
    QTest::addRow("plain text lines") << "text/plain" << QByteArray("one\r\ntwo\rthree\nfour")
                                      << Shape {4, {}, {}, {}, {}, 0, "one\ntwo\nthree\nfour"} << 0;
}

// What a paste puts into the note, and that the note keeps it once saved.
void TestPaste::keepsTheShapeThroughASave()
{
    QFETCH(QString, type);
    QFETCH(QByteArray, data);
    QFETCH(Shape, shape);
    QFETCH(int, remote);

    PasteResult result;
    const std::unique_ptr<QTextDocument> doc = pasteOne(type, data, &result);
    // Every row must insert something and lose no picture. Only the remote count varies by row.
    QVERIFY(result.inserted);
    QCOMPARE(result.remotePictures, remote);
    QCOMPARE(result.lostPictures, 0);
    QCOMPARE(shapeOf(*doc), shape);
    // The same Shape must come back from the RTF round trip, so nothing the paste made is lost
    // when the note is saved.
    const std::unique_ptr<QTextDocument> saved = roundTrip(*doc);
    QCOMPARE(shapeOf(*saved), shape);
    // Tables are as wide in the editor as they will be once shown again.
    const auto tables = [](const QTextDocument &document) {
        QStringList out;
        for (const QTextFrame *frame : document.rootFrame()->childFrames())
            if (const auto *table = qobject_cast<const QTextTable *>(frame))
                out << tableOf(*table);
        return out;
    };
    QCOMPARE(tables(*doc), tables(*saved));
}

// Each row has the kinds put on the clipboard, the plain text the note should then hold, the
// picture tag of the first run (empty when it is not a picture), and the expected remote picture
// count.
void TestPaste::takesTheBestOffer_data()
{
    QTest::addColumn<QStringList>("offered");
    QTest::addColumn<QString>("text"); // what the note holds afterwards
    QTest::addColumn<QByteArray>("pictureTag");
    QTest::addColumn<int>("remote");

    // With text, HTML and RTF all offered, RTF is expected to win.
    QTest::addRow("RTF before HTML and text") << QStringList {"text", "html", "rtf"} << "from RTF" << QByteArray() << 0;
    // HTML beats a PNG offered with it.
    QTest::addRow("HTML before a picture") << QStringList {"png", "html"} << "from HTML" << QByteArray() << 0;
    QTest::addRow("HTML before text") << QStringList {"text", "html"} << "from HTML" << QByteArray() << 0;
    // Data under text/rtf that is not RTF at all does not win, and the HTML offer is taken
    // instead.
    QTest::addRow("not RTF, so HTML") << QStringList {"fake rtf", "html"} << "from HTML" << QByteArray() << 0;
    // A browser's "Copy Image": its HTML holds nothing but the picture's web address.
    QTest::addRow("copied web image") << QStringList {"web image html", "png"}
                                      << QString(QChar::ObjectReplacementCharacter)
                                      << QByteArray("\\pngblip\\picw4\\pich3") << 0;
    // HTML that holds only a web picture inserts nothing and reports one remote picture.
    QTest::addRow("web image alone") << QStringList {"web image html"} << QString() << QByteArray() << 1;
    // The tag reads 4 by 3, the size of redPng, not the 5 by 5 of the decoded yellow image. This
    // shows the PNG bytes were used ahead of the decoded image.
    QTest::addRow("PNG kept as its bytes before the decoded image")
        << QStringList {"image", "png"} << QString(QChar::ObjectReplacementCharacter)
        << QByteArray("\\pngblip\\picw4\\pich3") << 0;
    // JPEG bytes keep their format: the tag reads jpegblip at 8 by 6.
    QTest::addRow("JPEG kept as its bytes")
        << QStringList {"jpeg", "text"} << QString(QChar::ObjectReplacementCharacter)
        << QByteArray("\\jpegblip\\picw8\\pich6") << 0;
    // An image that is only offered decoded is stored as PNG at its own 5 by 5 size.
    QTest::addRow("decoded image kept as PNG")
        << QStringList {"image", "text"} << QString(QChar::ObjectReplacementCharacter)
        << QByteArray("\\pngblip\\picw5\\pich5") << 0;
    // A PNG that does not decode gives way to the text offer.
    QTest::addRow("broken PNG, so text") << QStringList {"broken png", "text"} << "from text" << QByteArray() << 0;
}

void TestPaste::takesTheBestOffer()
{
    QFETCH(QStringList, offered);
    QFETCH(QString, text);
    QFETCH(QByteArray, pictureTag);
    QFETCH(int, remote);

    QMimeData mime;
    offer(mime, offered);
    // Every row must be pastable, including the web-image-only row, even though that paste inserts
    // nothing.
    QVERIFY(CanPasteIntoNote(mime));
    PasteResult result;
    const std::unique_ptr<QTextDocument> doc = paste(mime, &result);
    // Something counts as inserted exactly when the row expects text.
    QCOMPARE(result.inserted, !text.isEmpty());
    QCOMPARE(result.remotePictures, remote);
    QCOMPARE(plainText(*doc), text);
    // An empty first block has no fragment. In that case an empty format stands in, whose tag
    // property is empty and so matches the empty pictureTag of those rows.
    const QTextCharFormat first =
        doc->begin().begin().atEnd() ? QTextCharFormat() : doc->begin().begin().fragment().charFormat();
    QCOMPARE(first.property(PictureProperty::Tag).toByteArray(), pictureTag);
}

void TestPaste::htmlTakesTheNoteLook_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("style"); // as rtftest::styleOf shows it, the note being Liberation Serif 13

    // A font family set by the page is dropped, and the note's font is used.
    QTest::addRow("the note's font") << "<span style=\"font-family: Roboto\">word</span>"
                                     << "word"
                                     << "Liberation Serif 13";
    // CSS pixels become points at 3/4 of a pixel: 20px gives 15pt.
    QTest::addRow("pixels as points") << "<span style=\"font-size: 20px\">word</span>"
                                      << "word"
                                      << "Liberation Serif 15";
    QTest::addRow("points kept") << "<p style=\"font-size: 9pt\">word</p>"
                                 << "word"
                                 << "Liberation Serif 9";
    // The em is taken from the size set around it: 16px is 12pt, and 1.5em of that is 18pt.
    QTest::addRow("em of a size set around")
        << "<div style=\"font-size: 16px\"><span style=\"font-size: 1.5em\">word</span></div>"
        << "word"
        << "Liberation Serif 18";
    // A heading is sized from the note's own size: h1 gives 26, twice the note's 13, and is bold.
    QTest::addRow("heading from the note's size") << "<h1>word</h1>"
                                                  << "word"
                                                  << "Liberation Serif 26 b";
    // Inside a 12pt block, h2 gives 18, which is 1.5 times 12.
    QTest::addRow("heading in a sized block") << "<div style=\"font-size: 12pt\"><h2>word</h2></div>"
                                              << "word"
                                              << "Liberation Serif 18 b";
    QTest::addRow("small") << "<small>word</small>"
                           << "word"
                           << "Liberation Serif 10.5";
    // Code text keeps a fixed-pitch family instead of the note's font.
    QTest::addRow("code stays fixed pitch") << "<code>word</code>"
                                            << "word"
                                            << "Courier New 13";
    QTest::addRow("styles kept") << "<b><i><u><s>word</s></u></i></b>"
                                 << "word"
                                 << "Liberation Serif 13 b i u s";
    QTest::addRow("superscript") << "x<sup>word</sup>"
                                 << "word"
                                 << "Liberation Serif 13 sup";
    QTest::addRow("colours kept") << "<span style=\"color: rgb(200, 0, 0); background-color: #ffff00\">word</span>"
                                  << "word"
                                  << "Liberation Serif 13 fg#c80000 bg#ffff00";
    // A near-black text colour and a white background on the page are dropped, so the text follows
    // the note's own colours.
    QTest::addRow("page ink and paper dropped")
        << "<p style=\"color: rgb(32, 33, 34); background-color: rgb(255, 255, 255)\">word</p>"
        << "word"
        << "Liberation Serif 13";
    // Black set explicitly inside red text is kept, because without it the word would turn red.
    QTest::addRow("black kept inside red")
        << "<span style=\"color: red\">a <span style=\"color: #000\">word</span></span>"
        << "word"
        << "Liberation Serif 13 fg#000000";
    // The font element's colour is kept but its face is not.
    QTest::addRow("font colour") << "<font color=\"#0000ff\" face=\"Comic Sans MS\">word</font>"
                                 << "word"
                                 << "Liberation Serif 13 fg#0000ff";
    // A link keeps its underline and address but no colour.
    QTest::addRow("a link keeps no colour, so it follows the theme")
        << "<a href=\"https://example.org/\">word</a>"
        << "word"
        << "Liberation Serif 13 u link:https://example.org/";
    // Text hidden with display: none must not reach the note.
    QTest::addRow("hidden text left out") << "<span style=\"display: none\">secret</span>word"
                                          << "word"
                                          << "Liberation Serif 13";
}

// Pasted HTML keeps its styles but takes the note's font where it sets none
// and drops what would make a note unreadable.
void TestPaste::htmlTakesTheNoteLook()
{
    QFETCH(QString, html);
    QFETCH(QString, word);
    QFETCH(QString, style);

    // The block char format and the char format are both set, so the paste starts in a note whose
    // font is 13pt and which the expected styles name.
    std::unique_ptr<QTextDocument> doc = CreateHiddenEditor();
    QTextCursor cursor(doc.get());
    QTextCharFormat noteFont;
    noteFont.setFontFamilies(QStringList(QStringLiteral("Liberation Serif")));
    noteFont.setFontPointSize(13);
    cursor.setBlockCharFormat(noteFont);
    cursor.setCharFormat(noteFont);
    QMimeData mime;
    mime.setHtml(html);
    QVERIFY(PasteIntoNote(cursor, mime).inserted);
    // The hidden span's text must be absent anywhere in the note, not only in the run that is
    // checked.
    QVERIFY2(!doc->toPlainText().contains(QLatin1String("secret")), qPrintable(doc->toPlainText()));
    // Every run carries its font, so that it keeps it in any document it is copied to.
    const QTextCharFormat format = firstRunFormat(*doc, word);
    // The family and size must be set on the run itself, not just inherited from the document
    // default.
    QVERIFY(format.hasProperty(QTextFormat::FontFamilies));
    QVERIFY(format.hasProperty(QTextFormat::FontPointSize));
    QCOMPARE(styleOf(*doc, format), style);
    // The style, as styleOf shows it, must survive the save unchanged.
    const std::unique_ptr<QTextDocument> saved = roundTrip(*doc);
    QCOMPARE(styleOf(*saved, firstRunFormat(*saved, word)), style);
}

void TestPaste::cleanedHtmlPointsNowhere_data()
{
    // Each row refers to something outside the clipboard, and every row still has "text" as its
    // only visible content.
    QTest::addColumn<QString>("html");

    QTest::addRow("style sheet link") << "<link rel=\"stylesheet\" href=\"file:///etc/passwd\">text";
    QTest::addRow("style sheet import") << "<style>@import url(http://example.org/a.css); p {}</style>text";
    QTest::addRow("background attribute") << "<table background=\"file:///tmp/x.png\"><tr><td>text</td></tr></table>";
    QTest::addRow("background in a style") << "<p style=\"background-image: url(http://example.org/x.png)\">text</p>";
    QTest::addRow("background shorthand") << "<p style=\"background: url('file:///tmp/x.png') red\">text</p>";
    QTest::addRow("list bullet picture")
        << "<ul style=\"list-style-image: url(http://example.org/b.png)\"><li>text</ul>";
    QTest::addRow("script") << "<script src=\"http://example.org/a.js\">document.write('x')</script>text";
    QTest::addRow("frame") << "<iframe src=\"http://example.org/\">fallback</iframe>text";
    QTest::addRow("object") << "<object data=\"file:///tmp/x.svg\"><embed src=\"http://example.org/x\"></object>text";
    QTest::addRow("web picture") << "<img src=\"http://example.org/x.png\" srcset=\"http://example.org/y.png 2x\">text";
    QTest::addRow("picture element") << "<picture><source srcset=\"http://example.org/x.webp\"></picture>text";
    QTest::addRow("script link") << "<a href=\"javascript:fetch('http://example.org/')\">text</a>";
    QTest::addRow("tag soup quotes") << "<p title='a>b' style=\"x:url(http://example.org/)\">text";
}

// Qt's reader would load what these point to; the HTML it is given points nowhere.
void TestPaste::cleanedHtmlPointsNowhere()
{
    // CleanPastedHtml is expected to leave no address of any kind, checked without regard to case,
    // and to collect no pictures, since no row holds a local or inlined one.
    QFETCH(QString, html);
    const CleanHtml clean = CleanPastedHtml(html);
    for (const char *address : {"http", "file:", "url(", "javascript", "<img", "<link", "<style", "<script"})
        QVERIFY2(!clean.html.contains(QLatin1String(address), Qt::CaseInsensitive), qPrintable(clean.html));
    QVERIFY(clean.pictures.empty());
    // The full paste of the same HTML must still show just "text". The script's output, the
    // frame's fallback and any embedded object all leave nothing.
    const std::unique_ptr<QTextDocument> doc = pasteOne(QStringLiteral("text/html"), html.toUtf8());
    QCOMPARE(doc->toPlainText().trimmed(), QStringLiteral("text"));
}

// A picture at a local address is read when it is a regular file holding a
// picture; a pipe, a device, a folder or any other file is left out.
void TestPaste::readsOnlyLocalPictureFiles()
{
    // Seven pictures are offered: a file address and the bare path of a real PNG, a text file, a
    // named pipe, /dev/zero, a folder and a cid: address.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString picture = writeFile(dir, QStringLiteral("red square.png"), redPng());
    const QString text = writeFile(dir, QStringLiteral("secret.txt"), "not a picture");
    const QString pipe = dir.filePath(QStringLiteral("pipe.png"));
    // mkfifo creates a named pipe. Opening it for reading would block with no writer, so the pipe
    // must be refused without being read.
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);

    // The picture's path has a space in it. The file address is fully encoded while the second src
    // is the raw path, so both forms are exercised.
    const QString html = QStringLiteral("<p>1<img src=\"%1\">2<img src=\"%2\">3<img src=\"%3\">4<img src=\"%4\">"
                                        "5<img src=\"%5\">6<img src=\"%6\">7<img src=\"cid:image001.png\"></p>")
                             .arg(QUrl::fromLocalFile(picture).toString(QUrl::FullyEncoded), picture, text, pipe,
                                  QStringLiteral("/dev/zero"), dir.path());
    PasteResult result;
    const std::unique_ptr<QTextDocument> doc = pasteOne(QStringLiteral("text/html"), html.toUtf8(), &result);
    QVERIFY(result.inserted);
    // Only the first two pictures go in. The other five leave just their numbers, and these five
    // are what lostPictures counts.
    QCOMPARE(plainText(*doc), QStringLiteral("1\uFFFC2\uFFFC34567"));
    QCOMPARE(result.lostPictures, 5);
    QCOMPARE(result.remotePictures, 0);
    // The loop runs once, over the first picture. Its stored data must be the file's bytes
    // unchanged and must still decode to an image.
    for (const QTextCharFormat &f : {firstRunFormat(*doc, QStringLiteral("\uFFFC"))}) {
        QVERIFY(f.isImageFormat());
        QCOMPARE(f.property(PictureProperty::Data).toByteArray(), redPng());
        QVERIFY(!PictureImage(*doc, f.toImageFormat()).isNull());
    }
}

// Pasted on a new line, a list's first item stays in the list and a
// heading keeps its alignment, as they would at the start of the note.
void TestPaste::firstPastedParagraphKeepsItsFormat()
{
    // The same content is pasted as HTML and then as RTF: a decimal list of two items followed by
    // a centred paragraph.
    for (const QString &type : {QStringLiteral("text/html"), QStringLiteral("text/rtf")}) {
        std::unique_ptr<QTextDocument> doc = CreateHiddenEditor();
        QTextCursor cursor(doc.get());
        // "before" fills block 0, and the paste starts in the new empty block 1.
        cursor.insertText(QStringLiteral("before"));
        cursor.insertBlock();
        QMimeData mime;
        if (type == u"text/html")
            mime.setHtml(QStringLiteral("<ol><li>one</li><li>two</li></ol><p align=\"center\">after</p>"));
        else
            mime.setData(type,
                         "{\\rtf1{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc0\\levelstartat1"
                         "{\\leveltext\\'02\\'00.;}}\\listid1}}{\\*\\listoverridetable{\\listoverride\\listid1"
                         "\\ls1}}\\pard\\ls1 one\\par\\pard\\ls1 two\\par\\pard\\qc after\\par}");
        QVERIFY(PasteIntoNote(cursor, mime).inserted);
        const QTextBlock one = doc->findBlockByNumber(1);
        QCOMPARE(one.text(), QStringLiteral("one"));
        QVERIFY2(one.textList(), qPrintable(type));
        // "two" must be in the same list as "one", and "one" must be the list's first item, number
        // 0.
        QCOMPARE(one.textList(), one.next().textList());
        QCOMPARE(one.textList()->format().style(), QTextListFormat::ListDecimal);
        QCOMPARE(one.textList()->itemNumber(one), 0);
        // Block 3 is "after", and it keeps its centring.
        QCOMPARE(doc->findBlockByNumber(3).blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
        // The block that was already there must not be pulled into the pasted list.
        QVERIFY(!doc->begin().textList());
    }
}

// A page break in a note starts its answer: a pasted one would split the note anew.
void TestPaste::pageBreaksAreDropped()
{
    // The RTF holds both an explicit page break and a paragraph set to break before it.
    const QByteArray rtf = "{\\rtf1 first\\par\\page second\\par\\pard\\pagebb third}";
    std::unique_ptr<QTextDocument> doc = CreateHiddenEditor();
    QTextCursor cursor(doc.get());
    cursor.insertText(QStringLiteral("question"));
    cursor.insertBlock();
    // Block 1 gets a page break before it, and that break marks where the note's answer starts.
    QTextBlockFormat answer;
    answer.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    cursor.setBlockFormat(answer);
    QMimeData mime;
    mime.setData(QStringLiteral("text/rtf"), rtf);
    QVERIFY(PasteIntoNote(cursor, mime).inserted);
    QCOMPARE(plainText(*doc), QStringLiteral("question\nfirst\nsecond\nthird"));
    // The answer must still start at block 1, with the break kept on the block that already had
    // it.
    QCOMPARE(NoteStartBlock(*doc), 1);
    // From block 2 on, none of the pasted paragraphs may carry a page break.
    for (QTextBlock block = doc->findBlockByNumber(2); block.isValid(); block = block.next())
        QVERIFY(!(block.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore));

    // The RTF offer is removed so that the HTML is taken. Pasted into an empty note, its
    // page-break style must not create an answer start, so NoteStartBlock stays 0.
    mime.setHtml(QStringLiteral("<p>a</p><p style=\"page-break-before: always\">b</p>"));
    mime.removeFormat(QStringLiteral("text/rtf"));
    const std::unique_ptr<QTextDocument> html = paste(mime);
    QCOMPARE(NoteStartBlock(*html), 0);
}

void TestPaste::plainTextPaste_data()
{
    QTest::addColumn<QStringList>("offered");
    QTest::addColumn<QString>("text");

    // When a text offer exists, the plain paste takes it over the HTML, and CR LF becomes a line
    // break.
    QTest::addRow("text before HTML") << QStringList {"rich html", "crlf text"} << "plain one\nplain two";
    // With no text offer, the text comes from the HTML: the sized word and the bold word share a
    // line, and the picture is left out.
    QTest::addRow("text of HTML") << QStringList {"rich html", "rich rtf"} << "Big bold\nnext\ncell";
    QTest::addRow("text of RTF") << QStringList {"rich rtf", "png"} << "rich text\nline";
}

// "Paste as Plain Text": the text only, in the style at the cursor.
void TestPaste::plainTextPaste()
{
    QFETCH(QStringList, offered);
    QFETCH(QString, text);

    QMimeData mime;
    offer(mime, offered);
    std::unique_ptr<QTextDocument> doc = CreateHiddenEditor();
    QTextCursor cursor(doc.get());
    // The cursor's format includes italic, and every pasted run must end up in exactly this style.
    QTextCharFormat typed;
    typed.setFontFamilies(QStringList(QStringLiteral("Liberation Serif")));
    typed.setFontPointSize(13);
    typed.setFontItalic(true);
    cursor.setCharFormat(typed);
    QVERIFY(CanPastePlainTextIntoNote(mime));
    QVERIFY(PastePlainTextIntoNote(cursor, mime));
    QCOMPARE(plainText(*doc), text);
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it)
            QCOMPARE(styleOf(*doc, it.fragment().charFormat()), QStringLiteral("Liberation Serif 13 i"));
    }

    // A picture alone has no text, so it can neither be offered as plain text nor pasted as it.
    QMimeData picture;
    offer(picture, {QStringLiteral("png")});
    QVERIFY(!CanPastePlainTextIntoNote(picture));
    QVERIFY(!PastePlainTextIntoNote(cursor, picture));
}

// Each row has a file name, the file's bytes, the expected text (empty when the drop is refused)
// and the expected picture tag.
void TestPaste::droppedFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text"); // empty: refused with an error naming the file
    QTest::addColumn<QByteArray>("pictureTag");

    QTest::addRow("PNG") << "shot.png" << redPng() << QString(QChar::ObjectReplacementCharacter)
                         << QByteArray("\\pngblip\\picw4\\pich3");
    QTest::addRow("JPEG stays JPEG") << "photo.jpg" << imageBytes(testImage(8, 6, Qt::blue), "JPEG")
                                     << QString(QChar::ObjectReplacementCharacter)
                                     << QByteArray("\\jpegblip\\picw8\\pich6");
    // A BMP is stored as PNG at its own 3 by 2 size.
    QTest::addRow("BMP as PNG") << "old.bmp" << imageBytes(testImage(3, 2, Qt::green), "BMP")
                                << QString(QChar::ObjectReplacementCharacter) << QByteArray("\\pngblip\\picw3\\pich2");
    QTest::addRow("RTF") << "letter.rtf" << QByteArray("{\\rtf1 {\\b Dear} reader\\par bye}") << "Dear reader\nbye"
                         << QByteArray();
    // CR LF in a text file becomes one line break.
    QTest::addRow("text in UTF-8") << "notes.md" << QByteArray("Größe\r\n≈ 16 kb") << "Größe\n≈ 16 kb" << QByteArray();
    // A byte order mark sets the encoding.
    QTest::addRow("text in UTF-16") << "notes.txt"
                                    << QByteArray("\xff\xfe"
                                                  "a\0\xe9\0",
                                                  6)
                                    << "aé" << QByteArray();
    // Bytes that are not UTF-8 in a .txt file are read as Windows-1252.
    QTest::addRow(".txt in Windows-1252")
        << "old.txt" << QByteArray("caf\xe9 \x96 na\xefve") << "café – naïve" << QByteArray();
    QTest::addRow("web page") << "page.html" << QByteArray("<meta charset=\"utf-8\"><ul><li>Größe</li></ul>") << "Größe"
                              << QByteArray();
    QTest::addRow("not text") << "data.bin" << QByteArray("\x00\x01\x02\xff\xfe\x80", 6) << QString() << QByteArray();
    // The first 20 bytes of a PNG do not decode, so the file is refused.
    QTest::addRow("picture that does not read") << "broken.png" << redPng().left(20) << QString() << QByteArray();
    // The same kind of non-UTF-8 bytes in a file that is not .txt is refused instead.
    QTest::addRow("Latin-1 without .txt") << "old.csv" << QByteArray("caf\xe9") << QString() << QByteArray();
}

void TestPaste::droppedFiles()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(QByteArray, pictureTag);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // DroppedFiles must turn the single file address back into exactly the path that was written.
    const QString path = writeFile(dir, name, bytes);
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(path)});
    QCOMPARE(DroppedFiles(mime), QStringList(path));

    std::unique_ptr<QTextDocument> doc = CreateHiddenEditor();
    QTextCursor cursor(doc.get());
    // A refused file must throw an AppError whose message names the file and must leave the note
    // empty.
    if (text.isEmpty()) {
        try {
            DropFilesIntoNote(cursor, {path});
            QFAIL("the file was taken");
        } catch (const AppError &e) {
            QVERIFY2(e.message().contains(name), qPrintable(e.message()));
        }
        QVERIFY(IsRichTextEmpty(*doc));
        return;
    }
    QVERIFY(DropFilesIntoNote(cursor, {path}).inserted);
    QCOMPARE(plainText(*doc), text);
    if (!pictureTag.isEmpty()) {
        const QTextCharFormat picture = firstRunFormat(*doc, QString(QChar::ObjectReplacementCharacter));
        QCOMPARE(picture.property(PictureProperty::Tag).toByteArray(), pictureTag);
        // A BMP is converted, so only the other pictures are checked for bytes kept as dropped.
        if (!name.endsWith(QLatin1String(".bmp")))
            QCOMPARE(picture.property(PictureProperty::Data).toByteArray(), bytes);
    }
}

// Several files go in in their order; one that cannot go in stops them all,
// as does anything but a regular file.
void TestPaste::droppedFilesAreAllOrNothing()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString text = writeFile(dir, QStringLiteral("a.txt"), "words");
    const QString picture = writeFile(dir, QStringLiteral("b.png"), redPng());
    // Bytes that are not text, which the drop is expected to refuse.
    const QString binary = writeFile(dir, QStringLiteral("c.bin"), QByteArray("\0\1\2", 3));
    const QString pipe = dir.filePath(QStringLiteral("d.txt"));
    // The pipe has a .txt name, so it must be told apart by what it is, not by its name.
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // Sparse: the size alone refuses it, nothing of it is read.
    const QString huge = dir.filePath(QStringLiteral("e.txt"));
    {
        QFile file(huge);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // resize extends the empty file to 51 MiB without writing data.
        QVERIFY(file.resize(51LL * 1024 * 1024));
    }

    std::unique_ptr<QTextDocument> doc = CreateHiddenEditor();
    QTextCursor cursor(doc.get());
    // The same file can appear twice, and the files go in in the order given: text, picture, text.
    QVERIFY(DropFilesIntoNote(cursor, {text, picture, text}).inserted);
    QCOMPARE(plainText(*doc), QStringLiteral("words\uFFFCwords"));

    // Each bad path comes last, after two good files. The note must still stay empty, so the good
    // files before it are not inserted either.
    for (const QString &bad : {binary, pipe, dir.path(), huge, dir.filePath(QStringLiteral("missing.txt"))}) {
        std::unique_ptr<QTextDocument> untouched = CreateHiddenEditor();
        QTextCursor at(untouched.get());
        QVERIFY_THROWS_EXCEPTION(AppError, DropFilesIntoNote(at, {text, picture, bad}));
        QVERIFY2(IsRichTextEmpty(*untouched), qPrintable(bad));
    }

    // If any address in a drop is not a local file, DroppedFiles returns nothing at all.
    QMimeData web;
    web.setUrls({QUrl::fromLocalFile(text), QUrl(QStringLiteral("https://example.org/a.png"))});
    QVERIFY(DroppedFiles(web).isEmpty());
}

// More than a note takes is refused as a whole, or left for a smaller offer.
void TestPaste::refusesWhatIsTooLarge()
{
    std::unique_ptr<QTextDocument> doc = CreateHiddenEditor();
    QTextCursor cursor(doc.get());
    QMimeData huge;
    // 26 MiB plus one characters; with UTF-16's two bytes each, the text is over the size the note
    // takes.
    huge.setText(QString(26 * 1024 * 1024 + 1, u'x')); // 50 MB of UTF-16, and a byte more
    // Both the normal paste and the plain paste must throw, and the note must be left as it was.
    QVERIFY_THROWS_EXCEPTION(AppError, PasteIntoNote(cursor, huge));
    QVERIFY_THROWS_EXCEPTION(AppError, PastePlainTextIntoNote(cursor, huge));
    QVERIFY(IsRichTextEmpty(*doc));

    QMimeData page;
    // 2 Mi + 1 copies of an 8-character paragraph, 16,777,224 characters in all, is too much HTML.
    page.setHtml(QStringLiteral("<p>x</p>").repeated(2 * 1024 * 1024 + 1));
    QVERIFY_THROWS_EXCEPTION(AppError, PasteIntoNote(cursor, page));
    // Once a small text offer is added, the paste takes it instead of refusing outright.
    page.setText(QStringLiteral("the page's text"));
    QVERIFY(PasteIntoNote(cursor, page).inserted);
    QCOMPARE(plainText(*doc), QStringLiteral("the page's text"));
}

void TestPaste::hostileHtmlStaysBounded_data()
{
    QTest::addColumn<QString>("html");

    // Each row repeats its piece 100,000 times; a few rows use fewer copies.
    const int n = 100000;
    QTest::addRow("nested div") << QStringLiteral("<div>").repeated(n) + QStringLiteral("x");
    QTest::addRow("nested lists") << QStringLiteral("<ul><li>x").repeated(n);
    QTest::addRow("nested tables") << QStringLiteral("<table><tr><td>x").repeated(n);
    QTest::addRow("nested styled spans") << QStringLiteral("<span style='color:red;font-size:9px'>x").repeated(n);
    QTest::addRow("cell soup") << QStringLiteral("<td>x").repeated(n);
    // Every row asks for 1000 columns and 1000 rows, which must still end up no wider than the
    // bound.
    QTest::addRow("rows of wide spans") << QStringLiteral("<table>")
            + QStringLiteral("<tr><td colspan=1000 rowspan=1000>x").repeated(n);
    // A first row of 200 cells, followed by 10,000 rows of one cell each.
    QTest::addRow("ragged rows") << QStringLiteral("<table>") + QStringLiteral("<tr>")
            + QStringLiteral("<td>x").repeated(200) + QStringLiteral("<tr><td>y").repeated(n / 10);
    QTest::addRow("many tables") << QStringLiteral("<table><tr><td>x</table>").repeated(n);
    // 10,000 inlined copies of the same picture.
    QTest::addRow("many pictures") << QStringLiteral("<img src=\"%1\">").arg(dataAddress(redPng())).repeated(n / 10);
    // A quote that is never closed and a comment that is never closed, each followed by a long
    // tail.
    QTest::addRow("unclosed quote") << QStringLiteral("<p title='") + QStringLiteral("x").repeated(n);
    QTest::addRow("unclosed comment") << QStringLiteral("x<!--") + QStringLiteral("<b>").repeated(n);
}

// Hostile HTML goes in within the bounds a note keeps: tables at most three
// deep and 63 columns wide, lists at most nine deep.
void TestPaste::hostileHtmlStaysBounded()
{
    // A table's depth counts only tables, and a list's depth is its format's indent, as in the
    // helpers above.
    QFETCH(QString, html);
    const std::unique_ptr<QTextDocument> doc = pasteOne(QStringLiteral("text/html"), html.toUtf8());
    int deepest = 0;
    int widest = 0;
    tableBounds(doc->rootFrame(), 0, deepest, widest);
    QVERIFY2(deepest <= 3, qPrintable(QString::number(deepest)));
    QVERIFY2(widest <= 63, qPrintable(QString::number(widest)));
    QVERIFY(deepestList(*doc) <= 9);
    // After the save, the note must be empty exactly when the paste left it empty, so bounded
    // content is not lost in writing or reading.
    QCOMPARE(IsRichTextEmpty(*roundTrip(*doc)), IsRichTextEmpty(*doc));
}

// PasteReport gives no text for a result that left nothing out. It uses the singular for one
// picture, the plural otherwise, and joins the web sentence and the unreadable sentence in that
// order.
void TestPaste::reportsPicturesLeftOut()
{
    // A default PasteResult, with nothing inserted and nothing left out.
    QCOMPARE(PasteReport({}), QString());
    PasteResult one;
    one.inserted = true;
    one.remotePictures = 1;
    QCOMPARE(PasteReport(one), QStringLiteral("1 picture on the web was left out."));
    PasteResult both;
    // inserted is left false here, yet the report still lists both counts.
    both.remotePictures = 3;
    both.lostPictures = 2;
    QCOMPARE(PasteReport(both),
             QStringLiteral("3 pictures on the web were left out. 2 pictures could not be read "
                            "and were left out."));
}

// QTEST_MAIN supplies main. The moc output is included because the QObject test class is declared
// in this source file.
QTEST_MAIN(TestPaste)
#include "test_paste.moc"
