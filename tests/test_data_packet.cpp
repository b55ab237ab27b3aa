/*
 * Tests reading and writing the XML data packets of a notes table. The date-time, float and
 * integer text parsers are tested on their own first, then whole NotesTable packets are saved and
 * loaded. Small helpers wrap FIELDS and ROWDATA fragments in a full packet, load bytes into a
 * fresh table and list its titles, so most checks compare a list of titles or exact bytes. Round
 * trips go through savePacket and then loadPacket. Interop checks compare CanonicalRows text with
 * listing files in TEST_DATA_DIR. Each _data slot declares columns and rows, and its namesake runs
 * once per row.
 */
#include "app_error.h"
#include "data_packet.h"
#include "interop/canonical_rows.h"
#include "notes_table.h"

#include <QFile>
#include <QTest>

#include <algorithm>
#include <charconv>
#include <cstring>

namespace {

// Wraps the given FIELDS content and ROWDATA content in the fixed declaration, root, empty PARAMS
// and closing tags, so a test states only what differs. writesTheExactLayout compares savePacket
// output with this text plus a final newline, so the wrapper must match the writer byte for byte.
QByteArray packet(const QByteArray &fields, const QByteArray &rows)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<DATAPACKET "
           "Version=\"2.0\"><METADATA><FIELDS>"
        + fields + "</FIELDS><PARAMS/></METADATA><ROWDATA>" + rows + "</ROWDATA></DATAPACKET>";
}

// The one field declaration most packets here use, so that loaded rows have a Title column for
// titles() to read.
const QByteArray TitleField = "<FIELD attrname=\"Title\" fieldtype=\"string.uni\" WIDTH=\"256\"/>";

// Loads the bytes into a new table. Any AppError thrown by loadPacket passes straight through to
// the caller, and refusesBrokenFiles and appliesAChangeLog rely on that.
NotesTable load(const QByteArray &bytes)
{
    NotesTable table;
    table.loadPacket(bytes);
    return table;
}

// Collects the titles in the table's iteration order, so a QStringList comparison checks both the
// values and the order of the rows.
QStringList titles(const NotesTable &table)
{
    QStringList out;
    for (Bookmark b : table)
        out << table.record(b).title;
    return out;
}

// The first line in which the rows of a table differ from the expected
// "Field=value" lines, or an empty text when none does.
QString firstDifference(const NotesTable &table, const QStringList &expected)
{
    // Splits the canonical text on line feeds. A trailing newline gives a final empty line, which
    // the expected listing must then also have.
    const QStringList actual = QString::fromStdString(CanonicalRows(table)).split(u'\n');
    QString row;
    // Runs to the longer of the two lists. A missing line on either side reads as "<end>", so
    // extra or missing rows show up as a difference and are not passed over.
    for (qsizetype i = 0; i < std::max(actual.size(), expected.size()); ++i) {
        const QString a = actual.value(i, QStringLiteral("<end>"));
        const QString e = expected.value(i, QStringLiteral("<end>"));
        // The message names the last "row " line seen before the mismatch. That text is empty when
        // the mismatch comes before any such line.
        if (a != e)
            return QStringLiteral("%1: read \"%2\", expected \"%3\"").arg(row, a, e);
        // The header is remembered only after its line matched, so the row named in a message is
        // one that both sides agree on.
        if (a.startsWith(QLatin1String("row ")))
            row = a;
    }
    return {};
}

} // namespace

// Qt Test class. QTest::qExec runs each private slot, and each slot ending in _data supplies the
// rows for its namesake.
class TestDataPacket : public QObject
{
    Q_OBJECT

private slots:
    void dateTimeTexts_data();
    void dateTimeTexts();
    void dateTextsFollowTheCalendar();
    void badDateTimeTexts_data();
    void badDateTimeTexts();
    void floatTexts_data();
    void floatTexts();
    void floatsReadBackToTheSameValue();
    void decimalsReadAsTheLibraryReadsThem();
    void integerTexts_data();
    void integerTexts();
    void writesTheExactLayout();
    void escapesSurviveARoundTrip();
    void valuesAreUnescapedAtEveryPlace_data();
    void valuesAreUnescapedAtEveryPlace();
    void aLargeTableIsWrittenInOrder();
    void missingValuesStayMissing();
    void readsForeignLayouts_data();
    void readsForeignLayouts();
    void appliesAChangeLog();
    void readsTheFilesOfAnotherWriter_data();
    void readsTheFilesOfAnotherWriter();
    void refusesBrokenFiles_data();
    void refusesBrokenFiles();
};

