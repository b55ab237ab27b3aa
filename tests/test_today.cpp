/*
 * Checks the today counts that Items() keeps up to date: notes due today, notes reviewed today and
 * notes due tomorrow. The counts must follow notes as they are graded, added, deleted, moved to or
 * from the Trash, postponed, restarted or given a new schedule. The file also checks the grade
 * undo. init gives every test an empty table and a clock fixed at Wednesday 10:30, and Collection
 * fills it with one note of each kind. The tests compare the kept counts with fixed numbers and,
 * through RecountToday, with a fresh count. Times are TDateTime day numbers, so adding 1 moves a
 * day and 0.1 moves 2.4 hours.
 */
#include "app_folder_fixture.h"
#include "clock.h"
#include "items.h"

#include <QTest>

#include <cstring>

namespace {

// Wednesday 16 December 2026, 10:30.
const TDateTime Wednesday = ToDateTime(QDateTime(QDate(2026, 12, 16), QTime(10, 30)));
// The category every Collection note uses, except those put in the Trash.
const QString Category = QStringLiteral("cat0000001");

// Adds a note titled "n" and writes a changed copy of its schedule back through SetSchedule; by
// default the note is active, seen once, with a last interval of 0 and a passing last grade of 4.
Bookmark note(const QString &category, TDateTime due, int iterations = 1, int lastInterval = 0, int lastGrade = 4,
              int status = StatusActive)
{
    const Bookmark b = Items().AddItem(category, QStringLiteral("n"), QByteArray());
    NoteRecord schedule = Items().Table().record(b);
    schedule.dueDate = due;
    schedule.iterations = iterations;
    schedule.lastInterval = lastInterval;
    schedule.lastGrade = lastGrade;
    schedule.status = status;
    Items().SetSchedule(b, schedule);
    return b;
}

// One note of each kind the counts tell apart.
struct Collection
{
    Collection()
    {
        // Due dates are days from Wednesday 10:30: -3 is Sunday, +0.2 is 15:18 today, and +1 and
        // +2 fall on Thursday and Friday.
        overdue = note(Category, Wednesday - 3);
        dueLaterToday = note(Category, Wednesday + 0.2);
        tomorrow = note(Category, Wednesday + 1);
        friday = note(Category, Wednesday + 2);
        // The completed note and the trashed note are both due in the past but must count nowhere.
        completed = note(Category, Wednesday - 1, 9, 40, 4, StatusCompleted);
        trashedDue = note(TrashCategoryId, Wednesday - 1);
        // Passed at 8:06 today for six days, failed at 8:42 today.
        passedToday = note(Category, Wednesday - 0.1 + 6, 3, 6);
        // 0.075 days is 1 h 48 min, so the failed grade of 2 was given at 8:42, and the note comes
        // back RestartDelay after it.
        failedToday = note(Category, Wednesday - 0.075 + RestartDelay, 1, 0, 2);
        // Due now after a one-day interval, so its review fell yesterday: it counts as due, not as
        // reviewed today.
        passedYesterday = note(Category, Wednesday, 3, 1);
        // Reviewed today like passedToday, but in the Trash, so it is not one of the two reviewed.
        trashedPassedToday = note(TrashCategoryId, Wednesday - 0.1 + 6, 3, 6);
        // Failed at 23:55 yesterday, back at 0:05 today.
        failedLastNight = note(Category, Wednesday - 0.4375 + 5.0 / 1440, 1, 0, 1);
        // Eighth iteration after a 30-day interval; the tests below complete it with one more good
        // grade.
        nearlyDone = note(Category, Wednesday - 2, 8, 30);
    }

    Bookmark overdue, dueLaterToday, tomorrow, friday, completed, trashedDue, passedToday, failedToday, passedYesterday,
        trashedPassedToday, failedLastNight, nearlyDone;

