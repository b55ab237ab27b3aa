/*
 * Tests the repetition schedule kept by TItems. The tests cover how a grade changes a note's
 * easiness, the next interval and its random spread, what grading, postponing and restarting do to
 * a note's record, and how a due date falls into the notes list's groups and cell texts. Each test
 * runs on a fresh item table with the clock fixed at the Wednesday below, and with a set random
 * generator where the spread matters. cleanup() hands both back to the real ones. note() writes a
 * record's fields directly, so the static TItems functions can be checked alone and also through
 * GradeItem on such records.
 */
#include "app_folder_fixture.h"
#include "clock.h"
#include "due_groups.h"
#include "items.h"
#include "random.h"
#include "relative_date.h"

#include <QTest>

#include <cstring>

namespace {

// All due dates and groups below are measured from this fixed now, a Wednesday at 10:30, so the
// expected groups and offsets do not depend on when the tests run.
const TDateTime Wednesday = ToDateTime(QDateTime(QDate(2026, 12, 16), QTime(10, 30)));

// A note with the given schedule, graded or changed by the test.
Bookmark note(int iterations, double easiness, int lastInterval, int status = StatusActive)
{
    const Bookmark b = Items().AddItem(QString(), QStringLiteral("n"), QByteArray());
    NoteRecord &r = Items().Table().record(b);
    r.iterations = iterations;
    r.easiness = easiness;
    r.lastInterval = lastInterval;
    r.status = status;
    // Three days before now, so every new note starts overdue. Offsets here count in days, as 10.0
    // / 1440 for ten minutes below shows.
    r.dueDate = Wednesday - 3;
    return b;
}

// QCOMPARE compares doubles fuzzily. Comparing the bytes instead makes a result that is one unit
// in the last place away fail, and the float-rounding rows below depend on that.
bool sameDouble(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

class TestScheduling : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // A fresh table per test, so no record or bookmark of one test reaches the next.
        Items().CreateTable();
        SetNowForTesting(Wednesday);
    }
    void cleanup()
    {
        // An empty function means no override, so both the clock and the generator go back to the
        // real ones.
        SetNowForTesting(std::nullopt);
        SetRandomForTesting({});
    }

    void nextEasiness_data();
    void nextEasiness();
    void easinessFallsToItsFloor();
    void nextInterval_data();
    void nextInterval();
    void spreadRange_data();
    void spreadRange();
    void grading_data();
    void grading();
    void restartAndPostpone();
    void dueGroups_data();
    void dueGroups();
    void cellTexts();
};

void TestScheduling::nextEasiness_data()
{
    QTest::addColumn<float>("easiness");
    QTest::addColumn<int>("grade");
    QTest::addColumn<double>("expected");
    // The rows trace what a grade does to an easiness of 2.5. Grade 5 adds 0.1 and grade 4 changes
    // nothing. Grade 3 takes off 0.14, grade 2 takes off 0.32 (giving 2.18), grade 1 takes off
    // 0.54 and grade 0 takes off 0.8 (giving 1.7). Each expected value is its sum as a float,
    // widened to double.
    QTest::addRow("4 keeps 2.5") << 2.5f << 4 << 2.5;
    QTest::addRow("5 on 2.5") << 2.5f << 5 << 2.5999999046325684;
    // Adding 0.1 to float(2.6) in single precision gives 2.6999998..., not the float nearest to
    // 2.7 (2.7000000476...). This row therefore pins the float arithmetic.
    QTest::addRow("5 twice") << float(2.5999999046325684) << 5 << 2.6999998092651367;
    QTest::addRow("3") << 2.5f << 3 << double(float(2.5 - 0.14));
    QTest::addRow("2") << 2.5f << 2 << 2.180000066757202;
    QTest::addRow("1") << 2.5f << 1 << double(float(2.5 - 0.54));
    QTest::addRow("0") << 2.5f << 0 << double(float(1.7));
    // 1.4 - 0.54 would be 0.86, so the result is held at the floor instead: float(1.3).
    QTest::addRow("floor") << 1.4f << 1 << 1.2999999523162842;
}

void TestScheduling::nextEasiness()
{
    QFETCH(float, easiness);
    QFETCH(int, grade);
    QFETCH(double, expected);
    const double next = TItems::NextEasiness(easiness, grade);
    // The message prints the result with 17 digits, so a difference of one unit in the last place
    // can be seen.
    QVERIFY2(sameDouble(next, expected), qPrintable(QString::number(next, 'g', 17)));
}

