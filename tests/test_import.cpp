/*
 * Tests importing notes from question-and-answer text. DecodeImportText turns raw bytes into text.
 * ReadQuestionAnswerText splits that text into notes and ReadLearningData parses scheduling lines.
 * A NoteImporter stores single notes and counts them in an ImportReport, and
 * ImportQuestionAnswerText imports a whole file into a category and returns such a report.
 * ImportReportText turns the report into a message. The helpers flatten parsed notes to strings
 * and read stored notes back from their RTF, so expectations are written as plain text.
 */
#include "app_error.h"
#include "app_folder_fixture.h"
#include "import_text.h"
#include "html_text.h"
#include "items.h"
#include "learning_data.h"
#include "note_importer.h"
#include "question_answer_text.h"
#include "rich_text.h"
#include "rtf_reader.h"

#include <QFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTest>

namespace {

// TEST_DATA_DIR comes from the build; the trailing slash lets file names be appended directly.
const QString ImportData = QStringLiteral(TEST_DATA_DIR "/import/");

// Each note as "question|note", lines of a part joined by "/", an HTML part marked "html:".
QStringList readPairs(const QString &text, ImportReport *report = nullptr)
{
    // Counts are gathered even when the caller passes no report, and copied out only when one is
    // given.
    QStringList pairs;
    ImportReport counts;
    ReadQuestionAnswerText(
        text,
        [&](const ImportedNote &n) {
        // Newlines inside a part become "/", so a plain question "a\nb" reads "a/b" and an HTML
        // one "html:a/b"; " +schedule" marks a note that came with learning data.
        auto part = [](const QString &t, bool html) {
            return (html ? QStringLiteral("html:") : QString()) + QString(t).replace(u'\n', u'/');
        };
        pairs << part(n.question, n.questionHtml) + u'|' + part(n.note, n.noteHtml)
                + (n.schedule ? QStringLiteral(" +schedule") : QString());
        },
        counts);
    if (report)
        *report = counts;
    return pairs;
}

// Copies every bookmark in the table's own order.
QList<Bookmark> notes()
{
    QList<Bookmark> out;
    for (Bookmark b : Items().Table())
        out << b;
    return out;
}

struct NoteText
{
    QString question;
    QString note;
    QString noteFont;
    qreal notePoints = 0;
};

// Splits the stored content file into note and question RTF; the question stays empty when its RTF
// is empty.
NoteText readBack(Bookmark b)
{
    QByteArray noteRtf, questionRtf;
    SplitQuestionAndNote(Items().ContentFileName(b), noteRtf, questionRtf);
    NoteText out;
    const std::unique_ptr<QTextDocument> note = CreateHiddenEditor();
    ReadRtf(*note, noteRtf);
    out.note = note->toPlainText();
    // The font family and point size come from the first fragment of the first block; value(0)
    // gives an empty string when no family is set.
    const QTextCharFormat format = note->begin().begin().fragment().charFormat();
    out.noteFont = format.fontFamilies().toStringList().value(0);
    out.notePoints = format.fontPointSize();
    if (!questionRtf.isEmpty()) {
        const std::unique_ptr<QTextDocument> question = CreateHiddenEditor();
        ReadRtf(*question, questionRtf);
        out.question = question->toPlainText();
    }
    return out;
}

} // namespace

class TestImport : public QObject
{
    Q_OBJECT

private slots:
    void init() { Items().CreateTable(); }

    void decodesByteOrderMarksElseUtf8ElseWindows1252_data();
    void decodesByteOrderMarksElseUtf8ElseWindows1252();
    void questionAnswerLayout_data();
    void questionAnswerLayout();
    void learningData_data();
    void learningData();
    void learningDataWrittenReadsBackExactly();
    void importedNote_data();
    void importedNote();
    void htmlKeepsItsFormatting();
    void notesAlreadyPresentAreSkipped();
    void superMemoExport();
    void fewBadBytesInUtf8AreReplacedAndCounted();
    void cancelledImportKeepsWhatItAdded();
    void reportText();
    void questionAnswerFileKeepsAccentsWithAndWithoutMark_data();
    void questionAnswerFileKeepsAccentsWithAndWithoutMark();
    void unreadableFileNamesTheFile();
};

