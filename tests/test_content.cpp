#include "app_error.h"
#include "code_page.h"
#include "rich_text.h"
#include "rtf_picture.h"
#include "rtf_reader.h"
#include "rtf_writer.h"
#include "test_rtf_support.h"

#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextTable>

#include <iconv.h>

using namespace rtftest;

namespace {

std::unique_ptr<QTextDocument> fromRtf(const QByteArray &rtf)
{
    std::unique_ptr<QTextDocument> doc = CreateHiddenEditor();
    if (!rtf.isEmpty())
        ReadRtf(*doc, rtf);
    return doc;
}

// Paragraphs separated by "|"; "[pic]" is a picture, "^" a page break before the paragraph.
std::unique_ptr<QTextDocument> makeDocument(const QString &layout)
{
    std::unique_ptr<QTextDocument> doc = CreateHiddenEditor();
    QTextCursor cursor(doc.get());
    const QStringList paragraphs = layout.split(u'|');
    for (qsizetype i = 0; i < paragraphs.size(); ++i) {
        QString text = paragraphs[i];
        QTextBlockFormat bf;
        if (text.startsWith(u'^')) {
            bf.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
            text.remove(0, 1);
        }
        if (i == 0)
            cursor.setBlockFormat(bf);
        else
            cursor.insertBlock(bf);
        const QStringList parts = text.split(QStringLiteral("[pic]"));
        for (qsizetype p = 0; p < parts.size(); ++p) {
            if (p > 0)
                InsertPicture(cursor, testImage(8, 6, Qt::blue));
            cursor.insertText(parts[p]);
        }
    }
    return doc;
}

} // namespace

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
    void singleByteCodePagesAgreeWithIconv_data();
    void singleByteCodePagesAgreeWithIconv();
};

void TestContent::hiddenEditorIsArial10()
{
    const std::unique_ptr<QTextDocument> doc = CreateHiddenEditor();
    QVERIFY(doc->isEmpty());
    QCOMPARE(doc->defaultFont().family(), QStringLiteral("Arial"));
    QCOMPARE(doc->defaultFont().pointSizeF(), 10.0);
    QVERIFY(!doc->isUndoRedoEnabled());
    QVERIFY(WriteRtf(*doc).contains("{\\f0\\fnil\\fcharset0 Arial;}"));
}

void TestContent::joinAndSplitGiveBackQuestionAndNote_data()
{
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("note");

    QTest::addRow("one paragraph each") << QStringLiteral("What?") << QStringLiteral("That.");
    QTest::addRow("several paragraphs, empty ones too")
        << QStringLiteral("Q1||Q3") << QStringLiteral("N1||N3|");
    QTest::addRow("note starting with a picture") << QStringLiteral("Which?") << QStringLiteral("[pic] this|one");
    QTest::addRow("note of a picture alone") << QStringLiteral("Which?") << QStringLiteral("[pic]");
    QTest::addRow("question ending with a picture") << QStringLiteral("Which[pic]") << QStringLiteral("a");
    QTest::addRow("later page breaks belong to the note")
        << QStringLiteral("Q") << QStringLiteral("N1|^N2");
    QTest::addRow("empty note") << QStringLiteral("Q") << QString();
}

void TestContent::joinAndSplitGiveBackQuestionAndNote()
{
    QFETCH(QString, question);
    QFETCH(QString, note);
    const std::unique_ptr<QTextDocument> q = makeDocument(question);
    const std::unique_ptr<QTextDocument> n = makeDocument(note);
    const QByteArray content = JoinQuestionAndNote(*q, *n);

    QByteArray noteBuffer, questionBuffer;
    SplitQuestionAndNote(content, noteBuffer, questionBuffer);
    QVERIFY(!questionBuffer.isEmpty());
    QCOMPARE(describe(*fromRtf(questionBuffer)), describe(*q));
    QCOMPARE(describe(*fromRtf(noteBuffer)), describe(*n));
}

