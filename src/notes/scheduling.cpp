// When a note comes back: easiness, intervals, grading and its undo, restart, postpone.
#include "items.h"

#include "clock.h"
#include "options.h"
#include "random.h"

#include <cmath>
#include <limits>

namespace {

int clampToInt(double days)
{
    if (!(days > std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    if (!(days < std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return int(days);
}

} // namespace

float TItems::NextEasiness(float easiness, int grade)
{
    const double q = grade;
    const double x = double(easiness) - 0.8 + 0.28 * q - 0.02 * q * q;
    const float rounded = float(x);
    // The floor is compared with the 8-byte 1.3 and stored as the 32-bit 1.3.
    return double(rounded) < 1.3 ? float(1.3) : rounded;
}

int TItems::NextInterval(int iteration, float easiness, int lastInterval)
{
    if (iteration == 1)
        return 1;
    if (iteration == 2)
        return 6;
    // From the last interval less one day, so 6 days at 2.5 give 12, not 15.
    return clampToInt(std::trunc((double(lastInterval) - 1.0) * double(easiness)));
}

int TItems::IntervalSpread(int interval)
{
    if (interval == 0)
        return 0;
    if (interval == 1)
        return RandomInt(2);
    if (interval <= 10) // 2 to 10, and any negative interval
        return RandomInt(3) - 1;
    if (interval <= 60)
        return RandomInt(7) - 3;
    const int k = interval / 50;
    return RandomInt(2 * k + 1) - k;
}

bool TItems::GradeItem(Bookmark b, int grade)
{
    const ChangeBatch batch(*this);
    NoteRecord &r = cdsItems.record(b);
    Touch(b);
    const double today = Today();
    m_grades.record(b, r, today);
    m_today.noteGraded(r.uniqueId, today);
    const int q = grade < 0 || grade > 5 ? 4 : grade;
    const int n = r.iterations;
    const float easiness = NextEasiness(float(r.easiness), q);
    r.easiness = double(easiness);
    r.mark(ColEasiness);
    const int lastInterval = r.lastInterval;
    r.lastGrade = q;
    r.mark(ColLastGrade);

    const int maxIterations = Options().MaxIterations;
    if (qint64(n) + 1 >= maxIterations) {
        // Completed whatever the grade; the schedule stays as it was.
        r.iterations = maxIterations;
        r.status = StatusCompleted;
        r.mark(ColIterations);
        r.mark(ColStatus);
    } else if (q < 3) {
        RestartItem(b, easiness);
    } else {
        const int next = n + 1;
        int interval = NextInterval(next, easiness, lastInterval);
        interval = clampToInt(double(interval) + IntervalSpread(interval));
        r.dueDate = Now() + interval;
        r.iterations = next;
        r.lastInterval = interval;
        r.mark(ColDueDate);
        r.mark(ColIterations);
        r.mark(ColLastInterval);
    }
    return q >= 3;
}

bool TItems::CanUndoGrade() const
{
    return m_grades.latest(cdsItems) != nullptr;
}

QString TItems::UndoGradeTitle() const
{
    const GradeRecord *grade = m_grades.latest(cdsItems);
    return grade ? cdsItems.record(grade->note).title : QString();
}

Bookmark TItems::UndoGrade()
{
    const ChangeBatch batch(*this);
    const std::optional<GradeRecord> grade = m_grades.take(cdsItems);
    if (!grade)
        return Bookmark();
    Touch(grade->note);
    RestoreSchedule(cdsItems.record(grade->note), grade->before);
    // Still reviewed today while an earlier grade of today stays to be taken back.
    const QString &id = grade->before.uniqueId;
    if (!m_grades.holdsGradeOf(id, Today()))
        m_today.forgetGraded(id);
    return grade->note;
}

// The easiness is left as it is: grading has stored it already, and a restart
// from the list keeps what the note's history taught about its difficulty.
void TItems::RestartItem(Bookmark b, [[maybe_unused]] float easiness)
{
    const ChangeBatch batch(*this);
    NoteRecord &r = cdsItems.record(b);
    Touch(b);
    r.iterations = 1;
    r.dueDate = Now() + RestartDelay;
    r.status = StatusActive;
    r.mark(ColIterations);
    r.mark(ColDueDate);
    r.mark(ColStatus);
}

void TItems::PostponeItem(Bookmark b)
{
    const ChangeBatch batch(*this);
    if (IsCompleted(b))
        return;
    NoteRecord &r = cdsItems.record(b);
    Touch(b);
    r.dueDate = Now() + 1.0;
    r.mark(ColDueDate);
}

void TItems::SetSchedule(Bookmark b, const NoteRecord &from)
{
    const ChangeBatch batch(*this);
    NoteRecord &r = cdsItems.record(b);
    Touch(b);
    RestoreSchedule(r, from);
    r.present = quint16(r.present | ScheduleColumns);
}
