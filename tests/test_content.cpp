/*
 * Tests the rich-text content layer with Qt Test. It covers joining a question and a note into one
 * RTF content and splitting it back, the rules for emptiness and titles, turning plain text into
 * RTF, and finding and styling links. It also checks single-byte code pages and symbol-font
 * characters, and reading long notes for the view in pieces or in slices. Helpers in the anonymous
 * namespace build documents from RTF, from a short layout string, or as a large generated note.
 * Most checks compare results through describe, plainText or WriteRtf from the test support
 * header. Each data-driven slot X reads rows that X_data adds, by column name and type, so the two
 * must stay in step.
 */
#include "app_error.h"
#include "code_page.h"
#include "rich_text.h"
#include "rtf_picture.h"
#include "rtf_reader.h"
#include "rtf_writer.h"
#include "shown_note.h"
#include "symbol_fonts.h"
#include "test_rtf_support.h"

#include <QAbstractTextDocumentLayout>
#include <QProcess>
#include <QScopeGuard>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextLayout>
#include <QTextList>
#include <QTextTable>

#include <iconv.h>

using namespace rtftest;

namespace {

// Gives a fresh hidden editor document; an empty byte array skips ReadRtf and leaves the document
// empty rather than handing the reader empty input.
std::unique_ptr<QTextDocument> fromRtf(const QByteArray &rtf)
{
    std::unique_ptr<QTextDocument> doc = CreateHiddenEditor();
    if (!rtf.isEmpty())
        ReadRtf(*doc, rtf);
    return doc;
}

// Paragraphs separated by "|"; "[pic]" is a picture, "[hidden]" hidden
// text, "^" a page break before the paragraph, "*" and "#" a bulleted and a
// numbered list item ("**" one level down), "[table]" a 2 x 2 table.
std::unique_ptr<QTextDocument> makeDocument(const QString &layout)
{
    std::unique_ptr<QTextDocument> doc = CreateHiddenEditor();
    QTextCursor cursor(doc.get());
    const QStringList paragraphs = layout.split(u'|');
    // lists[0] holds the open top-level list and lists[1] the open nested one; the next item of
    // the same depth joins that list through add instead of starting a new one.
    QTextList *lists[2] = {};
    for (qsizetype i = 0; i < paragraphs.size(); ++i) {
        QString text = paragraphs[i];
        QTextBlockFormat bf;
        if (text.startsWith(u'^')) {
            bf.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
            text.remove(0, 1);
        }
        // The first paragraph reuses the document's existing empty block, so the layout gains no
        // leading empty paragraph; every later paragraph inserts a new block.
        if (i == 0)
            cursor.setBlockFormat(bf);
        else
            cursor.insertBlock(bf);
        // "[table]" must be the whole paragraph text after any "^"; the cells are filled row by
        // row, c / 2 the row and c % 2 the column, so c = 3 writes "c3" into cell (1, 1).
        if (text == QLatin1String("[table]")) {
            QTextTable *table = cursor.insertTable(2, 2);
            for (int c = 0; c < 4; ++c)
                table->cellAt(c / 2, c % 2).firstCursorPosition().insertText(QStringLiteral("c%1").arg(c));
            // Moving to End leaves the cursor after the table, so the next paragraph follows it;
            // clearing both levels makes a list after a table start anew.
            cursor.movePosition(QTextCursor::End);
            lists[0] = lists[1] = nullptr;
            continue;
        }
        // "**" is tested first because it also starts with "*"; "#" is always depth 1, so "##x" is
        // a numbered item whose text is "#x".
        const qsizetype marks = text.startsWith(QLatin1String("**")) ? 2
            : text.startsWith(u'*') || text.startsWith(u'#')         ? 1
                                                                     : 0;
        // A paragraph without a mark closes both list levels, so "*a|b|*c" gives two separate
        // lists.
        if (marks == 0) {
            lists[0] = lists[1] = nullptr;
        } else {
            // A reference into the array, so that a list created here is stored for the items that
            // follow.
            QTextList *&list = lists[marks - 1];
            if (!list) {
                QTextListFormat lf;
                // The first item's mark picks the style, "#" decimal and anything else disc; later
                // items join the list whatever their own mark.
                lf.setStyle(text.startsWith(u'#') ? QTextListFormat::ListDecimal : QTextListFormat::ListDisc);
                // The indent equals the depth, 1 or 2.
                lf.setIndent(int(marks));
                list = cursor.createList(lf);
            } else {
                list->add(cursor.block());
            }
            // A top-level item ends any nested list, so "*a|**b|*c|**d" gives two nested lists,
            // not one.
            if (marks == 1)
                lists[1] = nullptr;
            text.remove(0, marks);
        }
        // Static, so the pattern is compiled once for all calls.
        static const QRegularExpression objects(QStringLiteral("(\\[pic\\]|\\[hidden\\])"));
        qsizetype at = 0;
        // Text between markers goes in as plain text and each marker is replaced by its object, in
        // order.
        for (auto it = objects.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            // at is where the previous match ended, so mid takes only the text since then.
            cursor.insertText(text.mid(at, m.capturedStart() - at));
            if (m.captured() == QLatin1String("[pic]")) {
                InsertPicture(cursor, testImage(8, 6, Qt::blue));
            } else {
                QTextCharFormat hidden;
                // Hidden text is a single object replacement character that carries the
                // hidden-text object type and the hidden text "secret" as a property.
                hidden.setObjectType(HiddenTextObject);
                hidden.setProperty(RtfProperty::HiddenText, QStringLiteral("secret"));
                cursor.insertText(QString(QChar::ObjectReplacementCharacter), hidden);
            }
            at = m.capturedEnd();
        }
        // The text after the last marker, or all of it when there is none.
        cursor.insertText(text.mid(at));
    }
    return doc;
}

// About 600 KB of RTF: paragraphs with an address now and then, some bold,
// a table, and a paragraph of 100,000 characters.
std::unique_ptr<QTextDocument> largeNote()
{
    std::unique_ptr<QTextDocument> doc = CreateHiddenEditor();
    QTextCursor cursor(doc.get());
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    // 6000 paragraphs, with every third one (p % 3 == 0) in bold.
    for (int p = 0; p < 6000; ++p) {
        if (p > 0)
            cursor.insertBlock();
        cursor.insertText(QStringLiteral("paragraph %1 with words and https://example.org/%1 in it").arg(p),
                          p % 3 ? QTextCharFormat() : bold);
        // The table goes after paragraph 3000's text; moving to End makes the next insertBlock
        // follow the table.
        if (p == 3000) {
            QTextTable *table = cursor.insertTable(2, 2);
            for (int c = 0; c < 4; ++c)
                table->cellAt(c / 2, c % 2).firstCursorPosition().insertText(QStringLiteral("cell %1").arg(c));
            cursor.movePosition(QTextCursor::End);
        }
        // Paragraph 4000 gains " long" 20,000 times, 100,000 characters, in whatever format the
        // cursor carries after its bold or plain text.
        if (p == 4000)
            cursor.insertText(QStringLiteral(" long").repeated(20000));
    }
    return doc;
}

} // namespace