void TestScheduling::easinessFallsToItsFloor()
{
    // Grades of 2 in a row: the note starts over each time and never completes.
    AppFolderFixture folder;
    const Bookmark b = note(1, 2.5, 0);
    const double expected[] = {2.180000066757202,  1.8600000143051147, 1.5399999618530273,
                               1.2999999523162842, 1.2999999523162842, 1.2999999523162842};
    // Each grade of 2 takes off 0.32: from 2.5 to 2.18, 1.86 and 1.54. The next step, 1.22, would
    // go below the floor, so the last three values stay at 1.3.
    for (double e : expected) {
        // A failed grade makes GradeItem return false, and iterations go back to 1 instead of
        // counting up.
        QVERIFY(!Items().GradeItem(b, 2));
        const NoteRecord &r = Items().Table().record(b);
        QVERIFY2(sameDouble(r.easiness, e), qPrintable(QString::number(r.easiness, 'g', 17)));
        QCOMPARE(r.iterations, 1);
        QCOMPARE(r.status, StatusActive);
    }
}

void TestScheduling::nextInterval_data()
{
    QTest::addColumn<int>("iteration");
    QTest::addColumn<float>("easiness");
    QTest::addColumn<int>("lastInterval");
    QTest::addColumn<int>("expected");
    // Iterations 1 and 2 give 1 and 6 whatever the easiness and last interval. From iteration 3
    // on, the rows fit (lastInterval - 1) * easiness, truncated: (6 - 1) * 2.5 = 12.5 gives 12,
    // and (12 - 1) * 2.5 = 27.5 gives 27.
    QTest::addRow("first") << 1 << 2.5f << 40 << 1;
    QTest::addRow("second") << 2 << 1.3f << 40 << 6;
    QTest::addRow("from L - 1") << 3 << 2.5f << 6 << 12;
    // float(2.6) is 2.5999999..., so 5 times it comes just under 13 and truncates to 12.
    QTest::addRow("32-bit easiness") << 3 << float(2.6) << 6 << 12;
    QTest::addRow("truncated") << 4 << 2.5f << 12 << 27;
    QTest::addRow("L of 5") << 3 << 2.5f << 5 << 10;
    QTest::addRow("L of 7") << 3 << 2.5f << 7 << 15;
    // (2000000000 - 1) * 2.5 is 5e9, which is past the int range, so the result is held at
    // 2147483647.
    QTest::addRow("huge L stays a number") << 5 << 2.5f << 2000000000 << 2147483647;
}

void TestScheduling::nextInterval()
{
    QFETCH(int, iteration);
    QFETCH(float, easiness);
    QFETCH(int, lastInterval);
    QFETCH(int, expected);
    QCOMPARE(TItems::NextInterval(iteration, easiness, lastInterval), expected);
}

void TestScheduling::spreadRange_data()
{
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("low");
    QTest::addColumn<int>("high");
    // The spread's range by interval: 0 gives none, and 1 gives only 0 to 1. From 2 to 10, and for
    // negative intervals, it is ±1; from 11 to 60 it is ±3; from 61 to 99 it is ±1. From 100 on,
    // the ends match 2 percent of the interval: 100 gives ±2, 150 gives ±3 and 400 gives ±8.
    QTest::addRow("0") << 0 << 0 << 0;
    QTest::addRow("1 never shortened") << 1 << 0 << 1;
    QTest::addRow("2") << 2 << -1 << 1;
    QTest::addRow("10") << 10 << -1 << 1;
    QTest::addRow("negative") << -4 << -1 << 1;
    QTest::addRow("11") << 11 << -3 << 3;
    QTest::addRow("60") << 60 << -3 << 3;
    QTest::addRow("61 narrows") << 61 << -1 << 1;
    QTest::addRow("99") << 99 << -1 << 1;
    QTest::addRow("100") << 100 << -2 << 2;
    QTest::addRow("150") << 150 << -3 << 3;
    QTest::addRow("400") << 400 << -8 << 8;
}

