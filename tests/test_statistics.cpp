/*
 * Checks the statistics Items computes from the note table: the note count, the first-note text,
 * and charts of notes due per day, due notes summed over days, notes added per day and notes by
 * age. Every result is relative to a fixed now set with SetNowForTesting, which cleanup clears
 * after each test. Helpers append NoteRecords straight to the table and read x values, y values
 * and slice counts from the first series. The last test builds 3000 random notes and checks
 * FillStatsChart against FillStatsChartPointByPoint for every category, kind and range.
 */
#include "app_folder_fixture.h"
#include "clock.h"
#include "items.h"
#include "statistics.h"

#include <QLocale>
#include <QTest>

#include <algorithm>
#include <numeric>
#include <random>

namespace {

// Wednesday 16 December 2026; day offsets below count from it.
const QDate Day(2026, 12, 16);
// The last whole millisecond of a day; a moment after it that is still before midnight is built by
// lastHalfMillisecond.
const QTime EndOfDay(23, 59, 59, 999);
// Marks a value that should land on no chart point; it lies outside every day offset used here.
constexpr int NoDay = 1000;

TDateTime at(int dayOffset, QTime time)
{
    return EncodeDateTime(Day.addDays(dayOffset), time);
}

// Later than the last whole millisecond of the day, yet before the next midnight.
TDateTime lastHalfMillisecond(int dayOffset)
{
    // TDateTime counts days, so 86399999.5 ms divided by MSecsPerDay is the fraction of a day half
    // a millisecond before midnight.
    return at(dayOffset, QTime(0, 0)) + 86399999.5 / MSecsPerDay;
}

// Appends directly to the table without AddItem, so no file is touched. Every presence bit is set:
// with three columns, (1 << 3) - 1 = 0b111.
void addNote(const QString &categoryId, TDateTime due, TDateTime created, int iterations = 1, int status = StatusActive)
{
    NoteRecord r;
    r.title = QStringLiteral("note");
    r.categoryId = categoryId;
    r.dueDate = due;
    r.createdDate = created;
    r.iterations = iterations;
    r.status = status;
    // Without these bits the record's fields might be read as missing, like the dateless rows in
    // notesWithoutDatesAreOverdue.
    r.present = quint16((1u << NoteColumnCount) - 1);
    Items().Table().append(std::move(r));
}

// Starts from an empty chart, so every series in it comes from this one call.
StatsChart chartOf(int kind, const QString &categoryId, int days)
{
    StatsChart chart;
    Items().FillStatsChart(kind, categoryId, chart, days);
    return chart;
}

// Reads only the first series, which is the only one a chart filled from empty holds.
QList<double> xsOf(const StatsChart &chart)
{
    QList<double> out;
    for (const StatsPoint &p : chart.series.at(0).points)
        out << p.x;
    return out;
}

QList<double> ysOf(const StatsChart &chart)
{
    QList<double> out;
    for (const StatsPoint &p : chart.series.at(0).points)
        out << p.y;
    return out;
}

QList<qsizetype> sliceCounts(const StatsChart &chart)
{
    QList<qsizetype> out;
    for (const StatsSlice &s : chart.series.at(0).slices)
        out << s.count;
    return out;
}

double sum(const QList<double> &values)
{
    return std::accumulate(values.begin(), values.end(), 0.0);
}

// steps(-6, 7) gives -6 to 0, the x values of a seven-day added chart; steps(0, 7) gives the due
// chart's 0 to 6.
QList<double> steps(int from, int count)
{
    QList<double> out;
    for (int i = 0; i < count; ++i)
        out << from + i;
    return out;
}

// Date texts follow the system locale, so the exact first-note strings are only compared under C.
bool systemLocaleIsC()
{
    return QLocale::system().name() == QStringLiteral("C");
}

} // namespace

class TestStatistics : public QObject
{
    Q_OBJECT

private slots:
    void init() { Items().CreateTable(); }
    // Returns to the real clock, so a later test that sets no time does not inherit this one's.
    void cleanup() { SetNowForTesting(std::nullopt); }

    void emptySelection_data();
    void emptySelection();
    void selection_data();
    void selection();
    void ageClasses_data();
    void ageClasses();
    void dayBoundaries_data();
    void dayBoundaries();
    void notesWithoutDatesAreOverdue();
    void noteAddedNowIsNewAndCountedToday();
    void fillingClearsEverySeries();
    void oneSweepMatchesPointByPoint_data();
    void oneSweepMatchesPointByPoint();
};

