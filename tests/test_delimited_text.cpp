/*
 * Tests the import path for delimited text files. They cover the leading "#key:value" header block
 * (ReadDelimitedHeader), delimiter guessing (GuessDelimiter), byte decoding in named and automatic
 * encodings (DecodeText, DecodeToUtf8, DecodeImportText and its counted form), and building a
 * table from bytes or text (ReadDelimitedText). Most tests follow the QTest data-driven pattern: a
 * *_data slot adds named rows of inputs and expected outputs, and the matching slot runs once per
 * row, fetching them with QFETCH or comparing with QTEST. Refusals are checked by catching
 * AppError and looking for a phrase in its message. Two fixture files are read from the import
 * data directory.
 */
#include "app_error.h"
#include "delimited_text.h"
#include "import_text.h"
#include "text_codecs.h"

#include <QFile>
#include <QTest>

namespace {

// Directory of fixture files, ending in a slash so a file name can be appended directly;
// TEST_DATA_DIR must be defined by the build as a string literal.
const QString ImportData = QStringLiteral(TEST_DATA_DIR "/import/");
using Rows = QList<QStringList>;

// Flattens a table into rows by asking for every cell within rowCount by columnCount. Cells a
// short row never held therefore appear as empty strings, which lets the expected rows show
// padding.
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

// Builds read settings from the three fields the tests vary; an empty encoding is the case the
// tests label "under Automatic".
DelimitedReadSettings settingsOf(QChar delimiter, bool firstRowHoldsNames, const QString &encoding = {})
{
    DelimitedReadSettings settings;
    settings.delimiter = delimiter;
    settings.firstRowHoldsNames = firstRowHoldsNames;
    settings.encoding = encoding;
    return settings;
}

// Produces UTF-16 test input by prefixing the FF FE byte-order mark and appending the string's
// 16-bit code units, two bytes each, as they lie in memory.
QByteArray utf16le(const QString &text)
{
    QByteArray bytes("\xFF\xFE");
    bytes.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    return bytes;
}

// Makes count lines such as "#note0:x". Each key starts with a letter and is followed by a colon,
// so each line qualifies as a header line with a key that sets nothing.
QByteArray headerLines(int count)
{
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes += "#note" + QByteArray::number(i) + ":x\n";
    return bytes;
}

// U+FFFD, the character expected wherever a decoder could not map input bytes.
const QChar Replacement(0xFFFD);

} // namespace

// QTest calls each private slot as a test function. For a slot with a *_data partner, it first
// calls the partner to build the data table.
class TestDelimitedText : public QObject
{
    Q_OBJECT

private slots:
    void delimitedRecords_data();
    void delimitedRecords();
    void delimitedColumnNames_data();
    void delimitedColumnNames();
    void delimitedRowLimits();
    void delimitedValuesAreCutAt64000Characters();
    void delimitedRefusals_data();
    void delimitedRefusals();
    void headerSettings_data();
    void headerSettings();
    void headerShapesTheTable_data();
    void headerShapesTheTable();
    void headerOnlyFileHasNoRows();
    void guessesTheDelimiter_data();
    void guessesTheDelimiter();
    void decodesEachEncoding_data();
    void decodesEachEncoding();
    void automaticEncoding_data();
    void automaticEncoding();
    void readsTheTableInTheChosenEncoding_data();
    void readsTheTableInTheChosenEncoding();
    void replacedCharactersCountTowardsTheValueLimit();
    void unknownEncodingIsRefused();
};

