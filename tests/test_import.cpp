#include "app_error.h"
#include "app_folder_fixture.h"
#include "delimited_text.h"
#include "import_text.h"
#include "items.h"
#include "question_answer_text.h"
#include "rich_text.h"
#include "rtf_reader.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTest>

namespace {

const QString ImportData = QStringLiteral(TEST_DATA_DIR "/import/");

QStringList readPairs(const QString &text)
{
    QStringList pairs;
    ReadQuestionAnswerText(text, [&](const QString &q, const QString &a) { pairs << q + u'|' + a; });
    return pairs;
}

QList<QStringList> rowsOf(const DelimitedTable &table)
{
    QList<QStringList> rows;
    for (qsizetype r = 0; r < table.rowCount(); ++r) {
        QStringList row;
        for (qsizetype c = 0; c < table.columnCount(); ++c)
            row << table.value(r, c);
        rows << row;
    }
    return rows;
}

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

NoteText readBack(Bookmark b)
{
    QByteArray noteRtf, questionRtf;
    SplitQuestionAndNote(Items().ContentFileName(b), noteRtf, questionRtf);
    NoteText out;
    const std::unique_ptr<QTextDocument> note = CreateHiddenEditor();
    ReadRtf(*note, noteRtf);
    out.note = note->toPlainText();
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
    void delimitedRecords_data();
    void delimitedRecords();
    void delimitedColumnNames_data();
    void delimitedColumnNames();
    void delimitedRowLimits();
    void delimitedValuesAreCutAt64000Characters();
    void delimitedRefusals_data();
    void delimitedRefusals();
    void addItemFromText_data();
    void addItemFromText();
    void questionAnswerFileKeepsAccentsWithAndWithoutMark_data();
    void questionAnswerFileKeepsAccentsWithAndWithoutMark();
    void unreadableFileNamesTheFile();
};

void TestImport::decodesByteOrderMarksElseUtf8ElseWindows1252_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::addRow("UTF-8 mark") << QByteArray("\xEF\xBB\xBF" "caf\xC3\xA9") << QStringLiteral("café");
    QTest::addRow("UTF-16 LE mark") << QByteArray("\xFF\xFE" "c\0\xE9\0", 6) << QStringLiteral("cé");
    QTest::addRow("UTF-16 BE mark") << QByteArray("\xFE\xFF\0c\0\xE9", 6) << QStringLiteral("cé");
    QTest::addRow("UTF-16 odd byte") << QByteArray("\xFF\xFE" "c\0d", 5) << QStringLiteral("c\uFFFD");
    QTest::addRow("valid UTF-8") << QByteArray("\xE2\x82\xAC 5") << QStringLiteral("€ 5");
    QTest::addRow("Windows-1252") << QByteArray("\x80 5, caf\xE9") << QStringLiteral("€ 5, café");
    // A cut-off sequence at the end makes the bytes invalid UTF-8 as well.
    QTest::addRow("cut UTF-8 is 1252") << QByteArray("ab\xC3") << QStringLiteral("abÃ");
    QTest::addRow("four-byte UTF-8") << QByteArray("\xF0\x9F\x98\x80!") << QStringLiteral("\U0001F600!");
    // Forms that only look like UTF-8 make the file Windows-1252.
    QTest::addRow("overlong form") << QByteArray("\xC0\xAF") << QStringLiteral("À¯");
    QTest::addRow("encoded surrogate") << QByteArray("\xED\xA0\x80") << QStringLiteral("í\u00A0€");
    QTest::addRow("past U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << QStringLiteral("ô\uFFFD€€");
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
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("pairs");
    QTest::addRow("five lines, two notes")
        << QStringLiteral("Q: one?\r\nA: 1\r\n\r\nQ: two?\r\nA: 2\r\n") << QStringList{"one?|1", "two?|2"};
    QTest::addRow("pieces joined with nothing")
        << QStringLiteral("Q: part one\nQ: part two\nA: x\nA: y") << QStringList{"part onepart two|xy"};
    QTest::addRow("LF, CR and CR LF ends")
        << QStringLiteral("Q: a\rA: b\nQ: c\r\nA: d") << QStringList{"a|b", "c|d"};
    QTest::addRow("continuation from the fourth character")
        << QStringLiteral("Q: q\n...more\nA: a\n   rest\nxy\n") << QStringList{"qmore|arest"};
    QTest::addRow("no space after the colon") << QStringLiteral("Q: q\nQ:x question\nA: a")
                                              << QStringList{"q question|a"};
    QTest::addRow("letter case matters") << QStringLiteral("q: lower\nA: a") << QStringList{"lower|a"};
    QTest::addRow("answer first") << QStringLiteral("A: alone\nQ: q\nA: a") << QStringList{"|alone", "q|a"};
    QTest::addRow("question without answer")
        << QStringLiteral("Q: lost\nA: \nQ: kept\nA: k\nQ: last")
        << QStringList{"lost|", "kept|k", "last|"};
    QTest::addRow("U+0002 removed first")
        << QStringLiteral("Q\u0002: q\nA: two\u0002words") << QStringList{"q|twowords"};
    // Three characters are dropped, and a character outside the basic plane is one of them.
    QTest::addRow("astral character counts as one")
        << QStringLiteral("A: a\n\U0001F600bcd") << QStringList{"|ad"};
    QTest::addRow("empty text") << QString() << QStringList{"|"};
}

void TestImport::questionAnswerLayout()
{
    QFETCH(QString, text);
    QFETCH(QStringList, pairs);
    QCOMPARE(readPairs(text), pairs);
}

void TestImport::delimitedRecords_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QChar>("delimiter");
    QTest::addColumn<QList<QStringList>>("rows");
    using Rows = QList<QStringList>;
    QTest::addRow("LF ends") << QStringLiteral("h1,h2\na,b\nc,d\n") << QChar(u',') << Rows{{"a", "b"}, {"c", "d"}};
    QTest::addRow("CR LF ends, no last end")
        << QStringLiteral("h1,h2\r\na,b\r\nc,d") << QChar(u',') << Rows{{"a", "b"}, {"c", "d"}};
    QTest::addRow("lone CR ends") << QStringLiteral("h1,h2\ra,b\rc,d") << QChar(u',') << Rows{{"a", "b"}, {"c", "d"}};
    QTest::addRow("quoted delimiter and line breaks")
        << QStringLiteral("h1,h2\n\"a,1\",\"line\r\nbreak\"\n\"x\ny\",z") << QChar(u',')
        << Rows{{"a,1", "line\r\nbreak"}, {"x\ny", "z"}};
    QTest::addRow("doubled quote is one")
        << QStringLiteral("h1,h2\n\"say \"\"hi\"\"\",\"\"\"\"") << QChar(u',') << Rows{{"say \"hi\"", "\""}};
    QTest::addRow("quote inside unquoted text is text")
        << QStringLiteral("h1,h2\n5\" disk,a\"b") << QChar(u',') << Rows{{"5\" disk", "a\"b"}};
    QTest::addRow("text after a closing quote kept")
        << QStringLiteral("h1,h2\n\"a\"b,c") << QChar(u',') << Rows{{"ab", "c"}};
    QTest::addRow("short row reads empty, long row cut")
        << QStringLiteral("h1,h2,h3\na\nb,c,d,e,f") << QChar(u',') << Rows{{"a", "", ""}, {"b", "c", "d"}};
    QTest::addRow("blank lines skipped, empty fields kept")
        << QStringLiteral("h1,h2\n\n\r\n,\n\n") << QChar(u',') << Rows{{"", ""}};
    QTest::addRow("semicolon") << QStringLiteral("h1;h2\na,b;c") << QChar(u';') << Rows{{"a,b", "c"}};
    QTest::addRow("tab") << QStringLiteral("h1\th2\na b\t\"c\td\"") << QChar(u'\t') << Rows{{"a b", "c\td"}};
    QTest::addRow("space, each space a delimiter")
        << QStringLiteral("h1 h2 h3\na  b") << QChar(u' ') << Rows{{"a", "", "b"}};
    QTest::addRow("header only") << QStringLiteral("h1,h2\r\n") << QChar(u',') << Rows{};
    QTest::addRow("NUL is text") << QString(QStringLiteral("h\na") + QChar(0) + u'b') << QChar(u',')
                                 << Rows{{QString(QStringLiteral("a") + QChar(0) + u'b')}};
}

