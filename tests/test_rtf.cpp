/*
 * Tests the RTF reader and writer against expected results. Hand-written RTF snippets are read
 * into QTextDocuments, and their plain text or describe() lines are compared with values fixed in
 * each _data slot. Documents built at random by generate() are written with WriteRtf, read back,
 * and must give the same description and, when written again, the same bytes. Other tests cover
 * slice-by-slice reading, reading only a first part, inserting at a cursor, writing a range of
 * paragraphs, and joining and splitting a question and a note. Files saved by word processors
 * under the test data folder are checked for given lines in order, then round-tripped through the
 * writer.
 */
#include "app_error.h"
#include "rich_text.h"
#include "rtf_picture.h"
#include "rtf_reader.h"
#include "rtf_writer.h"
#include "test_rtf_support.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QTextList>
#include <QTextTable>

using namespace rtftest;

namespace {

// The caller owns the returned document; the helpers below wrap it in a unique_ptr. The Arial 10
// default font shows only in text the RTF does not format. Read RTF without \fs comes out as Arial
// 12 in the expectations, while text inserted directly into such a document, as in
// insertsAtTheCursor, shows as Arial 10.
QTextDocument *read(const QByteArray &rtf)
{
    auto *doc = new QTextDocument;
    // Documents compared against these, as in readsInSlicesAsAtOnce and readsTheFirstPartOnly, get
    // the same default font so that their describe() lines can agree.
    doc->setDefaultFont(QFont(QStringLiteral("Arial"), 10));
    // An AppError from ReadRtf on input that is not RTF propagates to the calling test.
    ReadRtf(*doc, rtf);
    return doc;
}

// The expectations of readsText show paragraphs joined by \n and a \line break shown as '|' in
// plainText()'s rendering.
QString readText(const QByteArray &rtf)
{
    std::unique_ptr<QTextDocument> doc(read(rtf));
    return plainText(*doc);
}

// describe() gives one line per paragraph, table or run; joining them lets a single QCOMPARE print
// the whole difference.
QString readDescription(const QByteArray &rtf)
{
    std::unique_ptr<QTextDocument> doc(read(rtf));
    return describe(*doc).join(u'\n');
}

// A fixture read into a document, or none when the file cannot be read.
QTextDocument *readFixture(const QString &path)
{
    QFile f(path);
    // A null result makes readsFilesOfWordProcessors fail at its QVERIFY(doc) instead of
    // dereferencing nothing.
    return f.open(QIODevice::ReadOnly) ? read(f.readAll()) : nullptr;
}

// Empty when the expected lines all come in the description, in that order.
QString missingInOrder(const QStringList &lines, const QStringList &expected)
{
    // at is the index just past the previous match. Each expected line must therefore match a
    // later line than the one before it, and an expected line listed twice needs two matching
    // lines.
    qsizetype at = 0;
    for (const QString &line : expected) {
        const qsizetype found = lines.indexOf(line, at);
        // Worked example: lines {P, A, P, B} with expected {P, B} match at 0 and then 3. Expected
        // {B, A} finds B at 3, then looks for A from index 4 and fails.
        if (found < 0)
            return QStringLiteral("missing or out of order: \"%1\"\nread:\n%2").arg(line, lines.join(u'\n'));
        at = found + 1;
    }
    return {};
}

// A picture group as word processors write it.
QByteArray pict(const QByteArray &words, const QByteArray &data, int perLine = 128)
{
    // The newline after the control words puts the hex on lines of its own. perLine goes to
    // hexLines, and the tests vary it (128, 7 and 1 << 20) so that the reader must join hex
    // however it is split across lines.
    return "{\\pict" + words + "\n" + hexLines(data, perLine) + "}";
}

const QString Fonts = QStringLiteral("{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\froman\\fcharset0 Times New Roman;}}");

// A document with every feature the writer knows, drawn from a seed.
void generate(QTextDocument &doc, quint32 seed)
{
    // The seed fixes every choice, so a seed reported by a failing test rebuilds the same
    // document.
    QRandomGenerator rng(seed);
    static const QStringList pieces = {
        QStringLiteral("Hello"),  QStringLiteral(" "),     QStringLiteral("word "),       QStringLiteral("\\"),
        QStringLiteral("{"),      QStringLiteral("}"),     QStringLiteral(";"),           QStringLiteral("é"),
        QStringLiteral("Straße"), QStringLiteral("Ωμέγα"), QStringLiteral("Жук"),         QStringLiteral("漢字かな"),
        QStringLiteral("😀"),      QStringLiteral("\t"),    QString(QChar::LineSeparator), QStringLiteral("\u00a0"),
        QStringLiteral("€"),      QStringLiteral("12"),    QStringLiteral("?"),           QStringLiteral("\\u233"),
        QStringLiteral("ǅ"),      QStringLiteral("²")};
    // The last family name holds a semicolon and braces, the characters that end a name and a
    // group in a font table.
    static const QStringList families = {QStringLiteral("Arial"), QStringLiteral("Times New Roman"),
                                         QStringLiteral("Courier New"), QStringLiteral("Noto Sans CJK JP"),
                                         QStringLiteral("Odd;Name{x}")};
    // 10.5 points checks that half-point sizes survive the trip.
    static const double sizes[] = {8, 9, 10, 10.5, 12, 14, 20, 36};
    static const QColor colours[] = {Qt::red, Qt::blue, QColor(0x12, 0x34, 0x56), Qt::black, Qt::white};
    static const Qt::Alignment alignments[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight, Qt::AlignJustify};

    static const QTextCharFormat::UnderlineStyle underlines[] = {
        QTextCharFormat::SingleUnderline, QTextCharFormat::DashUnderline,  QTextCharFormat::DotLine,
        QTextCharFormat::DashDotLine,     QTextCharFormat::DashDotDotLine, QTextCharFormat::WaveUnderline};
    static const char *const underlineWords[] = {"uldb", "ulth", "ulw", "ulhwave", "ulldash"};
    static const QTextListFormat::Style listStyles[] = {QTextListFormat::ListDisc, QTextListFormat::ListSquare,
                                                        QTextListFormat::ListDecimal, QTextListFormat::ListLowerAlpha,
                                                        QTextListFormat::ListUpperRoman};

    doc.setDefaultFont(QFont(QStringLiteral("Arial"), 10));
    QTextCursor cursor(&doc);
    QList<QTextList *> lists;
    // bounded(6) gives 0 to 5, so there are one to six paragraphs.
    const int blocks = 1 + int(rng.bounded(6));
    for (int b = 0; b < blocks; ++b) {
        QTextBlockFormat bf;
        bf.setAlignment(alignments[rng.bounded(4)]);
        // One paragraph in five breaks the page before it.
        if (rng.bounded(5) == 0)
            bf.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        const bool listed = rng.bounded(4) == 0;
        // One paragraph in four gets margins. bounded(40) - 20 gives a first-line indent from -20
        // to 19, and only paragraphs outside a list receive one.
        if (rng.bounded(4) == 0) {
            bf.setLeftMargin(rng.bounded(60));
            bf.setRightMargin(rng.bounded(30));
            bf.setTopMargin(rng.bounded(20));
            bf.setBottomMargin(rng.bounded(20));
            if (!listed)
                bf.setTextIndent(int(rng.bounded(40)) - 20);
        }
        // An empty document already holds one block, so the first paragraph formats it, and every
        // later one is inserted.
        if (b == 0)
            cursor.setBlockFormat(bf);
        else
            cursor.insertBlock(bf);
        if (listed) {
            // When a list already exists, the paragraph joins one of the earlier lists half the
            // time. This makes lists that are interrupted by other paragraphs and then resume.
            if (!lists.isEmpty() && rng.bounded(2)) {
                lists[rng.bounded(lists.size())]->add(cursor.block());
            } else {
                QTextListFormat lf;
                lf.setStyle(listStyles[rng.bounded(5)]);
                lf.setIndent(1 + int(rng.bounded(3)));
                // Some decimal lists get "(" and ")" around their numbers and a start of 3 held in
                // RtfProperty::ListStart.
                if (lf.style() == QTextListFormat::ListDecimal && rng.bounded(2)) {
                    lf.setNumberPrefix(QStringLiteral("("));
                    lf.setNumberSuffix(QStringLiteral(")"));
                    lf.setProperty(RtfProperty::ListStart, 3);
                }
                // Some disc lists carry their own bullet character in RtfProperty::ListBullet.
                if (lf.style() == QTextListFormat::ListDisc && rng.bounded(2))
                    lf.setProperty(RtfProperty::ListBullet, QStringLiteral("✓"));
                lists << cursor.createList(lf);
            }
        }
        if (rng.bounded(6) == 0) {
            // An empty paragraph whose mark has a size of its own.
            QTextCharFormat mark;
            mark.setFontFamilies(QStringList(families[0]));
            // The size chosen here is all the empty paragraph keeps; describe() shows it as "mark
            // N", as in readsStructure's "P mark 24".
            mark.setFontPointSize(sizes[rng.bounded(8)]);
            cursor.setBlockCharFormat(mark);
            // Skipping the runs leaves this paragraph without any text.
            continue;
        }
        // Zero to five runs per paragraph. Of 24 kinds, 0 to 2 are pictures, 3 is a link, 4 is
        // hidden text, and the rest are formatted text.
        const int runs = int(rng.bounded(6));
        for (int r = 0; r < runs; ++r) {
            const quint32 kind = rng.bounded(24);
            if (kind == 0) {
                // A decodable picture of 2 to 31 pixels on each side, in one of the five colours.
                InsertPicture(cursor,
                              testImage(2 + int(rng.bounded(30)), 2 + int(rng.bounded(30)), colours[rng.bounded(5)]));
                continue;
            }
            if (kind == 1 || kind == 2) {
                PictureSource source;
                // Kind 1 is a JPEG and kind 2 a metafile; tag holds the RTF words that label the
                // data.
                source.data = kind == 1 ? imageBytes(testImage(20, 10, Qt::green), "JPEG", 80)
                                        : metafileBytes(int(rng.bounded(100)));
                source.tag = kind == 1 ? QByteArray("\\jpegblip") : QByteArray("\\wmetafile8\\picw2540\\pich1270");
                // The goal sizes are 15 times 10 to 209. At 15 twips per pixel, which the reader's
                // tests bear out (1500 twips make 100 pixels), each goal is a whole number of
                // pixels from 10 to 209.
                source.goalWidth = 15 * (10 + int(rng.bounded(200)));
                source.goalHeight = 15 * (10 + int(rng.bounded(200)));
                // Each picture gets a fresh budget of 1 << 20, which is 1,048,576.
                qint64 budget = 1 << 20;
                cursor.insertImage(PreparePicture(doc, source, budget));
                continue;
            }
            // One to four random pieces make up the run's text.
            QString text;
            const int n = 1 + int(rng.bounded(4));
            for (int i = 0; i < n; ++i)
                text += pieces[rng.bounded(pieces.size())];
            QTextCharFormat f;
            if (rng.bounded(3))
                f.setFontFamilies(QStringList(families[rng.bounded(families.size())]));
            if (rng.bounded(3))
                f.setFontPointSize(sizes[rng.bounded(8)]);
            if (rng.bounded(3) == 0)
                f.setFontWeight(QFont::Bold);
            // Italic, underline and strikeout are set on every run, to false most of the time.
            f.setFontItalic(rng.bounded(4) == 0);
            f.setFontUnderline(rng.bounded(4) == 0);
            f.setFontStrikeOut(rng.bounded(6) == 0);
            if (rng.bounded(6) == 0)
                f.setVerticalAlignment(rng.bounded(2) ? QTextCharFormat::AlignSuperScript
                                                      : QTextCharFormat::AlignSubScript);
            if (rng.bounded(3) == 0)
                f.setForeground(colours[rng.bounded(5)]);
            if (rng.bounded(5) == 0)
                f.setBackground(colours[rng.bounded(5)]);
            if (rng.bounded(5) == 0) {
                // A random underline style. Single underlines sometimes also carry an RTF
                // underline word in RtfProperty::Underline, which describe() shows after "u", as
                // in "u uldb".
                f.setUnderlineStyle(underlines[rng.bounded(6)]);
                if (f.underlineStyle() == QTextCharFormat::SingleUnderline && rng.bounded(2))
                    f.setProperty(RtfProperty::Underline, QByteArray(underlineWords[rng.bounded(3)]));
            }
            // A link run is underlined and blue on top of its random format. One href holds
            // braces, a semicolon and a backslash, all characters with a meaning in RTF.
            if (kind == 3) {
                f.setAnchor(true);
                f.setAnchorHref(rng.bounded(2) ? QStringLiteral("https://example.org/a?b={1};c=\\d")
                                               : QStringLiteral("mailto:bob@example.org"));
                f.setFontUnderline(true);
                f.setForeground(QColor(0, 0, 255));
            }
            // Hidden text becomes a single object replacement character, with its text in
            // RtfProperty::HiddenText. This is the form readsText expects for \v.
            if (kind == 4) {
                f.setObjectType(HiddenTextObject);
                f.setProperty(RtfProperty::HiddenText, text);
                text = QString(QChar::ObjectReplacementCharacter);
            }
            cursor.insertText(text, f);
        }
    }
    // One document in four ends with a table of one to three rows and columns.
    if (rng.bounded(4) == 0) {
        // A table, its cells merged here and there, ends the document.
        const int rows = 1 + int(rng.bounded(3));
        const int columns = 1 + int(rng.bounded(3));
        QTextTableFormat tf;
        QList<QTextLength> widths;
        for (int c = 0; c < columns; ++c)
            widths << QTextLength(QTextLength::FixedLength, 40 + int(rng.bounded(100)));
        tf.setColumnWidthConstraints(widths);
        tf.setBorder(1);
        QTextTable *table = cursor.insertTable(rows, columns, tf);
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < columns; ++c) {
                // Each cell gets one bold or normal piece, and a quarter of the time a second
                // paragraph with another piece.
                QTextCursor cell = table->cellAt(r, c).firstCursorPosition();
                QTextCharFormat f;
                f.setFontWeight(rng.bounded(2) ? QFont::Bold : QFont::Normal);
                cell.insertText(pieces[rng.bounded(pieces.size())], f);
                if (rng.bounded(4) == 0) {
                    cell.insertBlock();
                    cell.insertText(pieces[rng.bounded(pieces.size())], f);
                }
            }
        }
        // Half the time, with two rows or more, the top two cells of the first column merge.
        if (rows > 1 && rng.bounded(2))
            table->mergeCells(0, 0, 2, 1);
        // A column no row has an edge for cannot be written: one row keeps them all.
        if (rows > 1 && columns > 1 && rng.bounded(2))
            table->mergeCells(rows - 1, columns - 2, 1, 2);
    }
}

} // namespace