// The special column list is ordered tags, deck, notetype, guid. Its values are zero-based
// indexes, with -1 for a column the header does not set. lineCount is the number of leading lines
// taken as header.
void TestDelimitedText::headerSettings_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("separator"); // empty: none
    QTest::addColumn<int>("html"); // -1: none
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<QList<int>>("special"); // tags, deck, notetype, guid
    QTest::addColumn<int>("lineCount");
    // Expected value when the header sets none of the four special columns.
    const QList<int> none {-1, -1, -1, -1};

    // QVERIFY inside a _data slot aborts building the table, so a missing fixture fails the whole
    // test rather than a single row.
    QFile anki(ImportData + QStringLiteral("anki_notes.txt"));
    QVERIFY(anki.open(QIODevice::ReadOnly));
    QTest::addRow("flashcard export") << anki.readAll() << QStringLiteral("\t") << 1
                                      << QStringList {"GUID", "Note Type", "Deck", "Front", "Back", "Tags"}
                                      << QList<int> {5, 2, 1, 0} << 7;
    // Keys and word values are matched regardless of letter case, and trailing spaces and the CR
    // of CR LF are trimmed. "False" gives html 0, and the last line "a;b" has no '#', so only 2
    // lines count.
    QTest::addRow("names and letter case") << QByteArray("#Separator: Semicolon \r\n#HTML:False\r\na;b")
                                           << QStringLiteral(";") << 0 << QStringList() << none << 2;
    QTest::addRow("comma") << QByteArray("#separator:comma\n") << QStringLiteral(",") << -1 << QStringList() << none
                           << 1;
    QTest::addRow("pipe") << QByteArray("#separator:pipe\n") << QStringLiteral("|") << -1 << QStringList() << none << 1;
    QTest::addRow("space") << QByteArray("#separator:space\n") << QStringLiteral(" ") << -1 << QStringList() << none
                           << 1;
    QTest::addRow("literal character") << QByteArray("#separator:#\n") << QStringLiteral("#") << -1 << QStringList()
                                       << none << 1;
    // A raw tab after the colon is taken as the separator itself, so the value is not trimmed of
    // that tab.
    QTest::addRow("literal tab") << QByteArray("#separator:\t\n") << QStringLiteral("\t") << -1 << QStringList() << none
                                 << 1;
    // A lone CR ends a header line just as LF does, so both keys are read and "x" ends the header
    // at 2 lines.
    QTest::addRow("lone CR ends") << QByteArray("#separator:tab\r#html:true\rx") << QStringLiteral("\t") << 1
                                  << QStringList() << none << 2;
    // A quote would start quoted values, and the reader splits ASCII only.
    QTest::addRow("quote refused") << QByteArray("#separator:\"\n") << QString() << -1 << QStringList() << none << 1;
    QTest::addRow("non-ASCII refused") << QByteArray("#separator:\xC2\xA7\n") << QString() << -1 << QStringList()
                                       << none << 1;
    // An unrecognised value leaves its setting unset, yet the line still counts toward lineCount.
    QTest::addRow("unknown word refused")
        << QByteArray("#separator:commas\n#html:yes\n") << QString() << -1 << QStringList() << none << 2;
    // The #columns text is split only after the whole header is read, so a separator named on a
    // later line still applies. Each name is trimmed, and the empty name after the trailing ';' is
    // kept.
    QTest::addRow("columns split at a separator named later")
        << QByteArray("#columns:Wort; Bedeutung ;\n#separator:semicolon\nx;y;z") << QStringLiteral(";") << -1
        << QStringList {"Wort", "Bedeutung", ""} << none << 2;
    // With no #separator, the names are split at the delimiter guessed from the data, but the
    // header's separator stays unset.
    QTest::addRow("columns split at the guessed delimiter")
        << QByteArray("#columns:a\tb\nx\ty\nz\tw") << QString() << -1 << QStringList {"a", "b"} << none << 1;
    // A #columns value that is blank after trimming leaves the column list empty.
    QTest::addRow("empty columns are none")
        << QByteArray("#columns: \n") << QString() << -1 << QStringList() << none << 1;
    // Column numbers are one-based in the file and stored zero-based, with spaces trimmed: 2
    // becomes 1 and 1000 becomes 999. A 1 for notetype becomes 0.
    QTest::addRow("column numbers") << QByteArray("#tags column: 2 \n#deck column:1000\n#notetype column:1\n")
                                    << QString() << -1 << QStringList() << QList<int> {1, 999, 0, -1} << 3;
    // Values outside 1 to 1000, and values that are not numbers, are dropped and leave -1. Every
    // line is still counted.
    QTest::addRow("bad column numbers") << QByteArray(
        "#tags column:0\n#deck column:1001\n#notetype column:-1\n#guid column:two\n")
                                        << QString() << -1 << QStringList() << none << 4;
    QTest::addRow("unknown keys are header lines")
        << QByteArray("#deck:Default\n#notetype:Basic\na,b") << QString() << -1 << QStringList() << none << 2;
    // A leading UTF-8 byte-order mark is skipped before the first '#', so the header is still
    // found.
    QTest::addRow("UTF-8 mark before the header")
        << QByteArray("\xEF\xBB\xBF#separator:tab\n") << QStringLiteral("\t") << -1 << QStringList() << none << 1;
    // The header of a UTF-16 file is decoded before parsing, so keys and names are read as text
    // rather than as raw bytes.
    QTest::addRow("UTF-16 header") << utf16le(QStringLiteral("#separator:semicolon\n#columns:Wort;Bedeutung\nx;y\n"))
                                   << QStringLiteral(";") << -1 << QStringList {"Wort", "Bedeutung"} << none << 2;
    // Rows that only begin like one.
    QTest::addRow("key must start with a letter")
        << QByteArray("#1: first,second\n") << QString() << -1 << QStringList() << none << 0;
    // A line needs a colon after its key to be a header line; without one, the file has no header
    // at all (0 lines).
    QTest::addRow("no colon") << QByteArray("#hashtag,x\n") << QString() << -1 << QStringList() << none << 0;
    QTest::addRow("not at the top") << QByteArray("a,b\n#separator:tab\n") << QString() << -1 << QStringList() << none
                                    << 0;
    QTest::addRow("a blank line ends the header")
        << QByteArray("#html:true\n\n#separator:tab\n") << QString() << 1 << QStringList() << none << 1;
    // At most MaxHeaderLines lines are read as header. The #separator line placed after
    // MaxHeaderLines + 5 note lines is never reached.
    QTest::addRow("longer than allowed") << headerLines(MaxHeaderLines + 5) + "#separator:tab\n"
                                         << QString() << -1 << QStringList() << none << int(MaxHeaderLines);
    // A header line longer than MaxHeaderLineLength is cut. The expected single name of
    // MaxHeaderLineLength - 8 letters shows that ",x" past the cut never splits off a second name,
    // and the next line is still parsed as html.
    QTest::addRow("long line cut") << "#columns:" + QByteArray(MaxHeaderLineLength, 'n') + ",x\n#html:true\n"
                                   << QString() << 1 << QStringList {QString(MaxHeaderLineLength - 8, u'n')} << none
                                   << 2;
}

