#include "app_error.h"
#include "search_index.h"
#include "search_query.h"
#include "text_folding.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

struct Note
{
    const char *id;
    const char *title;
    const char *question;
    const char *note;
};

// Each word of the matching table is chosen to start no word of the other notes.
const Note MatchingNotes[] = {
    {"a", "Straße der Einheit", "", ""},
    {"b", "Café", "Wo trinkt man café au lait?", ""},
    {"c", "Élève", "", "Der Schüler lernt"},
    {"d", "", "New York City", ""},
    {"e", "", "", "York is not new"},
    {"f", "", "", "C++ and a-b test: NEAR OR AND NOT (x) ^caret *star"},
    {"g", "Æsop Œuvre Øl", "Łódź Đorđe", "Þór ıspanak"},
};

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// Overwrites bytes of a closed file.
void patchFile(const QString &fileName, qint64 offset, const QByteArray &bytes)
{
    QFile file(fileName);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.seek(offset));
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace

class TestSearch : public QObject
{
    Q_OBJECT

private slots:
    void folding_data();
    void folding();
    void matchExpression_data();
    void matchExpression();
    void matching_data();
    void matching();
    void operatorsNeverFail();
    void changesKeepResultsRight();
    void rankAndLimit();
    void batchAndReopen();
    void damagedFileIsReplaced_data();
    void damagedFileIsReplaced();
    void uncreatableFileThrows();

private:
    QTemporaryDir m_dir;
};

void TestSearch::folding_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("folded");
    QTest::newRow("sharp s") << QStringLiteral("Straße") << QStringLiteral("strasse");
    QTest::newRow("capital sharp s") << QStringLiteral("STRAẞE") << QStringLiteral("strasse");
    QTest::newRow("accents and case") << QStringLiteral("ÉLÈVE Café") << QStringLiteral("eleve cafe");
    QTest::newRow("decomposed accent") << QStringLiteral("Cafe\u0301") << QStringLiteral("cafe");
    QTest::newRow("undecomposable letters") << QStringLiteral("Æsop œuvre Øl Łódź Đorđe Þór ıspanak")
                                            << QStringLiteral("aesop oeuvre ol lodz dorde thor ispanak");
    QTest::newRow("dotted capital I") << QStringLiteral("İstanbul") << QStringLiteral("istanbul");
    QTest::newRow("ligature and compatibility") << QStringLiteral("ﬁne ℡ Ǆ") << QStringLiteral("fine tel dz");
    QTest::newRow("greek and cyrillic") << QStringLiteral("Άθήνα Йод") << QStringLiteral("αθηνα иод");
    QTest::newRow("outside the basic plane kept") << QStringLiteral("日本 😀 𝐀") << QStringLiteral("日本 😀 a");
    QTest::newRow("punctuation kept") << QStringLiteral("a-b \"c\"") << QStringLiteral("a-b \"c\"");
}

void TestSearch::folding()
{
    QFETCH(QString, text);
    QFETCH(QString, folded);
    QCOMPARE(FoldForSearch(text), folded);
}

void TestSearch::matchExpression_data()
{
    QTest::addColumn<QString>("userText");
    QTest::addColumn<QString>("expression");
    QTest::newRow("words are prefixes") << QStringLiteral("Café au") << QStringLiteral("\"cafe\"* \"au\"*");
    QTest::newRow("phrase and word") << QStringLiteral("\"New  York\" city")
                                     << QStringLiteral("\"new york\" \"city\"*");
    QTest::newRow("unclosed quote") << QStringLiteral("a \"b c") << QStringLiteral("\"a\"* \"b\"* \"c\"*");
    QTest::newRow("third quote unclosed") << QStringLiteral("\"x y\" \"z")
                                          << QStringLiteral("\"x y\" \"z\"*");
    QTest::newRow("empty phrase") << QStringLiteral("\"\" x") << QStringLiteral("\"x\"*");
    QTest::newRow("operators are words") << QStringLiteral("NEAR(x, y) OR -z^ col:w+")
                                         << QStringLiteral("\"near\"* \"x\"* \"y\"* \"or\"* \"z\"* \"col\"* \"w\"*");
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("no letters") << QStringLiteral(" *-^:+()\" ") << QString();
}

void TestSearch::matchExpression()
{
    QFETCH(QString, userText);
    QFETCH(QString, expression);
    QCOMPARE(SearchMatchExpression(userText), expression);
}