// QTest runs the private slots in the order they are declared. Each _data slot fills the rows for
// the slot of the same name, which then runs once per row.
class TestRtf : public QObject
{
    Q_OBJECT

private slots:
    void readsText_data();
    void readsText();
    void readsFormatting_data();
    void readsFormatting();
    void readsStructure_data();
    void readsStructure();
    void readsPictures_data();
    void readsPictures();
    void decodesPicturesWithinABudget();
    void survivesBadInput_data();
    void survivesBadInput();
    void refusesWhatIsNotRtf();
    void readsInSlicesAsAtOnce();
    void readsTheFirstPartOnly_data();
    void readsTheFirstPartOnly();
    void readsLongTablesWhole();
    void leavesTheLayoutOfADocumentOnViewForLater();
    void insertsAtTheCursor();
    void writesEscapesAndUnicode();
    void writesPicturesAsTheyCame();
    void writesARangeOfParagraphs();
    void questionAndNoteKeepTablesAndLists();
    void generatedDocumentsReadBackTheSame();
    void foreignDocumentsSettleAfterOneTrip_data();
    void foreignDocumentsSettleAfterOneTrip();
    void readsFilesOfWordProcessors_data();
    void readsFilesOfWordProcessors();
};

void TestRtf::readsText_data()
{
    // Each row pairs a piece of RTF with the plain text read from it.
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("text");

    // The space after \b ends the word and is eaten; the second space is text, hence " two".
    QTest::addRow("one space ends a word and is eaten") << QByteArray("{\\rtf1 \\b  two}") << QStringLiteral(" two");
    QTest::addRow("other characters ending a word are text")
        << QByteArray("{\\rtf1 \\u233?,x}") << QStringLiteral("é,x");
    // Negative values count from 65536: -3 + 65536 = 65533, which is U+FFFD.
    QTest::addRow("negative \\u") << QByteArray("{\\rtf1 \\u-3?}") << QStringLiteral("\uFFFD");
    // -10179 + 65536 = 55357 (0xD83D) and -8704 + 65536 = 56832 (0xDE00), the surrogate pair of
    // U+1F600.
    QTest::addRow("\\u beyond the basic plane as a pair")
        << QByteArray("{\\rtf1 a\\u-10179?\\u-8704?b}") << QStringLiteral("a😀b");
    QTest::addRow("\\uc changes inside a pair")
        << QByteArray("{\\rtf1 \\uc2\\u55357 xx\\uc1\\u56832 yz}") << QStringLiteral("😀z");
    QTest::addRow("\\uc belongs to the group")
        << QByteArray("{\\rtf1 {\\uc2\\u233 ab}\\u233 cd}") << QStringLiteral("ééd");
    QTest::addRow("\\uc0 skips nothing") << QByteArray("{\\rtf1 \\uc0\\u8364 x}") << QStringLiteral("€x");
    QTest::addRow("fallback of hex bytes and control words")
        << QByteArray("{\\rtf1 \\uc2\\u1078\\'e6\\'e6z}") << QStringLiteral("жz");
    // The brace ends the skipping even though 3 characters were still due, so 'x' and 'y' stay.
    QTest::addRow("a group ends the fallback") << QByteArray("{\\rtf1 \\uc3\\u1078{x}y}") << QStringLiteral("жxy");
    // \ansicpg1253 makes hex bytes decode in that code page, which the test expects to give Greek
    // letters.
    QTest::addRow("\\ansicpg decodes hex")
        << QByteArray("{\\rtf1\\ansi\\ansicpg1253 \\'e1\\'e2}") << QStringLiteral("αβ");
    // With no \ansicpg, each font's \fcharset chooses how its hex bytes decode: f0's bytes come
    // out Cyrillic and f1's Greek.
    QTest::addRow("without \\ansicpg the font's charset decodes")
        << QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f0\\fnil\\fcharset204 Arial;}{\\f1\\fnil\\fcharset161 Arial;}}"
                      "\\f0 \\'cf\\'f0\\'e8 \\f1 \\'e1}")
        << QStringLiteral("При α");
    // The font's \cpg1251 takes precedence over its \fcharset0.
    QTest::addRow("\\cpg wins over \\fcharset")
        << QByteArray("{\\rtf1{\\fonttbl{\\f0\\fcharset0\\cpg1251 A;}}\\f0\\'e6}") << QStringLiteral("ж");
    // Bytes from 0x80 decode as windows-1252 unless something else is declared.
    QTest::addRow("windows-1252 by default") << QByteArray("{\\rtf1 \\'80\\'e9\\'93}") << QStringLiteral("€é“");
    QTest::addRow("windows-1252 dashes") << QByteArray("{\\rtf1 1\\'962 3\\'974}")
                                         << QStringLiteral(u"1\u20132 3\u20144");
    // In a double-byte code page, two hex bytes make one character: \'93\'fa and \'96\'7b each
    // give one ideograph.
    QTest::addRow("double-byte code page")
        << QByteArray("{\\rtf1\\ansi\\ansicpg932{\\fonttbl{\\f0\\fcharset128 MS Mincho;}}\\f0 \\'93\\'fa\\'96\\'7b.}")
        << QStringLiteral("日本.");
    // The trail byte of a double-byte character may come as a plain character, here 'A', after a
    // hex lead byte.
    QTest::addRow("double-byte lead byte then a literal trail byte")
        << QByteArray("{\\rtf1{\\fonttbl{\\f0\\fcharset128 M;}}\\f0 \\'83A}") << QStringLiteral("ア");
    // A backslash followed by CR LF, or by a bare LF, acts as \par.
    QTest::addRow("backslash before a line break is a paragraph")
        << QByteArray("{\\rtf1 a\\\r\nb\\\nc}") << QStringLiteral("a\nb\nc");
    // Unescaped CR and LF in the body are not text.
    QTest::addRow("bare line breaks are ignored") << QByteArray("{\\rtf1 a\r\nb\nc\rd}") << QStringLiteral("abcd");
    // A final \par closes the last paragraph without starting an empty one; in the next row, each
    // further \par does add an empty paragraph.
    QTest::addRow("the last \\par makes no empty paragraph")
        << QByteArray("{\\rtf1 a\\par b\\par}") << QStringLiteral("a\nb");
    QTest::addRow("empty paragraphs count")
        << QByteArray("{\\rtf1 a\\par\\par b\\par\\par}") << QStringLiteral("a\n\nb\n");
    // \~ is U+00A0, \_ the non-breaking hyphen U+2011, and the optional hyphen \- leaves nothing
    // in the text.
    QTest::addRow("line, tab and symbols") << QByteArray(
        "{\\rtf1 a\\line b\\tab c\\~d\\_e\\-f\\emdash\\endash\\lquote\\rquote\\ldblquote\\rdblquote\\bullet}")
                                           << QStringLiteral("a|b\tc\u00a0d\u2011ef—–‘’“”•");
    QTest::addRow("escaped braces and backslash") << QByteArray("{\\rtf1 \\{a\\}\\\\}") << QStringLiteral("{a}\\");
    // The expected text opens with an empty paragraph before the table. The \sect after C starts
    // D's paragraph.
    QTest::addRow("a table's cells, then paragraphs before and after \\sect")
        << QByteArray("{\\rtf1 \\trowd\\cellx1000\\cellx2000\\pard\\intbl A\\cell\\cell B\\cell\\row\\pard C\\sect D}")
        << QStringLiteral("\nA\n\nB\nC\nD");
    // Only the \fldrslt text remains; the HYPERLINK and PAGE instructions add no text.
    QTest::addRow("field result kept, instruction dropped")
        << QByteArray("{\\rtf1 see {\\field{\\*\\fldinst{HYPERLINK \"http://x.org\"}}{\\fldrslt{\\ul here}}}"
                      " and {\\field{\\*\\fldinst PAGE}{\\fldrslt 7}}}")
        << QStringLiteral("see here and 7");
    // The font, colour and style tables, \info and the \* generator group produce no text; only
    // "x" remains.
    QTest::addRow("tables of the header are no text")
        << QByteArray("{\\rtf1{\\fonttbl{\\f0 A;}}{\\colortbl;\\red1\\green2\\blue3;}{\\stylesheet{\\s0 Normal;}}"
                      "{\\info{\\title T}{\\author W}}{\\*\\generator G;}x}")
        << QStringLiteral("x");
    // A \* group of an unknown word is skipped whole, but {\mystery c} without \* is read, so 'c'
    // stays. \listtext "1." stays because no list is defined.
    QTest::addRow("unknown destination: skipped with \\*, read without; numbers of no list kept")
        << QByteArray("{\\rtf1 a{\\*\\mystery b}{\\mystery c}{\\listtext 1.\\tab}d}") << QStringLiteral("ac1.\td");
    // \bin4 takes the four raw bytes "}}{\" after its space, so those braces do not count as
    // structure. The '}' after them closes the skipped group, and 'b' is text.
    QTest::addRow("\\bin data in a skipped group, braces included")
        << QByteArray("{\\rtf1 a{\\*\\junk \\bin4 }}{\\}b}") << QStringLiteral("ab");
    // The group's text becomes one U+FFFC in plain text.
    QTest::addRow("hidden text is one object") << QByteArray("{\\rtf1 a{\\v hidden}b}") << QStringLiteral("a\uFFFCb");
    QTest::addRow("text after the closing brace is ignored") << QByteArray("{\\rtf1 a}b{c}") << QStringLiteral("a");
    // A UTF-8 byte order mark and white space before the opening brace are skipped.
    QTest::addRow("leading white space and BOM") << QByteArray("\xEF\xBB\xBF \r\n{\\rtf1 a}") << QStringLiteral("a");
    QTest::addRow("characters that would split a paragraph")
        << QByteArray("{\\rtf1 a\\u8233?b\\u10?\\u13?c\\u65532?}") << QStringLiteral("a bc\uFFFD");
}