// QTEST_MAIN runs each private slot in turn, with the rows of its _data slot when there is one.
class TestContent : public QObject
{
    Q_OBJECT

private slots:
    void hiddenEditorIsArial10();
    void joinAndSplitGiveBackQuestionAndNote_data();
    void joinAndSplitGiveBackQuestionAndNote();
    void joinKeepsTheFormatsOfBothFirstParagraphs();
    void splitsStoredFiles_data();
    void splitsStoredFiles();
    void splitsAFileOnDisk();
    void emptyDocuments_data();
    void emptyDocuments();
    void titles_data();
    void titles();
    void plainTextBecomesArial10Paragraphs_data();
    void plainTextBecomesArial10Paragraphs();
    void plainQuestionAndNoteJoinAsTheirDocumentsDo_data();
    void plainQuestionAndNoteJoinAsTheirDocumentsDo();
    void findsLinks_data();
    void findsLinks();
    void detectLinksStylesTheAddressesOnly();
    void detectLinksReusesItsStyle();
    void linkStyleComesAndGoes();
    void viewShowsLongParagraphsInPieces_data();
    void viewShowsLongParagraphsInPieces();
    void wholeNoteReadInSlicesIsTheNoteReadAtOnce_data();
    void wholeNoteReadInSlicesIsTheNoteReadAtOnce();
    void singleByteCodePagesAgreeWithIconv_data();
    void singleByteCodePagesAgreeWithIconv();
    void symbolFontCharacters_data();
    void symbolFontCharacters();
};

void TestContent::hiddenEditorIsArial10()
{
    // Checks the defaults every other test builds on: an empty document, Arial 10 point, undo off,
    // and Arial as font 0 of the written font table.
    const std::unique_ptr<QTextDocument> doc = CreateHiddenEditor();
    QVERIFY(doc->isEmpty());
    QCOMPARE(doc->defaultFont().family(), QStringLiteral("Arial"));
    QCOMPARE(doc->defaultFont().pointSizeF(), 10.0);
    QVERIFY(!doc->isUndoRedoEnabled());
    QVERIFY(WriteRtf(*doc).contains("{\\f0\\fnil\\fcharset0 Arial;}"));
}

// Each row gives makeDocument layouts for a question and a note, chosen for what lies at the edge
// where the two meet: pictures, lists, tables, page breaks, empty paragraphs and hidden text.
void TestContent::joinAndSplitGiveBackQuestionAndNote_data()
{
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("note");

    QTest::addRow("one paragraph each") << QStringLiteral("What?") << QStringLiteral("That.");
    QTest::addRow("several paragraphs, empty ones too") << QStringLiteral("Q1||Q3") << QStringLiteral("N1||N3|");
    QTest::addRow("note starting with a picture") << QStringLiteral("Which?") << QStringLiteral("[pic] this|one");
    QTest::addRow("note of a picture alone") << QStringLiteral("Which?") << QStringLiteral("[pic]");
    QTest::addRow("question ending with a picture") << QStringLiteral("Which[pic]") << QStringLiteral("a");
    // The split looks only for the first page break after the first paragraph (see
    // splitsStoredFiles), so N2's own page break must stay in the note.
    QTest::addRow("later page breaks belong to the note") << QStringLiteral("Q") << QStringLiteral("N1|^N2");
    QTest::addRow("empty note") << QStringLiteral("Q") << QString();
    QTest::addRow("note starting with a bulleted list") << QStringLiteral("Q") << QStringLiteral("*apple|*pear");
    QTest::addRow("note of one list item") << QStringLiteral("Q") << QStringLiteral("#one");
    QTest::addRow("note starting with a nested list") << QStringLiteral("Q") << QStringLiteral("*a|**b|**c|*d|after");
    QTest::addRow("question and note each a list") << QStringLiteral("#q1|#q2") << QStringLiteral("#n1|#n2");
    QTest::addRow("question ending with a list") << QStringLiteral("Which?|*a|*b") << QStringLiteral("n");
    QTest::addRow("note starting with a table") << QStringLiteral("Q") << QStringLiteral("[table]|after");
    QTest::addRow("note of a table alone") << QStringLiteral("Q") << QStringLiteral("[table]");
    QTest::addRow("question of a table") << QStringLiteral("[table]") << QStringLiteral("n");
    QTest::addRow("question ending with a table, note a list") << QStringLiteral("Q|[table]") << QStringLiteral("*x");
    QTest::addRow("note starting with an empty paragraph") << QStringLiteral("Q") << QStringLiteral("|n");
    QTest::addRow("question ending with an empty paragraph") << QStringLiteral("Q|") << QStringLiteral("n");
    QTest::addRow("hidden text at both edges")
        << QStringLiteral("[hidden]Q[hidden]") << QStringLiteral("[hidden]n[hidden]");
    QTest::addRow("note starting with a list item holding a picture")
        << QStringLiteral("Q") << QStringLiteral("*[pic] x|*y");
}

void TestContent::joinAndSplitGiveBackQuestionAndNote()
{
    QFETCH(QString, question);
    QFETCH(QString, note);
    const std::unique_ptr<QTextDocument> q = makeDocument(question);
    const std::unique_ptr<QTextDocument> n = makeDocument(note);
    // Join takes the question first; Split below takes the note buffer first and the question
    // buffer second.
    const QByteArray content = JoinQuestionAndNote(*q, *n);

    QByteArray noteBuffer, questionBuffer;
    SplitQuestionAndNote(content, noteBuffer, questionBuffer);
    // Every row has a question, so its buffer must never come back empty.
    QVERIFY(!questionBuffer.isEmpty());
    // Each part comes back as it would from a content file of its own.
    QCOMPARE(describe(*fromRtf(questionBuffer)), describe(*fromRtf(WriteRtf(*q))));
    QCOMPARE(describe(*fromRtf(noteBuffer)), describe(*fromRtf(WriteRtf(*n))));
}