void TestDelimitedText::headerSettings()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, separator);
    QFETCH(int, html);
    QFETCH(QList<int>, special);
    // Only the raw bytes are given; ReadDelimitedHeader decodes and parses them itself.
    const DelimitedFileHeader header = ReadDelimitedHeader(bytes);
    QCOMPARE(header.separator.has_value(), !separator.isEmpty());
    if (header.separator)
        QCOMPARE(QString(*header.separator), separator);
    // The optional html value is folded into the data column's encoding: -1 for unset, 0 for
    // false, 1 for true.
    QCOMPARE(header.html.has_value() ? int(*header.html) : -1, html);
    QTEST(header.columns, "columns");
    // Braces build the four special indexes in the same tags, deck, notetype, guid order as the
    // data column.
    QCOMPARE((QList<int> {header.tagsColumn, header.deckColumn, header.notetypeColumn, header.guidColumn}), special);
    QTEST(int(header.lineCount), "lineCount");
}

void TestDelimitedText::headerShapesTheTable_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QChar>("delimiter");
    QTest::addColumn<bool>("firstRowHoldsNames");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<Rows>("rows");
    // Row 1 is data whatever the box says.
    QTest::addRow("columns name the columns")
        << QByteArray("#separator:tab\n#columns:Front\tBack\tTags\n#tags column:3\nq1\ta1\tt1\nq2\ta2\n")
        << QChar(u'\t') << true << QStringList {"Front", "Back", "Tags"} << Rows {{"q1", "a1", "t1"}, {"q2", "a2", ""}};
    // Empty or missing #columns names fall back to "Field" plus the one-based column number. A row
    // with more fields than names widens the table to 4 columns.
    QTest::addRow("fewer names than fields")
        << QByteArray("#columns:a,,c\nx,y,z,w\n") << QChar(u',') << false << QStringList {"a", "Field2", "c", "Field4"}
        << Rows {{"x", "y", "z", "w"}};
    // Names beyond the data still make columns, and the short row is padded with empty values.
    QTest::addRow("more names than fields") << QByteArray("#columns:a,b,c\nx\n") << QChar(u',') << false
                                            << QStringList {"a", "b", "c"} << Rows {{"x", "", ""}};
    QTest::addRow("names split at the chosen delimiter")
        << QByteArray("#columns:a;b\nx;y\n") << QChar(u';') << true << QStringList {"a", "b"} << Rows {{"x", "y"}};
    // Names given by #columns that clash ignoring case are numbered from (2) by position rather
    // than refused. The first one keeps its name and its casing is left as written.
    QTest::addRow("a name used twice gets a number")
        << QByteArray("#columns:Note,note,Note\n1,2,3\n") << QChar(u',') << false
        << QStringList {"Note", "note (2)", "Note (3)"} << Rows {{"1", "2", "3"}};
    // Each name is 40 characters, over the 31-character name limit.
    const QByteArray longName(40, 'x');
    // The first name is cut to 31 characters. The second loses enough to fit " (2)" in the same
    // limit: 27 + 4 = 31.
    QTest::addRow("long names cut, numbered within the limit")
        << "#columns:" + longName + "," + longName + "\n1,2\n"
        << QChar(u',') << false << QStringList {QString(31, u'x'), QString(27, u'x') + QStringLiteral(" (2)")}
        << Rows {{"1", "2"}};
    // Special columns give their own names (GUID, Tags) to columns that #columns did not name, and
    // the other columns fall back to FieldN.
    QTest::addRow("special columns named")
        << QByteArray("#separator:tab\n#guid column:1\n#tags column:4\ng\tq\tn\tt\n") << QChar(u'\t') << false
        << QStringList {"GUID", "Field2", "Field3", "Tags"} << Rows {{"g", "q", "n", "t"}};
    // A special column beyond the fields of every row adds a column of its own, here a third one
    // named Deck that holds empty values.
    QTest::addRow("special column past the fields")
        << QByteArray("#deck column:3\nq,n\n") << QChar(u',') << false << QStringList {"Field1", "Field2", "Deck"}
        << Rows {{"q", "n", ""}};
    // With no #columns, row 1 holds the names, and those names take precedence over the Tags name
    // that #tags column would give.
    QTest::addRow("row 1 names win over special names")
        << QByteArray("#tags column:2\nQuestion,Labels\nq,t\n") << QChar(u',') << true
        << QStringList {"Question", "Labels"} << Rows {{"q", "t"}};
    // Once MaxHeaderLines lines are used up, a further "#key:value" line is ordinary data. Since
    // it holds no comma, it forms a single Field1 value.
    QTest::addRow("lines after the limit are rows")
        << headerLines(MaxHeaderLines) + "#extra:line\n"
        << QChar(u',') << false << QStringList {"Field1"} << Rows {{"#extra:line"}};
    // A '#' line after the first data row is data too, split at the chosen comma.
    QTest::addRow("a later # line is a row") << QByteArray("a,b\n#separator:tab,x\n") << QChar(u',') << true
                                             << QStringList {"a", "b"} << Rows {{"#separator:tab", "x"}};
}

void TestDelimitedText::headerShapesTheTable()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QChar, delimiter);
    QFETCH(bool, firstRowHoldsNames);
    // The delimiter comes from the data row, not from the header, so these rows also test names
    // split by whatever delimiter the caller passes.
    const DelimitedTable table = ReadDelimitedText(bytes, settingsOf(delimiter, firstRowHoldsNames));
    QTEST(table.columnNames(), "names");
    QTEST(rowsOf(table), "rows");
}

void TestDelimitedText::headerOnlyFileHasNoRows()
{
    // A file whose only lines are header lines has no data rows and must be refused with the same
    // "no rows" message as an empty file.
    try {
        ReadDelimitedText(QByteArray("#separator:tab\n#html:true\n"), settingsOf(u'\t', false));
        QFAIL("a file of header lines was read");
    } catch (const AppError &e) {
        QVERIFY2(e.message().contains(QStringLiteral("no rows")), qPrintable(e.message()));
    }
}

