/*
 * Tests note search at three levels. The first is the string functions: folding, turning typed
 * text into a match expression, and finding highlight ranges. The second is SearchIndex, a
 * file-backed index of id, title, question and note, with metadata and batches. The third is
 * NotesSearch and TNotesList, which keep that index in step with the Items() store and filter the
 * notes shown. Index tests write their own ids into files in m_dir, which lives as long as the
 * test object, so the rows of one data-driven test can share a file. Store tests create a
 * Collection for a fresh folder and table, add notes, and then call open(), which starts the build
 * and waits for it.
 */
#include "app_error.h"
#include "note_texts.h"
#include "notes_list.h"
#include "notes_search.h"
#include "search_highlight.h"
#include "search_index.h"
#include "search_query.h"
#include "test_notes_list_fixture.h"
#include "text_folding.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include <unistd.h>

namespace {

// One note of the matching table: its id and its three texts as UTF-8, each empty where the note
// has no such text.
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

// Takes the list by value and returns it sorted, so the order in which a search or the table
// yields entries never matters in a comparison.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// Overwrites bytes of a closed file.
void patchFile(const QString &fileName, qint64 offset, const QByteArray &bytes)
{
    // ReadWrite keeps the rest of the file, so only the bytes at the offset change.
    QFile file(fileName);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.seek(offset));
    QCOMPARE(file.write(bytes), bytes.size());
}

const QString CategoryA = QStringLiteral("cat0000001");
const QString CategoryB = QStringLiteral("cat0000002");

// Writes each range as start+length, joined by spaces: {(0, 4), (7, 5)} gives "0+4 7+5", the form
// the matchRanges rows use.
QString rangesText(const QList<std::pair<qsizetype, qsizetype>> &ranges)
{
    QStringList out;
    for (const auto &[start, length] : ranges)
        out << QStringLiteral("%1+%2").arg(start).arg(length);
    return out.join(QLatin1Char(' '));
}

Bookmark addText(const QString &categoryId, const QString &title, const QString &question, const QString &note)
{
    QString questionTitle;
    // A note with no question is stored as its note text alone, in RTF. Otherwise the question and
    // note are joined, and the title that the join reports is not used.
    const QByteArray content =
        question.isEmpty() ? PlainTextToRtf(note) : JoinPlainQuestionAndNote(question, note, questionTitle);
    return Items().AddItem(categoryId, title, content);
}

QStringList allTitles()
{
    QStringList titles;
    for (const Bookmark b : Items().Table())
        titles << Items().GetTitle(b);
    return sorted(titles);
}

// The index holds exactly the notes of the table, whatever a search shows.
QStringList indexedIds()
{
    // A separate SearchIndex opened on the file, so it reads what the search wrote there. The ids
    // come from the index's stamps.
    QStringList ids = SearchIndex(GetSearchIndexFileName(), SearchIndex::Check::Format).stamps().keys();
    return sorted(ids);
}

QStringList allIds()
{
    QStringList ids;
    for (const Bookmark b : Items().Table())
        ids << Items().GetUniqueId(b);
    return sorted(ids);
}

// The titles of the notes a search lets through; a marker shows a bookmark
// the filter holds for no note of the table.
QStringList found(NotesSearch &search, const QString &query)
{
    const std::shared_ptr<const NoteFilter> filter = search.search(query);
    // A null filter means no search was made. It is shown as a marker line, so a comparison with
    // titles fails visibly.
    if (!filter)
        return {QStringLiteral("<nothing searched>")};
    QStringList titles;
    for (const Bookmark b : Items().Table()) {
        if (filter->contains(b))
            titles << Items().GetTitle(b);
    }
    // Bookmarks that match no note of the table, such as a deleted note's, are counted in a
    // marker. A filter of 3 bookmarks with 2 matching notes adds "<1 bookmarks of no note>".
    if (filter->size() != titles.size())
        titles << QStringLiteral("<%1 bookmarks of no note>").arg(filter->size() - titles.size());
    return sorted(titles);
}

// A fresh notes store in a temporary program folder, and its search.
struct Collection
{
    // Declared first, so it is torn down last. The destructor ends the search in its body, before
    // the folder goes.
    AppFolderFixture folder;
    std::unique_ptr<NotesSearch> search;

    Collection() { Items().CreateTable(); }
    ~Collection() { search.reset(); }

    // A search of the index file, started and its build ended.
    NotesSearch &open(const QString &fileName = GetSearchIndexFileName())
    {
        // Replaces any earlier search. Searches made right after open() see every note that was in
        // the table when it was called.
        search = std::make_unique<NotesSearch>(fileName);
        search->start();
        search->waitForBuild();
        return *search;
    }
};