void TestRtf::readsText()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, text);
    QCOMPARE(readText(rtf), text);
}

void TestRtf::readsFormatting_data()
{
    // Each row pairs RTF with describe() lines: "P" and the paragraph's alignment or page break,
    // then one "  family size flags: text" line per run.
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("description");

    // head declares Arial as f0 and the base (\deff0) and Times New Roman as f1. Its colour
    // table's empty first entry is 0, red is 1 and blue is 2.
    const QByteArray head = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\froman Times New Roman;}}"
                            "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}";
    // Without \fs the size is 12 points, not the document's default of 10.
    QTest::addRow("no \\fs: 12 points") << head + "x}" << QStringLiteral("P\n  Arial 12: x");
    QTest::addRow("character formatting")
        << head + "\\f1\\fs20\\b b\\i i\\ul u\\ulnone\\strike s\\strike0\\super p\\nosupersub\\sub d\\sub0 n}"
        << QStringLiteral("P\n  Times New Roman 10 b: b\n  Times New Roman 10 b i: i\n  Times New Roman 10 b i u: u\n"
                          "  Times New Roman 10 b i s: s\n  Times New Roman 10 b i sup: p\n"
                          "  Times New Roman 10 b i sub: d\n  Times New Roman 10 b i: n");
    // \highlight and \cb both set the background; \cf0 and \highlight0 return to no colour.
    QTest::addRow("colours and highlights")
        << head + "\\cf1 r\\cf2\\highlight1 b\\cf0\\highlight0 a\\cb2 c}"
        << QStringLiteral("P\n  Arial 12 fg#ff0000: r\n  Arial 12 fg#0000ff bg#ff0000: b\n  Arial 12: a\n"
                          "  Arial 12 bg#0000ff: c");
    // \plain drops the bold and the 20-point size from "b", but the paragraph keeps \qc.
    QTest::addRow("\\plain resets characters only")
        << head + "\\qc\\b\\fs40 a\\plain b\\par}" << QStringLiteral("P centre\n  Arial 20 b: a\n  Arial 12: b");
    // \pard drops the right alignment, while "b" stays bold.
    QTest::addRow("\\pard resets paragraphs only")
        << head + "\\qr\\b a\\par\\pard b\\par}" << QStringLiteral("P right\n  Arial 12 b: a\nP\n  Arial 12 b: b");
    QTest::addRow("alignments")
        << head + "\\ql a\\par\\qc b\\par\\qr c\\par\\qj d\\par}"
        << QStringLiteral(
               "P\n  Arial 12: a\nP centre\n  Arial 12: b\nP right\n  Arial 12: c\nP justify\n  Arial 12: d");
    QTest::addRow("groups restore formatting")
        << head + "a{\\b b}c}" << QStringLiteral("P\n  Arial 12: a\n  Arial 12 b: b\n  Arial 12: c");
    // \page marks the paragraph that follows it: after "a\par", b's paragraph shows "page", and
    // after "c", d's paragraph does.
    QTest::addRow("\\page before the next paragraph")
        << head + "a\\par\\page b\\par\\pard c\\page\\pard d}"
        << QStringLiteral("P\n  Arial 12: a\nP page\n  Arial 12: b\nP\n  Arial 12: c\nP page\n  Arial 12: d");
    QTest::addRow("\\pagebb is a paragraph property")
        << head + "a\\par\\pard\\pagebb b\\par\\pard c\\par}"
        << QStringLiteral("P\n  Arial 12: a\nP page\n  Arial 12: b\nP\n  Arial 12: c");
    QTest::addRow("\\page at the start of the document")
        << head + "\\page a}" << QStringLiteral("P page\n  Arial 12: a");
    // \f7 names no font in the table, so the run keeps Arial.
    QTest::addRow("unknown font number keeps the base font") << head + "\\f7 x}" << QStringLiteral("P\n  Arial 12: x");
    // Fonts may stand in the table without their own groups. \deff1 makes Courier New the base
    // until \f0.
    QTest::addRow("font table without groups, \\deff")
        << QByteArray("{\\rtf1\\deff1{\\fonttbl\\f0 Arial;\\f1 Courier New;}x\\f0 y}")
        << QStringLiteral("P\n  Courier New 12: x\n  Arial 12: y");
    QTest::addRow("font name with alternates and escapes") << QByteArray(
        "{\\rtf1{\\fonttbl{\\f0\\fcharset204{\\*\\panose 0}\\'cc\\'ee\\u1081?{\\*\\falt Q} Font;}}\\f0 x}")
                                                           << QStringLiteral("P\n  Мой Font 12: x");
}

void TestRtf::readsFormatting()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, description);
    QCOMPARE(readDescription(rtf), description);
}