void TestScheduling::spreadRange()
{
    QFETCH(int, interval);
    QFETCH(int, low);
    QFETCH(int, high);
    // The set generator's extremes give the ends of the range...
    SetRandomForTesting([](int) { return 0; });
    // The generator is called with an exclusive bound, so 0 and bound - 1 are its smallest and
    // largest draws.
    QCOMPARE(TItems::IntervalSpread(interval), low);
    SetRandomForTesting([](int bound) { return bound - 1; });
    QCOMPARE(TItems::IntervalSpread(interval), high);
    // ...and the real one reaches every value of it, and nothing else.
    SetRandomForTesting({});
    QSet<int> seen;
    // With 3000 real draws, failing to reach any of at most 17 values (for ±8) is practically
    // impossible. Together with the range check, the count shows that every value in the range is
    // reached and nothing outside it.
    for (int i = 0; i < 3000; ++i) {
        const int s = TItems::IntervalSpread(interval);
        QVERIFY(s >= low && s <= high);
        seen.insert(s);
    }
    QCOMPARE(seen.size(), high - low + 1);
}

void TestScheduling::grading_data()
{
    QTest::addColumn<int>("iterations");
    QTest::addColumn<double>("easiness");
    QTest::addColumn<int>("lastInterval");
    QTest::addColumn<int>("grade");
    QTest::addColumn<bool>("passed");
    QTest::addColumn<int>("newIterations");
    QTest::addColumn<int>("newStatus");
    QTest::addColumn<double>("newDue"); // relative to now; NaN: unchanged
    QTest::addColumn<int>("newInterval"); // -1: unchanged
    QTest::addColumn<int>("newGrade");
    const double unchanged = std::nan("");
    // The generator draws the middle of every range, so the spread is 0.
    QTest::addRow("first review, grade 4") << 1 << 2.5 << 0 << 4 << true << 2 << 1 << 6.0 << 6 << 4;
    QTest::addRow("32-bit easiness gives 12") << 2 << 2.5999999046325684 << 6 << 4 << true << 3 << 1 << 12.0 << 12 << 4;
    // Grades 2 and 0 start the note over: iterations return to 1, the due date becomes ten minutes
    // from now (10 / 1440 of a day), and lastInterval keeps its old value.
    QTest::addRow("grade 2 restarts") << 3 << 2.5 << 12 << 2 << false << 1 << 1 << 10.0 / 1440 << -1 << 2;
    // At iteration 8, any grade, passing or not, moves iterations to 9 and the status to 2, and
    // leaves the due date as it was.
    QTest::addRow("grade 1 at 8 completes") << 8 << 2.5 << 40 << 1 << false << 9 << 2 << unchanged << -1 << 1;
    QTest::addRow("grade 5 at 8 completes") << 8 << 2.5 << 40 << 5 << true << 9 << 2 << unchanged << -1 << 5;
    // Grades outside 0 to 5 are both recorded and scored as 4.
    QTest::addRow("grade 7 counts as 4") << 1 << 2.5 << 0 << 7 << true << 2 << 1 << 6.0 << 6 << 4;
    QTest::addRow("grade -1 counts as 4") << 1 << 2.5 << 0 << -1 << true << 2 << 1 << 6.0 << 6 << 4;
    QTest::addRow("grade 0 fails") << 4 << 2.5 << 20 << 0 << false << 1 << 1 << 10.0 / 1440 << -1 << 0;
}

void TestScheduling::grading()
{
    QFETCH(int, iterations);
    QFETCH(double, easiness);
    QFETCH(int, lastInterval);
    QFETCH(int, grade);
    QFETCH(bool, passed);
    QFETCH(int, newIterations);
    QFETCH(int, newStatus);
    QFETCH(double, newDue);
    QFETCH(int, newInterval);
    QFETCH(int, newGrade);
    AppFolderFixture folder;
    SetNowForTesting(Wednesday);
    // For the rows' intervals of 6 and 12, bound / 2 is the middle of a symmetric range and so
    // gives a spread of 0. That makes the due dates in the rows exact.
    SetRandomForTesting([](int bound) { return bound / 2; });
    const Bookmark b = note(iterations, easiness, lastInterval);
    const TDateTime oldDue = Items().GetDueDate(b);

    QCOMPARE(Items().GradeItem(b, grade), passed);
    const NoteRecord &r = Items().Table().record(b);
    QCOMPARE(r.iterations, newIterations);
    QCOMPARE(r.status, newStatus);
    QCOMPARE(r.lastGrade, newGrade);
    // A row value of -1 means lastInterval must keep the value the note started with.
    QCOMPARE(r.lastInterval, newInterval < 0 ? lastInterval : newInterval);
    if (std::isnan(newDue))
        QCOMPARE(r.dueDate, oldDue);
    else
        QCOMPARE(r.dueDate, Wednesday + newDue);
    // Easiness is checked against NextEasiness itself, with out-of-range grades scored as 4. So
    // completed notes and restarted notes also get their easiness updated.
    const int q = grade < 0 || grade > 5 ? 4 : grade;
    QCOMPARE(r.easiness, double(TItems::NextEasiness(float(easiness), q)));
}