void TestDelimitedText::guessesTheDelimiter_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QChar>("delimiter");
    QTest::addRow("comma") << QByteArray("Question,Answer\nq1,n1\nq2,n2\n") << QChar(u',');
    // Each line holds exactly one ';', while the count of commas varies from line to line, so the
    // guess prefers the delimiter that splits every record alike.
    QTest::addRow("semicolon with decimal commas") << QByteArray("Preis;3,50\nMenge;2\nRabatt;0,5\n") << QChar(u';');
    QTest::addRow("tab with commas in the text") << QByteArray("Hello, world\tHallo, Welt\nYes\tJa\n") << QChar(u'\t');
    QTest::addRow("comma with semicolons in the text")
        << QByteArray("q1,answer; more\nq2,plain\nq3,x\n") << QChar(u',');
    QTest::addRow("quoted values taken whole") << QByteArray("\"a,b,c\";d\n\"e,\nf\";g\nh;i\n") << QChar(u';');
    // Each line holds one ';' and one ','. The tie is settled by a fixed preference, with the
    // semicolon above the comma here and the tab above the semicolon in the next row.
    QTest::addRow("a tie goes to the semicolon") << QByteArray("a;b,c\nd;e,f\n") << QChar(u';');
    QTest::addRow("a tie goes to the tab") << QByteArray("a\tb;c\nd\te;f\n") << QChar(u'\t');
    // When no candidate splits anything, or there is no input, the comma is the default.
    QTest::addRow("one column is a comma") << QByteArray("one\ntwo\n") << QChar(u',');
    QTest::addRow("empty is a comma") << QByteArray() << QChar(u',');
    // Header lines are skipped before guessing, so the commas inside #columns do not count.
    QTest::addRow("header lines passed over") << QByteArray("#columns:a,b,c,d\n#html:true\nx;y\nz;w\n") << QChar(u';');
    QByteArray twenty;
    for (int i = 0; i < 20; ++i)
        twenty += "a,b\n";
    // Only the first 20 records are examined, so the 30 semicolon lines that follow cannot outvote
    // the commas.
    QTest::addRow("only the first 20 records") << twenty + QByteArray("a;b;c\n").repeated(30) << QChar(u',');
    QTest::addRow("UTF-16") << utf16le(QStringLiteral("a\tb\nc\td\n")) << QChar(u'\t');
    // Shift JIS keeps these bytes out of its characters.
    QTest::addRow("Shift JIS") << QByteArray("\x82\xa0;\x82\xa2\n\x82\xa4;\x82\xa6\n") << QChar(u';');
}

void TestDelimitedText::guessesTheDelimiter()
{
    QFETCH(QByteArray, bytes);
    QTEST(GuessDelimiter(bytes), "delimiter");
}

void TestDelimitedText::decodesEachEncoding_data()
{
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("replaced");
    QTest::addRow("Windows-1252") << QStringLiteral("CP1252")
                                  << QByteArray("Stra\xDF"
                                                "e \x80 5")
                                  << QStringLiteral("Straße € 5") << 0;
    // A byte with no mapping in the code page becomes one U+FFFD and is counted as one replaced
    // byte.
    QTest::addRow("Windows-1252 hole") << QStringLiteral("CP1252")
                                       << QByteArray("a\x81"
                                                     "b")
                                       << QString(QStringLiteral("a") + Replacement + u'b') << 1;
    QTest::addRow("Windows-1250") << QStringLiteral("CP1250") << QByteArray("\x9A\xE8\xB9") << QStringLiteral("ščą")
                                  << 0;
    // Five unmapped bytes mixed among mapped letters give five replacement characters, and each
    // mapped byte between them still decodes.
    QTest::addRow("Windows-1250 holes among letters")
        << QStringLiteral("CP1250") << QByteArray("abcdefg\x81\x83xyz\x9A\xE8\x88\x90\x98 ok")
        << QString(QStringLiteral("abcdefg") + QString(2, Replacement) + QStringLiteral("xyzšč")
                   + QString(3, Replacement) + QStringLiteral(" ok"))
        << 5;
    QTest::addRow("Windows-1251") << QStringLiteral("CP1251") << QByteArray("\xCF\xF0\xE8\xE2\xE5\xF2")
                                  << QStringLiteral("Привет") << 0;
    QTest::addRow("ISO-8859-15") << QStringLiteral("ISO-8859-15") << QByteArray("\xA4\xBD\xE9") << QStringLiteral("€œé")
                                 << 0;
    // 0x7C, the pipe, is the second byte of a character.
    QTest::addRow("Shift JIS") << QStringLiteral("CP932") << QByteArray("\x82\xA0\x81\x7C\\\xB1")
                               << QStringLiteral("あ－\\ｱ") << 0;
    // A lead byte followed by a space or by the end of input cannot form a character. Each one
    // becomes a replacement, while the ASCII after it is kept.
    QTest::addRow("Shift JIS broken") << QStringLiteral("CP932") << QByteArray("\x82 a\x82")
                                      << QString(Replacement + QStringLiteral(" a") + Replacement) << 2;
    QTest::addRow("GBK") << QStringLiteral("GBK") << QByteArray("\xC4\xE3\xBA\xC3\x81\x7C") << QStringLiteral("你好亅")
                         << 0;
    QTest::addRow("GBK broken") << QStringLiteral("GBK") << QByteArray("\xC4\n\xFF")
                                << QString(Replacement + QStringLiteral("\n") + Replacement) << 2;
    // A truncated multi-byte sequence gives one replacement per byte it holds (two here), plus one
    // for the lone invalid byte: three in all.
    QTest::addRow("UTF-8, one mark per bad byte")
        << QStringLiteral("UTF-8") << QByteArray("\xE2\x82 \xC3\xA9\xFF")
        << QString(QString(2, Replacement) + QStringLiteral(" é") + Replacement) << 3;
}