void TestContent::joinKeepsTheFormatsOfBothFirstParagraphs()
{
    // The question's first paragraph is centred, bold Courier New at \fs28, that is 28 half-points
    // or 14 points, with a plain second paragraph.
    const std::unique_ptr<QTextDocument> q = fromRtf(
        "{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1 Courier New;}}\\qc\\b\\f1\\fs28 Big centred\\b0\\par\\pard plain\\par}");
    const std::unique_ptr<QTextDocument> n = fromRtf("{\\rtf1\\qr\\i right italic\\i0  and not\\par}");
    QByteArray noteBuffer, questionBuffer;
    SplitQuestionAndNote(JoinQuestionAndNote(*q, *n), noteBuffer, questionBuffer);
    // Here the comparison is with the documents as read, so the join must carry each first
    // paragraph's alignment and character format through the split.
    QCOMPARE(describe(*fromRtf(questionBuffer)), describe(*q));
    QCOMPARE(describe(*fromRtf(noteBuffer)), describe(*n));
    // Proves that describe reports the centring, so the equality above could not pass while
    // ignoring it; the check on "right" below does the same for the note.
    QVERIFY(describe(*q).join(u'|').contains(QLatin1String("centre")));
    // An empty first paragraph keeps the size of its mark.
    const std::unique_ptr<QTextDocument> marked = fromRtf("{\\rtf1\\fs28\\par\\fs20 text\\par}");
    // The same document serves as both question and note, so the empty first paragraph is tested
    // on both sides of the join.
    SplitQuestionAndNote(JoinQuestionAndNote(*marked, *marked), noteBuffer, questionBuffer);
    QCOMPARE(describe(*fromRtf(questionBuffer)), describe(*marked));
    QCOMPARE(describe(*fromRtf(noteBuffer)), describe(*marked));
    QVERIFY(describe(*marked).first().contains(QLatin1String("mark 14")));
    // A note that starts with a table gains no empty paragraph in front of it.
    const std::unique_ptr<QTextDocument> table =
        fromRtf("{\\rtf1 \\trowd\\cellx1000 \\pard\\intbl a\\cell\\row\\pard after\\par}");
    SplitQuestionAndNote(JoinQuestionAndNote(*q, *table), noteBuffer, questionBuffer);
    // The written RTF is compared byte for byte, which is stricter than describe, so an empty
    // paragraph added in front of the table would show.
    QCOMPARE(WriteRtf(*fromRtf(noteBuffer)), WriteRtf(*table));
    QVERIFY(describe(*n).join(u'|').contains(QLatin1String("right")));
}

void TestContent::splitsStoredFiles_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("note");
    // A question of "-" means the buffer must come back empty rather than hold an empty RTF
    // document.
    QTest::addColumn<QString>("question"); // "-" for an empty buffer

    QTest::addRow("no page break: all note")
        << QByteArray("{\\rtf1 a\\par b\\par}") << QStringLiteral("a\nb") << QStringLiteral("-");
    // A break before the very first paragraph separates nothing, so the whole content is note.
    QTest::addRow("page break before the first paragraph counts as none")
        << QByteArray("{\\rtf1 \\page a\\par b\\par}") << QStringLiteral("a\nb") << QStringLiteral("-");
    QTest::addRow("splits at the first of two page breaks")
        << QByteArray("{\\rtf1 q1\\par\\page q2\\par\\page n\\par}") << QStringLiteral("q2\nn") << QStringLiteral("q1");
    // \pagebb is the page break set as a paragraph property, not a \page in the text.
    QTest::addRow("\\pagebb written by another program")
        << QByteArray("{\\rtf1 q\\par\\pard\\pagebb n\\par}") << QStringLiteral("n") << QStringLiteral("q");
    // Content that is not RTF, or no content at all, still yields a note buffer that is RTF
    // (checked below) and reads as empty text.
    QTest::addRow("not RTF: an empty note") << QByteArray("Just some text") << QString() << QStringLiteral("-");
    QTest::addRow("empty file: an empty note") << QByteArray() << QString() << QStringLiteral("-");
}

void TestContent::splitsStoredFiles()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, note);
    QFETCH(QString, question);
    QByteArray noteBuffer, questionBuffer;
    SplitQuestionAndNote(content, noteBuffer, questionBuffer);
    QVERIFY(IsRtf(noteBuffer));
    const std::unique_ptr<QTextDocument> n = fromRtf(noteBuffer);
    QCOMPARE(plainText(*n), note);
    // The question column is compared with a single character, the "-" marker.
    if (question == u'-') {
        QCOMPARE(questionBuffer.size(), 0);
    } else {
        QCOMPARE(plainText(*fromRtf(questionBuffer)), question);
        // After a split, the note's first paragraph no longer carries the page break that
        // separated it from the question.
        QVERIFY(!(n->begin().blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore));
    }
}

void TestContent::splitsAFileOnDisk()
{
    // The directory and the file written into it are removed when dir goes out of scope.
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("abcdefghij.rtf"));
    QFile file(name);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("{\\rtf1 q\\par\\page n\\par}");
    file.close();
    QByteArray note, question;
    // The same split, given a file path instead of content bytes.
    SplitQuestionAndNote(name, note, question);
    QCOMPARE(plainText(*fromRtf(note)), QStringLiteral("n"));
    QCOMPARE(plainText(*fromRtf(question)), QStringLiteral("q"));
    // A missing file raises AppError rather than giving back empty buffers.
    QVERIFY_THROWS_EXCEPTION(AppError,
                             SplitQuestionAndNote(dir.filePath(QStringLiteral("missing.rtf")), note, question));
}

void TestContent::emptyDocuments_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<bool>("empty");

    QTest::addRow("nothing") << QString() << true;
    QTest::addRow("a single space") << QStringLiteral(" ") << false;
    QTest::addRow("two empty paragraphs") << QStringLiteral("|") << false;
    QTest::addRow("a lone picture") << QStringLiteral("[pic]") << false;
    // A page break before an empty paragraph counts as empty, while a single space or two empty
    // paragraphs do not.
    QTest::addRow("a page break before an empty paragraph") << QStringLiteral("^") << true;
}