// Three notes, each with a word of its own in title, question and note,
// and one word they share.
struct ThreeNotes
{
    // Made in declaration order, after any notes added before the struct. Each word belongs to one
    // note, except "shared", and beta has no question.
    Bookmark alpha =
        addText(CategoryA, QStringLiteral("alpha"), QStringLiteral("apple"), QStringLiteral("avocado shared"));
    Bookmark beta = addText(CategoryA, QStringLiteral("beta"), QString(), QStringLiteral("banana shared"));
    Bookmark gamma =
        addText(CategoryB, QStringLiteral("gamma"), QStringLiteral("grape"), QStringLiteral("guava shared"));
};

} // namespace

class TestSearch : public QObject
{
    Q_OBJECT

private slots:
    // An index the collection's folder cannot take goes to the cache folder: a temporary one.
    void initTestCase() { qputenv("XDG_CACHE_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("cache")))); }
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
    void matchRanges_data();
    void matchRanges();
    void noteTexts_data();
    void noteTexts();
    void unreadableContentHasNoTexts();
    void indexFollowsEveryChange_data();
    void indexFollowsEveryChange();
    void staleIndexIsBroughtUpToDate();
    void damagedIndexIsRebuilt_data();
    void damagedIndexIsRebuilt();
    void unwritableIndexGoesToTheCache();
    void unwritableIndexFails_data();
    void unwritableIndexFails();
    void changeDuringBuildIsKept_data();
    void changeDuringBuildIsKept();
    void notesListShowsWhatTheFilterPasses_data();
    void notesListShowsWhatTheFilterPasses();

private:
    // Holds the index files that several rows share, and the cache folder, until the test object
    // ends.
    QTemporaryDir m_dir;
};

void TestSearch::folding_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("folded");
    // Folding lower-cases and drops accents. It spells out letters such as ß, Æ, Ø and Þ, and
    // expands ligatures and compatibility forms. A letter outside the basic plane is folded when
    // it has a plain form, as the bold A does; other such characters are kept.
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
    // Each word becomes a quoted, folded word. Free words get a *, so they match as prefixes.
    QTest::newRow("words are prefixes") << QStringLiteral("Café au") << QStringLiteral("\"cafe\"* \"au\"*");
    // A phrase's words are whole words; their order is checked on the texts found.
    QTest::newRow("phrase and word") << QStringLiteral("\"New  York\" city")
                                     << QStringLiteral("\"new\" \"york\" \"city\"*");
    // An unclosed quote counts as no quote, so its words become free prefix words. A third quote
    // after a closed pair just opens an unclosed one.
    QTest::newRow("unclosed quote") << QStringLiteral("a \"b c") << QStringLiteral("\"a\"* \"b\"* \"c\"*");
    QTest::newRow("third quote unclosed") << QStringLiteral("\"x y\" \"z") << QStringLiteral("\"x\" \"y\" \"z\"*");
    // An empty phrase is dropped, leaving only the word after it.
    QTest::newRow("empty phrase") << QStringLiteral("\"\" x") << QStringLiteral("\"x\"*");
    // Operator names are quoted like any other word, and signs such as -, ^, :, + and parentheses
    // are dropped, so none of them can act as an operator.
    QTest::newRow("operators are words") << QStringLiteral("NEAR(x, y) OR -z^ col:w+")
                                         << QStringLiteral("\"near\"* \"x\"* \"y\"* \"or\"* \"z\"* \"col\"* \"w\"*");
    QTest::newRow("empty") << QString() << QString();
    // Text with no letters gives an empty expression, and the rows below show that such a query
    // matches nothing.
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
    // All words must be found in the same note: b has "caf" and d has "york", so no note has both.
    row("two prefixes, different notes", QStringLiteral("caf york"), {});
    // Prefixes match only at the start of a folded word, so "trasse" misses "strasse".
    row("prefix is the start of a word", QStringLiteral("trasse"), {});
    row("words apart", QStringLiteral("new york"), {"d", "e"});
    // A phrase needs its words next to each other and in order. Only d has "new york"; e has both
    // words, but apart.
    row("phrase", QStringLiteral("\"new york\""), {"d"});
    row("phrase across words apart", QStringLiteral("\"york new\""), {});
    row("phrase words are whole", QStringLiteral("\"new yo\""), {});
    row("unclosed quote", QStringLiteral("\"new york"), {"d", "e"});
    row("NEAR is a word", QStringLiteral("NEAR"), {"f"});
    // NEAR and its parentheses are plain words, so the query needs a note with "near", "new" and
    // "york", and no note has all three.
    row("NEAR group", QStringLiteral("NEAR(new york)"), {});
    row("NOT is a word", QStringLiteral("NOT"), {"e", "f"});
    // NOT and OR are words too, so each of these queries needs all of its words in one note, and
    // no note has them.
    row("NOT does not exclude", QStringLiteral("cafe NOT york"), {});
    row("OR does not widen", QStringLiteral("new OR cafe"), {});
    row("AND is a word", QStringLiteral("and"), {"f"});
    row("hyphen joins nothing", QStringLiteral("a-b"), {"f"});
    row("leading minus", QStringLiteral("-test"), {"f"});
    row("leading plus", QStringLiteral("+york"), {"d", "e"});
    row("star", QStringLiteral("test*"), {"f"});
    row("caret", QStringLiteral("^caret"), {"f"});
    // A colon only separates words: "cafe" and "wo" are both in b.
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
    // The file outlives each row, so only the first row fills it and later rows search the same
    // notes.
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
    const QStringList pieces = {QStringLiteral("\""),   QStringLiteral("*"),  QStringLiteral("-"),
                                QStringLiteral("^"),    QStringLiteral(":"),  QStringLiteral("+"),
                                QStringLiteral("("),    QStringLiteral(")"),  QStringLiteral(" "),
                                QStringLiteral("NEAR"), QStringLiteral("OR"), QStringLiteral("AND"),
                                QStringLiteral("NOT"),  QStringLiteral("a"),  QStringLiteral("É"),
                                QStringLiteral("ß"),    QStringLiteral("{"),  QStringLiteral("'"),
                                QStringLiteral("\\"),   QString(QChar(0)),    QString(QChar(0xD800))};
    // A fixed seed makes the 3000 queries, each of 1 to 8 pieces, the same on every run, so a
    // failing query can be repeated. The pieces include a NUL and a lone surrogate.
    QRandomGenerator random(42);
    for (int i = 0; i < 3000; ++i) {
        QString query;
        for (int n = random.bounded(1, 9); n > 0; --n)
            query += pieces.at(random.bounded(int(pieces.size())));
        // Only an AppError is turned into a failure that names the query. The results themselves
        // are not checked.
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
    // Removing an id the index does not hold changes nothing and throws nothing.
    index.remove(QStringLiteral("unknown"));
    QCOMPARE(index.count(), 1);
    QVERIFY(index.search(QStringLiteral("apple")).isEmpty());

    // A removed id may come back.
    index.put(QStringLiteral("2"), QStringLiteral("apple"), {}, {});
    QCOMPARE(index.search(QStringLiteral("apple")), QStringList({"2"}));

    // clear() empties the index, and the index still accepts new notes afterwards.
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
    // A word in the title ranks above one in the question, which ranks above one in the note. The
    // second argument caps the count of results, and 0 gives none.
    QCOMPARE(index.search(QStringLiteral("word")), QStringList({"in title", "in question", "in note"}));
    QCOMPARE(index.search(QStringLiteral("word"), 2), QStringList({"in title", "in question"}));
    QVERIFY(index.search(QStringLiteral("word"), 0).isEmpty());
}

void TestSearch::batchAndReopen()
{
    const QString fileName = m_dir.filePath(QStringLiteral("reopen.db"));
    {
        SearchIndex index(fileName);
        // A file made by this constructor reports isNew and holds no metadata yet.
        QVERIFY(index.isNew());
        QVERIFY(index.meta(QStringLiteral("built from")).isNull());
        index.setMeta(QStringLiteral("built from"), QStringLiteral("Data 42"));
        // Setting a key again replaces its value; the reopened index holds only the later one.
        index.setMeta(QStringLiteral("built from"), QStringLiteral("Data 43"));
        index.setMeta(QStringLiteral("language"), QStringLiteral("Å"));
        // Puts between beginBatch and commitBatch are kept only once they are committed, as the
        // third block shows.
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
        // The index is destroyed with this batch still open, so both the removal and the new
        // metadata are dropped.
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
        // 300 notes with a 500-character question each make the file large enough that halving it,
        // or overwriting from byte 4096 on, hits stored notes.
        for (int i = 0; i < 300; ++i)
            index.put(QString::number(i), QStringLiteral("old text %1").arg(i), QString(500, QLatin1Char('q')), {});
        index.commitBatch();
    }
    const qint64 size = QFileInfo(fileName).size();
    if (damage == QLatin1String("garbage")) {
        QFile file(fileName);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QByteArray bytes(5000, '\0');
        // 5000 seeded random bytes, filled four at a time, replace the whole file.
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
        patchFile(fileName, 60, QByteArray("\0\0\0\1", 4)); // an older format version
    }

    SearchIndex index(fileName);
    // Whatever the damage, opening gives a new, empty index without the old metadata, and that
    // index takes notes and finds them again.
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
        // The folder does not exist, so the constructor must throw an AppError whose message names
        // it. QFAIL is reached only if no error is thrown.
        SearchIndex index(fileName);
        QFAIL("no error");
    } catch (const AppError &e) {
        QVERIFY2(e.message().contains(QStringLiteral("missing folder")), qPrintable(e.message()));
    }
}

void TestSearch::matchRanges_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("userText");
    QTest::addColumn<QString>("ranges");
    const auto row = [](const char *name, const QString &text, const QString &userText, const char *ranges) {
        QTest::newRow(name) << text << userText << QString::fromLatin1(ranges);
    };
    // Ranges are start and length in UTF-16 units of the unfolded text, and both sides are folded
    // before matching. So "cafe" typed finds "Café", and "Café" typed finds "cafe".
    row("accent left out", QStringLiteral("Café au lait"), QStringLiteral("cafe"), "0+4");
    row("accent typed", QStringLiteral("cafe au lait"), QStringLiteral("Café"), "0+4");
    row("case", QStringLiteral("Lernen LERNT lernte"), QStringLiteral("LERN"), "0+6 7+5 13+6");
    // Ranges cover the letters as written, so "Straße" is 6 units long, though it folds to the 7
    // letters of "strasse".
    row("sharp s as ss", QStringLiteral("Straße, STRASSE"), QStringLiteral("strasse"), "0+6 8+7");
    row("sharp s typed", QStringLiteral("Strasse"), QStringLiteral("Straße"), "0+7");
    // Ranges come in text order, whatever order the words were typed in.
    row("words in text order", QStringLiteral("apple banana cherry"), QStringLiteral("cher app"), "0+5 13+6");
    // Only word starts match, so "hof" inside "Bahnhof" and "fe" inside "Café" give nothing.
    row("word inside another", QStringLiteral("Bahnhof Café"), QStringLiteral("hof fe"), "");
    // Highlighting ignores phrases: every occurrence of either word is marked, not only the pair
    // in order.
    row("phrase words count alone", QStringLiteral("York, New York"), QStringLiteral("\"new york\""), "0+4 6+3 10+4");
    row("operators are words", QStringLiteral("Near the shore"), QStringLiteral("NEAR(shore)"), "0+4 9+5");
    // The signs are dropped and the words b and a remain. So "and" at 4 matches a as a prefix,
    // then "a" matches at 8 and "b" at 10.
    row("operator characters", QStringLiteral("C++ and a-b"), QStringLiteral("-b* ^a:"), "4+3 8+1 10+1");
    row("digits", QStringLiteral("Jahr 2024"), QStringLiteral("20"), "5+4");
    row("empty", QStringLiteral("anything"), QString(), "");
    row("punctuation only", QStringLiteral("a \" * ( ) -"), QStringLiteral(" \"*()-^: "), "");
    // A combining accent belongs to the letter before it, so "Cafe" with the accent is one range
    // of 5 units.
    row("decomposed accent", QStringLiteral("Cafe\u0301 noir"), QStringLiteral("café"), "0+5");
    // The bold A outside the basic plane takes two units, so the match starting at 2 is 4 units
    // long and matches "abc".
    row("letter outside the basic plane", QStringLiteral("x \U0001D400bc"), QStringLiteral("abc"), "2+4");
    // A single character that folds to several letters matches as one unit: ℡ folds to "tel" and ㎏
    // to "kg".
    row("symbol that folds to letters", QStringLiteral("Phone \u2121 123"), QStringLiteral("tel"), "6+1");
    row("unit sign", QStringLiteral("Gewicht 5 \u338F"), QStringLiteral("kg"), "10+1");
    // An emoji, two units long, ends a word, so "cd" starts at 4, after "ab" and the emoji. A lone
    // surrogate ends a word the same way.
    row("emoji separates", QStringLiteral("ab\U0001F600cd"), QStringLiteral("cd"), "4+2");
    row("lone surrogate separates", QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b"), QStringLiteral("b"),
        "2+1");
}