void TestImport::decodesByteOrderMarksElseUtf8ElseWindows1252_data()
{
    // Each row gives raw bytes and the text they must decode to: a byte order mark decides first,
    // then valid UTF-8, else Windows-1252.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::addRow("UTF-8 mark") << QByteArray("\xEF\xBB\xBF"
                                              "caf\xC3\xA9")
                                << QStringLiteral("café");
    // The length is passed explicitly because the literal holds zero bytes that would otherwise
    // end the array.
    QTest::addRow("UTF-16 LE mark") << QByteArray("\xFF\xFE"
                                                  "c\0\xE9\0",
                                                  6)
                                    << QStringLiteral("cé");
    QTest::addRow("UTF-16 BE mark") << QByteArray("\xFE\xFF\0c\0\xE9", 6) << QStringLiteral("cé");
    // A trailing odd byte after UTF-16 pairs decodes to U+FFFD, as the expected text shows.
    QTest::addRow("UTF-16 odd byte") << QByteArray("\xFF\xFE"
                                                   "c\0d",
                                                   5)
                                     << QStringLiteral("c\uFFFD");
    QTest::addRow("valid UTF-8") << QByteArray("\xE2\x82\xAC 5") << QStringLiteral("€ 5");
    QTest::addRow("Windows-1252") << QByteArray("\x80 5, caf\xE9") << QStringLiteral("€ 5, café");
    // A cut-off sequence at the end makes the bytes invalid UTF-8 as well.
    QTest::addRow("cut UTF-8 is 1252") << QByteArray("ab\xC3") << QStringLiteral("abÃ");
    QTest::addRow("four-byte UTF-8") << QByteArray("\xF0\x9F\x98\x80!") << QStringLiteral("\U0001F600!");
    // Forms that only look like UTF-8 make the file Windows-1252.
    QTest::addRow("overlong form") << QByteArray("\xC0\xAF") << QStringLiteral("À¯");
    QTest::addRow("encoded surrogate") << QByteArray("\xED\xA0\x80") << QStringLiteral("í\u00A0€");
    QTest::addRow("past U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << QStringLiteral("ô\uFFFD€€");
    // A zero byte is kept as QChar(0) rather than ending the text; empty input gives a null
    // QString.
    QTest::addRow("NUL kept") << QByteArray("a\0b", 3) << QString(QStringLiteral("a") + QChar(0) + u'b');
    QTest::addRow("empty") << QByteArray() << QString();
}

void TestImport::decodesByteOrderMarksElseUtf8ElseWindows1252()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(DecodeImportText(bytes), text);
}