void TestImport::delimitedRecords()
{
    QFETCH(QString, text);
    QFETCH(QChar, delimiter);
    QFETCH(QList<QStringList>, rows);
    const DelimitedTable table = ReadDelimitedText(text, {delimiter, true});
    QCOMPARE(rowsOf(table), rows);
}

void TestImport::delimitedColumnNames_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("firstRowHoldsNames");
    QTest::addColumn<QStringList>("names");
    QTest::addRow("trimmed header") << QStringLiteral(" Question ,\tNote\t\n") << true
                                    << QStringList{"Question", "Note"};
    QTest::addRow("empty header cell counts from 0") << QStringLiteral("a,  ,c,\"\"") << true
                                                      << QStringList{"a", "Field 1", "c", "Field 3"};
    QTest::addRow("first 31 characters")
        << QStringLiteral("A header text well over thirty-one characters,b") << true
        << QStringList{"A header text well over thirty-", "b"};
    QTest::addRow("cut never splits a pair")
        << QString(QString(30, u'x') + QStringLiteral("\U0001F600z")) << true << QStringList{QString(30, u'x')};
    QTest::addRow("no header: Field1, Field2") << QStringLiteral("a,b,c\nd") << false
                                                << QStringList{"Field1", "Field2", "Field3"};
    QTest::addRow("quoted header with delimiter") << QStringLiteral("\"a, b\",c") << true
                                                   << QStringList{"a, b", "c"};
}