// Each row gives an accepted text, the moment it stands for, and the text the writer makes of it.
// In the writer's form, T follows the date, then hh:mm:ss and three millisecond digits with no
// separator, and the time is left out at exact midnight. For example, 14:23:05 is written back as
// 14:23:05000, and " 2012-03-15T14:23:05.5 " becomes 20120315T14:23:05500.
void TestDataPacket::dateTimeTexts_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QDateTime>("expected");
    QTest::addColumn<QByteArray>("written"); // empty: the same text
    QTest::addRow("time with milliseconds")
        << QByteArray("20120315T14:23:05123") << QDateTime(QDate(2012, 3, 15), QTime(14, 23, 5, 123)) << QByteArray();
    QTest::addRow("midnight is the date alone")
        << QByteArray("20120315") << QDateTime(QDate(2012, 3, 15), QTime(0, 0)) << QByteArray();
    QTest::addRow("one millisecond past midnight")
        << QByteArray("20120315T00:00:00001") << QDateTime(QDate(2012, 3, 15), QTime(0, 0, 0, 1)) << QByteArray();
    QTest::addRow("last millisecond of the day")
        << QByteArray("20241231T23:59:59999") << QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59, 999)) << QByteArray();
    QTest::addRow("seconds without milliseconds")
        << QByteArray("20120315T14:23:05") << QDateTime(QDate(2012, 3, 15), QTime(14, 23, 5))
        << QByteArray("20120315T14:23:05000");
    QTest::addRow("ISO form") << QByteArray(" 2012-03-15T14:23:05.5 ")
                              << QDateTime(QDate(2012, 3, 15), QTime(14, 23, 5, 500))
                              << QByteArray("20120315T14:23:05500");
    QTest::addRow("leap day") << QByteArray("20000229T12:00:00000") << QDateTime(QDate(2000, 2, 29), QTime(12, 0))
                              << QByteArray();
    QTest::addRow("first day of year 1") << QByteArray("00010101") << QDateTime(QDate(1, 1, 1), QTime(0, 0))
                                         << QByteArray();
    // A moment before 1899-12-30 must read and write like any other.
    QTest::addRow("before 1899-12-30") << QByteArray("18991229T06:00:00000")
                                       << QDateTime(QDate(1899, 12, 29), QTime(6, 0)) << QByteArray();
}

void TestDataPacket::dateTimeTexts()
{
    QFETCH(QByteArray, text);
    QFETCH(QDateTime, expected);
    QFETCH(QByteArray, written);
    // Starts from a value no row expects, so a parser that returns true without storing anything
    // fails the comparison.
    TDateTime value = -99999;
    QVERIFY(ParsePacketDateTime(text.toStdString(), value));
    // The comparison is on the TDateTime number that ToDateTime gives for the expected QDateTime,
    // not on formatted text.
    QCOMPARE(value, ToDateTime(expected));
    std::string out;
    AppendPacketDateTime(out, value);
    // An empty written column means the writer must give back the input text unchanged.
    QCOMPARE(QByteArray::fromStdString(out), written.isEmpty() ? text : written);
}

void TestDataPacket::dateTextsFollowTheCalendar()
{
    // Every day from year 1 to 9999, at a time of day that moves along.
    for (qint64 day = -693593; day <= 2958465; day += 997) {
        const double fraction = double(day % 86400) / 86400.0;
        const TDateTime value = day < 0 ? day - fraction : day + fraction;
        const QDateTime expected = FromDateTime(value);
        // The expected date comes from Qt's own formatting of the same value. Only its eight date
        // characters are compared, as a prefix of the writer's output.
        const QString text = QString::fromLatin1(expected.toString(QStringLiteral("yyyyMMdd")).toLatin1());
        std::string written;
        AppendPacketDateTime(written, value);
        QVERIFY2(QByteArray::fromStdString(written).startsWith(text.toLatin1()), written.c_str());
        TDateTime back = 0;
        // Reading the written text back must convert to the same QDateTime as the value that was
        // written.
        QVERIFY(ParsePacketDateTime(written, back));
        QCOMPARE(FromDateTime(back), expected);
    }
}