// Tables, lists, paragraph layout, links and hidden text, as describe() shows them.
void TestRtf::readsStructure_data()
{
    // Rows compare describe() lines for tables, lists, paragraph layout, links, hidden text and
    // symbol fonts.
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("expected");
    // f declares Arial as f0 and Symbol, \fcharset2, as f1.
    const QByteArray f = "{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset2 Symbol;}}";
    // \cellx gives each cell's right edge in twips: 1500 and 4500 make columns 1500 and 3000 twips
    // wide, 100 and 200 at 15 twips per pixel. The second row's empty cell shows as "P cell 1,1
    // mark 12".
    QTest::addRow("a table with its column widths")
        << QByteArray("{\\rtf1 \\trowd\\cellx1500\\cellx4500\\pard\\intbl {\\b a}\\cell b\\cell\\row"
                      "\\trowd\\cellx1500\\cellx4500\\pard\\intbl c\\par d\\cell\\cell\\row\\pard after\\par}")
        << "P\ntable 2x2 [100 200]\nP cell 0,0\n  Arial 12 b: a\nP cell 0,1\n  Arial 12: b\n"
           "P cell 1,0\n  Arial 12: c\nP cell 1,0\n  Arial 12: d\nP cell 1,1 mark 12\nP\n  Arial 12: after";
    // Row one's edges 3000 and 4500 against row two's 1500, 3000 and 4500 give three columns. Row
    // one's first cell covers two of them ("0,0:1x2"), so its second cell is in column 2.
    QTest::addRow("a wider cell spans the columns other rows have")
        << QByteArray("{\\rtf1 \\trowd\\cellx3000\\cellx4500\\pard\\intbl wide\\cell c\\cell\\row"
                      "\\trowd\\cellx1500\\cellx3000\\cellx4500\\pard\\intbl x\\cell y\\cell z\\cell\\row}")
        << "P\ntable 2x3 [100 100 100] 0,0:1x2\nP cell 0,0\n  Arial 12: wide\nP cell 0,2\n  Arial 12: c\n"
           "P cell 1,0\n  Arial 12: x\nP cell 1,1\n  Arial 12: y\nP cell 1,2\n  Arial 12: z\nP";
    // \clvmgf starts a merge down that the next row's \clvmrg continues ("0,0:2x1"). \clmrg joins
    // the third cell to the second ("0,1:1x2"). Merged-away cells add no paragraphs.
    QTest::addRow("cells merged across and down")
        << QByteArray(
               "{\\rtf1 \\trowd\\clvmgf\\cellx1500\\cellx3000\\clmrg\\cellx4500\\pard\\intbl tall\\cell"
               " across\\cell\\cell\\row\\trowd\\clvmrg\\cellx1500\\cellx3000\\cellx4500\\pard\\intbl\\cell y\\cell"
               " z\\cell\\row}")
        << "P\ntable 2x3 [100 100 100] 0,0:2x1 0,1:1x2\nP cell 0,0\n  Arial 12: tall\nP cell 0,1\n"
           "  Arial 12: across\nP cell 1,1\n  Arial 12: y\nP cell 1,2\n  Arial 12: z\nP";
    // The nested table's cells n1 and n2 become paragraphs of the outer cell 0,0. Its
    // \nesttableprops and \nonesttables groups add nothing.
    QTest::addRow("a table in a cell reads as that cell's paragraphs")
        << QByteArray(
               "{\\rtf1 \\trowd\\cellx3000\\pard\\intbl out\\par\\pard\\intbl\\itap2 n1\\nestcell n2\\nestcell"
               "{\\*\\nesttableprops\\trowd\\cellx1000\\cellx2000\\nestrow}{\\nonesttables\\par}\\pard\\intbl\\cell"
               "\\row}")
        << "P\ntable 1x1 [200]\nP cell 0,0\n  Arial 12: out\nP cell 0,0\n  Arial 12: n1\nP cell 0,0\n"
           "  Arial 12: n2\nP cell 0,0 mark 12\nP";
    // Level 0 is a bullet (\levelnfc23); level 1 is lower-case letters (\levelnfc4) from 3, with
    // "#)" as its number text. The \listtext groups disappear, since the list draws its own
    // numbers.
    QTest::addRow("list levels from the list table; their numbers as text go")
        << "{\\rtf1" + f
            + "{\\*\\listtable{\\list{\\listlevel\\levelnfc23{\\leveltext\\'01\\u-3913 ?;}\\f1}"
              "{\\listlevel\\levelnfc4\\levelstartat3{\\leveltext\\'02\\'01);}{\\levelnumbers\\'01;}}\\listid7}}"
              "{\\*\\listoverridetable{\\listoverride\\listid7\\listoverridecount0\\ls1}}"
              "\\pard{\\listtext\\f1 \\'b7\\tab}\\ls1\\ilvl0\\li720\\fi-360 one\\par"
              "\\pard{\\listtext c)\\tab}\\ls1\\ilvl1\\li1440\\fi-360 sub\\par\\pard plain\\par}"
        << "P left=8.0 list:disc/1\n  Arial 12: one\nP left=16.0 list:a/2 '#)' from 3\n  Arial 12: sub\nP\n  Arial 12: "
           "plain";
    // Old-style \pn groups: \pndec with a "." after the number becomes a decimal list, and
    // \pnlvlblt a bullet list. The \pntext groups disappear.
    QTest::addRow("old-style numbers and bullets")
        << "{\\rtf1" + f
            + "\\pard{\\pntext 1.\\tab}{\\*\\pn\\pnlvlbody\\pndec\\pnstart1{\\pntxta .}}\\li360 first\\par"
              "\\pard{\\pntext\\f1 \\'b7\\tab}{\\*\\pn\\pnlvlblt\\pnf1{\\pntxtb\\'b7}}\\li360 dot\\par}"
        << "P list:decimal/1\n  Arial 12: first\nP list:disc/1\n  Arial 12: dot";
    // \ls9 names no list, so "4.\t" from \listtext stays as text.
    QTest::addRow("a list number of no defined list stays text")
        << QByteArray("{\\rtf1 \\pard{\\listtext 4.\\tab}\\ls9 x\\par}") << "P\n  Arial 12: 4.\tx";
    // Empty cells keep their paragraph formats: \fi150 gives first=10.0 (150 / 15) and \qc gives
    // centre. The cell merged into 0,0 has no line of its own.
    QTest::addRow("empty cells keep their paragraph's format")
        << QByteArray("{\\rtf1 \\trowd\\clvmgf\\cellx1500\\cellx3000\\cellx4500\\pard\\intbl a\\par b\\cell c\\cell"
                      "\\pard\\plain\\intbl\\fi150\\cell\\row\\trowd\\clvmrg\\cellx1500\\cellx3000\\cellx4500"
                      "\\pard\\plain\\intbl\\cell\\pard\\intbl\\qc\\cell\\pard\\intbl\\cell\\row}")
        << "P\ntable 2x3 [100 100 100] 0,0:2x1\nP cell 0,0\n  Arial 12: a\nP cell 0,0\n  Arial 12: b\nP cell 0,1\n"
           "  Arial 12: c\nP cell 0,2 first=10.0 mark 12\nP cell 1,1 centre mark 12\nP cell 1,2 mark 12\nP";
    // Twips over 15: \li600 gives 40.0, \ri300 gives 20.0, \fi-150 gives -10.0, \sb120 gives 8.0
    // and \sa240 gives 16.0.
    QTest::addRow("indents and spacing")
        << QByteArray("{\\rtf1 \\pard\\li600\\ri300\\fi-150\\sb120\\sa240 x\\par\\pard y\\par}")
        << "P left=40.0 right=20.0 first=-10.0 before=8.0 after=16.0\n  Arial 12: x\nP\n  Arial 12: y";
    // The \\o tip switch leaves no trace, a \\l target becomes "#top", and the PAGE field keeps
    // only its result.
    QTest::addRow("a hyperlink field is a link on its result")
        << QByteArray("{\\rtf1 see {\\field{\\*\\fldinst{HYPERLINK \"https://www.debian.org/\" \\\\o \"tip\"}}"
                      "{\\fldrslt{Debian}}} and {\\field{\\*\\fldinst HYPERLINK \\\\l \"top\"}{\\fldrslt up}}"
                      " {\\field{\\*\\fldinst PAGE}{\\fldrslt 7}}}")
        << "P\n  Arial 12: see \n  Arial 12 u link:https://www.debian.org/: Debian\n"
           "  Arial 12:  and \n  Arial 12 u link:#top: up\n  Arial 12:  7";
    QTest::addRow("underline variants, raised and lowered text")
        << QByteArray(
               "{\\rtf1 {\\uldb a}{\\uld b}{\\ulwave c}{\\ulw d}{\\uldash e}{\\ul0 f}{\\up6 g}{\\dn4 h}{\\up0 i}}")
        << "P\n  Arial 12 u uldb: a\n  Arial 12 u3: b\n  Arial 12 u6: c\n  Arial 12 u ulw: d\n"
           "  Arial 12 u2: e\n  Arial 12: f\n  Arial 12 sup: g\n  Arial 12 sub: h\n  Arial 12: i";
    // \fs48 is 24 points. An empty paragraph keeps it as its mark whether it is set in a group or
    // not.
    QTest::addRow("an empty paragraph keeps its size")
        << QByteArray("{\\rtf1 {\\fs48 big}\\par{\\fs48\\par}\\fs48\\par x}")
        << "P\n  Arial 24: big\nP mark 24\nP mark 24\nP\n  Arial 24: x";
    // Hidden text stays in the document as a run describe() shows in brackets, bold kept.
    QTest::addRow("hidden text is kept, hidden")
        << QByteArray("{\\rtf1 a{\\v\\b secret}b}") << "P\n  Arial 12: a\n  [hidden Arial 12 b: secret]\n  Arial 12: b";
    // Text in the Symbol font comes out as the characters that font draws, and so does a SYMBOL
    // field naming it. The expected run is all Arial.
    QTest::addRow("a symbol font shows its characters")
        << "{\\rtf1" + f + "{\\f1 a}{\\f1\\u-3913?}b {\\field{\\*\\fldinst SYMBOL 222 \\\\f \"Symbol\"}{\\fldrslt }}}"
        << "P\n  Arial 12: \u03B1\u2022b \u21D2";
}

void TestRtf::readsStructure()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, expected);
    QCOMPARE(readDescription(rtf), expected);
}

void TestRtf::readsPictures_data()
{
    // Each row embeds a picture and expects "shown" with decoded pixels, or "kept" with the stored
    // bytes in hex.
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("description");

    // A 40 by 30 red image. JPEG is lossy, so its expected pixels come from decoding the JPEG, not
    // from the image.
    const QImage image = testImage(40, 30, Qt::red);
    const QByteArray png = imageBytes(image, "PNG");
    const QByteArray jpeg = imageBytes(image, "JPEG", 90);
    const QString shownPng = QStringLiteral("shown ") + pixelsOf(image);
    const QString shownJpeg = QStringLiteral("shown ") + pixelsOf(QImage::fromData(jpeg));
    // metafileBytes(1) gives metafile data that is kept as it came, not drawn.
    const QByteArray wmf = metafileBytes(1);
    // A device-independent bitmap is a BMP file without its first 14 bytes.
    const QByteArray dib = imageBytes(image, "BMP").mid(14);

    QTest::addRow("PNG at its own size") << "{\\rtf1 " + pict("\\pngblip\\picw40\\pich30", png) + "}"
                                         << QStringLiteral("P\n  [picture 40x30 %1]").arg(shownPng);
    // Goal 1500 twips / 15 = 100 pixels, scaled 50% to 50. Goal 600 / 15 = 40, scaled 200% to 80.
    QTest::addRow("goal size and scale in twips and percent") << "{\\rtf1 "
            + pict("\\pngblip\\picw40\\pich30\\picwgoal1500\\pichgoal600\\picscalex50\\picscaley200", png)
            + "}" << QStringLiteral("P\n  [picture 50x80 %1]").arg(shownPng);
    // All the hex on one line, and then seven hex digits per line, an odd count that splits bytes
    // across lines.
    QTest::addRow("hex in one long line") << "{\\rtf1 " + pict("\\pngblip", png, 1 << 20) + "}"
                                          << QStringLiteral("P\n  [picture 40x30 %1]").arg(shownPng);
    QTest::addRow("hex in odd lines") << "{\\rtf1 " + pict("\\pngblip", png, 7) + "}"
                                      << QStringLiteral("P\n  [picture 40x30 %1]").arg(shownPng);
    // The data is decoded by its content, not by the \pngblip that labels it.
    QTest::addRow("JPEG that claims to be PNG")
        << "{\\rtf1 " + pict("\\pngblip", jpeg) + "}" << QStringLiteral("P\n  [picture 40x30 %1]").arg(shownJpeg);
    // \bin takes its length in decimal and then that many raw bytes after one space.
    QTest::addRow("\\bin data") << "{\\rtf1 {\\pict\\pngblip\\bin" + QByteArray::number(png.size()) + " " + png + "}}"
                                << QStringLiteral("P\n  [picture 40x30 %1]").arg(shownPng);
    // \dibitmap0 data is a BMP file without its file header.
    QTest::addRow("device-independent bitmap") << "{\\rtf1 " + pict("\\dibitmap0\\picw40\\pich30", dib) + "}"
                                               << QStringLiteral("P\n  [picture 40x30 %1]").arg(shownPng);
    // A metafile shows as a placeholder of its goal size, 1440 / 15 = 96 by 720 / 15 = 48, with
    // its bytes kept.
    QTest::addRow("metafile: a placeholder of its size")
        << "{\\rtf1 " + pict("\\wmetafile8\\picw2540\\pich1270\\picwgoal1440\\pichgoal720", wmf) + "}"
        << QStringLiteral("P\n  [picture 96x48 kept %1]").arg(hexOf(wmf));
    // Without a goal, picw2540 is 2540 hundredths of a millimetre, one inch, which makes 96
    // pixels. pich5080 makes 192.
    QTest::addRow("metafile without goal: its size in hundredths of a millimetre")
        << "{\\rtf1 " + pict("\\emfblip\\picw2540\\pich5080", wmf) + "}"
        << QStringLiteral("P\n  [picture 96x192 kept %1]").arg(hexOf(wmf));
    // Of the two alternatives, only the \shppict picture appears; the \nonshppict metafile is
    // dropped.
    QTest::addRow("\\shppict preferred over \\nonshppict")
        << "{\\rtf1 a{\\*\\shppict" + pict("\\pngblip", png) + "}{\\nonshppict" + pict("\\wmetafile8", wmf) + "}b}"
        << QStringLiteral("P\n  Arial 12: a\n  [picture 40x30 %1]\n  Arial 12: b").arg(shownPng);
    // The picture is in both the shape's pib property and its result, but the document gets one
    // picture.
    QTest::addRow("shape picture shown once")
        << "{\\rtf1 {\\shp{\\*\\shpinst{\\sp{\\sn shapeType}{\\sv 75}}{\\sp{\\sn pib}{\\sv " + pict("\\pngblip", png)
            + "}}}{\\shprslt{\\*\\shppict" + pict("\\pngblip", png) + "}}}x}"
        << QStringLiteral("P\n  [picture 40x30 %1]\n  Arial 12: x").arg(shownPng);
    QTest::addRow("shape result shown when the shape has no picture")
        << "{\\rtf1 {\\shp{\\*\\shpinst{\\sp{\\sn shapeType}{\\sv 1}}}{\\shprslt " + pict("\\pngblip", png) + "}}}"
        << QStringLiteral("P\n  [picture 40x30 %1]").arg(shownPng);
    // A picture in both the INCLUDEPICTURE instruction and the field result appears once; with an
    // empty result, the one in the instruction appears.
    QTest::addRow("field picture in instruction and result shown once")
        << "{\\rtf1 {\\field{\\*\\fldinst INCLUDEPICTURE x " + pict("\\pngblip", png) + "}{\\fldrslt "
            + pict("\\pngblip", png) + "}}}"
        << QStringLiteral("P\n  [picture 40x30 %1]").arg(shownPng);
    QTest::addRow("field picture only in the instruction") << "{\\rtf1 {\\field{\\*\\fldinst INCLUDEPICTURE x "
            + pict("\\pngblip", png) + "}{\\fldrslt }}}" << QStringLiteral("P\n  [picture 40x30 %1]").arg(shownPng);
    // The first 60 bytes of a PNG do not decode. The picture is kept at its \picw and \pich size
    // of 10 by 10, with those bytes.
    QTest::addRow("broken PNG is kept") << "{\\rtf1 " + pict("\\pngblip\\picw10\\pich10", png.left(60)) + "}"
                                        << QStringLiteral("P\n  [picture 10x10 kept %1]").arg(hexOf(png.left(60)));
    // A \pict group with no data adds no picture, and a and b join.
    QTest::addRow("picture group without data")
        << QByteArray("{\\rtf1 a{\\pict\\pngblip}b}") << QStringLiteral("P\n  Arial 12: ab");
}