void TestContent::joinKeepsTheFormatsOfBothFirstParagraphs()
{
    const std::unique_ptr<QTextDocument> q = fromRtf(
        "{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1 Courier New;}}\\qc\\b\\f1\\fs28 Big centred\\b0\\par\\pard plain\\par}");
    const std::unique_ptr<QTextDocument> n = fromRtf("{\\rtf1\\qr\\i right italic\\i0  and not\\par}");
    QByteArray noteBuffer, questionBuffer;
    SplitQuestionAndNote(JoinQuestionAndNote(*q, *n), noteBuffer, questionBuffer);
    QCOMPARE(describe(*fromRtf(questionBuffer)), describe(*q));
    QCOMPARE(describe(*fromRtf(noteBuffer)), describe(*n));
    QVERIFY(describe(*q).join(u'|').contains(QLatin1String("centre")));
    QVERIFY(describe(*n).join(u'|').contains(QLatin1String("right")));
}

void TestContent::splitsStoredFiles_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("question"); // "-" for an empty buffer

    QTest::addRow("no page break: all note") << QByteArray("{\\rtf1 a\\par b\\par}") << QStringLiteral("a\nb")
                                             << QStringLiteral("-");
    QTest::addRow("page break before the first paragraph counts as none")
        << QByteArray("{\\rtf1 \\page a\\par b\\par}") << QStringLiteral("a\nb") << QStringLiteral("-");
    QTest::addRow("splits at the first of two page breaks")
        << QByteArray("{\\rtf1 q1\\par\\page q2\\par\\page n\\par}") << QStringLiteral("q2\nn")
        << QStringLiteral("q1");
    QTest::addRow("\\pagebb written by another program")
        << QByteArray("{\\rtf1 q\\par\\pard\\pagebb n\\par}") << QStringLiteral("n") << QStringLiteral("q");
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
    if (question == u'-') {
        QCOMPARE(questionBuffer.size(), 0);
    } else {
        QCOMPARE(plainText(*fromRtf(questionBuffer)), question);
        QVERIFY(!(n->begin().blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore));
    }
}

void TestContent::splitsAFileOnDisk()
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("abcdefghij.rtf"));
    QFile file(name);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("{\\rtf1 q\\par\\page n\\par}");
    file.close();
    QByteArray note, question;
    SplitQuestionAndNote(name, note, question);
    QCOMPARE(plainText(*fromRtf(note)), QStringLiteral("n"));
    QCOMPARE(plainText(*fromRtf(question)), QStringLiteral("q"));
    QVERIFY_THROWS_EXCEPTION(AppError, SplitQuestionAndNote(dir.filePath(QStringLiteral("missing.rtf")), note, question));
}

void TestContent::emptyDocuments_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<bool>("empty");

    QTest::addRow("nothing") << QString() << true;
    QTest::addRow("a single space") << QStringLiteral(" ") << false;
    QTest::addRow("two empty paragraphs") << QStringLiteral("|") << false;
    QTest::addRow("a lone picture") << QStringLiteral("[pic]") << false;
    QTest::addRow("a page break before an empty paragraph") << QStringLiteral("^") << true;
}

void TestContent::emptyDocuments()
{
    QFETCH(QString, layout);
    QFETCH(bool, empty);
    QCOMPARE(IsRichTextEmpty(*makeDocument(layout)), empty);
    // The same after a trip through a content file.
    QCOMPARE(IsRichTextEmpty(*fromRtf(WriteRtf(*makeDocument(layout)))), empty);
}

void TestContent::titles_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("title");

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
    QTest::addRow("first 128 characters, counted before trimming")
        << "{\\rtf1 \\par " + QByteArray(10, ' ') + QByteArray(200, 'y') + "}"
        << QString(128 - 2 - 10, u'y');
    QTest::addRow("line breaks inside the plain text")
        << QByteArray("{\\rtf1 \\tab a\\line b}") << QStringLiteral("a\r\nb");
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

    QTest::addRow("CR LF") << QStringLiteral("one\r\ntwo") << QStringList{QStringLiteral("one"), QStringLiteral("two")};
    QTest::addRow("LF and CR alone")
        << QStringLiteral("a\nb\rc") << QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    QTest::addRow("blank lines and edges kept")
        << QStringLiteral("  a \r\n\r\n b\n")
        << QStringList{QStringLiteral("  a "), QString(), QStringLiteral(" b"), QString()};
    QTest::addRow("empty text") << QString() << QStringList{QString()};
}