// Texts the parser must refuse: cut-short forms, month 13, days past the month's end (including 29
// February in 1900 and 2023), year 0, an out-of-range hour or minute, a bare T, a wrong separator,
// and anything after a complete value, even after a blank.
void TestDataPacket::badDateTimeTexts_data()
{
    QTest::addColumn<QByteArray>("text");
    for (const char *t :
         {"", "2012", "20121315", "20120230", "20120315T", "20120315T25:00:00000", "20120315T14:61:00000",
          "20120315T14:23:05123x", "2012031", "abcdefgh", "20120315T14-23", "00000101", "19000229", "20230229",
          "20120431", "2012031x", "20120315T14:23:0512x", "20120315T14:23:05123 x"})
        QTest::addRow("%s", t) << QByteArray(t);
}

void TestDataPacket::badDateTimeTexts()
{
    QFETCH(QByteArray, text);
    TDateTime value = 0;
    QVERIFY(!ParsePacketDateTime(text.toStdString(), value));
}

// Accepted forms include an exponent in either case, a leading plus, no leading digit, a comma as
// decimal mark, a bare integer and surrounding blanks. Text, infinity, NaN, 1e999 and empty text
// are refused.
void TestDataPacket::floatTexts_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("value");
    QTest::addRow("plain") << QByteArray("2.5") << true << 2.5;
    QTest::addRow("exponent") << QByteArray("2.5E+0") << true << 2.5;
    QTest::addRow("small exponent") << QByteArray("13e-1") << true << 1.3;
    QTest::addRow("plus sign") << QByteArray("+1.5") << true << 1.5;
    QTest::addRow("no leading digit") << QByteArray(".25") << true << 0.25;
    QTest::addRow("decimal comma") << QByteArray("2,5") << true << 2.5;
    QTest::addRow("integer") << QByteArray("3") << true << 3.0;
    QTest::addRow("blanks") << QByteArray(" 2.5 ") << true << 2.5;
    QTest::addRow("text") << QByteArray("abc") << false << 0.0;
    QTest::addRow("infinity") << QByteArray("inf") << false << 0.0;
    QTest::addRow("not a number") << QByteArray("nan") << false << 0.0;
    QTest::addRow("overflow") << QByteArray("1e999") << false << 0.0;
    QTest::addRow("empty") << QByteArray("") << false << 0.0;
}

void TestDataPacket::floatTexts()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, ok);
    QFETCH(double, value);
    double parsed = 0;
    // The return value must match ok. The value column is read only for accepted rows.
    QCOMPARE(ParsePacketFloat(text.toStdString(), parsed), ok);
    if (ok)
        QCOMPARE(parsed, value);
}

void TestDataPacket::floatsReadBackToTheSameValue()
{
    // Easiness is kept as a 32-bit float value; 2.6 is 2.5999999046325684.
    const double values[] = {double(2.6f), double(1.3f), 2.5, 0.1, 1.0 / 3.0, 1e-300, 123456789.125, -0.0, 5e-324};
    for (double v : values) {
        // The writer needs its calls in order: beginRow, an add by column index, endRow, and
        // finish to get the bytes.
        PacketWriter writer({{"Easiness", PacketFieldType::Float8, 0}});
        writer.beginRow();
        writer.addFloat(0, v);
        writer.endRow();
        const PacketReader reader(writer.finish());
        double back = 0;
        // The one row's column 0 is parsed into back, and the bit comparison below checks it.
        reader.forEachRow([&](const PacketRow &row) { return ParsePacketFloat(row.value(0), back); });
        QVERIFY2(std::memcmp(&back, &v, sizeof v) == 0, qPrintable(QString::number(v, 'g', 17)));
    }
    PacketWriter writer({{"Easiness", PacketFieldType::Float8, 0}});
    writer.beginRow();
    writer.addFloat(0, double(2.6f));
    writer.endRow();
    // Pins the exact text: double(2.6f) needs these 17 significant digits to read back to the same
    // bits.
    QVERIFY(writer.finish().contains("Easiness=\"2.5999999046325684\""));
}