void TestContent::emptyDocuments()
{
    QFETCH(QString, layout);
    QFETCH(bool, empty);
    // Each layout is checked as built and again after a write and a read, so both paths must
    // agree.
    QCOMPARE(IsRichTextEmpty(*makeDocument(layout)), empty);
    // The same after a trip through a content file.
    QCOMPARE(IsRichTextEmpty(*fromRtf(WriteRtf(*makeDocument(layout)))), empty);
}

void TestContent::titles_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("title");

    // The 300-character row shows that a title taken from the first run is not cut to 128
    // characters.
    const QString line300 = QString(300, u'x');
    QTest::addRow("first run untrimmed") << QByteArray("{\\rtf1   two words  \\par next}")
                                         << QStringLiteral("  two words  ");
    QTest::addRow("first run ends where the style changes")
        << QByteArray("{\\rtf1 First {\\b bold} word}") << QStringLiteral("First ");
    QTest::addRow("first run ends at a tab or line break")
        << QByteArray("{\\rtf1 one\\tab two\\line three}") << QStringLiteral("one");
    QTest::addRow("300 characters in one style") << "{\\rtf1 " + line300.toLatin1() + "}" << line300;
    QTest::addRow("picture first: the next line, trimmed")
        << QByteArray("{\\rtf1 {\\pict\\wmetafile8 d7cdc69a00}\\par   Caption here  }")
        << QStringLiteral("Caption here");
    QTest::addRow("empty first paragraph: the plain text")
        << QByteArray("{\\rtf1 \\par\\par  Third \\par fourth}") << QStringLiteral("Third \r\nfourth");
    // The first paragraph is empty, so the title comes from plain text: its first 128 characters
    // are CR LF (2), 10 spaces and 116 y's, and trimming leaves the 116 y's.
    QTest::addRow("first 128 characters, counted before trimming")
        << "{\\rtf1 \\par " + QByteArray(10, ' ') + QByteArray(200, 'y') + "}" << QString(128 - 2 - 10, u'y');
    QTest::addRow("line breaks inside the plain text")
        << QByteArray("{\\rtf1 \\tab a\\line b}") << QStringLiteral("a\r\nb");
    // "Picture" is the title whenever no text is found: pictures only, nothing at all, or white
    // space only.
    QTest::addRow("pictures only") << QByteArray("{\\rtf1 {\\pict\\wmetafile8 d7cdc69a00}\\par {\\pict\\emfblip 0100}}")
                                   << QStringLiteral("Picture");
    QTest::addRow("empty document") << QByteArray("{\\rtf1 }") << QStringLiteral("Picture");
    QTest::addRow("white space only") << QByteArray("{\\rtf1 \\tab\\par   }") << QStringLiteral("Picture");
}

void TestContent::titles()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, title);
    QCOMPARE(RichTextTitle(*fromRtf(rtf)), title);
}

void TestContent::plainTextBecomesArial10Paragraphs_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("paragraphs");

    // Every line-end form, CR LF, LF or a lone CR, ends a paragraph.
    QTest::addRow("CR LF") << QStringLiteral("one\r\ntwo")
                           << QStringList {QStringLiteral("one"), QStringLiteral("two")};
    QTest::addRow("LF and CR alone") << QStringLiteral("a\nb\rc")
                                     << QStringList {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    // A trailing newline yields a final empty paragraph, and spaces at the edges are kept.
    QTest::addRow("blank lines and edges kept")
        << QStringLiteral("  a \r\n\r\n b\n")
        << QStringList {QStringLiteral("  a "), QString(), QStringLiteral(" b"), QString()};
    // Empty text still gives one empty paragraph, not an empty list.
    QTest::addRow("empty text") << QString() << QStringList {QString()};
}

void TestContent::plainTextBecomesArial10Paragraphs()
{
    QFETCH(QString, text);
    QFETCH(QStringList, paragraphs);
    const std::unique_ptr<QTextDocument> doc = PlainTextToRichText(text);
    // plainText's paragraphs are split at '\n' to compare them one by one with the expected list.
    QCOMPARE(plainText(*doc).split(u'\n'), paragraphs);
    // Explicit formats, so that the note keeps them whatever the viewer's font.
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            // The family is read through the FontFamilies property, the list form, and must be
            // exactly one entry, Arial.
            QCOMPARE(f.property(QTextFormat::FontFamilies).toStringList(), QStringList(QStringLiteral("Arial")));
            QCOMPARE(f.fontPointSize(), 10.0);
        }
    // The explicit formats and paragraphs must also survive a write and a read.
    const std::unique_ptr<QTextDocument> back = fromRtf(WriteRtf(*doc));
    QCOMPARE(describe(*back), describe(*doc));
}

void TestContent::plainQuestionAndNoteJoinAsTheirDocumentsDo_data()
{
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("note");
    QTest::addRow("one line each") << QStringLiteral("What is 2+2?") << QStringLiteral("4");
    // Mixed CR LF, CR and LF, a blank line and a trailing newline, all within one question or
    // note.
    QTest::addRow("several lines") << QStringLiteral("a\r\nb\nc") << QStringLiteral("x\ry\r\n\r\nz\n");
    QTest::addRow("question starts with a blank line") << QStringLiteral("\r\nsecond line") << QStringLiteral("n");
    QTest::addRow("question starts with a tab") << QStringLiteral("\tindented\tmore") << QStringLiteral("n");
    QTest::addRow("question of blanks and an empty line") << QStringLiteral("   \r\n  ") << QStringLiteral("note");
    QTest::addRow("long first line") << QString(300, u'q') << QStringLiteral("n");
    // Braces and backslashes that RTF must escape, accented Latin, a CJK character and a character
    // outside the BMP that takes a surrogate pair.
    QTest::addRow("RTF characters and other scripts")
        << QStringLiteral(u"{braces} \\back\u00e9 \u4e2d\U0001F600") << QStringLiteral(u"\u0416\u00df{}\\");
    QTest::addRow("line separator") << QStringLiteral(u"a\u2028b") << QStringLiteral(u"c\u2028d");
    QTest::addRow("paragraph separator") << QStringLiteral(u"a\u2029b") << QStringLiteral(u"c\u2029d");
    // Control characters, no-break spaces and U+FFFC, which is also the character the documents
    // use for objects.
    QTest::addRow("controls, no-break space, object mark")
        << QStringLiteral(u"\u0001x\u00a0y\ufffcz") << QStringLiteral(u"\u0007\r\n\u00a0\ufffc\u007f");
    QTest::addRow("empty texts") << QString() << QString();
}