void TestScheduling::restartAndPostpone()
{
    AppFolderFixture folder;
    const Bookmark completed = note(9, 2.5, 50, StatusCompleted);
    const TDateTime oldDue = Items().GetDueDate(completed);
    // Postponing a completed note leaves its due date as it was.
    Items().PostponeItem(completed);
    QCOMPARE(Items().GetDueDate(completed), oldDue);

    const Bookmark overdue = note(3, 2.5, 12);
    Items().PostponeItem(overdue);
    // An overdue note moves to one day from now, not one day after its old due date, and it keeps
    // its iteration count.
    QCOMPARE(Items().GetDueDate(overdue), Wednesday + 1);
    QCOMPARE(Items().GetIterations(overdue), 3);

    // Restarting makes the note active at iteration 1 and due in ten minutes, and keeps its last
    // interval of 50.
    Items().RestartItem(completed, 2.5f);
    QCOMPARE(Items().GetStatus(completed), StatusActive);
    QCOMPARE(Items().GetIterations(completed), 1);
    QCOMPARE(Items().GetDueDate(completed), Wednesday + 10.0 / 1440);
    QCOMPARE(Items().Table().record(completed).lastInterval, 50);
}

void TestScheduling::dueGroups_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QDateTime>("due");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("group");
    const QDateTime wednesday(QDate(2026, 12, 16), QTime(10, 30));
    const QDateTime saturday(QDate(2026, 12, 19), QTime(23, 59, 59));
    const QDateTime sunday(QDate(2026, 12, 20), QTime(0, 0));
    // Builds a time on the given day of the same month as the three times above, at noon unless
    // hours and minutes are given.
    auto at = [](int day, int h = 12, int m = 0) { return QDateTime(QDate(2026, 12, day), QTime(h, m)); };
    // From Wednesday, weeks run Monday to Sunday. Anything up to the end of today is Due, 23:59
    // today included, and the next day is Tomorrow. The rest of the week up to Sunday 23:59 is
    // This week, the following Monday to Sunday is Next week, and from the Monday after that it is
    // Later.
    QTest::addRow("wed: yesterday") << wednesday << at(15) << 1 << GroupDue;
    QTest::addRow("wed: 00:00 today") << wednesday << at(16, 0) << 1 << GroupDue;
    QTest::addRow("wed: 23:59 today") << wednesday << at(16, 23, 59) << 1 << GroupDue;
    QTest::addRow("wed: thursday 00:00") << wednesday << at(17, 0) << 1 << GroupTomorrow;
    QTest::addRow("wed: friday") << wednesday << at(18) << 1 << GroupThisWeek;
    QTest::addRow("wed: sunday 23:59") << wednesday << at(20, 23, 59) << 1 << GroupThisWeek;
    QTest::addRow("wed: next monday") << wednesday << at(21, 0) << 1 << GroupNextWeek;
    QTest::addRow("wed: next sunday") << wednesday << at(27, 23, 59) << 1 << GroupNextWeek;
    QTest::addRow("wed: the monday after") << wednesday << at(28, 0) << 1 << GroupLater;
    // Status 2 and status 0 are Completed whatever the date, even one long past.
    QTest::addRow("wed: completed, long ago") << wednesday << at(1) << 2 << GroupCompleted;
    QTest::addRow("wed: no status") << wednesday << at(16) << 0 << GroupCompleted;
    // From Saturday 23:59:59, Sunday 00:00, one second later, is Tomorrow rather than This week,
    // and Monday already starts Next week.
    QTest::addRow("sat: sunday is tomorrow") << saturday << at(20, 0) << 1 << GroupTomorrow;
    QTest::addRow("sat: monday") << saturday << at(21) << 1 << GroupNextWeek;
    QTest::addRow("sat: next sunday") << saturday << at(27) << 1 << GroupNextWeek;
    QTest::addRow("sat: the monday after") << saturday << at(28) << 1 << GroupLater;
    // From Sunday, Monday is Tomorrow even though it starts the next week, and Tuesday is Next
    // week.
    QTest::addRow("sun: monday is tomorrow") << sunday << at(21, 0) << 1 << GroupTomorrow;
    QTest::addRow("sun: tuesday") << sunday << at(22) << 1 << GroupNextWeek;
    QTest::addRow("sun: next sunday") << sunday << at(27, 23, 59) << 1 << GroupNextWeek;
    QTest::addRow("sun: the monday after") << sunday << at(28, 0) << 1 << GroupLater;
    // A time on the previous day, however late, is Due.
    QTest::addRow("sun: saturday was due") << sunday << at(19, 23, 59) << 1 << GroupDue;
}