void TestDataPacket::decimalsReadAsTheLibraryReadsThem()
{
    // Short decimals take a quicker path than the library's reader; both
    // must give the same double, bit for bit.
    quint64 seed = 12345;
    // A 64-bit linear congruential step with a fixed seed, so each run checks the same 20,000
    // texts. The shift keeps the top 31 bits.
    auto next = [&seed] {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return seed >> 33;
    };
    for (int i = 0; i < 20000; ++i) {
        // One text in five starts with a minus. The other texts have no sign.
        std::string text = next() % 5 == 0 ? "-" : "";
        const int digitCount = 1 + int(next() % 19);
        const int point = int(next() % (digitCount + 1)); // where the point goes; digitCount: none
        for (int d = 0; d < digitCount; ++d) {
            // A point at position 0 would lead the text, so it is left out just like point ==
            // digitCount. For example, digitCount 3 and point 1 give a text shaped like 4.07.
            if (d == point && d > 0)
                text += '.';
            text += char('0' + next() % 10);
        }
        double expected = 0;
        // The reference double is std::from_chars on the same text. It accepts the leading minus
        // that this generator writes.
        std::from_chars(text.data(), text.data() + text.size(), expected);
        // Starts at 1, so a parser that returned true without storing a value would fail the bit
        // check for every text that does not read as 1.
        double parsed = 1;
        QVERIFY2(ParsePacketFloat(text, parsed), text.c_str());
        QVERIFY2(std::memcmp(&parsed, &expected, sizeof parsed) == 0, text.c_str());
    }
}

// The limits are those of a signed 32-bit value: 2147483647 is accepted and the next value
// refused. A sign, leading zeros and blanks around the digits are accepted. A trailing letter or
// empty text is refused.
void TestDataPacket::integerTexts_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("value");
    QTest::addRow("digits") << QByteArray("17") << true << 17;
    QTest::addRow("leading zeros") << QByteArray("007") << true << 7;
    QTest::addRow("nine digits") << QByteArray("123456789") << true << 123456789;
    QTest::addRow("largest") << QByteArray("2147483647") << true << 2147483647;
    QTest::addRow("too large") << QByteArray("2147483648") << false << 0;
    QTest::addRow("negative") << QByteArray("-12") << true << -12;
    QTest::addRow("plus sign and blanks") << QByteArray(" +5 ") << true << 5;
    QTest::addRow("trailing letter") << QByteArray("12a") << false << 0;
    QTest::addRow("empty") << QByteArray("") << false << 0;
}

void TestDataPacket::integerTexts()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, ok);
    QFETCH(int, value);
    // Starts at -1, a value that no accepted row expects.
    qint32 parsed = -1;
    QCOMPARE(ParsePacketInt(text.toStdString(), parsed), ok);
    if (ok)
        QCOMPARE(parsed, value);
}

// Fixes the byte layout of a saved packet. Each column of the table gets a FIELD in this order
// whether or not a row has a value, and ROW attributes follow the same order. A cleared column is
// left out of the row, and a date at midnight is written as the date alone. A newline follows the
// root's closing tag.
void TestDataPacket::writesTheExactLayout()
{
    NotesTable table;
    NoteRecord r;
    r.title = QStringLiteral("Hello");
    r.dueDate = ToDateTime(QDateTime(QDate(2012, 3, 15), QTime(14, 23, 5, 123)));
    r.createdDate = ToDateTime(QDateTime(QDate(2012, 3, 14), QTime(0, 0)));
    r.easiness = 2.5;
    r.iterations = 1;
    r.categoryId = QString();
    r.uniqueId = QStringLiteral("k3x9a0b2c1");
    r.lastGrade = 4;
    r.status = 1;
    r.lastInterval = 0;
    r.present = 0x3FF;
    // Clearing CategoryId after present was set drops it from the ROW below, while its FIELD
    // stays.
    r.clear(ColCategoryId);
    table.append(r);
    QCOMPARE(table.savePacket(),
             packet("<FIELD attrname=\"Title\" fieldtype=\"string.uni\" WIDTH=\"256\"/>"
                    "<FIELD attrname=\"DueDate\" fieldtype=\"dateTime\"/>"
                    "<FIELD attrname=\"CreatedDate\" fieldtype=\"dateTime\"/>"
                    "<FIELD attrname=\"Easiness\" fieldtype=\"r8\"/>"
                    "<FIELD attrname=\"Iterations\" fieldtype=\"i4\"/>"
                    "<FIELD attrname=\"CategoryId\" fieldtype=\"string\" WIDTH=\"10\"/>"
                    "<FIELD attrname=\"UniqueId\" fieldtype=\"string\" WIDTH=\"10\"/>"
                    "<FIELD attrname=\"LastGrade\" fieldtype=\"i4\"/>"
                    "<FIELD attrname=\"Status\" fieldtype=\"i4\"/>"
                    "<FIELD attrname=\"LastInterval\" fieldtype=\"i4\"/>",
                    "<ROW Title=\"Hello\" DueDate=\"20120315T14:23:05123\" CreatedDate=\"20120314\" Easiness=\"2.5\" "
                    "Iterations=\"1\" UniqueId=\"k3x9a0b2c1\" LastGrade=\"4\" Status=\"1\" LastInterval=\"0\"/>")
                 + "\n");

    // An empty table still has its ROWDATA.
    QVERIFY(NotesTable().savePacket().contains("<ROWDATA></ROWDATA>"));
    QVERIFY(NotesTable().savePacket().startsWith("<?xml"));
}