void TestSearch::matching_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("ids");
    const auto row = [](const char *name, const QString &query, const QStringList &ids) {
        QTest::newRow(name) << query << ids;
    };
    row("sharp s as ss", QStringLiteral("strasse"), {"a"});
    row("sharp s", QStringLiteral("STRAßE"), {"a"});
    row("accent left out", QStringLiteral("cafe"), {"b"});
    row("accent in capitals", QStringLiteral("CAFÉ"), {"b"});
    row("accents left out in capitals", QStringLiteral("ELEVE"), {"c"});
    row("umlaut in the note", QStringLiteral("schuler"), {"c"});
    row("undecomposable letters", QStringLiteral("aesop oeuvre ol lodz dorde thor ispanak"), {"g"});
    row("prefix", QStringLiteral("str"), {"a"});
    row("two prefixes, same note", QStringLiteral("caf lai"), {"b"});
    row("two prefixes, different notes", QStringLiteral("caf york"), {});
    row("prefix is the start of a word", QStringLiteral("trasse"), {});
    row("words apart", QStringLiteral("new york"), {"d", "e"});
    row("phrase", QStringLiteral("\"new york\""), {"d"});
    row("phrase across words apart", QStringLiteral("\"york new\""), {});
    row("phrase words are whole", QStringLiteral("\"new yo\""), {});
    row("unclosed quote", QStringLiteral("\"new york"), {"d", "e"});
    row("NEAR is a word", QStringLiteral("NEAR"), {"f"});
    row("NEAR group", QStringLiteral("NEAR(new york)"), {});
    row("NOT is a word", QStringLiteral("NOT"), {"e", "f"});
    row("NOT does not exclude", QStringLiteral("cafe NOT york"), {});
    row("OR does not widen", QStringLiteral("new OR cafe"), {});
    row("AND is a word", QStringLiteral("and"), {"f"});
    row("hyphen joins nothing", QStringLiteral("a-b"), {"f"});
    row("leading minus", QStringLiteral("-test"), {"f"});
    row("leading plus", QStringLiteral("+york"), {"d", "e"});
    row("star", QStringLiteral("test*"), {"f"});
    row("caret", QStringLiteral("^caret"), {"f"});
    row("colon is no column filter", QStringLiteral("cafe:wo"), {"b"});
    row("column name is a word", QStringLiteral("title:cafe"), {});
    row("parentheses", QStringLiteral("(x)"), {"f"});
    row("empty", QString(), {});
    row("no letters", QStringLiteral("\" -- ** ()"), {});
}

void TestSearch::matching()
{
    QFETCH(QString, query);
    QFETCH(QStringList, ids);
    SearchIndex index(m_dir.filePath(QStringLiteral("matching.db")));
    if (index.count() == 0) {
        for (const Note &note : MatchingNotes)
            index.put(QString::fromUtf8(note.id), QString::fromUtf8(note.title), QString::fromUtf8(note.question),
                      QString::fromUtf8(note.note));
    }
    QCOMPARE(sorted(index.search(query)), ids);
}

void TestSearch::operatorsNeverFail()
{
    SearchIndex index(m_dir.filePath(QStringLiteral("operators.db")));
    index.put(QStringLiteral("1"), QStringLiteral("near or and not"), {}, QStringLiteral("a b é ß"));
    const QStringList pieces = {QStringLiteral("\""), QStringLiteral("*"), QStringLiteral("-"),
                                QStringLiteral("^"), QStringLiteral(":"), QStringLiteral("+"),
                                QStringLiteral("("), QStringLiteral(")"), QStringLiteral(" "),
                                QStringLiteral("NEAR"), QStringLiteral("OR"), QStringLiteral("AND"),
                                QStringLiteral("NOT"), QStringLiteral("a"), QStringLiteral("É"),
                                QStringLiteral("ß"), QStringLiteral("{"), QStringLiteral("'"),
                                QStringLiteral("\\"), QString(QChar(0)), QString(QChar(0xD800))};
    QRandomGenerator random(42);
    for (int i = 0; i < 3000; ++i) {
        QString query;
        for (int n = random.bounded(1, 9); n > 0; --n)
            query += pieces.at(random.bounded(int(pieces.size())));
        try {
            index.search(query);
        } catch (const AppError &e) {
            QFAIL(qPrintable(query + QStringLiteral(": ") + e.message()));
        }
    }
}

void TestSearch::changesKeepResultsRight()
{
    SearchIndex index(m_dir.filePath(QStringLiteral("changes.db")));
    index.put(QStringLiteral("1"), QStringLiteral("apple"), {}, {});
    index.put(QStringLiteral("2"), QStringLiteral("banana"), QStringLiteral("apple pie"), {});
    QCOMPARE(sorted(index.search(QStringLiteral("apple"))), QStringList({"1", "2"}));

    // Replacing takes the old words away.
    index.put(QStringLiteral("1"), QStringLiteral("cherry"), {}, {});
    QCOMPARE(index.count(), 2);
    QCOMPARE(index.search(QStringLiteral("apple")), QStringList({"2"}));
    QCOMPARE(index.search(QStringLiteral("cherry")), QStringList({"1"}));

    index.remove(QStringLiteral("2"));
    index.remove(QStringLiteral("unknown"));
    QCOMPARE(index.count(), 1);
    QVERIFY(index.search(QStringLiteral("apple")).isEmpty());

    // A removed id may come back.
    index.put(QStringLiteral("2"), QStringLiteral("apple"), {}, {});
    QCOMPARE(index.search(QStringLiteral("apple")), QStringList({"2"}));

    index.clear();
    QCOMPARE(index.count(), 0);
    QVERIFY(index.search(QStringLiteral("cherry")).isEmpty());
    index.put(QStringLiteral("3"), QStringLiteral("cherry"), {}, {});
    QCOMPARE(index.search(QStringLiteral("cherry")), QStringList({"3"}));
}