    // Due: overdue, dueLaterToday, failedToday, passedYesterday, failedLastNight, nearlyDone.
    static constexpr TodayCounts Counts = {6, 2, 1};
};

// The counts kept along beside the same counted afresh.
void compareWithRecount()
{
    // The counts kept through the changes are compared with those RecountToday rebuilds from the
    // table, so no change may leave the kept counts stale.
    const TodayCounts kept = Items().TodayCountsNow();
    Items().RecountToday();
    QCOMPARE(kept, Items().TodayCountsNow());
}

// Each change the counts must follow; apply makes one of them against a Collection.
enum class Change {
    Pass,
    Fail,
    Complete,
    GradeAgain,
    Add,
    DeleteDue,
    DeleteReviewed,
    DeleteThenAddInItsPlace,
    ToTrash,
    FromTrash,
    ReviewedFromTrash,
    Postpone,
    Restart,
    Import,
    UndoPass,
    UndoComplete,
};

void apply(Change change, const Collection &c)
{
    switch (change) {
    case Change::Pass:
        Items().GradeItem(c.overdue, 4);
        break;
    case Change::Fail:
        Items().GradeItem(c.overdue, 1);
        break;
    case Change::Complete:
        Items().GradeItem(c.nearlyDone, 5);
        break;
    // failedToday is already counted as reviewed today, so its second grade must not count it
    // again.
    case Change::GradeAgain:
        Items().GradeItem(c.failedToday, 4);
        break;
    case Change::Add:
        Items().AddItem(Category, QStringLiteral("new"), QByteArray());
        break;
    case Change::DeleteDue:
        Items().DeleteItem(c.overdue);
        break;
    case Change::DeleteReviewed:
        Items().DeleteItem(c.passedToday);
        break;
    // The row depends on the new note taking the freed slot, and the counts must still treat it as
    // a new note, not the deleted one.
    case Change::DeleteThenAddInItsPlace: {
        Items().DeleteItem(c.dueLaterToday);
        const Bookmark added = Items().AddItem(Category, QStringLiteral("new"), QByteArray());
        QCOMPARE(added.slot, c.dueLaterToday.slot);
        break;
    }
    case Change::ToTrash:
        Items().SetCategoryId(c.overdue, TrashCategoryId);
        break;
    case Change::FromTrash:
        Items().SetCategoryId(c.trashedDue, Category);
        break;
    case Change::ReviewedFromTrash:
        Items().SetCategoryId(c.trashedPassedToday, Category);
        break;
    case Change::Postpone:
        Items().PostponeItem(c.overdue);
        break;
    case Change::Restart:
        Items().RestartItem(c.tomorrow, 2.5f);
        break;
    case Change::Import: {
        NoteRecord schedule = Items().Table().record(c.friday);
        // Sets a due date outside the grading path, moving friday into the past.
        schedule.dueDate = Wednesday - 1;
        Items().SetSchedule(c.friday, schedule);
        break;
    }
    case Change::UndoPass:
        // The grade is undone straight away, and UndoGrade returns the note it restored.
        Items().GradeItem(c.overdue, 4);
        QCOMPARE(Items().UndoGrade(), c.overdue);
        break;
    case Change::UndoComplete:
        Items().GradeItem(c.nearlyDone, 5);
        QCOMPARE(Items().UndoGrade(), c.nearlyDone);
        break;
    }
}

// Compares raw bytes, so two doubles match only when identical, unlike QCOMPARE's fuzzy compare of
// floating-point values; 0.0 and -0.0 differ here.
bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Every schedule field plus present, title and uniqueId must match, with the due date and easiness
// compared through sameBits.
void compareSchedules(const NoteRecord &r, const NoteRecord &expected)
{
    QVERIFY(sameBits(r.dueDate, expected.dueDate));
    QVERIFY(sameBits(r.easiness, expected.easiness));
    QCOMPARE(r.iterations, expected.iterations);
    QCOMPARE(r.lastGrade, expected.lastGrade);
    QCOMPARE(r.status, expected.status);
    QCOMPARE(r.lastInterval, expected.lastInterval);
    QCOMPARE(r.present, expected.present);
    QCOMPARE(r.title, expected.title);
    QCOMPARE(r.uniqueId, expected.uniqueId);
}

} // namespace

// Found by QCOMPARE beside the type.
char *toString(const TodayCounts &c);
// Prints the counts as, for example, "due 6, reviewed 2, tomorrow 1" when a QCOMPARE on them
// fails.
char *toString(const TodayCounts &c)
{
    return QTest::toString(
        QStringLiteral("due %1, reviewed %2, tomorrow %3").arg(c.dueNow).arg(c.reviewedToday).arg(c.dueTomorrow));
}

// Lets Change be carried in a QTest data column.
Q_DECLARE_METATYPE(Change)

class TestToday : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test function, so every Collection's dates are measured from the same
    // moment in an empty table.
    void init()
    {
        Items().CreateTable();
        SetNowForTesting(Wednesday);
    }

    void countsAfterLoad();
    void changesMoveTheCounts_data();
    void changesMoveTheCounts();
    void reviewedTodaySurvivesAReload();
    void theNextDayStartsAfresh();
    void undoGivesTheScheduleBack_data();
    void undoGivesTheScheduleBack();
    void undoWalksBackTwentyGrades();
    void undoPassesOverDeletedNotes();
    void undoneGradesLeaveReviewedToday();
};