void TestContent::plainQuestionAndNoteJoinAsTheirDocumentsDo()
{
    // An import makes its notes in one step; they must be the notes the two
    // documents would give.
    QFETCH(QString, question);
    QFETCH(QString, note);
    const std::unique_ptr<QTextDocument> questionDocument = PlainTextToRichText(question);
    const std::unique_ptr<QTextDocument> noteDocument = PlainTextToRichText(note);
    QString title;
    // The one-step join must give exactly the bytes of the two-document join, and its title must
    // be the question document's title.
    QCOMPARE(JoinPlainQuestionAndNote(question, note, title), JoinQuestionAndNote(*questionDocument, *noteDocument));
    QCOMPARE(title, RichTextTitle(*questionDocument));
    // The note-only conversions must match the document path as well, both the written RTF and the
    // title.
    QCOMPARE(PlainTextToRtf(note), WriteRtf(*noteDocument));
    QCOMPARE(PlainTextTitle(note), RichTextTitle(*noteDocument));
}

void TestContent::findsLinks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("links");

    // Wraps newRow so each row reads as a name, a UTF-8 text and the expected links, listed as
    // braced strings.
    auto row = [](const char *name, const char *text, QStringList links) {
        QTest::newRow(name) << QString::fromUtf8(text) << links;
    };
    row("web address ending a sentence", "See www.example.com.", {"www.example.com"});
    row("in round brackets", "(www.example.com)", {"www.example.com"});
    row("in square brackets", "[http://a.org/x]", {"http://a.org/x"});
    row("brackets inside are kept", "http://a.org/wiki/X_(y)", {"http://a.org/wiki/X_(y)"});
    row("curly brace: opening skipped, closing dropped", "{www.a.com}", {"www.a.com"});
    row("only one trailing character dropped", "www.a.com). www.b.com..", {"www.a.com)", "www.b.com."});
    row("colon dropped", "ftp.a.org: here", {"ftp.a.org"});
    row("prefix without a full stop stays text", "http://localhost/ www.", QStringList {});
    row("the prefix alone is no link", "http://. mailto:.", QStringList {});
    row("prefixes, any case", "HTTPS://A.B Ftp://c.d file://e.f gopher://g.h news:i.j telnet:k.l wais:m.n mailto:o@p.q",
        {"HTTPS://A.B", "Ftp://c.d", "file://e.f", "gopher://g.h", "news:i.j", "telnet:k.l", "wais:m.n",
         "mailto:o@p.q"});
    row("e-mail address", "Write to john.smith@mail.example.org;", {"john.smith@mail.example.org"});
    // An "@" with no full stop after it gives no e-mail address.
    row("@ after the last full stop is no address", "john.smith@example", QStringList {});
    row("separators", "\"www.a.com\",'www.b.com'<www.c.com>;www.d.com",
        {"www.a.com", "www.b.com", "www.c.com", "www.d.com"});
    row("typographic quotes", "“www.a.com” ‘www.b.com’", {"www.a.com", "www.b.com"});
    row("tab and line break end a candidate", "www.a.com\twww.b.com\u2028x", {"www.a.com", "www.b.com"});
    row("no address", "Nothing here. Really: (none).", QStringList {});
}

void TestContent::findsLinks()
{
    QFETCH(QString, text);
    QFETCH(QStringList, links);
    QStringList found;
    // Each span is a start and a length in UTF-16 units of text, turned back into the strings it
    // covers.
    for (const LinkSpan &span : FindLinks(text))
        found << text.mid(span.start, span.length);
    QCOMPARE(found, links);
}

void TestContent::detectLinksStylesTheAddressesOnly()
{
    // The note holds a bold address ending in a bold full stop, a field whose shown text looks
    // like an address but targets another, and a field coloured with colour-table entry 1 (200, 0,
    // 0).
    std::unique_ptr<QTextDocument> doc =
        fromRtf("{\\rtf1{\\colortbl;\\red200\\green0\\blue0;} Go to {\\b www.example.com.} now or "
                "{\\field{\\*\\fldinst HYPERLINK \"https://real.example/\"}"
                "{\\fldrslt www.shown.example}} or "
                "{\\field{\\*\\fldinst HYPERLINK \"https://red.example/\"}"
                "{\\fldrslt\\cf1 red}}\\par}");
    QTextCursor cursor(doc.get());
    cursor.movePosition(QTextCursor::End);
    // A one-cell table with an e-mail address is appended, so detection must also reach text
    // inside table cells.
    QTextTable *table = cursor.insertTable(1, 1);
    table->cellAt(0, 0).firstCursorPosition().insertText(QStringLiteral("mail me@example.org"));

    // A dark theme's link colour: every link of no colour of its own takes it.
    const QColor linkColour(0x8a, 0xb4, 0xf8);
    DetectLinks(*doc, linkColour);
    QStringList links;
    // Block iteration also passes through the blocks of table cells, so the cell's address is
    // collected too.
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (!f.isAnchor())
                continue;
            links << it.fragment().text() + QLatin1String(" -> ") + f.anchorHref();
            QVERIFY(f.fontUnderline());
            // A link that carries a colour of its own keeps it; every other link takes the given
            // link colour.
            QCOMPARE(f.foreground().color(),
                     f.anchorHref().startsWith(QLatin1String("https://red")) ? QColor(200, 0, 0) : linkColour);
        }
    // A link the note holds keeps its target, whatever its text looks like.
    QCOMPARE(links,
             (QStringList {QStringLiteral("www.example.com -> www.example.com"),
                           QStringLiteral("www.shown.example -> https://real.example/"),
                           QStringLiteral("red -> https://red.example/"),
                           QStringLiteral("me@example.org -> me@example.org")}));
    // The rest keeps its style: the bold full stop stays bold and plain.
    QStringList lines = describe(*doc);
    // The bold full stop is left out of the link and keeps its bold, non-link style.
    QVERIFY2(lines.contains(QStringLiteral("  Arial 12 b: .")), qPrintable(lines.join(u'\n')));
    QVERIFY2(lines.contains(QStringLiteral("  Arial 12 b u link:www.example.com fg#8ab4f8: www.example.com")),
             qPrintable(lines.join(u'\n')));
}