void TestStatistics::emptySelection_data()
{
    QTest::addColumn<bool>("otherNotes");
    QTest::addColumn<QString>("categoryId");
    // A category with no notes while others exist, and an empty table selected with the empty id
    // that means all categories.
    QTest::addRow("category without notes") << true << QStringLiteral("empty00001");
    QTest::addRow("no notes at all") << false << QString();
}

void TestStatistics::emptySelection()
{
    QFETCH(bool, otherNotes);
    QFETCH(QString, categoryId);
    SetNowForTesting(at(0, QTime(10, 30)));
    if (otherNotes) {
        addNote(QStringLiteral("cat0000001"), at(0, QTime(9, 0)), at(0, QTime(8, 0)));
        addNote(TrashCategoryId, at(1, QTime(9, 0)), at(-1, QTime(8, 0)), 9, StatusCompleted);
    }

    QCOMPARE(Items().GetStatsText(StatsTotalItems, categoryId), QStringLiteral("0"));
    // With no notes the first-note text is "-", not a date.
    QCOMPARE(Items().GetStatsText(StatsCategoryAge, categoryId), QStringLiteral("-"));

    // Due charts run from today forward (x 0 to 6), while the added chart runs back to today (x -6
    // to 0), and all points are zero.
    const StatsChart due = chartOf(StatsDueNotes, categoryId, 7);
    QCOMPARE(xsOf(due), steps(0, 7));
    QCOMPARE(ysOf(due), QList<double>(7, 0));
    const StatsChart total = chartOf(StatsDueNotesTotal, categoryId, 7);
    QCOMPARE(xsOf(total), steps(0, 7));
    QCOMPARE(ysOf(total), QList<double>(7, 0));
    const StatsChart added = chartOf(StatsAddedNotes, categoryId, 7);
    QCOMPARE(xsOf(added), steps(-6, 7));
    QCOMPARE(ysOf(added), QList<double>(7, 0));

    // The by-age chart has no points but always four slices, with fixed labels and colours even
    // when every count is zero.
    const StatsChart ages = chartOf(StatsNotesByAge, categoryId, 7);
    QVERIFY(ages.series.at(0).points.empty());
    const std::vector<StatsSlice> &slices = ages.series.at(0).slices;
    QCOMPARE(slices.size(), size_t(4));
    const QStringList labels = {"New notes", "Young notes", "Mature notes", "Completed notes"};
    const QStringList colors = {"#307b19", "#4ab539", "#9cd3a3", "#ebebeb"};
    for (size_t i = 0; i < 4; ++i) {
        QCOMPARE(slices[i].count, 0);
        QCOMPARE(slices[i].label, labels[qsizetype(i)]);
        QCOMPARE(slices[i].color.name(), colors[qsizetype(i)]);
    }
}

void TestStatistics::selection_data()
{
    QTest::addColumn<QString>("categoryId");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("firstNote"); // as the C locale writes it

    // The empty id selects all 11 notes, trash included; the earliest is It's, made forty days
    // ago.
    QTest::addRow("all, trash and trashed categories too") << QString() << 11 << QStringLiteral("6 Nov 2026 10:00:00");
    QTest::addRow("one category") << QStringLiteral("cat0000001") << 3 << QStringLiteral("4 Dec 2026 10:00:00");
    QTest::addRow("the trash, first note at midnight") << TrashCategoryId << 1 << QStringLiteral("16 Nov 2026");
    QTest::addRow("a trashed category") << QStringLiteral("trashed001") << 1 << QStringLiteral("12 Dec 2026 10:00:00");
    // Ids are matched exactly and case-sensitively: "it's" gets its three notes, "It's" and "it"
    // one each, and a prefix of an id matches nothing.
    QTest::addRow("an id with a quote") << QStringLiteral("it's") << 3 << QStringLiteral("7 Dec 2026 10:00:00");
    QTest::addRow("the same id in other letter case")
        << QStringLiteral("It's") << 1 << QStringLiteral("6 Nov 2026 10:00:00");
    QTest::addRow("the id without its quote") << QStringLiteral("it") << 1 << QStringLiteral("9 Dec 2026 10:00:00");
    QTest::addRow("only the beginning of an id") << QStringLiteral("cat00000") << 0 << QStringLiteral("-");
}