void TestToday::countsAfterLoad()
{
    AppFolderFixture folder;
    Collection c;
    QCOMPARE(Items().TodayCountsNow(), Collection::Counts);
    // Compact must leave the notes where Load finds them: the emptied table counts nothing, and
    // the loaded one gives back the Collection counts.
    Items().Compact();
    Items().CreateTable();
    QCOMPARE(Items().TodayCountsNow(), TodayCounts());
    Items().Load();
    QCOMPARE(Items().TodayCountsNow(), Collection::Counts);
}

void TestToday::changesMoveTheCounts_data()
{
    QTest::addColumn<Change>("change");
    QTest::addColumn<int>("dueNow");
    QTest::addColumn<int>("reviewedToday");
    QTest::addColumn<int>("dueTomorrow");
    // From {6, 2, 1}, a pass moves overdue from due to reviewed.
    QTest::addRow("grade passed, back in six days") << Change::Pass << 5 << 3 << 1;
    // A fail keeps overdue due later today but still adds it to reviewed.
    QTest::addRow("grade failed, back in ten minutes") << Change::Fail << 6 << 3 << 1;
    QTest::addRow("grade completing the note") << Change::Complete << 5 << 3 << 1;
    QTest::addRow("second grade of a note reviewed today") << Change::GradeAgain << 5 << 2 << 1;
    // An added note counts as due tomorrow; deleting or trashing a note takes it out of whichever
    // count held it, and leaving the Trash puts it back.
    QTest::addRow("note added") << Change::Add << 6 << 2 << 2;
    QTest::addRow("due note deleted") << Change::DeleteDue << 5 << 2 << 1;
    QTest::addRow("reviewed note deleted") << Change::DeleteReviewed << 6 << 1 << 1;
    QTest::addRow("note added in a deleted note's slot") << Change::DeleteThenAddInItsPlace << 5 << 2 << 2;
    QTest::addRow("due note to the Trash") << Change::ToTrash << 5 << 2 << 1;
    QTest::addRow("due note from the Trash") << Change::FromTrash << 7 << 2 << 1;
    QTest::addRow("reviewed note from the Trash") << Change::ReviewedFromTrash << 6 << 3 << 1;
    // Postponing overdue moves it to tomorrow, and restarting the Thursday note makes it due
    // today.
    QTest::addRow("postponed") << Change::Postpone << 5 << 2 << 2;
    QTest::addRow("restarted") << Change::Restart << 7 << 2 << 0;
    QTest::addRow("schedule imported") << Change::Import << 7 << 2 << 1;
    // An undone grade restores the counts too, reviewed today included, back to {6, 2, 1}.
    QTest::addRow("pass undone") << Change::UndoPass << 6 << 2 << 1;
    QTest::addRow("completing grade undone") << Change::UndoComplete << 6 << 2 << 1;
}

void TestToday::changesMoveTheCounts()
{
    QFETCH(Change, change);
    QFETCH(int, dueNow);
    QFETCH(int, reviewedToday);
    QFETCH(int, dueTomorrow);
    AppFolderFixture folder;
    const Collection c;
    // Every row starts from the same counts, so each row's numbers show only the effect of its
    // change.
    QCOMPARE(Items().TodayCountsNow(), Collection::Counts);

    apply(change, c);
    QCOMPARE(Items().TodayCountsNow(), (TodayCounts {dueNow, reviewedToday, dueTomorrow}));
    compareWithRecount();
}

void TestToday::reviewedTodaySurvivesAReload()
{
    AppFolderFixture folder;
    const Collection c;
    Items().Compact();
    Items().GradeItem(c.overdue, 4);
    Items().GradeItem(c.dueLaterToday, 0);
    Items().GradeItem(c.nearlyDone, 4);
    // overdue and nearlyDone leave the due count, while dueLaterToday fails with grade 0 and stays
    // due; all three join the two notes already reviewed.
    QCOMPARE(Items().TodayCountsNow(), (TodayCounts {4, 5, 1}));
    // The grades go to the journal, read back at the load.
    Items().Save();
    QVERIFY(Items().HasJournal());

    // A fresh table loaded from the folder, so the counts are rebuilt from what was saved and
    // journalled.
    Items().CreateTable();
    Items().Load();
    // The completed note's grade left no trace in its schedule.
    QCOMPARE(Items().TodayCountsNow(), (TodayCounts {4, 4, 1}));
    // The load does not read undo history back.
    QVERIFY(!Items().CanUndoGrade());
}