void TestSearch::matchRanges()
{
    QFETCH(QString, text);
    QFETCH(QString, userText);
    QFETCH(QString, ranges);
    QCOMPARE(rangesText(SearchMatchRanges(text, userText)), ranges);
}

void TestSearch::noteTexts_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("note");
    QString title;
    // The question keeps its line break when read back, and the title that the join fills in is
    // not needed.
    QTest::newRow("question and note") << JoinPlainQuestionAndNote(QStringLiteral("Wie heißt\nes?"),
                                                                   QStringLiteral("So. Ende"), title)
                                       << QStringLiteral("Wie heißt\nes?") << QStringLiteral("So. Ende");
    QTest::newRow("note alone") << PlainTextToRtf(QStringLiteral("Only a note")) << QString()
                                << QStringLiteral("Only a note");
    // Content that is not RTF, content that is empty and random bytes all give empty texts rather
    // than an error.
    QTest::newRow("not RTF") << QByteArray("plain text, not rich") << QString() << QString();
    QTest::newRow("empty") << QByteArray() << QString() << QString();
    QByteArray random(4096, '\0');
    QRandomGenerator(11).fillRange(reinterpret_cast<quint32 *>(random.data()), random.size() / 4);
    random[0] = 'x'; // RTF starts with '{'
    QTest::newRow("random bytes") << random << QString() << QString();
}