void TestSearch::rankAndLimit()
{
    SearchIndex index(m_dir.filePath(QStringLiteral("rank.db")));
    index.put(QStringLiteral("in note"), {}, {}, QStringLiteral("word"));
    index.put(QStringLiteral("in question"), {}, QStringLiteral("word"), {});
    index.put(QStringLiteral("in title"), QStringLiteral("word"), {}, {});
    QCOMPARE(index.search(QStringLiteral("word")), QStringList({"in title", "in question", "in note"}));
    QCOMPARE(index.search(QStringLiteral("word"), 2), QStringList({"in title", "in question"}));
    QVERIFY(index.search(QStringLiteral("word"), 0).isEmpty());
}

void TestSearch::batchAndReopen()
{
    const QString fileName = m_dir.filePath(QStringLiteral("reopen.db"));
    {
        SearchIndex index(fileName);
        QVERIFY(index.isNew());
        QVERIFY(index.meta(QStringLiteral("built from")).isNull());
        index.setMeta(QStringLiteral("built from"), QStringLiteral("Data 42"));
        index.setMeta(QStringLiteral("built from"), QStringLiteral("Data 43"));
        index.setMeta(QStringLiteral("language"), QStringLiteral("Å"));
        index.beginBatch();
        for (int i = 0; i < 1000; ++i)
            index.put(QString::number(i), QStringLiteral("note %1").arg(i), {}, {});
        index.commitBatch();
    }
    {
        SearchIndex index(fileName);
        QVERIFY(!index.isNew());
        QCOMPARE(index.meta(QStringLiteral("built from")), QStringLiteral("Data 43"));
        QCOMPARE(index.meta(QStringLiteral("language")), QStringLiteral("Å"));
        QCOMPARE(index.count(), 1000);
        QCOMPARE(index.search(QStringLiteral("999")), QStringList({"999"}));
        // A batch never committed is not kept.
        index.beginBatch();
        index.remove(QStringLiteral("999"));
        index.setMeta(QStringLiteral("built from"), QStringLiteral("Data 44"));
    }
    SearchIndex index(fileName);
    QCOMPARE(index.count(), 1000);
    QCOMPARE(index.meta(QStringLiteral("built from")), QStringLiteral("Data 43"));
}

void TestSearch::damagedFileIsReplaced_data()
{
    QTest::addColumn<QString>("damage");
    QTest::newRow("garbage") << QStringLiteral("garbage");
    QTest::newRow("empty file") << QStringLiteral("empty");
    QTest::newRow("truncated") << QStringLiteral("truncated");
    QTest::newRow("damaged pages") << QStringLiteral("pages");
    QTest::newRow("other program's database") << QStringLiteral("foreign");
    QTest::newRow("other format version") << QStringLiteral("version");
}

void TestSearch::damagedFileIsReplaced()
{
    QFETCH(QString, damage);
    const QString fileName = m_dir.filePath(QStringLiteral("damaged-%1.db").arg(damage));
    {
        SearchIndex index(fileName);
        index.setMeta(QStringLiteral("built from"), QStringLiteral("old"));
        index.beginBatch();
        for (int i = 0; i < 300; ++i)
            index.put(QString::number(i), QStringLiteral("old text %1").arg(i), QString(500, QLatin1Char('q')), {});
        index.commitBatch();
    }
    const qint64 size = QFileInfo(fileName).size();
    if (damage == QLatin1String("garbage")) {
        QFile file(fileName);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QByteArray bytes(5000, '\0');
        QRandomGenerator(7).fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
        file.write(bytes);
    } else if (damage == QLatin1String("empty")) {
        QVERIFY(QFile::resize(fileName, 0));
    } else if (damage == QLatin1String("truncated")) {
        QVERIFY(QFile::resize(fileName, size / 2));
    } else if (damage == QLatin1String("pages")) {
        patchFile(fileName, 4096, QByteArray(3 * 4096, '\x5a')); // tables' pages, after the header page
    } else if (damage == QLatin1String("foreign")) {
        patchFile(fileName, 68, QByteArray(4, '\0')); // application id
    } else {
        patchFile(fileName, 60, QByteArray("\0\0\0\2", 4)); // format version
    }

    SearchIndex index(fileName);
    QVERIFY(index.isNew());
    QCOMPARE(index.count(), 0);
    QVERIFY(index.meta(QStringLiteral("built from")).isNull());
    index.put(QStringLiteral("1"), QStringLiteral("fresh"), {}, {});
    QCOMPARE(index.search(QStringLiteral("fresh")), QStringList({"1"}));
}

void TestSearch::uncreatableFileThrows()
{
    const QString fileName = m_dir.filePath(QStringLiteral("missing folder/index.db"));
    try {
        SearchIndex index(fileName);
        QFAIL("no error");
    } catch (const AppError &e) {
        QVERIFY2(e.message().contains(QStringLiteral("missing folder")), qPrintable(e.message()));
    }
}

QTEST_GUILESS_MAIN(TestSearch)
#include "test_search.moc"