void TestToday::theNextDayStartsAfresh()
{
    AppFolderFixture folder;
    const Collection c;
    Items().GradeItem(c.overdue, 4);
    Items().GradeItem(c.nearlyDone, 4);
    QCOMPARE(Items().TodayCountsNow(), (TodayCounts {4, 4, 1}));

    // One day on, Wednesday's reviews no longer count and Thursday's notes become due now.
    SetNowForTesting(Wednesday + 1);
    // Due now: dueLaterToday, tomorrow, failedToday, passedYesterday, failedLastNight; friday tomorrow.
    QCOMPARE(Items().TodayCountsNow(), (TodayCounts {5, 0, 1}));
    compareWithRecount();
    // Grading a due note moves it from due to reviewed, as it did on the first day.
    Items().GradeItem(c.tomorrow, 4);
    QCOMPARE(Items().TodayCountsNow(), (TodayCounts {4, 1, 1}));

    // A grade completing a note after the next midnight, before the counts
    // were looked at that day, counts for that day.
    SetNowForTesting(Wednesday + 2);
    Items().GradeItem(c.overdue, 4);
    // Grades until the note completes, eleven grades at most, so a note that never completes fails
    // the check below instead of looping.
    for (int i = 0; Items().GetStatus(c.overdue) != StatusCompleted && i < 10; ++i)
        Items().GradeItem(c.overdue, 4);
    QCOMPARE(Items().GetStatus(c.overdue), StatusCompleted);
    // However many grades it took, the note counts once.
    QCOMPARE(Items().TodayCountsNow().reviewedToday, 1);
}

void TestToday::undoGivesTheScheduleBack_data()
{
    QTest::addColumn<int>("iterations");
    QTest::addColumn<int>("status");
    // absent is a bit mask over NoteColumn values whose columns the record loses before grading.
    QTest::addColumn<quint16>("absent");
    QTest::addColumn<int>("grade");
    const quint16 none = 0;
    QTest::addRow("pass") << 3 << StatusActive << none << 4;
    QTest::addRow("fail") << 5 << StatusActive << none << 1;
    QTest::addRow("completing grade") << 8 << StatusActive << none << 5;
    QTest::addRow("grade of a completed note") << 9 << StatusCompleted << none << 3;
    QTest::addRow("schedule columns without values")
        << 2 << StatusActive << quint16(1u << ColEasiness | 1u << ColLastGrade | 1u << ColLastInterval) << 4;
    // No schedule columns at all, with status 0.
    QTest::addRow("no schedule at all") << 0 << 0
                                        << quint16(1u << ColDueDate | 1u << ColEasiness | 1u << ColIterations
                                                   | 1u << ColLastGrade | 1u << ColStatus | 1u << ColLastInterval)
                                        << 2;
}

void TestToday::undoGivesTheScheduleBack()
{
    QFETCH(int, iterations);
    QFETCH(int, status);
    QFETCH(quint16, absent);
    QFETCH(int, grade);
    AppFolderFixture folder;
    // A second due note whose due date must come through the undo untouched.
    const Bookmark other = note(Category, Wednesday - 1);
    const Bookmark b = Items().AddItem(Category, QStringLiteral("graded"), QByteArray());
    // The record is changed in place through a reference, with no SetSchedule call.
    NoteRecord &r = Items().Table().record(b);
    r.dueDate = Wednesday - 1.3;
    r.easiness = 2.36;
    r.iterations = iterations;
    r.lastGrade = 3;
    r.status = status;
    r.lastInterval = 11;
    for (int col = 0; col < NoteColumnCount; ++col) {
        if (absent & (1u << col))
            r.clear(NoteColumn(col));
    }
    // Each cleared column gets a zero value, so before holds zeros there, the values the undone
    // record must show.
    if (!r.has(ColDueDate))
        r.dueDate = 0;
    if (!r.has(ColEasiness))
        r.easiness = 0;
    if (!r.has(ColLastGrade))
        r.lastGrade = 0;
    if (!r.has(ColLastInterval))
        r.lastInterval = 0;
    // A copy, so it keeps the schedule from before the grade.
    const NoteRecord before = r;

    Items().GradeItem(b, grade);
    // The grade must change easiness, so the bit-for-bit restore below is a real check.
    QVERIFY(!sameBits(Items().Table().record(b).easiness, before.easiness));
    // A Compact between grade and undo, which the undo must survive.
    Items().Compact();
    QVERIFY(Items().CanUndoGrade());
    QCOMPARE(Items().UndoGradeTitle(), QStringLiteral("graded"));
    QCOMPARE(Items().UndoGrade(), b);
    compareSchedules(Items().Table().record(b), before);
    // compareSchedules leaves out the created date, so it is checked on its own.
    QCOMPARE(Items().Table().record(b).createdDate, before.createdDate);
    // The undo is a change to save.
    QCOMPARE(Items().UnsavedNoteCount(), 1);
    // One grade and one undo leave nothing to undo, and every undo accessor reports empty.
    QVERIFY(!Items().CanUndoGrade());
    QCOMPARE(Items().UndoGradeTitle(), QString());
    QVERIFY(Items().UndoGrade().isNull());
    QCOMPARE(Items().GetDueDate(other), Wednesday - 1);
}