void TestSearch::noteTexts()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, question);
    QFETCH(QString, note);
    const NoteTexts texts = NoteTextsOf(content);
    QCOMPARE(texts.question, question);
    QCOMPARE(texts.note, note);

    // The same content written to a file must read back as the same texts, so parsing bytes and
    // reading a file agree.
    const QString fileName = m_dir.filePath(QStringLiteral("content.rtf"));
    writeFile(fileName, content);
    const NoteTexts read = ReadNoteTexts(fileName);
    QCOMPARE(read.question, question);
    QCOMPARE(read.note, note);
}

void TestSearch::unreadableContentHasNoTexts()
{
    // A file that does not exist, a folder and an empty name all read as empty texts without
    // throwing.
    for (const QString &fileName : {m_dir.filePath(QStringLiteral("missing.rtf")), m_dir.path(), QString()}) {
        const NoteTexts texts = ReadNoteTexts(fileName);
        QVERIFY2(texts.question.isEmpty() && texts.note.isEmpty(), qPrintable(fileName));
    }
}

void TestSearch::indexFollowsEveryChange_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QStringList>("gone");
    QTest::addColumn<bool>("builds");
    // Each row gives the change, a query, the titles that query must find, words that must find
    // nothing afterwards, and whether the change starts a build rather than being written
    // directly.
    const auto row = [](const char *change, const char *query, const QStringList &titles, const QStringList &gone,
                        bool builds = false) {
        QTest::newRow(change) << QString::fromLatin1(change) << QString::fromLatin1(query) << titles << gone << builds;
    };
    row("add", "dill", {"delta"}, {});
    row("title", "omega", {"omega"}, {"alpha"});
    row("content", "coconut", {"alpha"}, {"apple", "avocado"});
    row("delete", "shared", {"beta", "gamma"}, {"alpha", "apple"});
    row("delete category", "shared", {"gamma"}, {"alpha", "banana"});
    row("move", "apple", {"alpha"}, {});
    QStringList imported;
    // Zero-padded numbers make string order the same as number order, so the titles match found(),
    // which sorts.
    for (int i = 0; i < 250; ++i)
        imported << QStringLiteral("imported %1").arg(i, 3, 10, QLatin1Char('0'));
    // Importing 250 notes and reading the store anew are the only rows expected to start a build.
    row("import", "imported", imported, {}, true);
    row("read anew", "apple", {"alpha"}, {}, true);
}