void TestDelimitedText::decodesEachEncoding()
{
    QFETCH(QString, encoding);
    QFETCH(QByteArray, bytes);
    // DecodeText reports the decoded string together with a count of replaced bytes.
    const DecodedText decoded = DecodeText(bytes, encoding);
    QTEST(decoded.text, "text");
    QTEST(int(decoded.replacedBytes), "replaced");
    // DecodeToUtf8 must agree with DecodeText both in text and in count, once its UTF-8 result is
    // read back as a string.
    const DecodedUtf8 utf8 = DecodeToUtf8(bytes, encoding);
    QCOMPARE(QString::fromUtf8(utf8.utf8), decoded.text);
    QCOMPARE(utf8.replacedBytes, decoded.replacedBytes);
}

void TestDelimitedText::automaticEncoding_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("replaced");
    QTest::addRow("valid UTF-8") << QByteArray("gr\xC3\xBC\xC3\x9F") << QString() << QStringLiteral("grüß") << 0;
    // Four umlauts plus a space surround the single bad byte, enough for the reading as UTF-8 to
    // stand with that byte replaced.
    QTest::addRow("UTF-8 but for a byte") << QByteArray("\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F \x92s") << QString()
                                          << QString(QStringLiteral("äöüß ") + Replacement + u's') << 1;
    // Four UTF-8 characters for each bad byte, or the file is Windows-1252.
    QTest::addRow("too many bad bytes for UTF-8")
        << QByteArray("\xC3\xA4\xC3\xB6\xC3\xBC \x92\x92") << QString() << QStringLiteral("Ã¤Ã¶Ã¼ ’’") << 0;
    // However many characters surround them, more bad bytes than that make a file no UTF-8.
    const QByteArray umlauts = QByteArray("\xC3\xA4").repeated(40004);
    // Both rows share 40004 umlauts, which is four per bad byte even at 10,001 bad bytes. The
    // switch between these two rows therefore comes from the bad-byte cap and not from the ratio.
    QTest::addRow("10,000 bad bytes mended") << umlauts + QByteArray(10000, '\x92') << QString()
                                             << QString(QString(40004, u'ä') + QString(10000, Replacement)) << 10000;
    // One bad byte over the cap, and the whole file is read as Windows-1252, every byte mapped and
    // none counted.
    QTest::addRow("10,001 bad bytes too many")
        << umlauts + QByteArray(10001, '\x92') << QString()
        << QString(QStringLiteral("Ã¤").repeated(40004) + QString(10001, u'’')) << 0;
    // Windows-1252 letters that happen to pair like a UTF-8 sequence do not make the file UTF-8
    // when the remaining bytes fail.
    QTest::addRow("Windows-1252 with a pair like UTF-8")
        << QByteArray("hei\xDF\x93 \xE4\xF6\xFC") << QString() << QStringLiteral("heiß“ äöü") << 0;
    QTest::addRow("Windows-1252 hole counted")
        << QByteArray("caf\xE9 \x81") << QString() << QString(QStringLiteral("café ") + Replacement) << 1;
    // A UTF-8 byte-order mark settles the encoding as UTF-8 whatever follows, so the invalid byte
    // is replaced and counted rather than switching to Windows-1252.
    QTest::addRow("UTF-8 mark decides") << QByteArray("\xEF\xBB\xBF"
                                                      "a\xFF")
                                        << QString() << QString(QStringLiteral("a") + Replacement) << 1;
    // A UTF-16 file with an odd byte count ends in a lone byte, which decodes to one replacement
    // and counts as one.
    QTest::addRow("UTF-16 odd byte") << QByteArray("\xFF\xFE"
                                                   "c\0d",
                                                   5)
                                     << QString() << QString(QStringLiteral("c") + Replacement) << 1;
    // A chosen encoding is used even when the bytes would be valid UTF-8.
    QTest::addRow("chosen encoding over valid UTF-8")
        << QByteArray("\xC3\xA9") << QStringLiteral("CP1252") << QStringLiteral("Ã©") << 0;
    QTest::addRow("chosen UTF-8 drops the mark") << QByteArray("\xEF\xBB\xBF"
                                                               "x")
                                                 << QStringLiteral("UTF-8") << QStringLiteral("x") << 0;
    // Only UTF-8 decoding drops a leading UTF-8 mark. Under another encoding its bytes are
    // ordinary characters.
    QTest::addRow("the mark is text in another encoding") << QByteArray("\xEF\xBB\xBF"
                                                                        "x")
                                                          << QStringLiteral("CP1252") << QStringLiteral("ï»¿x") << 0;
}

void TestDelimitedText::automaticEncoding()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, encoding);
    // The counted form takes an explicit encoding, where empty means automatic; the plain form
    // below is compared only in the automatic case.
    const DecodedText decoded = DecodeImportTextCounted(bytes, encoding);
    QTEST(decoded.text, "text");
    QTEST(int(decoded.replacedBytes), "replaced");
    // DecodeImportText takes no encoding, so it can only be checked against rows that use
    // automatic detection.
    if (encoding.isEmpty())
        QCOMPARE(DecodeImportText(bytes), decoded.text);
}