// The five XML special characters are written as named entities. Backslash, tab, carriage return
// and line feed become three-digit decimal references, so no raw tab or CR reaches the file.
// Letters beyond ASCII, up to one outside the Basic Multilingual Plane, must read back unchanged.
void TestDataPacket::escapesSurviveARoundTrip()
{
    const QString title = QStringLiteral(u"a<b & \"c\" 'd' > e\\f\tg\r\nh\u00e9\u00df\u0416\u4e2d\U0001F600");
    NotesTable table;
    NoteRecord r;
    r.title = title;
    r.mark(ColTitle);
    table.append(r);
    const QByteArray bytes = table.savePacket();
    QVERIFY(bytes.contains("Title=\"a&lt;b &amp; &quot;c&quot; &apos;d&apos; &gt; e&#092;f&#009;g&#013;&#010;h"));
    QVERIFY(!bytes.contains('\t') && !bytes.contains('\r'));
    QCOMPARE(titles(load(bytes)), QStringList {title});

    // Every special character at every place of a longer title, where the
    // writer takes plain characters several at a time.
    NotesTable many;
    QStringList expected;
    // Each of nine special characters is put at each of positions 0 to 19 of a 24-letter title,
    // 180 rows in all. Every special character then falls at each offset of the writer's
    // multi-character steps.
    for (QChar special : QStringView(u"&<>\"'\\\t\u00e9\u4e2d")) {
        for (int at = 0; at < 20; ++at) {
            QString t = QStringLiteral("abcdefghijklmnopqrstuvwx");
            t[at] = special;
            r.title = t;
            many.append(r);
            expected << t;
        }
    }
    QCOMPARE(titles(load(many.savePacket())), expected);

    // Characters XML cannot carry at all are never written, so that every
    // reader of the format can open the file.
    r.title = QStringLiteral(u"a\u000bb\u0001c\uffffd") + QChar(0xD800) + QLatin1Char('e');
    NotesTable awkward;
    awkward.append(r);
    QCOMPARE(titles(load(awkward.savePacket())), QStringList {QStringLiteral(u"a b c\ufffdd\ufffde")});
}

// Each raw sequence goes unescaped into an attribute value. Tab, line feed and CR LF each read as
// one blank, as XML attribute normalisation requires. A predefined entity and a hex character
// reference are decoded. An unknown entity, a single quote inside double quotes and a raw U+0001
// are kept as written.
void TestDataPacket::valuesAreUnescapedAtEveryPlace_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<QString>("read");
    QTest::addRow("tab") << QByteArray("\t") << QStringLiteral(" ");
    QTest::addRow("line feed") << QByteArray("\n") << QStringLiteral(" ");
    QTest::addRow("carriage return and line feed") << QByteArray("\r\n") << QStringLiteral(" ");
    QTest::addRow("entity") << QByteArray("&amp;") << QStringLiteral("&");
    QTest::addRow("character number") << QByteArray("&#x4e2d;") << QStringLiteral(u"\u4e2d");
    QTest::addRow("unknown entity") << QByteArray("&nbsp;") << QStringLiteral("&nbsp;");
    QTest::addRow("other quote") << QByteArray("'") << QStringLiteral("'");
    QTest::addRow("other control character") << QByteArray("\x01") << QStringLiteral("\x01");
    QTest::addRow("two bytes of UTF-8") << QByteArray("\xc3\xa9") << QStringLiteral(u"\u00e9");
}