void TestSearch::indexFollowsEveryChange()
{
    QFETCH(QString, change);
    QFETCH(QString, query);
    QFETCH(QStringList, titles);
    QFETCH(QStringList, gone);
    QFETCH(bool, builds);
    Collection collection;
    const ThreeNotes notes;
    NotesSearch &search = collection.open();
    // Before following the store, all three notes are found by "shared".
    QCOMPARE(found(search, QStringLiteral("shared")), allTitles());
    // From here on, the search takes up the store's text changes as they are announced.
    search.follow(Items());

    {
        // Announced once, as an import is.
        const TItems::ChangeBatch batch(Items());
        if (change == QLatin1String("add")) {
            addText(CategoryA, QStringLiteral("delta"), QStringLiteral("date"), QStringLiteral("dill shared"));
        } else if (change == QLatin1String("title")) {
            Items().SetTitle(notes.alpha, QStringLiteral("omega"));
        } else if (change == QLatin1String("content")) {
            QString title;
            Items().WriteContent(
                notes.alpha,
                JoinPlainQuestionAndNote(QStringLiteral("cherry"), QStringLiteral("coconut shared"), title));
        } else if (change == QLatin1String("delete")) {
            Items().DeleteItem(notes.alpha);
        } else if (change == QLatin1String("delete category")) {
            // Deleting category A removes both alpha and beta, which leaves gamma.
            Items().DeleteCategoryItems(CategoryA);
        } else if (change == QLatin1String("move")) {
            // Moving a note to another category changes no text, so alpha is still found by its
            // question.
            Items().SetCategoryId(notes.alpha, CategoryB);
        } else if (change == QLatin1String("import")) {
            for (const QString &title : std::as_const(titles))
                addText(CategoryB, title, QString(), QStringLiteral("shared"));
        } else {
            // Saving and loading reads the whole store anew.
            Items().Save();
            Items().Load();
        }
    }

    // Taken up as the store announced it, before any search asks.
    QVERIFY(Items().TextChangesSinceLastLook().isEmpty());
    // Import and reload are still building at this point; the other changes must not have started
    // a build.
    QCOMPARE(search.isBuilding(), builds);
    search.waitForBuild();
    // A search takes up the changes itself; a few of them need no build.
    QCOMPARE(found(search, query), titles);
    QVERIFY(!search.isBuilding());
    // Each word that the change took away now finds nothing.
    for (const QString &word : std::as_const(gone))
        QVERIFY2(found(search, word).isEmpty(), qPrintable(word));
    // After any change, the index and the table must hold the same notes.
    QCOMPARE(found(search, QStringLiteral("shared")), allTitles());
    QCOMPARE(indexedIds(), allIds());
    QVERIFY2(search.failure().isEmpty(), qPrintable(search.failure()));
}