void TestRtf::readsPictures()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, description);
    QCOMPARE(readDescription(rtf), description);
}

// A few kilobytes of PNG can stand for gigabytes of pixels: past a budget
// for the whole document, pictures are kept but not decoded.
void TestRtf::decodesPicturesWithinABudget()
{
    QByteArray rtf = "{\\rtf1 ";
    QList<QByteArray> pngs;
    for (int i = 0; i < 5; ++i) {
        // Each image is 3000 × 3000 = 9 million pixels of one grey, which compresses to a small
        // PNG.
        QImage big(3000, 3000, QImage::Format_Grayscale8); // 9 million pixels, a few KB as PNG
        big.fill(QColor(i * 40, i * 40, i * 40));
        pngs << imageBytes(big, "PNG");
        // A small file keeps the test about decoded pixels and not about the size of the RTF.
        QVERIFY(pngs.last().size() < 100000);
        rtf += pict("\\pngblip", pngs.last());
    }
    rtf += "}";
    std::unique_ptr<QTextDocument> doc(read(rtf));
    QStringList shown;
    // All five pictures are in the first block, since the RTF has no \par.
    for (auto it = doc->begin().begin(); !it.atEnd(); ++it) {
        const QTextImageFormat f = it.fragment().charFormat().toImageFormat();
        // Pictures left undecoded are known by an image name ending in "placeholder".
        shown << (f.name().endsWith(QLatin1String("placeholder")) ? QStringLiteral("kept") : QStringLiteral("shown"));
    }
    // The first three decode and the fourth and fifth do not: the budget runs out in document
    // order.
    QCOMPARE(shown,
             (QStringList {QStringLiteral("shown"), QStringLiteral("shown"), QStringLiteral("shown"),
                           QStringLiteral("kept"), QStringLiteral("kept")}));
    // Kept as they came, so that they are written back whole.
    const QByteArray written = QByteArray(WriteRtf(*doc)).replace("\n", "");
    // The written hex is split across lines, so newlines are removed before each picture's hex is
    // looked for whole.
    for (const QByteArray &png : pngs)
        QVERIFY(written.contains(png.toHex()));
}

void TestRtf::survivesBadInput_data()
{
    // Every row must read without a crash or hang, to the plain text given.
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("text");

    const int deep = 100000;
    // With 100,000 nested groups, the expected "ac" keeps the text on both sides but loses the 'b'
    // at the bottom.
    QTest::addRow("groups 100,000 deep") << "{\\rtf1 a" + QByteArray(deep, '{') + "b" + QByteArray(deep, '}') + "c}"
                                         << QStringLiteral("ac");
    // Without any closing braces, only the text before the nesting remains.
    QTest::addRow("groups 100,000 deep, never closed")
        << "{\\rtf1 a" + QByteArray(deep, '{') + "b" << QStringLiteral("a");
    // A \bin length of 2147483647 swallows the rest, so only "a" remains.
    QTest::addRow("huge \\bin length") << QByteArray("{\\rtf1 a\\bin2147483647 xyz}") << QStringLiteral("a");
    // Inside a \pict group, the same length still leaves the picture's object character, U+FFFC.
    QTest::addRow("huge \\bin length in a picture")
        << QByteArray("{\\rtf1 a{\\pict\\bin2147483647 xyz") << QStringLiteral("a\uFFFC");
    QTest::addRow("overflowing numbers") << QByteArray(
        "{\\rtf1 \\uc-5\\fs99999999999999999999 a\\u99999999999999 \\u-99999 b}")
                                         << QStringLiteral("a\uFFFD\uFFFDb");
    // 70000 is above 65535 and -40000 below -32768, so each gives U+FFFD.
    QTest::addRow("\\u values out of range")
        << QByteArray("{\\rtf1 \\u70000?\\u-40000?}") << QStringLiteral("\uFFFD\uFFFD");
    // A high surrogate without a low one, a low one alone and a high one at the end each give
    // U+FFFD.
    QTest::addRow("lone surrogates") << QByteArray("{\\rtf1 \\u55357?a\\u56832?\\u55357?}")
                                     << QStringLiteral("\uFFFDa\uFFFD\uFFFD");
    QTest::addRow("cut short in a word") << QByteArray("{\\rtf1 \\b bold\\i") << QStringLiteral("bold");
    QTest::addRow("cut short in a hex byte") << QByteArray("{\\rtf1 a\\'4") << QStringLiteral("a\u0004").left(1);
    QTest::addRow("cut short in a picture")
        << QByteArray("{\\rtf1 a{\\pict\\pngblip 89504e") << QStringLiteral("a\uFFFC");
    QTest::addRow("too many closing braces") << QByteArray("{\\rtf1 a}}}}b") << QStringLiteral("a");
    QTest::addRow("bad hex") << QByteArray("{\\rtf1 \\'zz\\'4g}") << QStringLiteral("zz\u0004g").remove(QChar(4));
    // A control word 100,000 letters long is read as one word and ignored.
    QTest::addRow("a very long control word") << "{\\rtf1 \\" + QByteArray(100000, 'x') + " a}" << QStringLiteral("a");
    QTest::addRow("nothing but the header") << QByteArray("{\\rtf") << QString();
    // A \list group inside a \listlevel does not break the list table, and the text still reads.
    QTest::addRow("a list begun inside a list level")
        << QByteArray("{\\rtf1{\\*\\listtable{\\list{\\listlevel{\\list\\levelnfc2\\levelstartat9}}}}a}")
        << QStringLiteral("a");
    // One row definition with 100,000 \cellx edges, then 3000 rows of one cell each. The text is
    // an empty paragraph, 3000 lines of "x" and an empty paragraph, joined by newlines.
    QTest::addRow("100,000 cell edges, a cell and a row each") << "{\\rtf1 \\trowd"
            + QByteArray("\\cellx9").repeated(100000) + QByteArray("\\intbl x\\cell\\row").repeated(3000)
            + "}" << QStringLiteral("\n") + QStringList(3000, QStringLiteral("x")).join(u'\n') + QStringLiteral("\n");
}

void TestRtf::survivesBadInput()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, text);
    QCOMPARE(readText(rtf), text);
}

void TestRtf::refusesWhatIsNotRtf()
{
    QTextDocument doc;
    QTextCursor(&doc).insertText(QStringLiteral("old"));
    // A failed read still empties the document it was given: "old" is gone afterwards.
    QVERIFY_THROWS_EXCEPTION(AppError, ReadRtf(doc, "plain text, not RTF"));
    QVERIFY(doc.isEmpty());
    // Empty input is not RTF either.
    QVERIFY_THROWS_EXCEPTION(AppError, ReadRtf(doc, QByteArray()));
    // IsRtf needs the whole "{\rtf" and allows white space before it.
    QVERIFY(!IsRtf("{\\rt"));
    QVERIFY(IsRtf("  {\\rtf1}"));
}

// However the slices fall, within a word, a picture or a table, the
// document is the one a read at once makes.
void TestRtf::readsInSlicesAsAtOnce()
{
    // 120 generated documents, each read whole and then in slices of 1 and 97 bytes.
    for (quint32 seed = 1; seed <= 120; ++seed) {
        QTextDocument doc;
        generate(doc, seed);
        const QByteArray rtf = WriteRtf(doc);
        const std::unique_ptr<QTextDocument> atOnce(read(rtf));
        for (const qsizetype slice : {1, 97}) {
            QTextDocument sliced;
            // Taking the default font from atOnce keeps the two descriptions comparable.
            sliced.setDefaultFont(atOnce->defaultFont());
            RtfSliceReader reader(sliced, rtf);
            int slices = 1;
            // readOn reads at most slice bytes per call and returns false while input remains;
            // slices counts the calls.
            while (!reader.readOn(slice))
                ++slices;
            // With one-byte slices, reading must take more than one call.
            QVERIFY(slice > 1 || slices > 1);
            QCOMPARE(describe(sliced), describe(*atOnce));
        }
    }
    QTextDocument doc;
    QTextCursor(&doc).insertText(QStringLiteral("old"));
    // The slice reader's constructor throws on input that is not RTF and, unlike ReadRtf, leaves
    // the document's text as it was.
    QVERIFY_THROWS_EXCEPTION(AppError, RtfSliceReader(doc, "plain text"));
    QCOMPARE(doc.toPlainText(), QStringLiteral("old"));
}