void TestContent::detectLinksReusesItsStyle()
{
    std::unique_ptr<QTextDocument> doc = fromRtf("{\\rtf1 a www.a.com b http://b.org c\\par}");
    DetectLinks(*doc, Qt::blue);
    const QStringList once = describe(*doc);
    // Running detection a second time must add no character formats and change nothing describe
    // can see.
    const qsizetype formats = doc->allFormats().size();
    DetectLinks(*doc, Qt::blue);
    QCOMPARE(doc->allFormats().size(), formats);
    QCOMPARE(describe(*doc), once);
}

void TestContent::linkStyleComesAndGoes()
{
    std::unique_ptr<QTextDocument> doc = fromRtf("{\\rtf1 {\\i text}}");
    // The format index of the first fragment, which is the italic text.
    const int plain = doc->begin().begin().fragment().charFormatIndex();
    UrlScan scan(*doc, Qt::blue);
    // Asking with true maps a format index to its link counterpart; the counterpart must be a new
    // anchor format that keeps the italic.
    const int link = scan.GetStyleForLink(plain, true);
    QVERIFY(link != plain);
    const QTextCharFormat f = doc->allFormats().value(link).toCharFormat();
    QVERIFY(f.isAnchor());
    QVERIFY(f.fontItalic());
    // The same request gives the same index again, and asking with false maps the link format back
    // to the plain one.
    QCOMPARE(scan.GetStyleForLink(plain, true), link);
    QCOMPARE(scan.GetStyleForLink(link, false), plain);
}

void TestContent::singleByteCodePagesAgreeWithIconv_data()
{
    QTest::addColumn<int>("codePage");
    QTest::addColumn<QByteArray>("iconvName");
    // Rows pair a code page number with the iconv name for the same table, so the byte-by-byte
    // comparison below can check CodePage against iconv.
    for (const int page : {874, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258, 437, 850})
        QTest::addRow("%d", page) << page << "CP" + QByteArray::number(page);
    QTest::addRow("10000") << 10000 << QByteArray("MACINTOSH");
    QTest::addRow("10007") << 10007 << QByteArray("MAC-CYRILLIC");
    QTest::addRow("20866") << 20866 << QByteArray("KOI8-R");
    QTest::addRow("28595") << 28595 << QByteArray("ISO-8859-5");
    // A code page the system does not know reads as Windows-1252.
    QTest::addRow("unknown") << 12345 << QByteArray("CP1252");
}

void TestContent::singleByteCodePagesAgreeWithIconv()
{
    QFETCH(int, codePage);
    QFETCH(QByteArray, iconvName);
    // Converts to UTF-16LE; an iconv without this name skips the row instead of failing it.
    const iconv_t cd = iconv_open("UTF-16LE", iconvName.constData());
    if (cd == iconv_t(-1))
        QSKIP("the system's iconv does not know this code page");
    const CodePage page(codePage);
    QVERIFY(page.isSingleByte());
    QStringList wrong;
    // Each of the 256 bytes is converted on its own, so a fault in one byte cannot hide behind
    // another.
    for (int b = 0; b < 256; ++b) {
        char in[1] = {char(b)};
        char out[8];
        char *inPtr = in;
        char *outPtr = out;
        size_t inLeft = 1;
        size_t outLeft = sizeof out;
        // Resets the conversion state, so nothing from the previous byte carries over.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        const size_t done = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        if (done != size_t(-1))
            iconv(cd, nullptr, nullptr, &outPtr, &outLeft); // a base letter held back for a combining mark
        // U+FFFD is expected when iconv rejects the byte or gives anything but exactly one UTF-16
        // unit (2 bytes); otherwise the two bytes are read little-endian, out[0] the low byte.
        const char16_t expected = done == size_t(-1) || sizeof out - outLeft != 2
            ? char16_t(0xFFFD)
            : char16_t(uchar(out[0]) | uchar(out[1]) << 8);
        // Mismatches are collected, not compared at once, so a failure lists every wrong byte in
        // one message.
        if (page.charOf(uchar(b)) != expected)
            wrong << QStringLiteral("byte %1: U+%2, not U+%3")
                         .arg(b, 2, 16, QLatin1Char('0'))
                         .arg(int(page.charOf(uchar(b))), 4, 16, QLatin1Char('0'))
                         .arg(int(expected), 4, 16, QLatin1Char('0'));
    }
    iconv_close(cd);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
}