void TestImport::questionAnswerLayout_data()
{
    // leftOut is the number of lines the reader dropped without making them part of a note, as
    // reported in leftOutLines.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("pairs");
    QTest::addColumn<int>("leftOut");
    QTest::addRow("five lines, two notes")
        << QStringLiteral("Q: one?\r\nA: 1\r\n\r\nQ: two?\r\nA: 2\r\n") << QStringList {"one?|1", "two?|2"} << 0;
    QTest::addRow("lines of a part are paragraphs")
        << QStringLiteral("Q: part one\nQ: part two\nA: red\nA: green\nA: blue")
        << QStringList {"part one/part two|red/green/blue"} << 0;
    QTest::addRow("LF, CR and CR LF ends")
        << QStringLiteral("Q: a\rA: b\nQ: c\r\nA: d") << QStringList {"a|b", "c|d"} << 0;
    // A continuation line loses at most three leading spaces: "   rest" becomes "rest" while the
    // six spaces before "deep" shrink to three.
    QTest::addRow("untagged line keeps its text, three spaces dropped")
        << QStringLiteral("Q: What is the capital\nof France?\nA: a\n   rest\n      deep\nxy\n")
        << QStringList {"What is the capital/of France?|a/rest/   deep/xy"} << 0;
    // Inside the answer the empty line and the three-space line both become empty paragraphs,
    // giving "one///two"; blank lines before the first and after each note vanish.
    QTest::addRow("blank lines inside a part kept, around notes dropped")
        << QStringLiteral("\n\nQ: q\nA: one\n\n   \ntwo\n\n\nQ: next\nA: n\n\n")
        << QStringList {"q|one///two", "next|n"} << 0;
    QTest::addRow("tagged empty line is an empty paragraph")
        << QStringLiteral("Q: q\nA: one\nA: \nA: three") << QStringList {"q|one//three"} << 0;
    QTest::addRow("lower case and no space after the colon")
        << QStringLiteral("q: lower\nQ:tight\na:x\nA:  two spaces") << QStringList {"lower/tight|x/ two spaces"} << 0;
    // The A1:, a2: and O: lines are the three left out, and none reaches a note.
    QTest::addRow("multiple choice and O: lines left out")
        << QStringLiteral("Q: pick\nA: right\nA1: wrong\na2: wrong too\nO: 36\nQ: next\nA: n")
        << QStringList {"pick|right", "next|n"} << 3;
    QTest::addRow("HTML part") << QStringLiteral("Q: H<sub>2</sub>O is?\nA: <b>water</b>\nA: liquid")
                               << QStringList {"html:H<sub>2</sub>O is?|html:<b>water</b><br>liquid"} << 0;
    QTest::addRow("references in plain parts")
        << QStringLiteral("Q: &#955; and &#x3bb;?\nA: a &amp; b&nbsp;c &lambda; &bogus; & x")
        << QStringList {QStringLiteral("λ and λ?|a & b\u00A0c λ &bogus; & x")} << 0;
    QTest::addRow("references to controls and Windows numbers")
        << QStringLiteral("Q: a&#2;b&#13;c&#0;d\nA: 1&#150;2 &#x10FFFF; &#xD800;")
        << QStringList {QStringLiteral("a\uFFFDb\uFFFDc\uFFFDd|1\u20132 \U0010FFFF \uFFFD")} << 0;
    QTest::addRow("comparison is no tag")
        << QStringLiteral("Q: a < b > c?\nA: yes") << QStringList {"a < b > c?|yes"} << 0;
    // An answer before any question still makes a note with an empty question.
    QTest::addRow("answer first") << QStringLiteral("A: alone\nQ: q\nA: a") << QStringList {"|alone", "q|a"} << 0;
    QTest::addRow("question without answer")
        << QStringLiteral("Q: lost\nA: \nQ: kept\nA: k\nQ: last") << QStringList {"lost|", "kept|k", "last|"} << 0;
    QTest::addRow("U+0002 removed first")
        << QStringLiteral("Q\u0002: q\nA: two\u0002words") << QStringList {"q|twowords"} << 0;
    // The I: line becomes the schedule and is not counted; only the O: line is left out.
    QTest::addRow("learning data read, not text")
        << QStringLiteral("Q: q\nA: a\nI: REP=8 LAP=0 EF=3.200 UF=2.370 INT=429 LAST=27.01.06\nO: 36\n")
        << QStringList {"q|a +schedule"} << 1;
    // Even empty text yields one note, with both parts empty.
    QTest::addRow("empty text") << QString() << QStringList {"|"} << 0;
}

void TestImport::questionAnswerLayout()
{
    QFETCH(QString, text);
    QFETCH(QStringList, pairs);
    ImportReport report;
    QCOMPARE(readPairs(text, &report), pairs);
    QTEST(int(report.leftOutLines), "leftOut");
}