void TestStatistics::selection()
{
    QFETCH(QString, categoryId);
    QFETCH(int, count);
    QFETCH(QString, firstNote);
    SetNowForTesting(at(0, QTime(10, 30)));
    // Made on the given day, due fifty days later: all fall inside sixty days either way.
    const struct
    {
        const char *category;
        int createdOn;
    } notes[] = {
        {"", -3},           {"cat0000001", -1}, {"cat0000001", -12}, {"cat0000001", -2}, {"trash01234", -30},
        {"trashed001", -4}, {"it's", -5},       {"it's", -9},        {"it's", -6},       {"It's", -40},
        {"it", -7},
    };
    for (const auto &n : notes) {
        // Only the note made thirty days ago is made at midnight, so its first-note text has no
        // time part.
        const TDateTime created = at(n.createdOn, n.createdOn == -30 ? QTime(0, 0) : QTime(10, 0));
        // Due fifty days after making, so every due date falls 10 to 49 days ahead. Iterations
        // spread over the age classes: made 12 days ago gives 12 % 7 = 5.
        addNote(QString::fromUtf8(n.category), created + 50, created, -n.createdOn % 7);
    }

    QCOMPARE(Items().GetStatsText(StatsTotalItems, categoryId), QString::number(count));
    if (systemLocaleIsC())
        QCOMPARE(Items().GetStatsText(StatsCategoryAge, categoryId), firstNote);
    // Within sixty days each selected note lands once on every chart: once on the due chart, in
    // the cumulative last point, once on the added chart and in one age slice.
    QCOMPARE(sum(ysOf(chartOf(StatsDueNotes, categoryId, 60))), count);
    QCOMPARE(ysOf(chartOf(StatsDueNotesTotal, categoryId, 60)).last(), count);
    QCOMPARE(sum(ysOf(chartOf(StatsAddedNotes, categoryId, 60))), count);
    const QList<qsizetype> ages = sliceCounts(chartOf(StatsNotesByAge, categoryId, 60));
    QCOMPARE(std::accumulate(ages.begin(), ages.end(), qsizetype(0)), count);
}

void TestStatistics::ageClasses_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("iterations");
    QTest::addColumn<int>("slice"); // 0 new, 1 young, 2 mature, 3 completed

    // Active notes with 0 to 2 iterations are new, 3 or 4 young, and 5 or more mature; completed
    // notes are completed whatever their count. A status of 0 is classed like an active note.
    QTest::addRow("never repeated") << StatusActive << 0 << 0;
    QTest::addRow("1 iteration") << StatusActive << 1 << 0;
    QTest::addRow("2 iterations") << StatusActive << 2 << 0;
    QTest::addRow("3 iterations") << StatusActive << 3 << 1;
    QTest::addRow("4 iterations") << StatusActive << 4 << 1;
    QTest::addRow("5 iterations") << StatusActive << 5 << 2;
    QTest::addRow("no status, 9 iterations") << 0 << 9 << 2;
    QTest::addRow("completed after 1 iteration") << StatusCompleted << 1 << 3;
    QTest::addRow("completed after 9 iterations") << StatusCompleted << 9 << 3;
}

void TestStatistics::ageClasses()
{
    QFETCH(int, status);
    QFETCH(int, iterations);
    QFETCH(int, slice);
    SetNowForTesting(at(0, QTime(10, 30)));
    // Due two days ago, so the note is overdue at 10:30 today.
    addNote(QStringLiteral("cat0000001"), at(-2, QTime(9, 0)), at(-9, QTime(9, 0)), iterations, status);

    QList<qsizetype> expected(4, 0);
    expected[slice] = 1;
    QCOMPARE(sliceCounts(chartOf(StatsNotesByAge, QStringLiteral("cat0000001"), 7)), expected);
    // Completed or not, an overdue note counts on today's due point.
    QCOMPARE(ysOf(chartOf(StatsDueNotes, QStringLiteral("cat0000001"), 7)).first(), 1);
}