void TestScheduling::dueGroups()
{
    QFETCH(QDateTime, now);
    QFETCH(QDateTime, due);
    QFETCH(int, status);
    QFETCH(int, group);
    AppFolderFixture folder;
    SetNowForTesting(ToDateTime(now));
    // The static group and the store's IsDue must agree. IsDue holds exactly for the Due group, so
    // a completed note past its date is not due.
    QCOMPARE(TItems::GetDueGroup(ToDateTime(due), status), group);
    const Bookmark b = note(1, 2.5, 0, status);
    Items().Table().record(b).dueDate = ToDateTime(due);
    QCOMPARE(Items().IsDue(b), group == GroupDue);
}

void TestScheduling::cellTexts()
{
    AppFolderFixture folder;
    // Only the Due and Completed groups have a caption; group numbers 1 and 8 give empty captions.
    QCOMPARE(TItems::DueGroupCaption(GroupDue), QStringLiteral("Due"));
    QCOMPARE(TItems::DueGroupCaption(GroupCompleted), QStringLiteral("Completed"));
    QCOMPARE(TItems::DueGroupCaption(1), QString());
    QCOMPARE(TItems::DueGroupCaption(8), QString());
    // The third argument adds the count in brackets for Tomorrow, while Due shows its count even
    // without it. In the due-date column, a group row is blank.
    QCOMPARE(GroupRowText(GroupTomorrow, 3, false), QStringLiteral("Tomorrow"));
    QCOMPARE(GroupRowText(GroupTomorrow, 3, true), QStringLiteral("Tomorrow (3)"));
    QCOMPARE(GroupRowText(GroupDue, 5, false), QStringLiteral("Due (5)"));
    QCOMPARE(GroupRowText(GroupDue, 5, true, ColumnTagDueDate), QString());

    // Maps category ids to names: the empty id reads "All" and any other id reads "Words".
    const auto names = [](const QString &id) { return id.isEmpty() ? QStringLiteral("All") : QStringLiteral("Words"); };
    const Bookmark active = note(1, 2.5, 0);
    Items().SetTitle(active, QStringLiteral("a title"));
    // 0.1 of a day after 10:30 is 12:54 on the same day, so the due date reads as "Today, ...".
    Items().Table().record(active).dueDate = Wednesday + 0.1;
    const Bookmark done = note(9, 2.5, 0, StatusCompleted);
    Items().SetCategoryId(done, QStringLiteral("cat0000001"));
    QCOMPARE(NoteRowText(active, ColumnTagNote, names), QStringLiteral("a title"));
    QCOMPARE(NoteRowText(active, ColumnTagDueDate, names), FormatRelativeDate(Wednesday + 0.1));
    QVERIFY(NoteRowText(active, ColumnTagDueDate, names).startsWith(QLatin1String("Today, ")));
    QCOMPARE(NoteRowText(active, ColumnTagCategory, names), QStringLiteral("All"));
    // A completed note shows no due date.
    QCOMPARE(NoteRowText(done, ColumnTagDueDate, names), QString());
    QCOMPARE(NoteRowText(done, ColumnTagCategory, names), QStringLiteral("Words"));
}

QTEST_GUILESS_MAIN(TestScheduling)
#include "test_scheduling.moc"