void TestImport::learningData_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    // scheduled says whether a schedule is returned at all; ok can be true without one, as the
    // "new note" row shows.
    QTest::addColumn<bool>("scheduled");
    QTest::addColumn<int>("iterations");
    QTest::addColumn<double>("easiness");
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("status");
    QTest::addColumn<QDate>("due");
    // The due date is LAST plus INT days: 27 Jan 2006 plus 429 days is 1 Apr 2007; two-digit years
    // here read as 20xx, but "99" reads as 1999.
    QTest::addRow("SuperMemo line") << QStringLiteral("REP=8 LAP=0 EF=3.200 UF=2.370 INT=429 LAST=27.01.06") << true
                                    << true << 8 << double(3.2f) << 429 << StatusActive << QDate(2007, 4, 1);
    QTest::addRow("new note") << QStringLiteral("REP=0 LAP=0 EF=2.500 INT=0 LAST=01.01.10") << true << false << 0 << 0.0
                              << 0 << 0 << QDate();
    // REP=12 is stored as 9 iterations with status completed; the due date is 1 Feb 1999 plus 700
    // days, which is 1 Jan 2001.
    QTest::addRow("completed at the most repetitions")
        << QStringLiteral("REP=12 EF=2.1 INT=700 LAST=01.02.99") << true << true << 9 << double(2.1f) << 700
        << StatusCompleted << QDate(2001, 1, 1);
    // EF=1.1 is raised to 1.3; the due date is 10 Oct 2020 plus 6 days, 16 Oct 2020.
    QTest::addRow("easiness floor") << QStringLiteral("REP=2 EF=1.1 INT=6 LAST=10.10.2020") << true << true << 2
                                    << double(1.3f) << 6 << StatusActive << QDate(2020, 10, 16);
    // Keys may be lower case and a comma may stand for the decimal point; 1 Jan 2021 plus 12 days
    // gives 13 Jan.
    QTest::addRow("lower-case keys, comma decimal")
        << QStringLiteral("rep=3 ef=2,6 int=12 last=01.01.21") << true << true << 3 << double(2.6f) << 12
        << StatusActive << QDate(2021, 1, 13);
    // From here on each row is rejected outright: a bad number, a negative interval, an impossible
    // date, a missing key, an overflowing value, or a date outside the calendar range.
    QTest::addRow("EF=abc") << QStringLiteral("REP=3 EF=abc INT=12 LAST=01.01.21") << false << false << 0 << 0.0 << 0
                            << 0 << QDate();
    QTest::addRow("INT=-5") << QStringLiteral("REP=3 EF=2.5 INT=-5 LAST=01.01.21") << false << false << 0 << 0.0 << 0
                            << 0 << QDate();
    QTest::addRow("LAST=99.99.99") << QStringLiteral("REP=3 EF=2.5 INT=5 LAST=99.99.99") << false << false << 0 << 0.0
                                   << 0 << 0 << QDate();
    QTest::addRow("31 February") << QStringLiteral("REP=3 EF=2.5 INT=5 LAST=31.02.20") << false << false << 0 << 0.0
                                 << 0 << 0 << QDate();
    QTest::addRow("no REP") << QStringLiteral("EF=2.5 INT=5 LAST=01.01.21") << false << false << 0 << 0.0 << 0 << 0
                            << QDate();
    QTest::addRow("no LAST") << QStringLiteral("REP=2 EF=2.5 INT=5") << false << false << 0 << 0.0 << 0 << 0 << QDate();
    QTest::addRow("huge numbers") << QStringLiteral("REP=99999999999999999999 EF=1e308 INT=5 LAST=01.01.21") << false
                                  << false << 0 << 0.0 << 0 << 0 << QDate();
    QTest::addRow("year before the calendar")
        << QStringLiteral("REP=2 EF=2.5 INT=6 LAST=27.01.0001") << false << false << 0 << 0.0 << 0 << 0 << QDate();
    QTest::addRow("interval past the calendar")
        << QStringLiteral("REP=2 EF=2.5 INT=36500 LAST=01.01.9990") << false << false << 0 << 0.0 << 0 << 0 << QDate();
}

void TestImport::learningData()
{
    QFETCH(QString, text);
    QFETCH(bool, scheduled);
    bool ok = false;
    // The ok column is checked before has_value, and field checks run only when a schedule came
    // back.
    const std::optional<ImportedSchedule> s = ReadLearningData(text, ok);
    QTEST(ok, "ok");
    QCOMPARE(s.has_value(), scheduled);
    if (!s)
        return;
    QTEST(s->iterations, "iterations");
    // Easiness is expected as double(float), so the parsed value must be rounded to float
    // precision before widening.
    QTEST(s->easiness, "easiness");
    QTEST(s->lastInterval, "interval");
    QTEST(s->status, "status");
    // Every parsed schedule gets grade 4, and its due time is midnight of the due date.
    QCOMPARE(s->lastGrade, 4);
    QTEST(FromDateTime(s->dueDate).date(), "due");
    QCOMPARE(FromDateTime(s->dueDate).time(), QTime(0, 0));
}

void TestImport::learningDataWrittenReadsBackExactly()
{
    // Schedules as grading leaves them: float easiness, due times to the millisecond.
    const ImportedSchedule schedules[] = {
        {46000.123456789, double(2.5f), 1, 4, StatusActive, 0},
        {46371.7620138889, double(2.1800000667572021f), 3, 2, StatusActive, 17},
        {46100.5, double(1.3f), 9, 1, StatusCompleted, 420},
        {45000.000011574, double(2.6999998092651367f), 5, 5, StatusActive, 90},
    };
    for (const ImportedSchedule &written : schedules) {
        bool ok = false;
        const std::optional<ImportedSchedule> read = ReadLearningData(WriteLearningData(written), ok);
        QVERIFY(ok);
        QVERIFY(read.has_value());
        // Exact equality, with no tolerance, so the written text must carry enough digits to
        // recover each double and the millisecond due time.
        QCOMPARE(*read, written);
    }
}