void TestImport::delimitedColumnNames()
{
    QFETCH(QString, text);
    QFETCH(bool, firstRowHoldsNames);
    QFETCH(QStringList, names);
    QCOMPARE(ReadDelimitedText(text, {u',', firstRowHoldsNames}).columnNames(), names);
}

void TestImport::delimitedRowLimits()
{
    QString text;
    for (int i = 1; i <= 50; ++i)
        text += QStringLiteral("q%1,n%1\n").arg(i);
    // A preview reads up to file row 10, the header among them.
    const DelimitedTable named = ReadDelimitedText(text, {u',', true, 10});
    QCOMPARE(named.columnNames(), (QStringList{"q1", "n1"}));
    QCOMPARE(named.rowCount(), 9);
    QCOMPARE(named.value(8, 1), QStringLiteral("n10"));
    const DelimitedTable unnamed = ReadDelimitedText(text, {u',', false, 10});
    QCOMPARE(unnamed.rowCount(), 10);
    QCOMPARE(unnamed.value(0, 0), QStringLiteral("q1"));
    const DelimitedTable all = ReadDelimitedText(text, {u',', true});
    QCOMPARE(all.rowCount(), 49);
    QCOMPARE(all.value(48, 1), QStringLiteral("n50"));
    QCOMPARE(all.value(49, 0), QString());
    QCOMPARE(all.value(0, 2), QString());
}

void TestImport::delimitedValuesAreCutAt64000Characters()
{
    const QString longValue(70000, u'v');
    // The cut falls inside a character outside the basic plane, which goes whole.
    QString astral(MaxDelimitedValueLength - 1, u'w');
    astral += QStringLiteral("\U0001F600\U0001F600");
    const QString text = QStringLiteral("a,b,c\n") + longValue + QStringLiteral(",\"") + longValue
                       + QStringLiteral("\",") + astral + QStringLiteral("\nnext,row,read");
    const DelimitedTable table = ReadDelimitedText(text, {u',', true});
    QCOMPARE(table.rowCount(), 2);
    QCOMPARE(table.value(0, 0), longValue.left(MaxDelimitedValueLength));
    QCOMPARE(table.value(0, 1), longValue.left(MaxDelimitedValueLength));
    QCOMPARE(table.value(0, 2), astral.left(MaxDelimitedValueLength - 1));
    QCOMPARE(table.value(1, 2), QStringLiteral("read"));
}