void TestDelimitedText::readsTheTableInTheChosenEncoding_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<QChar>("delimiter");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<int>("replaced");
    QFile excel(ImportData + QStringLiteral("excel_windows.csv"));
    QVERIFY(excel.open(QIODevice::ReadOnly));
    QTest::addRow("Windows-1252 under Automatic")
        << excel.readAll() << QString() << QChar(u';') << QStringList {"Frage", "Antwort"}
        << Rows {{"Hauptstadt von Österreich?", "Wien"},
                 {"Zitat; bitte", "Er sagte: \"Hallo\"\r\nund ging."},
                 {"", "ohne Frage"},
                 {"leere Antwort", ""}}
        << 0;
    // One bad byte amid many valid UTF-8 characters keeps the file UTF-8. The byte becomes a
    // replacement inside its value and counts as 1.
    QTest::addRow("mostly UTF-8 under Automatic")
        << QByteArray("Wort,Bedeutung\nM\xC3\xBC"
                      "de,t\xC3\xBC"
                      "d\xC3\xBC"
                      "d\xC3\xBC\n\x92q,x\n")
        << QString() << QChar(u',') << QStringList {"Wort", "Bedeutung"}
        << Rows {{"Müde", "tüdüdü"}, {QString(Replacement + QStringLiteral("q")), "x"}} << 1;
    QTest::addRow("Windows-1251") << QByteArray(
        "\xD1\xEB\xEE\xE2\xEE;\xC7\xED\xE0\xF7\xE5\xED\xE8\xE5\n\xEA\xEE\xF2;cat\n")
                                  << QStringLiteral("CP1251") << QChar(u';') << QStringList {"Слово", "Значение"}
                                  << Rows {{"кот", "cat"}} << 0;
    // Split before decoding, the pipe inside the second character would part it.
    QTest::addRow("Shift JIS with the pipe inside a character")
        << QByteArray("#separator:pipe\n#columns:\x8C\xEA|\x88\xD3\x96\xA1\n\x82\xA0\x81\x7C|dash\n")
        << QStringLiteral("CP932") << QChar(u'|') << QStringList {"語", "意味"} << Rows {{"あ－", "dash"}} << 0;
    // The pipe byte inside the second double-byte character stays part of it, so the header splits
    // into two names and there are no data rows.
    QTest::addRow("GBK with the pipe inside a character") << QByteArray("\xC4\xE3\x81\x7C|b\n") << QStringLiteral("GBK")
                                                          << QChar(u'|') << QStringList {"你亅", "b"} << Rows {} << 0;
    // A lead byte cut off by LF becomes a replacement without swallowing the line end, so the rows
    // still split where the file's newlines are.
    QTest::addRow("broken GBK keeps its line ends")
        << QByteArray("a,b\n\xC4\n\xC4\xE3,\xFF\n") << QStringLiteral("GBK") << QChar(u',') << QStringList {"a", "b"}
        << Rows {{QString(Replacement), ""}, {"你", QString(Replacement)}} << 2;
    QTest::addRow("UTF-16 under Automatic") << utf16le(QStringLiteral("q\tn\nÄ\tß\n")) << QString() << QChar(u'\t')
                                            << QStringList {"q", "n"} << Rows {{"Ä", "ß"}} << 0;
    // Only the file's first U+FEFF is a byte-order mark.
    QTest::addRow("U+FEFF starting a value is text")
        << QByteArray("\xEF\xBB\xBFq,n\n\xEF\xBB\xBF"
                      "a,b\n")
        << QString() << QChar(u',') << QStringList {"q", "n"} << Rows {{QStringLiteral("\uFEFFa"), "b"}} << 0;
    // The closing quote between two bad bytes still closes the value. Each byte is replaced on its
    // own, and text after the quote joins the value, as delimitedRecords shows for plain text.
    QTest::addRow("bad bytes either side of a closing quote stay apart")
        << QByteArray("q,n\n\"a\xDD\"\xBF,x\n") << QStringLiteral("UTF-8") << QChar(u',') << QStringList {"q", "n"}
        << Rows {{QString(QStringLiteral("a") + QString(2, Replacement)), "x"}} << 2;
    // With UTF-8 chosen, every invalid byte is replaced and counted, however many there are, and
    // the leading mark is dropped so that the first name is "q".
    QTest::addRow("chosen UTF-8 counts every bad byte")
        << QByteArray("\xEF\xBB\xBFq,n\n\xE4,\xF6\xFC\n") << QStringLiteral("UTF-8") << QChar(u',')
        << QStringList {"q", "n"} << Rows {{QString(Replacement), QString(2, Replacement)}} << 3;
}

void TestDelimitedText::readsTheTableInTheChosenEncoding()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, encoding);
    QFETCH(QChar, delimiter);
    // Every row here reads row 1 as the names.
    const DelimitedTable table = ReadDelimitedText(bytes, settingsOf(delimiter, true, encoding));
    QTEST(table.columnNames(), "names");
    QTEST(rowsOf(table), "rows");
    QTEST(int(table.replacedBytes()), "replaced");

    // A preview counts the bad bytes of the whole file.
    DelimitedReadSettings preview = settingsOf(delimiter, true, encoding);
    preview.lastRow = 1;
    QTEST(int(ReadDelimitedText(bytes, preview).replacedBytes()), "replaced");
}