void TestSearch::staleIndexIsBroughtUpToDate()
{
    Collection collection;
    addText(CategoryA, QStringLiteral("kept"), QString(), QStringLiteral("kiwi"));
    const Bookmark rewritten = addText(CategoryA, QStringLiteral("rewritten"), QString(), QStringLiteral("oldword"));
    const Bookmark deleted = addText(CategoryA, QStringLiteral("deleted"), QString(), QStringLiteral("doomed"));
    const Bookmark retitled = addText(CategoryA, QStringLiteral("oldtitle"), QString(), QStringLiteral("plum"));
    // The index is built and then closed, so the next search starts from a file that knew only
    // these four notes.
    Items().Save();
    collection.open();
    collection.search.reset();

    // Meanwhile another copy of the program changes the collection, and this one reads it anew.
    writeFile(Items().ContentFileName(rewritten), PlainTextToRtf(QStringLiteral("newword, longer than before")));
    Items().DeleteItem(deleted);
    Items().SetTitle(retitled, QStringLiteral("newtitle"));
    addText(CategoryA, QStringLiteral("added"), QString(), QStringLiteral("freshly"));
    Items().Save();
    Items().Load();

    NotesSearch search(GetSearchIndexFileName());
    // The spy is made before start(), so the first progress report is caught too.
    QSignalSpy progress(&search, &NotesSearch::buildProgress);
    search.start();
    search.waitForBuild();
    QVERIFY2(search.failure().isEmpty(), qPrintable(search.failure()));
    QCOMPARE(found(search, QStringLiteral("newword")), QStringList({"rewritten"}));
    QCOMPARE(found(search, QStringLiteral("oldword")), QStringList());
    QCOMPARE(found(search, QStringLiteral("doomed")), QStringList());
    QCOMPARE(found(search, QStringLiteral("freshly")), QStringList({"added"}));
    QCOMPARE(found(search, QStringLiteral("newtitle")), QStringList({"newtitle"}));
    QCOMPARE(found(search, QStringLiteral("oldtitle")), QStringList());
    QCOMPARE(found(search, QStringLiteral("kiwi")), QStringList({"kept"}));
    QCOMPARE(indexedIds(), allIds());
    // The unchanged note was not read again: its stamp held across the runs.
    QVERIFY(!progress.isEmpty());
    // The last progress report's second value must be 4. Of the five ids that are in the old index
    // or in the table now, only "kept" is unchanged, and 4 leaves it out.
    QCOMPARE(progress.last().at(1).value<qsizetype>(), qsizetype(4));
}

void TestSearch::damagedIndexIsRebuilt_data()
{
    QTest::addColumn<QString>("damage");
    QTest::newRow("garbage") << QStringLiteral("garbage");
    QTest::newRow("truncated") << QStringLiteral("truncated");
}

void TestSearch::damagedIndexIsRebuilt()
{
    QFETCH(QString, damage);
    Collection collection;
    // 60 notes with 300-character questions give the file enough content that halving it cuts into
    // stored notes.
    for (int i = 0; i < 60; ++i)
        addText(CategoryA, QStringLiteral("note %1").arg(i), QString(300, QLatin1Char('q')), QStringLiteral("shared"));
    collection.open();
    collection.search.reset();
    const QString fileName = GetSearchIndexFileName();
    // Either 3000 repeated bytes replace the file, or the file loses its second half.
    if (damage == QLatin1String("garbage"))
        writeFile(fileName, QByteArray(3000, '\x9c'));
    else
        QVERIFY(QFile::resize(fileName, QFileInfo(fileName).size() / 2));

    NotesSearch search(fileName);
    // An exception is reported as a test failure with its text, instead of ending the test run.
    try {
        search.start();
        search.waitForBuild();
        QVERIFY2(search.failure().isEmpty(), qPrintable(search.failure()));
        QCOMPARE(found(search, QStringLiteral("shared")), allTitles());
        // Only "note 59" has a word starting with 59, since no other number from 0 to 59 does.
        QCOMPARE(found(search, QStringLiteral("59")), QStringList({"note 59"}));
        QCOMPARE(indexedIds(), allIds());
    } catch (const std::exception &e) {
        QFAIL(e.what());
    }
}

void TestSearch::unwritableIndexGoesToTheCache()
{
    Collection collection;
    addText(CategoryA, QStringLiteral("alpha"), QString(), QStringLiteral("apple"));
    // The collection's folder as on read-only media: nothing can be made there.
    const QString blocked = collection.folder.path() + QStringLiteral("/blocked");
    // A plain file sits where the folder would be, so nothing can be made below it and the index
    // goes to the cache folder set in initTestCase.
    writeFile(blocked, "not a folder");
    const QString fileName = blocked + QStringLiteral("/Search.index");
    // On the first run, with the cache index new, the first progress report's second value is 1.
    // On the second run it is 0, because that run finds the same index already up to date.
    for (const qsizetype stale : {1, 0}) {
        NotesSearch search(fileName);
        QSignalSpy progress(&search, &NotesSearch::buildProgress);
        search.start();
        search.waitForBuild();
        QVERIFY2(search.failure().isEmpty(), qPrintable(search.failure()));
        QCOMPARE(found(search, QStringLiteral("apple")), QStringList({"alpha"}));
        // The next run finds the same index there, up to date.
        QVERIFY(!progress.isEmpty());
        QCOMPARE(progress.first().at(1).value<qsizetype>(), stale);
    }
}