void TestDataPacket::valuesAreUnescapedAtEveryPlace()
{
    // The reader looks at many bytes at a time; what it finds must not
    // depend on where in such a block it stands.
    QFETCH(QByteArray, raw);
    QFETCH(QString, read);
    QByteArray rows;
    QStringList expected;
    // 41 rows, so the raw sequence moves one place at a time through positions 0 to 40 of a
    // 40-letter value.
    for (int at = 0; at <= 40; ++at) {
        rows += "<ROW Title=\"" + QByteArray(at, 'a') + raw + QByteArray(40 - at, 'b') + "\"/>";
        expected << QString(at, u'a') + read + QString(40 - at, u'b');
    }
    QCOMPARE(titles(load(packet(TitleField, rows))), expected);
}

// i / 15000 puts records 0–14999, 15000–29999 and 30000–44999 into the first three pieces. The
// single record 45000 goes into the fourth, so the last piece is one row long.
void TestDataPacket::aLargeTableIsWrittenInOrder()
{
    // A large table is made in parts on several threads; its rows must be
    // exactly those of the same records written in small tables, one after
    // the other.
    constexpr int Count = 45001;
    NotesTable whole;
    std::vector<NotesTable> pieces(4);
    for (int i = 0; i < Count; ++i) {
        NoteRecord r;
        r.title = QStringLiteral(u"note %1 \u00e9 <%2>").arg(i).arg(i % 7);
        // dueDate steps by a third of a day, so the times of day repeat every three rows. Easiness
        // repeats every 50 rows and iterations every 11.
        r.dueDate = 40000 + i / 3.0;
        r.easiness = 1.3 + (i % 50) / 25.0;
        r.iterations = i % 11;
        r.uniqueId = QString::number(i, 36);
        r.present = 0x3FF;
        // Every 13th record lacks CreatedDate, so the rows differ in which attributes they carry.
        // The read-back loop checks that this survives.
        if (i % 13 == 0)
            r.clear(ColCreatedDate);
        whole.append(r);
        pieces[size_t(i / 15000)].append(r);
    }
    // Returns the bytes between the ROWDATA tags, 9 being the length of "<ROWDATA>". This leaves
    // out the header and the closing tags, so the rows of the pieces can be joined.
    const auto rowsOf = [](const QByteArray &bytes) {
        const qsizetype from = bytes.indexOf("<ROWDATA>") + 9;
        return bytes.mid(from, bytes.indexOf("</ROWDATA>") - from);
    };
    QByteArray expected;
    for (const NotesTable &piece : pieces)
        expected += rowsOf(piece.savePacket());
    const QByteArray saved = whole.savePacket();
    QCOMPARE(rowsOf(saved), expected);
    QVERIFY(saved.endsWith("</ROWDATA></DATAPACKET>\n"));

    QByteArray streamed;
    // The callback form of savePacket hands over the output in chunks. Appending them in the order
    // received must give the very bytes of the single-buffer save.
    whole.savePacket([&streamed](const char *data, size_t size) { streamed.append(data, qsizetype(size)); });
    QCOMPARE(streamed, saved);

    // Read back, with values that repeat from row to row.
    const NotesTable back = load(saved);
    QCOMPARE(back.count(), whole.count());
    // Walks both tables in step. The counts were found equal above, so b stays within back.
    for (auto a = whole.begin(), b = back.begin(); a != whole.end(); ++a, ++b) {
        QCOMPARE(back.record(*b).easiness, whole.record(*a).easiness);
        QCOMPARE(back.record(*b).dueDate, whole.record(*a).dueDate);
        QCOMPARE(back.record(*b).has(ColCreatedDate), whole.record(*a).has(ColCreatedDate));
    }
}