void TestDelimitedText::replacedCharactersCountTowardsTheValueLimit()
{
    // One name line, then a value of MaxDelimitedValueLength + 10 invalid bytes, then a row "b".
    const QByteArray bytes = "a\n" + QByteArray(MaxDelimitedValueLength + 10, '\xFF') + "\nb\n";
    const DelimitedTable table = ReadDelimitedText(bytes, settingsOf(u',', true, QStringLiteral("UTF-8")));
    QCOMPARE(table.rowCount(), 2);
    // Each bad byte becomes one U+FFFD, and the value is cut at the limit counted in those
    // characters rather than in source bytes.
    QCOMPARE(table.value(0, 0), QString(MaxDelimitedValueLength, Replacement));
    QCOMPARE(table.value(1, 0), QStringLiteral("b"));
    // The count covers every replaced byte, including the 10 cut from the value.
    QCOMPARE(table.replacedBytes(), MaxDelimitedValueLength + 10);
}

void TestDelimitedText::unknownEncodingIsRefused()
{
    // Both the bare decoder and the table reader are checked, so an unknown encoding name must
    // raise an AppError that names it on either path.
    for (const auto &read :
         {std::function<void()>([] { DecodeText("x", QStringLiteral("NO-SUCH-CODE")); }), std::function<void()>([] {
              ReadDelimitedText(QByteArray("a,b"), settingsOf(u',', true, QStringLiteral("NO-SUCH-CODE")));
          })}) {
        try {
            read();
            QFAIL("an unknown encoding was read");
        } catch (const AppError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("NO-SUCH-CODE")), qPrintable(e.message()));
        }
    }
}

void TestDelimitedText::delimitedRecords_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QChar>("delimiter");
    QTest::addColumn<QList<QStringList>>("rows");
    using Rows = QList<QStringList>;
    QTest::addRow("LF ends") << QStringLiteral("h1,h2\na,b\nc,d\n") << QChar(u',') << Rows {{"a", "b"}, {"c", "d"}};
    QTest::addRow("CR LF ends, no last end")
        << QStringLiteral("h1,h2\r\na,b\r\nc,d") << QChar(u',') << Rows {{"a", "b"}, {"c", "d"}};
    QTest::addRow("lone CR ends") << QStringLiteral("h1,h2\ra,b\rc,d") << QChar(u',') << Rows {{"a", "b"}, {"c", "d"}};
    QTest::addRow("quoted delimiter and line breaks") << QStringLiteral("h1,h2\n\"a,1\",\"line\r\nbreak\"\n\"x\ny\",z")
                                                      << QChar(u',') << Rows {{"a,1", "line\r\nbreak"}, {"x\ny", "z"}};
    QTest::addRow("doubled quote is one")
        << QStringLiteral("h1,h2\n\"say \"\"hi\"\"\",\"\"\"\"") << QChar(u',') << Rows {{"say \"hi\"", "\""}};
    // A quote is only special at the start of a value; elsewhere it is kept as text.
    QTest::addRow("quote inside unquoted text is text")
        << QStringLiteral("h1,h2\n5\" disk,a\"b") << QChar(u',') << Rows {{"5\" disk", "a\"b"}};
    // After a closing quote, the following characters are appended to the value up to the next
    // delimiter.
    QTest::addRow("text after a closing quote kept")
        << QStringLiteral("h1,h2\n\"a\"b,c") << QChar(u',') << Rows {{"ab", "c"}};
    // Rows are shaped to the header's width: a short row is padded with empty values and a long
    // one is cut to 3 fields.
    QTest::addRow("short row reads empty, long row cut")
        << QStringLiteral("h1,h2,h3\na\nb,c,d,e,f") << QChar(u',') << Rows {{"a", "", ""}, {"b", "c", "d"}};
    // Empty and CR LF lines yield no rows, but a line holding only the delimiter gives a row of
    // two empty values.
    QTest::addRow("blank lines skipped, empty fields kept")
        << QStringLiteral("h1,h2\n\n\r\n,\n\n") << QChar(u',') << Rows {{"", ""}};
    QTest::addRow("semicolon") << QStringLiteral("h1;h2\na,b;c") << QChar(u';') << Rows {{"a,b", "c"}};
    QTest::addRow("tab") << QStringLiteral("h1\th2\na b\t\"c\td\"") << QChar(u'\t') << Rows {{"a b", "c\td"}};
    // With a space delimiter, runs are not collapsed: two spaces give an empty middle field.
    QTest::addRow("space, each space a delimiter")
        << QStringLiteral("h1 h2 h3\na  b") << QChar(u' ') << Rows {{"a", "", "b"}};
    QTest::addRow("header only") << QStringLiteral("h1,h2\r\n") << QChar(u',') << Rows {};
    // A NUL character is kept inside the value and neither ends a row nor ends the text.
    QTest::addRow("NUL is text") << QString(QStringLiteral("h\na") + QChar(0) + u'b') << QChar(u',')
                                 << Rows {{QString(QStringLiteral("a") + QChar(0) + u'b')}};
}

void TestDelimitedText::delimitedRecords()
{
    QFETCH(QString, text);
    QFETCH(QChar, delimiter);
    QFETCH(QList<QStringList>, rows);
    // The QString overload reads already-decoded text. The brace list fills delimiter and
    // firstRowHoldsNames, and the row-limits test adds the last row as a third value.
    const DelimitedTable table = ReadDelimitedText(text, {delimiter, true});
    QCOMPARE(rowsOf(table), rows);
}