void TestImport::importedNote_data()
{
    // Each row gives the raw parts and their HTML flags, whether a note is added, and the title
    // and plain text it must read back as.
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("note");
    QTest::addColumn<bool>("questionHtml");
    QTest::addColumn<bool>("noteHtml");
    QTest::addColumn<bool>("added");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("storedQuestion");
    QTest::addColumn<QString>("storedNote");
    QTest::addRow("question and note") << QStringLiteral("Capital of France?") << QStringLiteral("Paris") << false
                                       << false << true << QStringLiteral("Capital of France?")
                                       << QStringLiteral("Capital of France?") << QStringLiteral("Paris");
    // Without a question the title comes from the note's first line, kept untrimmed as " first";
    // CR LF and LF both end a paragraph.
    QTest::addRow("note alone, lines become paragraphs, untrimmed")
        << QString() << QStringLiteral(" first\r\nsecond\nthird ") << false << false << true << QStringLiteral(" first")
        << QString() << QStringLiteral(" first\nsecond\nthird ");
    QTest::addRow("blank question counts as none")
        << QStringLiteral(" \t ") << QStringLiteral("note") << false << false << true << QStringLiteral("note")
        << QString() << QStringLiteral("note");
    QTest::addRow("empty note skipped") << QStringLiteral("q") << QString() << false << false << false << QString()
                                        << QString() << QString();
    // Tabs, the ideographic space U+3000 and control U+0001 all count as blank, so the note is
    // skipped.
    QTest::addRow("blank note skipped") << QStringLiteral("q") << QStringLiteral(" \r\n\t\u3000\u0001") << false
                                        << false << false << QString() << QString() << QString();
    // The HTML title is the first run of text, "H", cut at the first tag; the stored parts keep
    // only the plain text.
    QTest::addRow("HTML parts") << QStringLiteral("H<sub>2</sub>O?") << QStringLiteral("<b>water</b><br>&lambda;")
                                << true << true << true << QStringLiteral("H") << QStringLiteral("H2O?")
                                << QStringLiteral("water\nλ");
    // Empty tags, an image and a [sound:...] marker leave no text, so the note is skipped.
    QTest::addRow("HTML note of tags alone skipped")
        << QStringLiteral("q") << QStringLiteral("<div><br></div><img src=\"x.png\">[sound:a.mp3]") << true << true
        << false << QString() << QString() << QString();
    QTest::addRow("plain question, HTML note")
        << QStringLiteral("Line one\nline two") << QStringLiteral("<p>para</p><div>div <i>x</i></div>") << false << true
        << true << QStringLiteral("Line one") << QStringLiteral("Line one\nline two") << QStringLiteral("para\ndiv x");
    QTest::addRow("HTML question, plain note")
        << QStringLiteral("<u>under</u> q") << QStringLiteral("n1\nn2") << true << false << true
        << QStringLiteral("under") << QStringLiteral("under q") << QStringLiteral("n1\nn2");
    QTest::addRow("note starting with a paragraph")
        << QStringLiteral("<b>q</b>") << QStringLiteral("<p>first</p><p>second</p>") << true << true << true
        << QStringLiteral("q") << QStringLiteral("q") << QStringLiteral("first\nsecond");
    // An unclosed comment affects only the question it is in; the note part still reads "n".
    QTest::addRow("comment left open in the question")
        << QStringLiteral("<b>q</b><!-- open") << QStringLiteral("<i>n</i>") << true << true << true
        << QStringLiteral("q") << QStringLiteral("q") << QStringLiteral("n");
    QTest::addRow("blank HTML question") << QStringLiteral("<div> </div>") << QStringLiteral("<b>n</b>") << true << true
                                         << true << QStringLiteral("n") << QString() << QStringLiteral("n");
}