void TestContent::symbolFontCharacters_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("charset");
    QTest::addColumn<int>("font");
    // The font column is held as an int because the enum is not registered as a test data type; 0
    // in expected means the code has no character.
    QTest::addColumn<uint>("code");
    QTest::addColumn<uint>("expected");
    // Each row gives a family and a charset, the symbol font they must be recognised as, a code in
    // that font and the character expected.
    const auto row = [](const char *name, const char *family, int charset, SymbolFont font, uint code, uint expected) {
        QTest::addRow("%s", name) << QString::fromUtf8(family) << charset << int(font) << code << expected;
    };
    row("Symbol a is alpha", "Symbol", 2, SymbolFont::Symbol, 'a', 0x3B1);
    row("Symbol D is Delta, not increment", "Symbol", 2, SymbolFont::Symbol, 'D', 0x394);
    row("Symbol bullet, name in capitals, charset 0", "SYMBOL", 0, SymbolFont::Symbol, 0xB7, 0x2022);
    row("Symbol arrow", "Symbol", 2, SymbolFont::Symbol, 0xAE, 0x2192);
    row("Symbol euro", "Symbol", 2, SymbolFont::Symbol, 0xA0, 0x20AC);
    row("Symbol bracket piece", "Symbol", 2, SymbolFont::Symbol, 0xE6, 0x239B);
    row("Symbol gap has no character", "Symbol", 2, SymbolFont::Symbol, 0x80, 0);
    row("Symbol below space", "Symbol", 2, SymbolFont::Symbol, 0x1F, 0);
    // Charset 2 with an unknown family is recognised as Symbol, so 'p' reads as pi.
    row("unknown font of charset 2 is Symbol", "Pi Font", 2, SymbolFont::Symbol, 'p', 0x3C0);
    row("URW's Symbol", "Standard Symbols PS", 0, SymbolFont::Symbol, 'W', 0x3A9);
    row("plain font keeps its letters", "Arial", 0, SymbolFont::None, 'a', 0);
    row("Wingdings square bullet", "Wingdings", 2, SymbolFont::Wingdings, 0xA7, 0x25AA);
    row("Wingdings arrowhead", "Wingdings", 2, SymbolFont::Wingdings, 0xD8, 0x27A2);
    row("Wingdings check", "wingdings", 2, SymbolFont::Wingdings, 0xFC, 0x2714);
    row("Wingdings cross", "Wingdings", 2, SymbolFont::Wingdings, 0xFB, 0x2717);
    row("Wingdings black circle", "Wingdings", 2, SymbolFont::Wingdings, 0x6C, 0x25CF);
    row("Wingdings black square", "Wingdings", 2, SymbolFont::Wingdings, 0x6E, 0x25A0);
    row("Wingdings diamond", "Wingdings", 2, SymbolFont::Wingdings, 0x75, 0x25C6);
    row("Wingdings heavy arrow", "Wingdings", 2, SymbolFont::Wingdings, 0xE8, 0x2794);
    row("Wingdings pointing hand", "Wingdings", 2, SymbolFont::Wingdings, 0x46, 0x261E);
    row("Wingdings circled digit", "Wingdings", 2, SymbolFont::Wingdings, 0x83, 0x2782);
    row("Wingdings Windows logo has no character", "Wingdings", 2, SymbolFont::Wingdings, 0xFF, 0);
    row("Wingdings 2 check outside the BMP", "Wingdings 2", 2, SymbolFont::Wingdings2, 0x50, 0x1F5F8);
    row("Wingdings 2 ballot box", "Wingdings2", 2, SymbolFont::Wingdings2, 0x52, 0x2611);
    row("Wingdings 3 triangle", "Wingdings 3", 2, SymbolFont::Wingdings3, 0x70, 0x25B2);
    row("Webdings check", "Webdings", 2, SymbolFont::Webdings, 0x61, 0x2714);
    row("Zapf Dingbats check", "ITC Zapf Dingbats", 0, SymbolFont::ZapfDingbats, 0x34, 0x2714);
    row("Zapf Dingbats ornamental parenthesis", "ZapfDingbats", 0, SymbolFont::ZapfDingbats, 0x80, 0x2768);
    row("OpenSymbol square bullet", "OpenSymbol", 2, SymbolFont::OpenSymbol, 0xE00A, 0x25A0);
    row("OpenSymbol diamond bullet", "OpenSymbol", 2, SymbolFont::OpenSymbol, 0xE00C, 0x25C6);
    row("OpenSymbol letters are letters", "OpenSymbol", 2, SymbolFont::OpenSymbol, 'a', 0);
    // Codes beyond the range the font tables cover give 0, even when they are themselves a known
    // character such as alpha.
    row("a character beyond the symbol codes", "Symbol", 2, SymbolFont::Symbol, 0x3B1, 0);

    // Every code the X11 tables give, entry by entry; where they give several
    // characters for a code, the first (Greek Delta before the increment sign).
    // Their private-use readings are left out: Unicode has the characters now.
    const struct
    {
        const char *file;
        SymbolFont font;
        const char *family;
    } x11[] = {{"adobe-symbol", SymbolFont::Symbol, "Symbol"},
               {"adobe-dingbats", SymbolFont::ZapfDingbats, "Zapf Dingbats"}};
    // Each encoding file is read through "gzip -dc"; if it is missing or unreadable, one
    // placeholder row with a null family is added so the test can skip.
    for (const auto &encoding : x11) {
        const QString path =
            QStringLiteral("/usr/share/fonts/X11/encodings/%1.enc.gz").arg(QLatin1String(encoding.file));
        QProcess gzip;
        gzip.start(QStringLiteral("gzip"), {QStringLiteral("-dc"), path});
        // Waits at most 10 seconds, and only a normal exit with code 0 counts as read.
        const bool read =
            gzip.waitForFinished(10000) && gzip.exitStatus() == QProcess::NormalExit && gzip.exitCode() == 0;
        const QString text = read ? QString::fromLatin1(gzip.readAllStandardOutput()) : QString();
        const qsizetype start = text.indexOf(QLatin1String("STARTMAPPING unicode"));
        if (start < 0) {
            QTest::addRow("%s (not installed)", encoding.file) << QString() << 0 << 0 << 0u << 0u;
            continue;
        }
        // Only lines of the form "0xCC 0xUUUU" with upper-case hex are taken; lines written any
        // other way are passed over.
        static const QRegularExpression line(QStringLiteral("^0x([0-9A-F]{2}) 0x([0-9A-F]{4})"),
                                             QRegularExpression::MultilineOption);
        QSet<uint> seen;
        for (const QRegularExpressionMatch &m : line.globalMatch(text, start)) {
            const uint code = m.captured(1).toUInt(nullptr, 16);
            const uint unicode = m.captured(2).toUInt(nullptr, 16);
            // The first entry for a code wins and later ones are skipped; codes mapped into the
            // private-use range E000–F8FF are skipped too.
            if (seen.contains(code) || (unicode >= 0xE000 && unicode <= 0xF8FF))
                continue;
            seen.insert(code);
            // Rows from the files all use charset 2 and the family recognised as that font.
            QTest::addRow("%s %02X", encoding.file, code)
                << QString::fromLatin1(encoding.family) << 2 << int(encoding.font) << code << unicode;
        }
    }
}

void TestContent::symbolFontCharacters()
{
    QFETCH(QString, family);
    QFETCH(int, charset);
    QFETCH(int, font);
    QFETCH(uint, code);
    QFETCH(uint, expected);
    // A null family marks the placeholder row added when the encoding files are missing.
    if (family.isNull())
        QSKIP("the X11 font encodings (Debian package xfonts-encodings) are not installed");
    const SymbolFont symbolFont = SymbolFontOf(family, charset);
    QCOMPARE(int(symbolFont), font);
    QCOMPARE(uint(SymbolToUnicode(symbolFont, code)), expected);
    // Word and LibreOffice write the same glyph as a private-use character.
    if (symbolFont != SymbolFont::OpenSymbol && code >= 0x20 && code <= 0xFF)
        QCOMPARE(uint(SymbolToUnicode(symbolFont, 0xF000 + code)), expected);
}