void TestContent::plainTextBecomesArial10Paragraphs()
{
    QFETCH(QString, text);
    QFETCH(QStringList, paragraphs);
    const std::unique_ptr<QTextDocument> doc = PlainTextToRichText(text);
    QCOMPARE(plainText(*doc).split(u'\n'), paragraphs);
    // Explicit formats, so that the note keeps them whatever the viewer's font.
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            QCOMPARE(f.property(QTextFormat::FontFamilies).toStringList(), QStringList(QStringLiteral("Arial")));
            QCOMPARE(f.fontPointSize(), 10.0);
        }
    const std::unique_ptr<QTextDocument> back = fromRtf(WriteRtf(*doc));
    QCOMPARE(describe(*back), describe(*doc));
}

void TestContent::plainQuestionAndNoteJoinAsTheirDocumentsDo_data()
{
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("note");
    QTest::addRow("one line each") << QStringLiteral("What is 2+2?") << QStringLiteral("4");
    QTest::addRow("several lines") << QStringLiteral("a\r\nb\nc") << QStringLiteral("x\ry\r\n\r\nz\n");
    QTest::addRow("question starts with a blank line") << QStringLiteral("\r\nsecond line") << QStringLiteral("n");
    QTest::addRow("question starts with a tab") << QStringLiteral("\tindented\tmore") << QStringLiteral("n");
    QTest::addRow("question of blanks and an empty line")
        << QStringLiteral("   \r\n  ") << QStringLiteral("note");
    QTest::addRow("long first line") << QString(300, u'q') << QStringLiteral("n");
    QTest::addRow("RTF characters and other scripts")
        << QStringLiteral(u"{braces} \\back\u00e9 \u4e2d\U0001F600") << QStringLiteral(u"\u0416\u00df{}\\");
    QTest::addRow("line separator") << QStringLiteral(u"a\u2028b") << QStringLiteral(u"c\u2028d");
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
    QCOMPARE(JoinPlainQuestionAndNote(question, note, title), JoinQuestionAndNote(*questionDocument, *noteDocument));
    QCOMPARE(title, RichTextTitle(*questionDocument));
}

void TestContent::findsLinks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("links");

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
    row("prefix without a full stop stays text", "http://localhost/ www.", QStringList{});
    row("the prefix alone is no link", "http://. mailto:.", QStringList{});
    row("prefixes, any case", "HTTPS://A.B Ftp://c.d file://e.f gopher://g.h news:i.j telnet:k.l wais:m.n mailto:o@p.q",
        {"HTTPS://A.B", "Ftp://c.d", "file://e.f", "gopher://g.h", "news:i.j", "telnet:k.l", "wais:m.n", "mailto:o@p.q"});
    row("e-mail address", "Write to john.smith@mail.example.org;", {"john.smith@mail.example.org"});
    row("@ after the last full stop is no address", "john.smith@example", QStringList{});
    row("separators", "\"www.a.com\",'www.b.com'<www.c.com>;www.d.com", {"www.a.com", "www.b.com", "www.c.com", "www.d.com"});
    row("typographic quotes", "“www.a.com” ‘www.b.com’", {"www.a.com", "www.b.com"});
    row("tab and line break end a candidate", "www.a.com\twww.b.com\u2028x", {"www.a.com", "www.b.com"});
    row("no address", "Nothing here. Really: (none).", QStringList{});
}

void TestContent::findsLinks()
{
    QFETCH(QString, text);
    QFETCH(QStringList, links);
    QStringList found;
    for (const LinkSpan &span : FindLinks(text))
        found << text.mid(span.start, span.length);
    QCOMPARE(found, links);
}