void TestImport::importedNote()
{
    QFETCH(QString, question);
    QFETCH(QString, note);
    QFETCH(bool, questionHtml);
    QFETCH(bool, noteHtml);
    QFETCH(bool, added);
    AppFolderFixture folder;
    // The second argument true asks the importer to skip notes already present, as
    // notesAlreadyPresentAreSkipped shows.
    NoteImporter importer(QStringLiteral("cat0000001"), true);
    // add returns whether a note was stored; with no schedule the note gets a new note's schedule,
    // so iterations read 1 below.
    QCOMPARE(importer.add({question, note, questionHtml, noteHtml, std::nullopt}), added);
    QCOMPARE(importer.report().added, added ? 1 : 0);
    QCOMPARE(importer.report().noText, added ? 0 : 1);
    QCOMPARE(Items().Table().count(), added ? 1 : 0);
    if (!added) {
        // A skipped note leaves no RTF file behind in the data folder.
        QVERIFY(QDir(GetDataFolder()).entryList({QStringLiteral("*.rtf")}).isEmpty());
        return;
    }
    const Bookmark b = notes().first();
    QTEST(Items().GetTitle(b), "title");
    QCOMPARE(Items().GetCategoryId(b), QStringLiteral("cat0000001"));
    QCOMPARE(Items().GetIterations(b), 1);
    const NoteText stored = readBack(b);
    QTEST(stored.question, "storedQuestion");
    QTEST(stored.note, "storedNote");
    // In every added row the stored note's first fragment is in Arial at 10 points.
    QCOMPARE(stored.noteFont, QStringLiteral("Arial"));
    QCOMPARE(stored.notePoints, 10.0);
}

void TestImport::htmlKeepsItsFormatting()
{
    const std::unique_ptr<QTextDocument> document = HtmlToRichText(QStringLiteral(
        "<b>bold</b> <i>italic</i> <u>under</u> x<sup>2</sup> H<sub>2</sub> <font color=\"#ff0000\">red</font>"
        "<br>line<p>para</p><img src=\"/etc/passwd\"><link rel=stylesheet href=\"/etc/hosts\">[sound:x.mp3]"));
    auto formatOf = [&](const QString &word) {
        QTextCursor found = document->find(word);
        return found.charFormat();
    };
    QVERIFY(formatOf(QStringLiteral("bold")).fontWeight() >= QFont::Bold);
    QVERIFY(formatOf(QStringLiteral("italic")).fontItalic());
    QVERIFY(formatOf(QStringLiteral("under")).fontUnderline());
    // find returns the first "2", the superscript in x<sup>2</sup>, which comes before the
    // subscript in H<sub>2</sub>.
    QCOMPARE(formatOf(QStringLiteral("2")).verticalAlignment(), QTextCharFormat::AlignSuperScript);
    QCOMPARE(formatOf(QStringLiteral("red")).foreground().color(), QColor(Qt::red));
    const QString plain = document->toPlainText();
    // <br> and <p> each become a paragraph break, so "red", "line" and "para" end up on their own
    // lines.
    QVERIFY2(plain.contains(QStringLiteral("red\nline\npara")), qPrintable(plain));
    QVERIFY(!plain.contains(QStringLiteral("sound")));
    // Paragraphs of HTML keep no spacing of their own.
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        QCOMPARE(block.blockFormat().topMargin(), 0.0);
    // What the HTML refers to is never loaded.
    QVERIFY(!document->resource(QTextDocument::ImageResource, QUrl(QStringLiteral("/etc/passwd"))).isValid());
}