// Each row gives now and one moment used as both the due and the made time. The due day indexes
// points 0 to 6 and the added day -6 to 0. An overdue value lands on today, and a moment past the
// last whole millisecond lands on no point.
void TestStatistics::dayBoundaries_data()
{
    QTest::addColumn<TDateTime>("now");
    QTest::addColumn<TDateTime>("value"); // both due and made then
    QTest::addColumn<int>("dueDay"); // NoDay: on no point
    QTest::addColumn<int>("addedDay");

    const TDateTime noon = at(0, QTime(12, 0));
    QTest::addRow("a year ago") << noon << at(-365, QTime(8, 0)) << 0 << NoDay;
    QTest::addRow("six days ago, 00:00") << noon << at(-6, QTime(0, 0)) << 0 << -6;
    QTest::addRow("seven days ago, 23:59:59.999") << noon << at(-7, EndOfDay) << 0 << NoDay;
    QTest::addRow("yesterday, 23:59:59.999") << noon << at(-1, EndOfDay) << 0 << -1;
    QTest::addRow("today, 00:00") << noon << at(0, QTime(0, 0)) << 0 << 0;
    QTest::addRow("today, 23:59:59.999") << noon << at(0, EndOfDay) << 0 << 0;
    QTest::addRow("today, last half millisecond") << noon << lastHalfMillisecond(0) << NoDay << NoDay;
    QTest::addRow("tomorrow, 00:00") << noon << at(1, QTime(0, 0)) << 1 << NoDay;
    QTest::addRow("tomorrow, 23:59:59.999") << noon << at(1, EndOfDay) << 1 << NoDay;
    QTest::addRow("tomorrow, last half millisecond") << noon << lastHalfMillisecond(1) << NoDay << NoDay;
    QTest::addRow("in six days, 23:59:59.999") << noon << at(6, EndOfDay) << 6 << NoDay;
    QTest::addRow("in seven days, 00:00") << noon << at(7, QTime(0, 0)) << NoDay << NoDay;

    const TDateTime beforeMidnight = at(0, EndOfDay);
    QTest::addRow("at 23:59:59.999: today, 00:00") << beforeMidnight << at(0, QTime(0, 0)) << 0 << 0;
    QTest::addRow("at 23:59:59.999: tomorrow, 00:00") << beforeMidnight << at(1, QTime(0, 0)) << 1 << NoDay;
    const TDateTime midnight = at(1, QTime(0, 0));
    // Now is midnight of the next day, so 23:00 of the test day counts as yesterday for the added
    // chart and as overdue, hence on today's point, for the due chart.
    QTest::addRow("at midnight: yesterday, 23:00") << midnight << at(0, QTime(23, 0)) << 0 << -1;
    QTest::addRow("at midnight: today, 00:00") << midnight << at(1, QTime(0, 0)) << 0 << 0;
    QTest::addRow("at midnight: in six days, 23:59:59.999") << midnight << at(7, EndOfDay) << 6 << NoDay;
}

void TestStatistics::dayBoundaries()
{
    QFETCH(TDateTime, now);
    QFETCH(TDateTime, value);
    QFETCH(int, dueDay);
    QFETCH(int, addedDay);
    SetNowForTesting(now);
    addNote(QStringLiteral("cat0000001"), value, value);

    // The total chart is cumulative: a due day of 1 gives {0, 1, 1, 1, 1, 1, 1}. An added day of
    // -1 goes to index 6 + (-1) = 5.
    QList<double> due(7, 0), total(7, 0), added(7, 0);
    if (dueDay != NoDay) {
        due[dueDay] = 1;
        for (int d = dueDay; d < 7; ++d)
            total[d] = 1;
    }
    if (addedDay != NoDay)
        added[6 + addedDay] = 1;
    // The note's own category and all categories must give the same charts.
    for (const QString &categoryId : {QString(), QStringLiteral("cat0000001")}) {
        QCOMPARE(ysOf(chartOf(StatsDueNotes, categoryId, 7)), due);
        QCOMPARE(ysOf(chartOf(StatsDueNotesTotal, categoryId, 7)), total);
        QCOMPARE(ysOf(chartOf(StatsAddedNotes, categoryId, 7)), added);
    }
    // Points carry neither labels nor colours of their own.
    for (int kind : {StatsDueNotes, StatsDueNotesTotal, StatsAddedNotes}) {
        const StatsChart chart = chartOf(kind, QString(), 7);
        for (const StatsPoint &p : chart.series.at(0).points) {
            QVERIFY(p.label.isEmpty());
            QVERIFY(!p.color.isValid());
        }
    }
}