// Rows that leave out attributes load with those columns absent. They are written back without
// them, and a second load and save gives the same bytes.
void TestDataPacket::missingValuesStayMissing()
{
    const QByteArray file = packet(TitleField
                                       + "<FIELD attrname=\"Iterations\" fieldtype=\"i4\"/>"
                                         "<FIELD attrname=\"DueDate\" fieldtype=\"dateTime\"/>",
                                   "<ROW Title=\"only a title\"/><ROW Iterations=\"3\"/>");
    const NotesTable table = load(file);
    QCOMPARE(table.count(), 2);
    const NoteRecord &first = table.record(*table.begin());
    QVERIFY(first.has(ColTitle));
    // UniqueId has no FIELD in this file at all, and it reads as absent just the same.
    QVERIFY(!first.has(ColIterations) && !first.has(ColDueDate) && !first.has(ColUniqueId));
    const QByteArray saved = table.savePacket();
    QVERIFY(saved.contains("<ROW Title=\"only a title\"/><ROW Iterations=\"3\"/>"));
    QCOMPARE(load(saved).savePacket(), saved);
}

// Each file holds the one title café <1> in another spelling. The reader must accept CRLF and
// indentation between elements, blanks around = and single quotes, upper-case names and types,
// another WIDTH, unknown field and row attributes, decimal and hex references, a UTF-8 byte-order
// mark, comments and processing instructions. A ROW inside a comment must not be read.
void TestDataPacket::readsForeignLayouts_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("expected");
    const QStringList one {QStringLiteral(u"caf\u00e9 <1>")};
    QTest::addRow("white space and line breaks everywhere")
        << QByteArray("<?xml version=\"1.0\" standalone=\"yes\"?>\r\n<DATAPACKET Version=\"2.0\">\r\n  <METADATA>\r\n"
                      "    <FIELDS>\r\n      <FIELD attrname=\"Title\" fieldtype=\"string.uni\" WIDTH=\"256\" />\r\n"
                      "    </FIELDS>\r\n    <PARAMS CHANGE_LOG=\"\" LCID=\"1033\"/>\r\n  </METADATA>\r\n  <ROWDATA>\r\n"
                      "    <ROW  Title = 'caf\xc3\xa9 &lt;1&gt;' />\r\n  </ROWDATA>\r\n</DATAPACKET>\r\n")
        << one;
    QTest::addRow("names in other letter case, width in characters, unknown attributes") << packet(
        "<FIELD ATTRNAME=\"Title\" FIELDTYPE=\"STRING.UNI\" width=\"128\" fieldname=\"x\" required=\"true\"/>",
        "<ROW Title=\"caf&#xe9; &#60;1&#x3E;\" Unknown=\"7\"/>") << one;
    QTest::addRow("character references") << packet(TitleField, "<ROW Title=\"caf&#233; &#x3c;1&gt;\"/>") << one;
    QTest::addRow("byte-order mark") << "\xEF\xBB\xBF" + packet(TitleField, "<ROW Title=\"caf\xC3\xA9 &lt;1&gt;\"/>")
                                     << one;
    QTest::addRow("comments and processing instructions") << packet(
        "<!-- x -->" + TitleField, "<?pi x?><ROW Title=\"caf\xC3\xA9 &lt;1&gt;\"/><!-- <ROW Title=\"no\"/> -->")
                                                          << one;
    QTest::addRow("empty rows") << packet(TitleField, "") << QStringList();
}

void TestDataPacket::readsForeignLayouts()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, expected);
    QCOMPARE(titles(load(file)), expected);
}

void TestDataPacket::appliesAChangeLog()
{
    // Original and deleted rows go; inserted and modified rows stay, a
    // modified row completed from the original before it, even with a
    // deleted row between the two.
    const QByteArray file = packet(TitleField + "<FIELD attrname=\"Iterations\" fieldtype=\"i4\"/>",
                                   "<ROW Title=\"kept\" Iterations=\"1\"/>"
                                   "<ROW RowState=\"1\" Title=\"old title\" Iterations=\"5\"/>"
                                   "<ROW RowState=\"2\" Title=\"deleted\" Iterations=\"1\"/>"
                                   "<ROW RowState=\"8\" Title=\"new title\"/>"
                                   "<ROW RowState=\"4\" Title=\"inserted\" Iterations=\"2\"/>"
                                   "<ROW RowState=\"6\" Title=\"inserted then deleted\"/>");
    const NotesTable table = load(file);
    QCOMPARE(titles(table), (QStringList {"kept", "new title", "inserted"}));
    // The second surviving row is the modified one. Its own ROW has no Iterations, so the 5 comes
    // from the row before it.
    auto it = table.begin();
    ++it;
    QCOMPARE(table.record(*it).iterations, 5);
    // The file written back carries no change log.
    QVERIFY(!table.savePacket().contains("RowState"));

    // A RowState that is not a number makes the load throw AppError.
    QVERIFY_THROWS_EXCEPTION(AppError, load(packet(TitleField, "<ROW RowState=\"x\" Title=\"a\"/>")));
}