void TestToday::undoWalksBackTwentyGrades()
{
    AppFolderFixture folder;
    // Due yesterday; due two days ago after a six-day interval; and due three days ago after a
    // 50-day interval.
    const QList<Bookmark> notes = {note(Category, Wednesday - 1), note(Category, Wednesday - 2, 3, 6),
                                   note(Category, Wednesday - 3, 7, 50)};
    // 21 grades, each note graded seven times, passes and fails in turn.
    QList<Bookmark> graded;
    QList<NoteRecord> before;
    for (int i = 0; i < 21; ++i) {
        const Bookmark b = notes[i % 3];
        graded << b;
        before << Items().Table().record(b);
        // Grades run 3, 4, 5, 1, 4, 5, 3, 1, ...: every fourth is a fail of 1, and the others
        // cycle through 3 to 5.
        Items().GradeItem(b, i % 4 == 3 ? 1 : 3 + i % 3);
    }

    // Undo returns grades newest first: index 20 down to 1 is twenty undos, each record matching
    // its snapshot from just before that grade.
    for (int i = 20; i >= 1; --i) {
        QCOMPARE(Items().UndoGrade(), graded[i]);
        compareSchedules(Items().Table().record(graded[i]), before[i]);
    }
    // The first grade fell off the end.
    QVERIFY(!Items().CanUndoGrade());
    QVERIFY(Items().UndoGrade().isNull());
    // notes[0] was graded at i = 0 and i = 3, so undoing back to i = 3 leaves the state the first
    // grade made, one iteration more than at the start.
    compareSchedules(Items().Table().record(notes[0]), before[3]);
    QCOMPARE(Items().Table().record(notes[0]).iterations, before[0].iterations + 1);
    compareWithRecount();
}

void TestToday::undoPassesOverDeletedNotes()
{
    AppFolderFixture folder;
    const Bookmark first = note(Category, Wednesday - 1);
    const Bookmark kept = note(Category, Wednesday - 1);
    Items().SetTitle(kept, QStringLiteral("kept"));
    const NoteRecord keptBefore = Items().Table().record(kept);
    // The grades go first, kept, first, so undo meets first's grade, then kept's, then first's
    // again.
    Items().GradeItem(first, 4);
    Items().GradeItem(kept, 4);
    Items().GradeItem(first, 4);
    Items().DeleteItem(first);
    // A note in the deleted note's slot is not the note graded.
    Items().AddItem(Category, QStringLiteral("new"), QByteArray());

    // Both of first's grades, the newest and the oldest, are passed over because first is deleted,
    // and the new note in its slot is not taken for it.
    QVERIFY(Items().CanUndoGrade());
    QCOMPARE(Items().UndoGradeTitle(), QStringLiteral("kept"));
    QCOMPARE(Items().UndoGrade(), kept);
    compareSchedules(Items().Table().record(kept), keptBefore);
    QVERIFY(!Items().CanUndoGrade());
    QVERIFY(Items().UndoGrade().isNull());
}

void TestToday::undoneGradesLeaveReviewedToday()
{
    AppFolderFixture folder;
    // The same schedule as nearlyDone, so one grade of 4 completes it.
    const Bookmark b = note(Category, Wednesday - 2, 8, 30);
    // Completed, then graded again: only this session knows of either grade.
    Items().GradeItem(b, 4);
    Items().GradeItem(b, 4);
    // Two grades of the same note count it once.
    QCOMPARE(Items().TodayCountsNow().reviewedToday, 1);
    QCOMPARE(Items().UndoGrade(), b);
    QVERIFY(Items().IsCompleted(b));
    // Undoing the second grade leaves the completing one, which still counts as today's review.
    QCOMPARE(Items().TodayCountsNow().reviewedToday, 1);
    QCOMPARE(Items().UndoGrade(), b);
    QVERIFY(!Items().IsCompleted(b));
    // With both grades undone the note is back as it was: due, not reviewed, and nothing due
    // tomorrow.
    QCOMPARE(Items().TodayCountsNow(), (TodayCounts {1, 0, 0}));
}

QTEST_GUILESS_MAIN(TestToday)
#include "test_today.moc"