// Tally: first adds 3 and rejects its repeat (alreadyPresent 1), elsewhere adds 1, again skips 3
// and adds "Lyon", and all adds a duplicate, for 6 notes in the table.
void TestImport::notesAlreadyPresentAreSkipped()
{
    AppFolderFixture folder;
    const QString category = QStringLiteral("cat0000001");
    {
        NoteImporter first(category, true);
        QVERIFY(first.add({QStringLiteral("Capital?"), QStringLiteral("Paris"), false, false, std::nullopt}));
        QVERIFY(first.add({QString(), QStringLiteral("alone"), false, false, std::nullopt}));
        QVERIFY(first.add({QStringLiteral("<b>Bold</b> q"), QStringLiteral("a<br>b"), true, true, std::nullopt}));
        // The same note twice in one file is one note.
        QVERIFY(!first.add({QStringLiteral("Capital?"), QStringLiteral("Paris"), false, false, std::nullopt}));
        QCOMPARE(first.report().alreadyPresent, 1);
    }
    // Another category, or another note text under the same title, is no duplicate.
    NoteImporter elsewhere(QStringLiteral("cat0000002"), true);
    QVERIFY(elsewhere.add({QStringLiteral("Capital?"), QStringLiteral("Paris"), false, false, std::nullopt}));
    NoteImporter again(category, true);
    QVERIFY(!again.add({QStringLiteral("Capital?"), QStringLiteral("Paris"), false, false, std::nullopt}));
    QVERIFY(!again.add({QString(), QStringLiteral("alone"), false, false, std::nullopt}));
    // The plain text of stored HTML is what is compared.
    QVERIFY(!again.add({QStringLiteral("<b>Bold</b> q"), QStringLiteral("a<br>b"), true, true, std::nullopt}));
    QVERIFY(again.add({QStringLiteral("Capital?"), QStringLiteral("Lyon"), false, false, std::nullopt}));
    QCOMPARE(again.report().alreadyPresent, 3);
    QCOMPARE(again.report().added, 1);
    // Asked not to skip, it adds.
    NoteImporter all(category, false);
    QVERIFY(all.add({QStringLiteral("Capital?"), QStringLiteral("Paris"), false, false, std::nullopt}));
    QCOMPARE(Items().Table().count(), 6);
}

void TestImport::superMemoExport()
{
    AppFolderFixture folder;
    const ImportReport report = ImportQuestionAnswerText(ImportData + QStringLiteral("supermemo_export.txt"),
                                                         QStringLiteral("cat0000001"), true);
    // Of the 4 notes, one had learning data that failed to parse; it is still added and counted in
    // badLearningData, and 4 lines are left out.
    QCOMPARE(report.added, 4);
    QCOMPARE(report.badLearningData, 1);
    QCOMPARE(report.leftOutLines, 4);
    const QList<Bookmark> added = notes();
    QCOMPARE(added.size(), 4);
    QCOMPARE(readBack(added[0]).question, QStringLiteral("What does λ stand for in physics?"));
    QCOMPARE(readBack(added[0]).note, QStringLiteral("wavelength\nmeasured in metres"));
    const NoteRecord &first = Items().Table().record(added[0]);
    QCOMPARE(first.iterations, 8);
    QCOMPARE(first.easiness, double(3.2f));
    QCOMPARE(first.lastInterval, 429);
    QCOMPARE(first.lastGrade, 4);
    QCOMPARE(FromDateTime(first.dueDate).date(), QDate(2007, 4, 1));
    QCOMPARE(readBack(added[1]).note, QStringLiteral("H2O"));
    // The second note's learning data marks it completed.
    QCOMPARE(Items().Table().record(added[1]).status, StatusCompleted);
    // Bad learning data: a new note's schedule.
    QCOMPARE(Items().Table().record(added[2]).iterations, 1);
    QVERIFY(Items().Table().record(added[2]).dueDate > Now());
    QCOMPARE(readBack(added[3]).question, QStringLiteral("Which is a prime?"));
    QCOMPARE(readBack(added[3]).note, QStringLiteral("7"));
    // The same file again adds nothing.
    const ImportReport twice = ImportQuestionAnswerText(ImportData + QStringLiteral("supermemo_export.txt"),
                                                        QStringLiteral("cat0000001"), true);
    QCOMPARE(twice.added, 0);
    // A second import of the same file finds every note already present in that category.
    QCOMPARE(twice.alreadyPresent, 4);
    QCOMPARE(Items().Table().count(), 4);
}

void TestImport::fewBadBytesInUtf8AreReplacedAndCounted()
{
    AppFolderFixture folder;
    const QString fileName = folder.path() + QStringLiteral("/mostly_utf8.txt");
    QFile file(fileName);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Only one byte here is not valid UTF-8, so the text is decoded as UTF-8 with that byte
    // replaced by U+FFFD and counted, not read as Windows-1252.
    file.write("Q: \xC3\x9C"
               "bung, caf\xC3\xA9, na\xC3\xAF"
               "ve\nA: gr\xFCn ist sch\xC3\xB6n\n");
    file.close();
    const ImportReport report = ImportQuestionAnswerText(fileName, QString(), true);
    QCOMPARE(report.added, 1);
    QCOMPARE(report.replacedBytes, 1);
    QCOMPARE(readBack(notes().first()).question, QStringLiteral("Übung, café, naïve"));
    QCOMPARE(readBack(notes().first()).note, QStringLiteral("gr\uFFFDn ist schön"));
    QVERIFY(ImportReportText(report, QStringLiteral("All")).contains(QStringLiteral("1 byte of the file")));
}