void TestImport::delimitedRefusals_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("firstRowHoldsNames");
    QTest::addColumn<QString>("message");
    QTest::addRow("empty") << QString() << true << QStringLiteral("no rows");
    QTest::addRow("blank lines only") << QStringLiteral("\r\n\n\r") << false << QStringLiteral("no rows");
    QTest::addRow("unterminated quote names its line")
        << QStringLiteral("a,b\nc,d\n\"open,\ne\nf") << true << QStringLiteral("starts on line 3");
    QTest::addRow("same name twice") << QStringLiteral("Note,b,note") << true << QStringLiteral("\"note\"");
    QTest::addRow("empty header like a given name") << QStringLiteral("Field 1,") << true
                                                     << QStringLiteral("\"Field 1\"");
    QTest::addRow("too many columns") << QString(MaxDelimitedColumns, u',') << false
                                      << QStringLiteral("more than 1000 fields");
}

void TestImport::delimitedRefusals()
{
    QFETCH(QString, text);
    QFETCH(bool, firstRowHoldsNames);
    QFETCH(QString, message);
    try {
        ReadDelimitedText(text, {u',', firstRowHoldsNames});
        QFAIL("the text was read");
    } catch (const AppError &e) {
        QVERIFY2(e.message().contains(message), qPrintable(e.message()));
    }
}

void TestImport::addItemFromText_data()
{
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("note");
    QTest::addColumn<bool>("added");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("storedQuestion");
    QTest::addColumn<QString>("storedNote");
    QTest::addRow("question and note") << QStringLiteral("Capital of France?") << QStringLiteral("Paris")
                                       << true << QStringLiteral("Capital of France?")
                                       << QStringLiteral("Capital of France?") << QStringLiteral("Paris");
    QTest::addRow("note alone, lines become paragraphs, untrimmed")
        << QString() << QStringLiteral(" first\r\nsecond\nthird ") << true << QStringLiteral(" first")
        << QString() << QStringLiteral(" first\nsecond\nthird ");
    QTest::addRow("blank question counts as none") << QStringLiteral(" \t ") << QStringLiteral("note") << true
                                                   << QStringLiteral("note") << QString() << QStringLiteral("note");
    QTest::addRow("empty note skipped") << QStringLiteral("q") << QString() << false << QString() << QString()
                                        << QString();
    QTest::addRow("blank note skipped") << QStringLiteral("q") << QStringLiteral(" \r\n\t\u3000\u0001") << false
                                        << QString() << QString() << QString();
}

void TestImport::addItemFromText()
{
    QFETCH(QString, question);
    QFETCH(QString, note);
    QFETCH(bool, added);
    AppFolderFixture folder;
    QCOMPARE(Items().AddItemFromText(QStringLiteral("cat0000001"), question, note), added);
    QCOMPARE(Items().Table().count(), added ? 1 : 0);
    if (!added) {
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
    QCOMPARE(stored.noteFont, QStringLiteral("Arial"));
    QCOMPARE(stored.notePoints, 10.0);
}

void TestImport::questionAnswerFileKeepsAccentsWithAndWithoutMark_data()
{
    QTest::addColumn<QString>("file");
    QTest::addRow("UTF-8 with mark") << QStringLiteral("qa_utf8_bom.txt");
    QTest::addRow("Windows-1252") << QStringLiteral("qa_windows1252.txt");
}

void TestImport::questionAnswerFileKeepsAccentsWithAndWithoutMark()
{
    QFETCH(QString, file);
    AppFolderFixture folder;
    // Import into All: no category id.
    QVERIFY(ImportQuestionAnswerText(ImportData + file, QString()));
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
    try {
        ImportQuestionAnswerText(missing, QString());
        QFAIL("a missing file was imported");
    } catch (const AppError &e) {
        QVERIFY2(e.message().contains(missing), qPrintable(e.message()));
    }
    QCOMPARE(Items().Table().count(), 0);
}

QTEST_MAIN(TestImport)
#include "test_import.moc"