void TestRtf::readsTheFirstPartOnly_data()
{
    // Each row gives the whole RTF, a limit in bytes, RTF of what the first part should hold, and
    // whether ReadRtfFirstPart should report that it stopped early.
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<qsizetype>("bytes");
    QTest::addColumn<QByteArray>("expected"); // RTF of what the part holds
    QTest::addColumn<bool>("cut");

    const QByteArray three = "{\\rtf1 one\\par two\\par three\\par}";
    // "{\rtf1 one\par" is 14 bytes. The limit of 12 falls inside "\par", and the part ends with
    // that paragraph.
    QTest::addRow("up to the paragraph end after the limit")
        << three << qsizetype(12) << QByteArray("{\\rtf1 one\\par}") << true;
    // A limit past the end reads everything and reports no cut.
    QTest::addRow("a limit past the end") << three << qsizetype(1000) << three << false;
    const QByteArray row = "\\trowd\\cellx1500\\cellx3000\\pard\\intbl a\\cell b\\cell\\row";
    // "{\rtf1 " is 7 bytes and a row is 55, so byte 40 falls inside the first row. The part holds
    // exactly that row and no other.
    QTest::addRow("a table up to the end of a row")
        << "{\\rtf1 " + row + row + row + "\\pard after\\par}" << qsizetype(40) << "{\\rtf1 " + row + "}" << true;
    const QByteArray words = QByteArray("word ").repeated(100);
    // words is 500 bytes. The expected part is its first 93 characters, eighteen words and "wor",
    // so a long paragraph is cut within its text.
    QTest::addRow("a paragraph that goes on, in its text")
        << "{\\rtf1 " + words + "\\par}" << qsizetype(50) << "{\\rtf1 " + words.left(93) + "}" << true;
    const QByteArray picture =
        pict("\\pngblip\\picw20\\pich10", imageBytes(testImage(20, 10, Qt::blue), "PNG"), 1 << 20);
    // "{\rtf1 a\par " is 12 bytes, so the limit of 20 lands in the picture. The whole picture and
    // its paragraph are kept.
    QTest::addRow("a picture whole") << "{\\rtf1 a\\par " + picture + "\\par b\\par}" << qsizetype(20)
                                     << "{\\rtf1 a\\par " + picture + "\\par}" << true;
}

void TestRtf::readsTheFirstPartOnly()
{
    QFETCH(QByteArray, rtf);
    QFETCH(qsizetype, bytes);
    QFETCH(QByteArray, expected);
    QFETCH(bool, cut);
    QTextDocument part;
    part.setDefaultFont(QFont(QStringLiteral("Arial"), 10));
    // ReadRtfFirstPart returns true when it stopped before the end of the input.
    QCOMPARE(ReadRtfFirstPart(part, rtf, bytes), cut);
    const std::unique_ptr<QTextDocument> whole(read(expected));
    QCOMPARE(describe(part), describe(*whole));
}

// Rows beyond the first hundred and some, and a merge across them.
void TestRtf::readsLongTablesWhole()
{
    QByteArray rtf = "{\\rtf1 ";
    // 300 rows, more than a hundred and some. Rows 127 to 130 have \clvmrg with no \clvmgf
    // anywhere and an empty first cell; the others put "r" and the row number there.
    for (int r = 0; r < 300; ++r) {
        rtf += "\\trowd";
        if (r > 126 && r <= 130)
            rtf += "\\clvmrg";
        rtf += "\\cellx1500\\cellx3000\\pard\\intbl";
        rtf += r > 126 && r <= 130 ? QByteArray("\\cell ") : " r" + QByteArray::number(r) + "\\cell ";
        rtf += "c" + QByteArray::number(r) + "\\cell\\row\n";
    }
    rtf += "\\pard after\\par}";
    const std::unique_ptr<QTextDocument> doc(read(rtf));
    const QStringList lines = describe(*doc);
    // lines.at(1) is the table line, after the paragraph before it. "126,0:5x1" is row 126 merged
    // down through the four rows 127 to 130.
    QCOMPARE(lines.at(1), QStringLiteral("table 300x2 [100 100] 126,0:5x1"));
    // The last row and the paragraph after the table must both be there.
    QCOMPARE(
        lines.mid(lines.size() - 5),
        (QStringList {QStringLiteral("  Arial 12: r299"), QStringLiteral("P cell 299,1"),
                      QStringLiteral("  Arial 12: c299"), QStringLiteral("P"), QStringLiteral("  Arial 12: after")}));
}

// A view lays out a document read as new a screen at a time, as it does
// after setHtml; laid out all at once, a note of megabytes would hold the
// window for seconds.
void TestRtf::leavesTheLayoutOfADocumentOnViewForLater()
{
    QTextDocument doc;
    // A text width and an existing layout mean the read goes into a document already on view.
    doc.setTextWidth(400);
    QTextCursor(&doc).insertText(QStringLiteral("shown before"));
    doc.documentLayout();
    // 5000 paragraphs. A blockCount of exactly 5000 shows that ReadRtf replaced "shown before".
    ReadRtf(doc, "{\\rtf1 " + QByteArray("a paragraph of some words\\par ").repeated(5000) + "}");
    QCOMPARE(doc.blockCount(), 5000);
    // The first block has lines, while the last has none yet.
    QVERIFY(doc.begin().layout()->lineCount() > 0);
    QCOMPARE(doc.lastBlock().layout()->lineCount(), 0);
}