void TestStatistics::notesWithoutDatesAreOverdue()
{
    SetNowForTesting(at(0, QTime(10, 30)));
    // Loads a row that has no DueDate and no CreatedDate attribute, so both dates come from the
    // absent fields.
    Items().Table().loadPacket("<DATAPACKET><METADATA><FIELDS>"
                               "<FIELD attrname=\"Title\" fieldtype=\"string.uni\" WIDTH=\"256\"/>"
                               "<FIELD attrname=\"DueDate\" fieldtype=\"dateTime\"/>"
                               "<FIELD attrname=\"CreatedDate\" fieldtype=\"dateTime\"/>"
                               "<FIELD attrname=\"CategoryId\" fieldtype=\"string\" WIDTH=\"10\"/>"
                               "</FIELDS></METADATA><ROWDATA>"
                               "<ROW Title=\"no dates\" CategoryId=\"cat0000001\"/>"
                               "</ROWDATA></DATAPACKET>");
    QCOMPARE(Items().Table().count(), 1);

    // A dateless note counts as overdue on today's point but was added on no day in three years.
    // Its first-note text shows the date a zero TDateTime stands for.
    QCOMPARE(ysOf(chartOf(StatsDueNotes, QStringLiteral("cat0000001"), 7)), (QList<double> {1, 0, 0, 0, 0, 0, 0}));
    QCOMPARE(sum(ysOf(chartOf(StatsAddedNotes, QStringLiteral("cat0000001"), 1095))), 0);
    if (systemLocaleIsC())
        QCOMPARE(Items().GetStatsText(StatsCategoryAge, QStringLiteral("cat0000001")), QStringLiteral("30 Dec 1899"));
}

void TestStatistics::noteAddedNowIsNewAndCountedToday()
{
    AppFolderFixture folder;
    SetNowForTesting(at(0, QTime(10, 30)));
    // AddItem stamps the note with the test's now and gives it a new note's iteration count.
    Items().AddItem(QStringLiteral("cat0000001"), QStringLiteral("fresh"), QByteArray());

    QCOMPARE(Items().GetStatsText(StatsTotalItems, QStringLiteral("cat0000001")), QStringLiteral("1"));
    if (systemLocaleIsC())
        QCOMPARE(Items().GetStatsText(StatsCategoryAge, QStringLiteral("cat0000001")),
                 QStringLiteral("16 Dec 2026 10:30:00"));
    QCOMPARE(ysOf(chartOf(StatsAddedNotes, QStringLiteral("cat0000001"), 7)), (QList<double> {0, 0, 0, 0, 0, 0, 1}));
    QCOMPARE(sliceCounts(chartOf(StatsNotesByAge, QStringLiteral("cat0000001"), 7)), (QList<qsizetype> {1, 0, 0, 0}));
    // A new note comes back tomorrow.
    QCOMPARE(ysOf(chartOf(StatsDueNotes, QStringLiteral("cat0000001"), 7)), (QList<double> {0, 1, 0, 0, 0, 0, 0}));
}

// FillStatsChart keeps every series a chart already has, but clears all of them before filling,
// and creates the first series if the chart has none.
void TestStatistics::fillingClearsEverySeries()
{
    SetNowForTesting(at(0, QTime(10, 30)));
    addNote(QStringLiteral("cat0000001"), at(0, QTime(9, 0)), at(0, QTime(8, 0)));

    StatsChart chart;
    Items().FillStatsChart(StatsNotesByAge, QString(), chart, 7);
    QCOMPARE(chart.series.size(), size_t(1));
    QCOMPARE(chart.series[0].slices.size(), size_t(4));

    // A dialog's chart may hold more series, left over from another kind.
    chart.series.resize(2);
    chart.series[1].points.push_back({1, 2, QStringLiteral("old"), QColor(Qt::red)});
    chart.series[1].slices.push_back({QStringLiteral("old"), 3, QColor(Qt::red)});
    // Three days give three points: the note due at 09:00 is overdue at 10:30, so it counts on
    // today's point.
    Items().FillStatsChart(StatsDueNotes, QString(), chart, 3);
    QCOMPARE(chart.series.size(), size_t(2));
    QVERIFY(chart.series[0].slices.empty());
    QCOMPARE(ysOf(chart), (QList<double> {1, 0, 0}));
    QVERIFY(chart.series[1].points.empty());
    QVERIFY(chart.series[1].slices.empty());

    Items().FillStatsChart(StatsNotesByAge, QString(), chart, 3);
    QVERIFY(chart.series[0].points.empty());
    QCOMPARE(sliceCounts(chart), (QList<qsizetype> {1, 0, 0, 0}));

    // An unknown kind still clears every series and fills none of them.
    Items().FillStatsChart(99, QString(), chart, 3);
    QCOMPARE(chart.series.size(), size_t(2));
    QVERIFY(chart.series[0].points.empty());
    QVERIFY(chart.series[0].slices.empty());
}