void TestSearch::unwritableIndexFails_data()
{
    QTest::addColumn<QString>("where");
    QTest::newRow("below a file") << QStringLiteral("file");
    QTest::newRow("read-only folder") << QStringLiteral("read-only");
    QTest::newRow("index in a read-only folder") << QStringLiteral("index");
}

void TestSearch::unwritableIndexFails()
{
    QFETCH(QString, where);
    // Root ignores permission bits, so only the file case can be checked when running as root.
    if (where != QLatin1String("file") && ::getuid() == 0)
        QSKIP("permissions do not hold for root");
    Collection collection;
    addText(CategoryA, QStringLiteral("alpha"), QString(), QStringLiteral("apple"));
    const QString folder = collection.folder.path() + QStringLiteral("/index");
    const QString fileName = folder + QStringLiteral("/Search.index");
    if (where == QLatin1String("file")) {
        writeFile(folder, "not a folder");
    } else {
        QVERIFY(QDir().mkdir(folder));
        if (where == QLatin1String("index")) {
            // An index is built in the folder first and a note is added after it, so the next
            // search has to write to an index it can no longer change.
            collection.open(fileName);
            collection.search.reset();
            // A change the index has to take up.
            addText(CategoryA, QStringLiteral("beta"), QString(), QStringLiteral("banana"));
        }
        // Read and search permission only: the folder's entries can be read, but none can be made
        // or changed.
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    }
    // Write permission is given back on exit, since the temporary folder cannot be removed while
    // its entries cannot be deleted.
    const auto restore = qScopeGuard(
        [&folder] { QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner); });
    // No cache folder either.
    const QByteArray cache = qgetenv("XDG_CACHE_HOME");
    // The cache folder is placed inside the unwritable folder, so the fallback cannot be made
    // either.
    qputenv("XDG_CACHE_HOME", QFile::encodeName(collection.folder.path() + QStringLiteral("/index/cache")));
    const auto restoreCache = qScopeGuard([&cache] { qputenv("XDG_CACHE_HOME", cache); });

    NotesSearch search(fileName);
    try {
        search.start();
        search.waitForBuild();
        // A change after the build has to be taken up by catchUp, which also finds the index
        // unwritable.
        addText(CategoryA, QStringLiteral("gamma"), QString(), QStringLiteral("grape"));
        search.catchUp();
        // The failure is reported by failure() rather than thrown, and a search still returns a
        // filter, which is empty.
        QVERIFY(!search.failure().isEmpty());
        const std::shared_ptr<const NoteFilter> filter = search.search(QStringLiteral("grape"));
        QVERIFY(filter);
        QCOMPARE(filter->size(), 0);
    } catch (const std::exception &e) {
        QFAIL(e.what());
    }
}

void TestSearch::changeDuringBuildIsKept_data()
{
    QTest::addColumn<bool>("whileWriting");
    QTest::newRow("before the index opens") << false;
    QTest::newRow("while the build writes") << true;
}

void TestSearch::changeDuringBuildIsKept()
{
    QFETCH(bool, whileWriting);
    Collection collection;
    // 2000 filler notes make the build long enough for the changes to arrive while it runs.
    for (int i = 0; i < 2000; ++i)
        addText(CategoryB, QStringLiteral("filler %1").arg(i), QString(), QStringLiteral("filling"));
    // Last in the table, so the build comes to them late.
    const ThreeNotes notes;
    NotesSearch search(GetSearchIndexFileName());
    bool changed = false;
    // Renames alpha, deletes beta, adds "late" and rewrites gamma's texts, then asks the search to
    // take up all of these.
    const auto change = [&] {
        changed = true;
        Items().SetTitle(notes.alpha, QStringLiteral("renamed"));
        Items().DeleteItem(notes.beta);
        addText(CategoryA, QStringLiteral("late"), QString(), QStringLiteral("latecomer"));
        QString title;
        Items().WriteContent(
            notes.gamma, JoinPlainQuestionAndNote(QStringLiteral("grapefruit"), QStringLiteral("rewritten"), title));
        search.catchUp();
    };
    // The first progress comes once the index is open, as the build starts writing.
    if (whileWriting)
        connect(&search, &NotesSearch::buildProgress, &search, [&] {
            // Runs the changes at the first progress report only; changed keeps later reports from
            // running them again.
            if (!changed)
                change();
        });
    QSignalSpy finished(&search, &NotesSearch::buildFinished);
    search.start();
    // In the other row, the changes come right after start(), before the index is open.
    if (!whileWriting)
        change();
    // An event loop, not waitForBuild(): the changes are written as soon as the
    // index opens, mostly before the build writes the same notes with their old texts.
    QVERIFY(finished.wait(20000));
    QVERIFY(changed);

    QVERIFY2(search.failure().isEmpty(), qPrintable(search.failure()));
    QCOMPARE(found(search, QStringLiteral("renamed")), QStringList({"renamed"}));
    // The old title, beta's note and gamma's old note word must all be gone, while all 2000
    // fillers are still found.
    QCOMPARE(found(search, QStringLiteral("alpha")), QStringList());
    QCOMPARE(found(search, QStringLiteral("latecomer")), QStringList({"late"}));
    QCOMPARE(found(search, QStringLiteral("rewritten")), QStringList({"gamma"}));
    QCOMPARE(found(search, QStringLiteral("guava")), QStringList());
    QCOMPARE(found(search, QStringLiteral("filling")).size(), 2000);
    QCOMPARE(indexedIds(), allIds());
}