void TestDelimitedText::delimitedColumnNames_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("firstRowHoldsNames");
    QTest::addColumn<QStringList>("names");
    QTest::addRow("trimmed header") << QStringLiteral(" Question ,\tNote\t\n") << true
                                    << QStringList {"Question", "Note"};
    // A header cell that is empty after trimming is named "Field " plus its zero-based index, with
    // a space. This differs from the one-based "Field1" used when there is no header row.
    QTest::addRow("empty header cell counts from 0")
        << QStringLiteral("a,  ,c,\"\"") << true << QStringList {"a", "Field 1", "c", "Field 3"};
    QTest::addRow("first 31 characters") << QStringLiteral("A header text well over thirty-one characters,b") << true
                                         << QStringList {"A header text well over thirty-", "b"};
    // A 31-character cut would fall between the two halves of the surrogate pair, so that
    // character is dropped and 30 characters remain.
    QTest::addRow("cut never splits a pair")
        << QString(QString(30, u'x') + QStringLiteral("\U0001F600z")) << true << QStringList {QString(30, u'x')};
    // Without a header row, the width comes from the widest row, here 3 fields from "a,b,c".
    QTest::addRow("no header: Field1, Field2")
        << QStringLiteral("a,b,c\nd") << false << QStringList {"Field1", "Field2", "Field3"};
    QTest::addRow("quoted header with delimiter") << QStringLiteral("\"a, b\",c") << true << QStringList {"a, b", "c"};
}

void TestDelimitedText::delimitedColumnNames()
{
    QFETCH(QString, text);
    QFETCH(bool, firstRowHoldsNames);
    QFETCH(QStringList, names);
    QCOMPARE(ReadDelimitedText(text, {u',', firstRowHoldsNames}).columnNames(), names);
}

void TestDelimitedText::delimitedRowLimits()
{
    QString text;
    for (int i = 1; i <= 50; ++i)
        text += QStringLiteral("q%1,n%1\n").arg(i);
    // A preview reads up to file row 10, the header among them.
    const DelimitedTable named = ReadDelimitedText(text, {u',', true, 10});
    QCOMPARE(named.columnNames(), (QStringList {"q1", "n1"}));
    // Row 1 went to the names, so file rows 2 to 10 give 9 data rows, the last holding "n10".
    QCOMPARE(named.rowCount(), 9);
    QCOMPARE(named.value(8, 1), QStringLiteral("n10"));
    // Without names, the same limit yields file rows 1 to 10 as 10 data rows.
    const DelimitedTable unnamed = ReadDelimitedText(text, {u',', false, 10});
    QCOMPARE(unnamed.rowCount(), 10);
    QCOMPARE(unnamed.value(0, 0), QStringLiteral("q1"));
    const DelimitedTable all = ReadDelimitedText(text, {u',', true});
    QCOMPARE(all.rowCount(), 49);
    QCOMPARE(all.value(48, 1), QStringLiteral("n50"));
    // Reading past the last row or past the last column returns an empty string rather than
    // failing.
    QCOMPARE(all.value(49, 0), QString());
    QCOMPARE(all.value(0, 2), QString());
}

void TestDelimitedText::delimitedValuesAreCutAt64000Characters()
{
    const QString longValue(70000, u'v');
    // The cut falls inside a character outside the basic plane, which goes whole.
    QString astral(MaxDelimitedValueLength - 1, u'w');
    astral += QStringLiteral("\U0001F600\U0001F600");
    // Three values share one row: the long value unquoted, the long value quoted, and the astral
    // value. This shows the cut applies inside quotes too, and that reading resumes correctly on
    // the next line.
    const QString text = QStringLiteral("a,b,c\n") + longValue + QStringLiteral(",\"") + longValue
        + QStringLiteral("\",") + astral + QStringLiteral("\nnext,row,read");
    const DelimitedTable table = ReadDelimitedText(text, {u',', true});
    QCOMPARE(table.rowCount(), 2);
    QCOMPARE(table.value(0, 0), longValue.left(MaxDelimitedValueLength));
    QCOMPARE(table.value(0, 1), longValue.left(MaxDelimitedValueLength));
    // MaxDelimitedValueLength - 1 'w' characters fit, and the high surrogate of the first emoji
    // would be the last unit kept, so the whole emoji is dropped.
    QCOMPARE(table.value(0, 2), astral.left(MaxDelimitedValueLength - 1));
    QCOMPARE(table.value(1, 2), QStringLiteral("read"));
}

void TestDelimitedText::delimitedRefusals_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("firstRowHoldsNames");
    QTest::addColumn<QString>("message");
    QTest::addRow("empty") << QString() << true << QStringLiteral("no rows");
    QTest::addRow("blank lines only") << QStringLiteral("\r\n\n\r") << false << QStringLiteral("no rows");
    QTest::addRow("unterminated quote names its line")
        << QStringLiteral("a,b\nc,d\n\"open,\ne\nf") << true << QStringLiteral("starts on line 3");
    // Row 1 names that clash ignoring case are refused, with the clashing name quoted in the
    // message. This differs from #columns names, which get numbered.
    QTest::addRow("same name twice") << QStringLiteral("Note,b,note") << true << QStringLiteral("\"note\"");
    // The empty second cell is named "Field 1", which clashes with the name given to the first
    // cell, and the clash is refused.
    QTest::addRow("empty header like a given name")
        << QStringLiteral("Field 1,") << true << QStringLiteral("\"Field 1\"");
    // N commas make N + 1 fields, one more than MaxDelimitedColumns allows.
    QTest::addRow("too many columns") << QString(MaxDelimitedColumns, u',') << false
                                      << QStringLiteral("more than 1000 fields");
}

void TestDelimitedText::delimitedRefusals()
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

// QTEST_MAIN supplies main(), and the moc include supplies the meta-object code that the Q_OBJECT
// class declared in this source file needs.
QTEST_MAIN(TestDelimitedText)
#include "test_delimited_text.moc"