void TestContent::detectLinksStylesTheAddressesOnly()
{
    std::unique_ptr<QTextDocument> doc = fromRtf("{\\rtf1 Go to {\\b www.example.com.} now\\par}");
    QTextCursor cursor(doc.get());
    cursor.movePosition(QTextCursor::End);
    QTextTable *table = cursor.insertTable(1, 1);
    table->cellAt(0, 0).firstCursorPosition().insertText(QStringLiteral("mail me@example.org"));

    DetectLinks(*doc);
    QStringList links;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (!f.isAnchor())
                continue;
            links << it.fragment().text();
            QCOMPARE(f.anchorHref(), it.fragment().text());
            QVERIFY(f.fontUnderline());
            QCOMPARE(f.foreground().color(), QColor(0, 0, 255));
        }
    QCOMPARE(links, (QStringList{QStringLiteral("www.example.com"), QStringLiteral("me@example.org")}));
    // The rest keeps its style: the bold full stop stays bold and plain.
    QStringList lines = describe(*doc);
    QVERIFY2(lines.contains(QStringLiteral("  Arial 12 b: .")), qPrintable(lines.join(u'\n')));
    QVERIFY2(lines.contains(QStringLiteral("  Arial 12 b u fg#0000ff: www.example.com")), qPrintable(lines.join(u'\n')));
}

void TestContent::detectLinksReusesItsStyle()
{
    std::unique_ptr<QTextDocument> doc = fromRtf("{\\rtf1 a www.a.com b http://b.org c\\par}");
    DetectLinks(*doc);
    const QStringList once = describe(*doc);
    const qsizetype formats = doc->allFormats().size();
    DetectLinks(*doc);
    QCOMPARE(doc->allFormats().size(), formats);
    QCOMPARE(describe(*doc), once);
}

void TestContent::linkStyleComesAndGoes()
{
    std::unique_ptr<QTextDocument> doc = fromRtf("{\\rtf1 {\\i text}}");
    const int plain = doc->begin().begin().fragment().charFormatIndex();
    UrlScan scan(*doc);
    const int link = scan.GetStyleForLink(plain, true);
    QVERIFY(link != plain);
    const QTextCharFormat f = doc->allFormats().value(link).toCharFormat();
    QVERIFY(f.isAnchor());
    QVERIFY(f.fontItalic());
    QCOMPARE(scan.GetStyleForLink(plain, true), link);
    QCOMPARE(scan.GetStyleForLink(link, false), plain);
}

void TestContent::singleByteCodePagesAgreeWithIconv_data()
{
    QTest::addColumn<int>("codePage");
    QTest::addColumn<QByteArray>("iconvName");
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
    const iconv_t cd = iconv_open("UTF-16LE", iconvName.constData());
    if (cd == iconv_t(-1))
        QSKIP("the system's iconv does not know this code page");
    const CodePage page(codePage);
    QVERIFY(page.isSingleByte());
    QStringList wrong;
    for (int b = 0; b < 256; ++b) {
        char in[1] = {char(b)};
        char out[8];
        char *inPtr = in;
        char *outPtr = out;
        size_t inLeft = 1;
        size_t outLeft = sizeof out;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        const size_t done = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        if (done != size_t(-1))
            iconv(cd, nullptr, nullptr, &outPtr, &outLeft); // a base letter held back for a combining mark
        const char16_t expected = done == size_t(-1) || sizeof out - outLeft != 2
            ? char16_t(0xFFFD)
            : char16_t(uchar(out[0]) | uchar(out[1]) << 8);
        if (page.charOf(uchar(b)) != expected)
            wrong << QStringLiteral("byte %1: U+%2, not U+%3")
                         .arg(b, 2, 16, QLatin1Char('0'))
                         .arg(int(page.charOf(uchar(b))), 4, 16, QLatin1Char('0'))
                         .arg(int(expected), 4, 16, QLatin1Char('0'));
    }
    iconv_close(cd);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
}

QTEST_MAIN(TestContent)
#include "test_content.moc"