void TestStatistics::oneSweepMatchesPointByPoint_data()
{
    QTest::addColumn<TDateTime>("now");
    QTest::addColumn<int>("days");
    const TDateTime afternoon = at(0, QTime(13, 37, 12, 345));
    // The range includes zero days, which must give no points at all, and longer ranges up to
    // three years.
    for (int days : {0, 1, 7, 30, 90, 180, 365, 1095})
        QTest::addRow("%d days", days) << afternoon << days;
    QTest::addRow("30 days at 00:00") << at(0, QTime(0, 0)) << 30;
    QTest::addRow("30 days at 23:59:59.999") << at(0, EndOfDay) << 30;
}

void TestStatistics::oneSweepMatchesPointByPoint()
{
    QFETCH(TDateTime, now);
    QFETCH(int, days);
    SetNowForTesting(now);

    const QStringList categories = {QString(),       QStringLiteral("cat0000001"), QStringLiteral("cat0000002"),
                                    TrashCategoryId, QStringLiteral("trashed001"), QStringLiteral("it's")};
    // A fixed seed makes the same 3000 notes on every run, so a failure can be repeated.
    std::mt19937 random(20261216);
    auto between = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    // Four years either way, crowded at the edges of days.
    auto moment = [&]() -> TDateTime {
        // 1461 days is four years of 365.25 days on each side of the test day.
        const int day = between(-1461, 1461);
        switch (between(0, 9)) {
        case 0:
            return 0; // no value
        case 1:
        case 2:
            return at(day, QTime(0, 0));
        case 3:
        case 4:
            return at(day, EndOfDay);
        case 5:
            return lastHalfMillisecond(day);
        case 6:
            return at(day, QTime::fromMSecsSinceStartOfDay(between(0, 86399999)));
        default:
            // Cases 7 to 9 give a random fraction of a day, not rounded to whole milliseconds.
            return at(day, QTime(0, 0)) + std::uniform_real_distribution<double>(0, 1)(random);
        }
    };
    for (int i = 0; i < 3000; ++i) {
        // Sooner days are more crowded, so that short charts see many notes.
        addNote(categories[between(0, int(categories.size()) - 1)], i % 3 ? moment() : at(between(-2, 40), EndOfDay),
                i % 4 ? moment() : at(between(-40, 1), QTime(0, 0)), between(0, 7),
                between(0, 9) == 0 ? StatusCompleted : StatusActive);
    }

    // The empty id, each category and one id with no notes are all compared.
    for (const QString &categoryId : categories + QStringList {QStringLiteral("empty00001")}) {
        for (int kind : {StatsDueNotes, StatsDueNotesTotal, StatsAddedNotes, StatsNotesByAge}) {
            const StatsChart fast = chartOf(kind, categoryId, days);
            StatsChart slow;
            FillStatsChartPointByPoint(Items().Table(), kind, categoryId, slow, days);
            QCOMPARE(fast.series.size(), size_t(1));
            QCOMPARE(xsOf(fast), xsOf(slow));
            QCOMPARE(ysOf(fast), ysOf(slow));
            QCOMPARE(sliceCounts(fast), sliceCounts(slow));
            // Due and added charts hold exactly `days` points, and the by-age chart holds none.
            QCOMPARE(xsOf(fast).size(), kind == StatsNotesByAge ? 0 : days);
        }
        const QList<double> total = ysOf(chartOf(StatsDueNotesTotal, categoryId, days));
        // Cumulative due totals never decrease from one day to the next.
        QVERIFY(std::is_sorted(total.begin(), total.end()));
    }
    // The table is busy enough near today for the comparison to mean something.
    if (days >= 30) {
        // Guards the comparison against a table whose random dates miss the charted days.
        QVERIFY(ysOf(chartOf(StatsDueNotes, QString(), days)).first() > 500);
        QVERIFY(sum(ysOf(chartOf(StatsDueNotes, QString(), days))) > 1500);
        QVERIFY(sum(ysOf(chartOf(StatsAddedNotes, QString(), days))) > 300);
    }
}

QTEST_GUILESS_MAIN(TestStatistics)
#include "test_statistics.moc"