void TestRtf::insertsAtTheCursor()
{
    QTextDocument doc;
    QTextCursor cursor(&doc);
    cursor.insertText(QStringLiteral("start"));
    QTextBlockFormat pageBreak;
    pageBreak.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    cursor.insertBlock(pageBreak);
    // The first paste goes into the empty paragraph that has the page break.
    InsertRtf(cursor, "{\\rtf1 \\qc one\\par two\\par}");
    InsertRtf(cursor, "{\\rtf1 \\qr three}");
    // The second paste has no \par, so "three" continues the paragraph that holds "two".
    QCOMPARE(plainText(doc), QStringLiteral("start\none\ntwothree"));
    // The empty paragraph took the first one's format but kept its page break;
    // "three" continues a paragraph that already had text, whose format stays.
    QCOMPARE(doc.findBlockByNumber(1).blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    QVERIFY(doc.findBlockByNumber(1).blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore);
    QCOMPARE(doc.findBlockByNumber(2).blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    QVERIFY(!(doc.findBlockByNumber(2).blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore));

    // A table pasted within a paragraph splits it; the text after the cursor
    // follows the table, and the cursor ends up before that text.
    QTextDocument pasted;
    pasted.setDefaultFont(QFont(QStringLiteral("Arial"), 10));
    QTextCursor at(&pasted);
    at.insertText(QStringLiteral("abcd"));
    at.setPosition(2);
    // Position 2 is between "ab" and "cd".
    InsertRtf(at, "{\\rtf1 x\\par\\trowd\\cellx1500\\pard\\intbl cell\\cell\\row\\pard y}");
    // The "!" lands after "y" and before "cd", showing where the cursor ends up.
    at.insertText(QStringLiteral("!"));
    QCOMPARE(describe(pasted).join(u'\n'),
             QStringLiteral("P\n  Arial 10: ab\n  Arial 12: x\ntable 1x1 [100]\nP cell 0,0\n"
                            "  Arial 12: cell\nP\n  Arial 12: y!\n  Arial 10: cd"));
}

void TestRtf::writesEscapesAndUnicode()
{
    QTextDocument doc;
    // Backslash, braces, a Latin letter, a superscript digit and an emoji beyond the basic plane.
    QTextCursor(&doc).insertText(QStringLiteral("a\\b{c}d é ² 😀"));
    const QByteArray rtf = WriteRtf(doc);
    QVERIFY2(rtf.contains("a\\\\b\\{c\\}d \\u233e \\u178? \\u-10179?\\u-8704?"), rtf.constData());
    std::unique_ptr<QTextDocument> back(read(rtf));
    // Reading the written RTF gives the same plain text.
    QCOMPARE(back->toPlainText(), doc.toPlainText());
}

void TestRtf::writesPicturesAsTheyCame()
{
    const QByteArray jpeg = imageBytes(testImage(40, 30, Qt::red), "JPEG", 90);
    const QByteArray wmf = metafileBytes(7);
    // JPEG data labelled \pngblip, followed by a metafile with its own size and goal words.
    std::unique_ptr<QTextDocument> doc(read("{\\rtf1 " + pict("\\pngblip", jpeg)
                                            + pict("\\wmetafile8\\picw100\\pich50\\picwgoal300\\pichgoal150", wmf)
                                            + "}"));
    const QByteArray rtf = WriteRtf(*doc);
    // The label follows the data, \jpegblip. picw40 and pich30 are pixels, and the goals 600 and
    // 450 are 40 × 15 and 30 × 15 twips.
    QVERIFY(rtf.contains("{\\pict\\jpegblip\\picw40\\pich30\\picwgoal600\\pichgoal450"));
    // The metafile's words are written as they came.
    QVERIFY(rtf.contains("{\\pict\\wmetafile8\\picw100\\pich50\\picwgoal300\\pichgoal150"));
    // The written hex is broken into lines, so newlines are removed before looking for each file's
    // hex.
    QVERIFY(QByteArray(rtf).replace("\n", "").contains(jpeg.toHex()));
    QVERIFY(QByteArray(rtf).replace("\n", "").contains(wmf.toHex()));
}

void TestRtf::writesARangeOfParagraphs()
{
    QTextDocument doc;
    QTextCursor cursor(&doc);
    cursor.insertText(QStringLiteral("zero"));
    cursor.insertBlock();
    cursor.insertText(QStringLiteral("one"));
    cursor.insertBlock();
    cursor.insertText(QStringLiteral("two"));
    // WriteRtf(doc, first, last) writes the paragraphs numbered first to last, inclusive: (1, 1)
    // gives only "one". A last of 99, past the document's three paragraphs, writes to the end.
    std::unique_ptr<QTextDocument> middle(read(WriteRtf(doc, 1, 1)));
    QCOMPARE(middle->toPlainText(), QStringLiteral("one"));
    std::unique_ptr<QTextDocument> tail(read(WriteRtf(doc, 1, 99)));
    QCOMPARE(tail->toPlainText(), QStringLiteral("one\ntwo"));
}

// A content file joins the two through one document and splits it by
// paragraph numbers: a table's paragraphs belong to it, written once.
void TestRtf::questionAndNoteKeepTablesAndLists()
{
    // Two rows: the first has two cells, the second of which holds two paragraphs; the second row
    // has one cell across the same 3000 twips, so it spans both columns.
    const QByteArray table = "\\trowd\\cellx1500\\cellx3000\\pard\\intbl a\\cell b\\par c\\cell\\row"
                             "\\trowd\\cellx3000\\pard\\intbl wide\\cell\\row\\pard ";
    const QByteArray list = "{\\*\\listtable{\\list{\\listlevel\\levelnfc0{\\leveltext\\'02\\'00.;}}\\listid1}}"
                            "{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}}";
    // The question has text, the table and then a list; the note has the table, a paragraph and a
    // list item.
    std::unique_ptr<QTextDocument> question(
        read("{\\rtf1" + list + " Which?\\par " + table + "\\ls1 one\\par two\\par}"));
    std::unique_ptr<QTextDocument> note(read("{\\rtf1" + list + table + "after\\par\\pard\\ls1 item\\par}"));
    QByteArray noteRtf, questionRtf;
    // SplitQuestionAndNote fills noteRtf first and questionRtf second. Each must read back as the
    // document it started from.
    SplitQuestionAndNote(JoinQuestionAndNote(*question, *note), noteRtf, questionRtf);
    QCOMPARE(readDescription(questionRtf), describe(*question).join(u'\n'));
    QCOMPARE(readDescription(noteRtf), describe(*note).join(u'\n'));
    // Two \trowd, one per row: the question's table is written once.
    QCOMPARE(questionRtf.count("\\trowd"), 2);
    // The note's wide second row shows as "1,0:1x2".
    QVERIFY(describe(*note).join(u'\n').contains(QLatin1String("table 2x2 [100 100] 1,0:1x2")));
}

void TestRtf::generatedDocumentsReadBackTheSame()
{
    // 400 seeds, each written, read back and compared line by line.
    for (quint32 seed = 1; seed <= 400; ++seed) {
        QTextDocument doc;
        generate(doc, seed);
        const QByteArray rtf = WriteRtf(doc);
        std::unique_ptr<QTextDocument> back(read(rtf));
        const QStringList expected = describe(doc);
        const QStringList actual = describe(*back);
        // On a difference, prints the seed, the RTF and both descriptions before failing.
        if (actual != expected) {
            qWarning().noquote() << "seed" << seed << "\n"
                                 << rtf << "\nexpected:\n"
                                 << expected.join(u'\n') << "\nread back:\n"
                                 << actual.join(u'\n');
            QFAIL("the document read back differs");
        }
        // Writing the read-back document must give the same bytes, so a second save changes
        // nothing.
        QCOMPARE(WriteRtf(*back), rtf);
    }
}

// What the reader keeps of a foreign document, the writer must write so that
// it reads back the same: each save would change the note otherwise.
void TestRtf::foreignDocumentsSettleAfterOneTrip_data()
{
    // Each row is RTF from elsewhere that must reach, after one read and write, RTF that writes
    // back unchanged.
    QTest::addColumn<QByteArray>("rtf");

    QTest::addRow("a run of delete characters") << QByteArray("{\\rtf1 a{\\b \x7f\\u127?}b}");
    QTest::addRow("a font name of control characters") << QByteArray("{\\rtf1{\\fonttbl{\\f1 \\'01\\'02;}}\\f1 x}");
    QTest::addRow("no-break spaces in a font name") << QByteArray("{\\rtf1{\\fonttbl{\\f1 A\\~B\\u160?C;}}\\f1 x}");
    QTest::addRow("very long font name") << "{\\rtf1{\\fonttbl{\\f1 " + QByteArray(300, 'n')
            + QByteArray("\\u255y").repeated(50) + ";}}\\f1 x}";
    QTest::addRow("font name of a semicolon and braces")
        << QByteArray("{\\rtf1{\\fonttbl{\\f1 \\u59?\\{x\\};}}\\f1 x}");
    // Picture data with no word saying what it is.
    QTest::addRow("picture without a tag") << QByteArray("{\\rtf1 {\\pict 0102030405}}");
    QTest::addRow("hidden text in two fonts that look the same")
        << QByteArray("{\\rtf1{\\fonttbl{\\f0 Arial;}}\\v a{\\f7 b}}");
    // Row one has a single edge for three cells; row two has no edges and one cell.
    QTest::addRow("a table of more cells than edges, a row of none")
        << QByteArray("{\\rtf1 \\trowd\\cellx500\\intbl a\\cell b\\cell c\\cell\\row\\trowd\\intbl\\cell\\row x}");
    // The font table comes after the text, so Symbol becomes the font's name only after the text
    // was read.
    QTest::addRow("text that takes a symbol font's name after it was read")
        << QByteArray("{\\rtf1 \\u233?x\\u-3913?{\\fonttbl{\\f0 Symbol;}}}");
    QTest::addRow("a symbol font's text in the base font, then another font")
        << QByteArray("{\\rtf1 \\f1 x{\\fonttbl{\\f0 Arial;}{\\f1 Symbol;}{\\f2 Times;}}\\f2 y}");
    QTest::addRow("a number with a long text after it")
        << "{\\rtf1 {\\*\\pn\\pnlvlbody\\pndec{\\pntxta " + QByteArray(70, 'w') + "}}a\\par}";
    // Edges at 99999 and 199999 twips make columns far wider than any page.
    QTest::addRow("columns wider together than a page could be") << QByteArray(
        "{\\rtf1 \\trowd\\cellx1000\\cellx99999\\cellx199999\\pard\\intbl a\\cell\\cell\\cell\\cell\\row}");
    QTest::addRow("an empty cell of an indented paragraph") << QByteArray(
        "{\\rtf1 \\trowd\\cellx1000\\cellx2000\\pard\\intbl a\\cell\\pard\\plain\\intbl\\fi850\\f0\\fs20\\cell\\row}");
    QTest::addRow("an empty cell beside one merged down") << QByteArray(
        "{\\rtf1 \\trowd\\clvmgf\\cellx1000\\cellx2000\\cellx3000\\pard\\intbl a\\cell\\pard\\intbl b\\cell"
        "\\pard\\plain\\intbl\\fi850\\cell\\row\\trowd\\clvmrg\\cellx1000\\cellx2000\\cellx3000"
        "\\pard\\plain\\intbl\\cell\\pard\\intbl\\cell\\pard\\intbl\\cell\\row}");
    // The empty cell's mark is set to \fs40.
    QTest::addRow("an empty cell whose mark has a size")
        << QByteArray("{\\rtf1 \\trowd\\cellx1000\\cellx2000\\pard\\intbl a\\cell\\pard\\intbl\\fs40\\cell\\row}");
    // The two link targets differ only by a control byte, 0x1b.
    QTest::addRow("links told apart by a control character only")
        << QByteArray("{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"a\\'1bb\"}{\\fldrslt x}}"
                      "{\\field{\\*\\fldinst HYPERLINK \"ab\"}{\\fldrslt y}}}");
    QTest::addRow("hidden text in a symbol font's name after it was read")
        << QByteArray("{\\rtf1 {\\v a\\u-3999?}{\\fonttbl{\\f0 Symbol;}}}");
    QTest::addRow("hidden text, then hidden text a symbol font's name turns into the same style")
        << QByteArray("{\\rtf1 {\\v x}{\\f1\\v a}{\\fonttbl{\\f0 Arial;}{\\f1 Symbol;}}}");
    // A bullet whose text ends with a semicolon, the character that ends \leveltext.
    QTest::addRow("a bullet ending with a semicolon")
        << QByteArray("{\\rtf1{\\*\\listtable{\\list{\\listlevel\\levelnfc23{\\leveltext\\'02x\\u59?;}}\\listid1}}"
                      "{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}}\\ls1 a\\par}");
    // \'3d is 61, the length of the 59 'b's, a space and 'x'; \leveltext takes its length from
    // that first byte.
    QTest::addRow("a bullet of 60 characters, the last a space")
        << "{\\rtf1{\\*\\listtable{\\list{\\listlevel\\levelnfc23{\\leveltext\\'3d" + QByteArray(59, 'b')
            + " x;}}\\listid1}}{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}}\\ls1 a\\par}";
    // The list's only item is in a cell merged into the one above, and another item follows the
    // table.
    QTest::addRow("a list whose only item goes with a merge, then another item") << QByteArray(
        "{\\rtf1{\\*\\listtable{\\list{\\listlevel\\levelnfc23{\\leveltext\\'01x;}}\\listid1}}"
        "{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}}\\trowd\\clvmgf\\cellx1000\\pard\\intbl a\\cell"
        "\\row\\trowd\\clvmrg\\cellx1000\\pard\\intbl\\ls1 item\\cell\\row\\pard\\ls1 next\\par}");
    QTest::addRow("a bullet that becomes a standard one when written") << QByteArray(
        "{\\rtf1{\\*\\listtable{\\list{\\listlevel\\levelnfc23{\\leveltext\\'02\\u183?\\u8195?;}}\\listid1}}"
        "{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}}\\ls1 a\\par}");
    QTest::addRow("a bullet with a control character")
        << QByteArray("{\\rtf1{\\*\\listtable{\\list{\\listlevel\\levelnfc23{\\leveltext\\'03-\\'09x;}}\\listid1}}"
                      "{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}}\\ls1 a\\par}");
    // \levelnfc77 is a style the table of levels does not define, and \ilvl4 is past the one level
    // given.
    QTest::addRow("a list of an undefined style, a level past the last")
        << QByteArray("{\\rtf1{\\*\\listtable{\\list{\\listlevel\\levelnfc77{\\leveltext\\'05\\'00\\'03;}}\\listid1}}"
                      "{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}}\\ls1\\ilvl0 a\\par\\ls1\\ilvl4 b\\par}");
}

void TestRtf::foreignDocumentsSettleAfterOneTrip()
{
    QFETCH(QByteArray, rtf);
    std::unique_ptr<QTextDocument> doc(read(rtf));
    // After one read and write, the result must be stable: writing its reading again gives the
    // same bytes.
    const QByteArray first = WriteRtf(*doc);
    std::unique_ptr<QTextDocument> again(read(first));
    QCOMPARE(WriteRtf(*again), first);
}

// Files of word processors (tests/data/rtf, and its structure folder): the
// lines given must come in this order, and a document written back must read
// the same.
void TestRtf::readsFilesOfWordProcessors_data()
{
    QTest::addColumn<QString>("file");
    // expected lists describe() lines that must appear in this order; pageBreaks and pictures
    // count lines over the whole description.
    QTest::addColumn<QStringList>("expected"); // lines of the description, in this order
    QTest::addColumn<int>("pageBreaks");
    QTest::addColumn<int>("pictures");

    // TEST_DATA_DIR comes from the build as a string literal joined to the path.
    const QString folder = QStringLiteral(TEST_DATA_DIR "/rtf/");
    // The expected picture lines take their pixels from red.png and blue.jpg in the data folder.
    const QString red =
        QStringLiteral("  [picture 40x30 shown %1]").arg(pixelsOf(QImage(folder + QStringLiteral("red.png"))));
    const QString blue =
        QStringLiteral("  [picture 32x24 shown %1]").arg(pixelsOf(QImage(folder + QStringLiteral("blue.jpg"))));
    // The text of several scripts and two emoji; it follows a font in the expected run lines.
    const QString scripts = QStringLiteral(": Καλημέρα κόσμε – Привет, мир – 日本語のテキスト 中文 – 😀🎉");

    // Prefixes each line with two spaces and the base font, the form describe() gives to runs.
    auto styled = [](const QString &base, QStringList lines) {
        for (QString &line : lines)
            line = QLatin1String("  ") + base + line;
        return lines;
    };
    const QString lo = QStringLiteral("Liberation Sans 11");
    // Expects two pictures and one page break in this file.
    QTest::addRow("LibreOffice") << QStringLiteral("libreoffice.rtf")
                                 << QStringList {QStringLiteral("P")}
            + styled(lo,
                     {": Mixed styles: ", " b: bold", ": , ", " i: italic", ": , ", " u: underlined", ": , ",
                      " s: struck", ": , x", " sup: 2", ":  and H", " sub: 2", ": O."})
            + QStringList {QStringLiteral("P"),
                           QStringLiteral("  Liberation Serif 14: Serif 14"),
                           QStringLiteral("  DejaVu Sans Mono 9: Mono 9"),
                           QStringLiteral("  ") + lo + QStringLiteral(" fg#ff0000: red"),
                           QStringLiteral("  ") + lo + QStringLiteral(" bg#ffff00: marked"),
                           QStringLiteral("P centre"),
                           QStringLiteral("  ") + lo + QStringLiteral(": Centred paragraph"),
                           QStringLiteral("P"),
                           QStringLiteral("  ") + lo + scripts}
            + styled(lo, {": A1", ": B1", ": A2", ": B2", ": PNG "}) + QStringList {red} + styled(lo, {":  and JPEG "})
            + QStringList {blue} + styled(lo, {":  pictures"}) + QStringList {QStringLiteral("P page")}
            + styled(lo, {": After the page break"})
                                 << 1 << 2;
    const QString pd = QStringLiteral("Helvetica 12");
    // A 3 by 2 table of 288-wide columns, a link, and "code" in Courier. The paragraph after the
    // break has "after=12.0".
    QTest::addRow("pandoc") << QStringLiteral("pandoc.rtf")
                            << styled(pd,
                                      {": Mixed styles: ", " b: bold", ": , ", " i: italic", ": , ", " s: struck",
                                       ": , x", " sup: 2", ":  and H", " sub: 2", ": O.", scripts})
            + QStringList {QStringLiteral("table 3x2 [288 288]"), QStringLiteral("P cell 0,0")}
            + styled(pd, {": Left", ": Right", ": A1", ": B1", ": A2", ": B2", ": PNG "}) + QStringList {red}
            + styled(pd, {":  and JPEG "}) + QStringList {blue} + styled(pd, {":  pictures"})
            + QStringList {QStringLiteral("P page after=12.0")}
            + styled(pd, {": After the page break, a ", " u link:http://example.org/: link", ":  and "})
            + QStringList {QStringLiteral("  Courier 12: code")}
                            << 1 << 2;
    const QString ls = QStringLiteral("  Liberation Sans 11");
    const QString word = QStringLiteral("  Times New Roman 11");
    // Three tables, the second with merges across and down, and one with a table inside a cell.
    QTest::addRow("structure: tables") << QStringLiteral("structure/tables.rtf")
                                       << QStringList {QStringLiteral("table 3x3 [151.133 151.133 151.267]"),
                                                       QStringLiteral("P cell 1,1"),
                                                       ls + QStringLiteral(" fg#c00000: red"),
                                                       QStringLiteral(
                                                           "table 3x3 [151.133 151.133 151.267] 0,0:1x2 1,0:2x1"),
                                                       QStringLiteral("P cell 0,0"),
                                                       ls + QStringLiteral(": Two columns"),
                                                       QStringLiteral("P cell 1,0"),
                                                       ls + QStringLiteral(": Two rows"),
                                                       QStringLiteral("table 2x2 [113.4 453.533]"),
                                                       QStringLiteral("P cell 0,1"),
                                                       ls + QStringLiteral(": inner wide"),
                                                       ls + QStringLiteral(": After the inner table"),
                                                       QStringLiteral("P"),
                                                       ls + QStringLiteral(": After the tables")}
                                       << 0 << 0;
    // The file's merged cells match those of the tables above: 0,0 across two columns and 1,0 down
    // two rows.
    QTest::addRow("structure: Word's merged cells")
        << QStringLiteral("structure/word_tables.rtf")
        << QStringList {QStringLiteral("table 3x3 [199.2 192 192] 0,0:1x2 1,0:2x1"),
                        word + QStringLiteral(": Two rows")}
        << 0 << 0;
    QTest::addRow("structure: Word's table in a table")
        << QStringLiteral("structure/word_nested.rtf")
        << QStringList {QStringLiteral("table 2x2 [113.4 453.533]"), QStringLiteral("P cell 0,1"),
                        word + QStringLiteral(": inner wide"),       QStringLiteral("P cell 0,1"),
                        word + QStringLiteral(": inner second row"), QStringLiteral("P cell 1,0")}
        << 0 << 0;
    // List styles and levels, including bullets of other characters shown after the list.
    QTest::addRow("structure: lists")
        << QStringLiteral("structure/lists.rtf")
        << QStringList {QStringLiteral("P list:disc/1"),         ls + QStringLiteral(": Fruit"),
                        QStringLiteral("P list:circle/2"),       QStringLiteral("P list:decimal/1"),
                        QStringLiteral("P list:a/2 '#)'"),       ls + QStringLiteral(": Part two"),
                        QStringLiteral("P list:decimal/1"),      QStringLiteral("P list:disc/1 \u25C6"),
                        QStringLiteral("P list:square/1"),       QStringLiteral("P list:disc/1 \u2794"),
                        QStringLiteral("P list:disc/1 \u2714"),  QStringLiteral("P"),
                        ls + QStringLiteral(": After the lists")}
        << 0 << 0;
    QTest::addRow("structure: Word's lists")
        << QStringLiteral("structure/word_lists.rtf")
        << QStringList {QStringLiteral("P left=8.0 list:disc/1"), QStringLiteral("P left=16.0 list:square/2"),
                        QStringLiteral("P left=8.0 list:decimal/1"), QStringLiteral("P left=16.0 list:a/2 '#)'")}
        << 0 << 0;
    // Old-style numbered and bulleted paragraphs read as lists, with their indents.
    QTest::addRow("structure: Word 95's numbers")
        << QStringLiteral("structure/word_pn_lists.rtf")
        << QStringList {QStringLiteral("P left=8.0 list:disc/1"), word + QStringLiteral(": Old bullet"),
                        QStringLiteral("P left=8.0 list:decimal/1"), word + QStringLiteral(": Old number")}
        << 0 << 0;
    // Characters in symbol fonts come out as the characters they draw, in the run's Arial font.
    QTest::addRow("structure: symbol fonts")
        << QStringLiteral("structure/symbols.rtf")
        << QStringList {QStringLiteral("  Arial 11: \u03B1\u03B2\u03B3\u03B4"),
                        QStringLiteral("  Arial 11: \u2190 \u2192 \u2193 \u21D2"),
                        QStringLiteral("  Arial 11: \u2260 \u2264 \u2265 \u221E \u221A \u2211 \u222B \u2202"),
                        QStringLiteral("  Arial 11: \u03B1\u03B2\u03B3\u03B4"),
                        QStringLiteral("  Arial 11: \u25AA \u25CF \u25A0 \u27A2 \u2714 \u2717")}
        << 0 << 0;
    QTest::addRow("structure: Word's symbols")
        << QStringLiteral("structure/word_symbols.rtf")
        << QStringList {QStringLiteral("  Arial 11: \u2022"), word + QStringLiteral(":  and "),
                        QStringLiteral("  Arial 11: \u2714"), QStringLiteral("  Arial 11: \u2714 \u2717 \u25AA")}
        << 0 << 0;
    QTest::addRow("structure: hyperlinks")
        << QStringLiteral("structure/hyperlink.rtf")
        << QStringList {ls + QStringLiteral(" u link:https://www.debian.org/ fg#000080: Debian"),
                        ls + QStringLiteral(" u link:mailto:info@example.org fg#000080: the office")}
        << 0 << 0;
    QTest::addRow("structure: Word's hyperlinks")
        << QStringLiteral("structure/word_hyperlink.rtf")
        << QStringList {word + QStringLiteral(" u link:https://www.debian.org/ fg#0000ff: Debian"),
                        word + QStringLiteral(" u link:#top fg#0000ff: the top")}
        << 0 << 0;
    QTest::addRow("structure: underlines, positions, hidden text")
        << QStringLiteral("structure/underlines.rtf")
        << QStringList {ls + QStringLiteral(" u: single"),
                        ls + QStringLiteral(" u uldb: double"),
                        ls + QStringLiteral(" u3: dotted"),
                        ls + QStringLiteral(" u2: dashed"),
                        ls + QStringLiteral(" u6: wave"),
                        ls + QStringLiteral(" u ulth: thick"),
                        ls + QStringLiteral(" u ulw: words only here"),
                        ls + QStringLiteral(" sup: raised"),
                        ls + QStringLiteral(" sub: lowered"),
                        QStringLiteral("  [hidden Liberation Sans 11: hidden ]")}
        << 0 << 0;
    // Indents and spacing in pixels, and two empty 24-point paragraphs between large text.
    QTest::addRow("structure: indents and empty paragraphs")
        << QStringLiteral("structure/indents.rtf")
        << QStringList {QStringLiteral("P left=75.6"),
                        QStringLiteral("P right=113.4"),
                        QStringLiteral("P first=56.7"),
                        QStringLiteral("P left=75.6 first=-37.8"),
                        QStringLiteral("P before=18.9 after=37.8"),
                        QStringLiteral("  Liberation Sans 24: Large text"),
                        QStringLiteral("P mark 24"),
                        QStringLiteral("P mark 24"),
                        QStringLiteral("  Liberation Sans 24: More large text")}
        << 0 << 0;
}

void TestRtf::readsFilesOfWordProcessors()
{
    QFETCH(QString, file);
    QFETCH(QStringList, expected);
    QFETCH(int, pageBreaks);
    QFETCH(int, pictures);
    // The file is read with the same Arial 10 default font as every other read.
    std::unique_ptr<QTextDocument> doc(readFixture(QStringLiteral(TEST_DATA_DIR "/rtf/") + file));
    QVERIFY(doc);
    const QStringList lines = describe(*doc);
    const QString missing = missingInOrder(lines, expected);
    // On failure, missingInOrder's text names the missing line and prints all that was read.
    QVERIFY2(missing.isEmpty(), qPrintable(missing));
    // Counts paragraph lines with a page break, whatever else those lines show.
    QCOMPARE(lines.filter(QRegularExpression(QStringLiteral("^P.* page"))).size(), pageBreaks);
    // Counts lines that show a picture, whether shown or kept.
    QCOMPARE(lines.filter(QStringLiteral("[picture")).size(), pictures);

    // The document read from the file must survive a write and a read unchanged, and writing it
    // again must give the same bytes.
    const QByteArray ours = WriteRtf(*doc);
    std::unique_ptr<QTextDocument> back(read(ours));
    QCOMPARE(describe(*back), lines);
    QCOMPARE(WriteRtf(*back), ours);
}

// QTEST_MAIN makes a main that runs TestRtf; the .moc include supplies the Q_OBJECT code for this
// class declared in a .cpp.
QTEST_MAIN(TestRtf)
#include "test_rtf.moc"