void TestContent::viewShowsLongParagraphsInPieces_data()
{
    QTest::addColumn<QString>("text");
    // 30,000 words make 150,000 characters in one paragraph before the closing address.
    QTest::addRow("words") << QStringLiteral("word ").repeated(30000) + QStringLiteral("https://example.org/end");
    // Pieces end where they must, but never between the halves of a character.
    QTest::addRow("no spaces") << QStringLiteral("漢😀").repeated(50000) + QStringLiteral(" https://example.org/end");
}

// Qt lays out a paragraph in one go: one of a hundred thousand characters is
// shown as several, which read as the one did.
void TestContent::viewShowsLongParagraphsInPieces()
{
    QFETCH(QString, text);
    std::unique_ptr<QTextDocument> source = CreateHiddenEditor();
    QTextCursor cursor(source.get());
    // The paragraph has a top margin of 6 and a bottom margin of 8 and is a list item, so the
    // checks can see where margins and list membership end up once it is cut.
    QTextBlockFormat spaced;
    spaced.setTopMargin(6);
    spaced.setBottomMargin(8);
    cursor.setBlockFormat(spaced);
    cursor.createList(QTextListFormat::ListDisc);
    cursor.insertText(text);
    // A fresh block format leaves the list, so "after" is a separate plain paragraph that marks
    // where the pieces end.
    cursor.insertBlock(QTextBlockFormat());
    cursor.insertText(QStringLiteral("after"));

    // As on view: the layout is there, and the read leaves it for later.
    std::unique_ptr<QTextDocument> view = CreateHiddenEditor();
    // A text width and a layout exist before the read, as they do for a document on screen.
    view->setTextWidth(400);
    view->documentLayout();
    // False here means the whole note was read (in wholeNoteReadInSlicesIsTheNoteReadAtOnce a
    // partial read returns true).
    QVERIFY(!ReadNoteForView(*view, {WriteRtf(*source), 0}, Qt::blue));
    // The last block has no lines yet, so the read has not laid out the text itself.
    QCOMPARE(view->lastBlock().layout()->lineCount(), 0);

    QString joined;
    QTextBlock block = view->begin();
    for (; block.isValid() && block.text() != QLatin1String("after"); block = block.next()) {
        // Each piece, its separator included, holds at most 65,536 characters.
        QVERIFY(block.length() <= 1 << 16);
        // A piece never starts with a low surrogate, so no surrogate pair is split between two
        // pieces.
        QVERIFY(!block.text().front().isLowSurrogate());
        const QTextBlockFormat format = block.blockFormat();
        const bool first = block == view->begin();
        // Only the first piece stays in the list and only it keeps the top margin; only the last
        // piece keeps the bottom margin.
        QCOMPARE(block.textList() != nullptr, first);
        QCOMPARE(format.topMargin(), first ? 6.0 : 0.0);
        QCOMPARE(format.bottomMargin(), block.next().text() == QLatin1String("after") ? 8.0 : 0.0);
        joined += block.text();
    }
    QVERIFY(view->blockCount() >= 5);
    // The pieces joined without separators give back the source text exactly.
    QCOMPARE(joined, text);
    // The list still holds a single item, so the pieces did not become separate items.
    QCOMPARE(view->begin().textList()->count(), 1);
    const QTextCursor address = view->find(QStringLiteral("https://example.org/end"));
    // The address at the very end of the long text was still found and made a link.
    QCOMPARE(address.charFormat().anchorHref(), QStringLiteral("https://example.org/end"));
}

void TestContent::wholeNoteReadInSlicesIsTheNoteReadAtOnce_data()
{
    QTest::addColumn<bool>("question");
    QTest::addRow("a note") << false;
    QTest::addRow("an answer after its question") << true;
}

void TestContent::wholeNoteReadInSlicesIsTheNoteReadAtOnce()
{
    QFETCH(bool, question);
    // The guard clears the size override even when a check fails and leaves the slot early, so
    // later tests see the normal limit.
    const auto reset = qScopeGuard([] { SetWholeNoteBytesForTesting(std::nullopt); });
    const std::unique_ptr<QTextDocument> note = largeNote();
    const QByteArray noteRtf = WriteRtf(*note);
    // A NoteRtf pairs the RTF with the block the shown note starts at; 0 means the note is the
    // whole content.
    NoteRtf shown {noteRtf, 0};
    if (question) {
        shown.rtf = JoinQuestionAndNote(*PlainTextToRichText(QStringLiteral("the question\nof two lines")), *note);
        // The question's two lines become two paragraphs, so the answer starts at block 2 of the
        // joined content.
        shown.firstBlock = 2;
    }
    // What a note of this size shows at once; an answer as its own RTF.
    const std::unique_ptr<QTextDocument> atOnce = CreateHiddenEditor();
    // The reference: the note read on its own and in one go, expected to be whole (false).
    QVERIFY(!ReadNoteForView(*atOnce, {noteRtf, 0}, Qt::blue));

    const std::unique_ptr<QTextDocument> like = CreateHiddenEditor();
    WholeNoteReader reader(shown, Qt::blue, *like);
    // No document can be taken before reading starts.
    QVERIFY(!reader.takeDocument());
    int slices = 1;
    // readOn returns true once the last slice is read; slices counts every call, including the one
    // that finishes.
    while (!reader.readOn())
        ++slices;
    // More than two slices proves that the reading was really spread out.
    QVERIFY(slices > 2);
    const std::unique_ptr<QTextDocument> whole = reader.takeDocument();
    QVERIFY(whole);
    // Read in slices, with or without a question in front, the note must match the note read at
    // once.
    QCOMPARE(describe(*whole), describe(*atOnce));

    // Too large to show at once: the first part, up to a paragraph's end.
    SetWholeNoteBytesForTesting(shown.rtf.size() - 1);
    const std::unique_ptr<QTextDocument> part = CreateHiddenEditor();
    // True means only a part was read.
    QVERIFY(ReadNoteForView(*part, shown, Qt::blue));
    const QString partText = part->toPlainText();
    QVERIFY(partText.size() < whole->toPlainText().size() / 5);
    // The part must be a prefix of the whole that ends at a paragraph's end, hence the '\n' that
    // must follow it.
    QVERIFY(whole->toPlainText().startsWith(partText + u'\n'));
}

// QTEST_MAIN supplies main; the moc include is needed because a Q_OBJECT class is declared in this
// source file.
QTEST_MAIN(TestContent)
#include "test_content.moc"