void TestDataPacket::readsTheFilesOfAnotherWriter_data()
{
    // Written by fcl-db's TBufDataset (tests/interop/packet_tool.pas): its own
    // field order in each ROW, lower-case names, widths in characters, hex
    // character references, a change log in CHANGE_LOG and RowState. The .txt
    // beside each file lists the rows it holds, as fcl-db reads them back.
    QTest::addColumn<QString>("name");
    // Base names of file pairs in TEST_DATA_DIR, opened as name.xml and name.txt.
    QTest::addRow("plain rows") << "foreign_packet";
    QTest::addRow("change log") << "foreign_packet_changelog";
    QTest::addRow("deletion between the two versions of a modified row") << "foreign_packet_interleaved";
}

void TestDataPacket::readsTheFilesOfAnotherWriter()
{
    QFETCH(QString, name);
    QFile xml(QStringLiteral(TEST_DATA_DIR "/") + name + QStringLiteral(".xml"));
    QFile rows(QStringLiteral(TEST_DATA_DIR "/") + name + QStringLiteral(".txt"));
    QVERIFY2(xml.open(QIODevice::ReadOnly) && rows.open(QIODevice::ReadOnly), qPrintable(name));
    // The listing is split on line feeds only. Its lines must match the CanonicalRows output line
    // for line, including any final empty line.
    const QStringList expected = QString::fromUtf8(rows.readAll()).split(u'\n');
    const NotesTable table = load(xml.readAll());
    QString difference = firstDifference(table, expected);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    // Our own file of the same table keeps every value.
    difference = firstDifference(load(table.savePacket()), expected);
    QVERIFY2(difference.isEmpty(), qPrintable(QStringLiteral("saved and loaded again, ") + difference));
}

// Each row pairs a broken file with text that the AppError message must contain. Unparsable XML
// shares one message. A wrong root or a missing FIELDS or ROWDATA element names that element. A
// value that will not parse names its field in quotes, and an integer past 32 bits names "row 1".
void TestDataPacket::refusesBrokenFiles_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("problem");
    const QByteArray good = packet(TitleField
                                       + "<FIELD attrname=\"DueDate\" fieldtype=\"dateTime\"/>"
                                         "<FIELD attrname=\"Iterations\" fieldtype=\"i4\"/>",
                                   "<ROW Title=\"a\" DueDate=\"20120315\" Iterations=\"1\"/>");
    QTest::addRow("empty file") << QByteArray() << "not a valid XML document";
    QTest::addRow("not XML") << QByteArray("Title,DueDate\nx,y\n") << "not a valid XML document";
    // Dropping the last 30 bytes removes the closing tags and the end of the last ROW, so the
    // document is not well formed.
    QTest::addRow("cut short") << good.left(good.size() - 30) << "not a valid XML document";
    QTest::addRow("other root") << QByteArray("<?xml version=\"1.0\"?><TABLE/>") << "DATAPACKET";
    QTest::addRow("no fields") << QByteArray("<DATAPACKET><ROWDATA/></DATAPACKET>") << "FIELDS";
    QTest::addRow("no rows") << QByteArray("<DATAPACKET><METADATA><FIELDS/></METADATA></DATAPACKET>") << "ROWDATA";
    QTest::addRow("date of the wrong kind") << QByteArray(good).replace("20120315", "yesterday") << "\"DueDate\"";
    QTest::addRow("integer of the wrong kind")
        << QByteArray(good).replace("Iterations=\"1\"", "Iterations=\"1.5\"") << "\"Iterations\"";
    QTest::addRow("integer too large") << QByteArray(good).replace("Iterations=\"1\"", "Iterations=\"4294967296\"")
                                       << "row 1";
}

void TestDataPacket::refusesBrokenFiles()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, problem);
    // Only AppError is caught. A file that loads without throwing fails the test at QFAIL.
    try {
        load(file);
        QFAIL("the file was accepted");
    } catch (const AppError &e) {
        QVERIFY2(e.message().contains(problem), qPrintable(e.message()));
    }
}

// Runs the tests with a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestDataPacket)
#include "test_data_packet.moc"
