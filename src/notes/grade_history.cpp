// Taking grades back, newest first.
#include "grade_history.h"

void GradeHistory::record(Bookmark note, const NoteRecord &before, double day)
{
    // Newest goes at the back. The 21st grade pushes the oldest out of the front, keeping Depth
    // entries.
    m_grades.push_back({note, before, day});
    if (size() > Depth)
        m_grades.pop_front();
}

const GradeRecord *GradeHistory::latest(const NotesTable &table) const
{
    // Grades of deleted notes are passed over but kept here, unlike in take.
    for (auto it = m_grades.rbegin(); it != m_grades.rend(); ++it) {
        if (table.isValid(it->note))
            return &*it;
    }
    return nullptr;
}

std::optional<GradeRecord> GradeHistory::take(const NotesTable &table)
{
    while (!m_grades.empty()) {
        GradeRecord grade = std::move(m_grades.back());
        m_grades.pop_back();
        if (table.isValid(grade.note))
            return grade;
    }
    return std::nullopt;
}

bool GradeHistory::holdsGradeOf(const QString &uniqueId, double day) const
{
    for (const GradeRecord &grade : m_grades) {
        // Matched by id and exact day value, not by bookmark.
        if (grade.day == day && grade.before.uniqueId == uniqueId)
            return true;
    }
    return false;
}

void RestoreSchedule(NoteRecord &to, const NoteRecord &from)
{
    to.dueDate = from.dueDate;
    to.easiness = from.easiness;
    to.iterations = from.iterations;
    to.lastGrade = from.lastGrade;
    to.status = from.status;
    to.lastInterval = from.lastInterval;
    // Schedule bits come from `from`, and all other presence bits stay as `to` had them.
    to.present = quint16((to.present & ~ScheduleColumns) | (from.present & ScheduleColumns));
}