void TestImport::cancelledImportKeepsWhatItAdded()
{
    AppFolderFixture folder;
    const QString fileName = folder.path() + QStringLiteral("/many.txt");
    QFile file(fileName);
    QVERIFY(file.open(QIODevice::WriteOnly));
    for (int i = 0; i < 500; ++i)
        file.write(QStringLiteral("Q: question %1\nA: answer %1\n").arg(i).toUtf8());
    file.close();
    int asked = 0;
    // The callback receives the fraction done and cancels by returning false; calls at 0 or at 1
    // and above always go on, and the third call in between returns false, since asked reaches 3.
    const ImportReport report = ImportQuestionAnswerText(fileName, QString(), true, [&](double done) {
        if (done <= 0 || done >= 1)
            return true;
        return ++asked < 3;
    });
    QVERIFY(report.cancelled);
    QVERIFY(report.added > 0 && report.added < 500);
    // Notes stored before the cancellation remain, and the report counts exactly those.
    QCOMPARE(Items().Table().count(), report.added);
    QVERIFY(ImportReportText(report, QStringLiteral("All"))
                .startsWith(QStringLiteral("The import was cancelled after %1 notes").arg(report.added)));
}

void TestImport::reportText()
{
    ImportReport report;
    report.added = 1;
    // One note uses the singular "note", and the category name appears in the sentence.
    QCOMPARE(ImportReportText(report, QStringLiteral("Words")), QStringLiteral("Imported 1 note into Words."));
    report.added = 12;
    report.alreadyPresent = 3;
    report.noText = 1;
    report.badLearningData = 2;
    report.cancelled = true;
    // A cancelled import's message begins with the cancellation, and each nonzero counter adds its
    // own sentence.
    const QString text = ImportReportText(report, QStringLiteral("Words"));
    QVERIFY2(text.startsWith(QStringLiteral("The import was cancelled after 12 notes; they stay in Words.")),
             qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("Skipped 3 notes already present.")));
    QVERIFY(text.contains(QStringLiteral("Skipped 1 note without note text.")));
    QVERIFY(text.contains(QStringLiteral("2 notes had learning data")));
}

void TestImport::questionAnswerFileKeepsAccentsWithAndWithoutMark_data()
{
    QTest::addColumn<QString>("file");
    // Both files must import to the same titles and text, so the accents survive with and without
    // a byte order mark.
    QTest::addRow("UTF-8 with mark") << QStringLiteral("qa_utf8_bom.txt");
    QTest::addRow("Windows-1252") << QStringLiteral("qa_windows1252.txt");
}

void TestImport::questionAnswerFileKeepsAccentsWithAndWithoutMark()
{
    QFETCH(QString, file);
    AppFolderFixture folder;
    // Import into All: no category id.
    QCOMPARE(ImportQuestionAnswerText(ImportData + file, QString(), true).added, 2);
    const QList<Bookmark> added = notes();
    QCOMPARE(added.size(), 2);
    QCOMPARE(Items().GetTitle(added[0]), QStringLiteral("Où est la gare ?"));
    QCOMPARE(Items().GetTitle(added[1]), QStringLiteral("Wie heißt du?"));
    QCOMPARE(readBack(added[0]).note, QStringLiteral("À gauche, après le café."));
    QCOMPARE(readBack(added[1]).question, QStringLiteral("Wie heißt du?"));
    QCOMPARE(Items().GetCategoryId(added[0]), QString());
}

void TestImport::unreadableFileNamesTheFile()
{
    AppFolderFixture folder;
    const QString missing = folder.path() + QStringLiteral("/gone.txt");
    // QFAIL is reached only if no exception is thrown; the AppError message must contain the full
    // path, and nothing is added.
    try {
        ImportQuestionAnswerText(missing, QString(), true);
        QFAIL("a missing file was imported");
    } catch (const AppError &e) {
        QVERIFY2(e.message().contains(missing), qPrintable(e.message()));
    }
    QCOMPARE(Items().Table().count(), 0);
}

QTEST_MAIN(TestImport)
#include "test_import.moc"