void TestSearch::notesListShowsWhatTheFilterPasses_data()
{
    QTest::addColumn<bool>("stillBeingMade");
    QTest::newRow("filter given") << false;
    // As the window gives it: the list walks the table while the search runs.
    QTest::newRow("filter to come") << true;
}

void TestSearch::notesListShowsWhatTheFilterPasses()
{
    QFETCH(bool, stillBeingMade);
    Collection collection;
    SetNowForTesting(Wednesday);
    // The expected groups below show -1 landing in Due, 0 also in Due, 1 in Tomorrow and 30 in
    // Later.
    const Bookmark due = addNote(CategoryA, QStringLiteral("due"), -1);
    const Bookmark tomorrow = addNote(CategoryA, QStringLiteral("tomorrow"), 1);
    addNote(CategoryA, QStringLiteral("later"), 30);
    const Bookmark other = addNote(CategoryB, QStringLiteral("other"), 1);
    const Bookmark loose = addNote(QString(), QStringLiteral("loose"), 0);
    const Bookmark deleted = addNote(CategoryA, QStringLiteral("deleted"), 1);
    Items().DeleteItem(deleted);
    // Takes the deleted note's place: the filter's bookmark of that place is not its own.
    const Bookmark successor = addNote(CategoryA, QStringLiteral("successor"), 1);
    // The new note takes the deleted note's slot, and the filter still holds the deleted note's
    // bookmark for that slot.
    QCOMPARE(successor.slot, deleted.slot);

    auto filter = std::make_shared<NoteFilter>();
    // The filter holds five bookmarks, the deleted note's among them, but neither later's nor
    // successor's.
    for (const Bookmark b : {due, tomorrow, other, loose, deleted})
        filter->insert(b);
    TNotesList list;
    // Either hands the filter over at once, or as a shared future that another thread makes ready
    // after 20 ms. In the second case the list has to wait for the future while it fills.
    const auto give = [&list, &filter, stillBeingMade] {
        if (!stillBeingMade) {
            list.setFilter(filter);
            return;
        }
        list.setFilter(std::async(std::launch::async, [filter] {
                           std::this_thread::sleep_for(std::chrono::milliseconds(20));
                           return std::shared_ptr<const NoteFilter>(filter);
                       }).share());
    };
    give();
    // Group by group, the titles of its notes.
    const auto shown = [&list] {
        // Each line is the group number, a colon, and the group's note titles joined by commas, in
        // the list's order.
        QStringList out;
        for (int g = 0; g < list.rowCount(); ++g) {
            const QModelIndex group = list.index(g, 0);
            QStringList titles;
            for (int r = 0; r < list.rowCount(group); ++r)
                titles << Items().GetTitle(list.bookmark(list.index(r, 0, group)));
            out << QStringLiteral("%1: %2").arg(list.row(group)->Group).arg(titles.join(QLatin1Char(',')));
        }
        return out;
    };
    const QString dueGroup = QString::number(GroupDue) + QStringLiteral(": ");
    const QString tomorrowGroup = QString::number(GroupTomorrow) + QStringLiteral(": ");

    // In category A the filter passes only due and tomorrow. Successor is left out even though its
    // slot matches the deleted note's bookmark.
    list.fill(CategoryA);
    QVERIFY(list.isFiltered());
    QCOMPARE(shown(), QStringList({dueGroup + "due", tomorrowGroup + "tomorrow"}));
    give();
    // Across both categories, loose, which has no category, and other, from B, are shown as well.
    list.fillAll({CategoryA, CategoryB});
    QCOMPARE(shown(), QStringList({dueGroup + "loose,due", tomorrowGroup + "tomorrow,other"}));

    // Without a filter, all of category A shows, successor and later included, with later in a
    // group of its own.
    list.setFilter(nullptr);
    QVERIFY(!list.isFiltered());
    list.fill(CategoryA);
    QCOMPARE(shown(),
             QStringList({dueGroup + "due", tomorrowGroup + "tomorrow,successor",
                          QString::number(GroupLater) + QStringLiteral(": later")}));
}

QTEST_MAIN(TestSearch)
#include "test_search.moc"
