#pragma once

#include "bookmark.h"
#include "notes_table.h"

#include <deque>
#include <optional>

// One grade as it can be taken back: the note, and its record as it was
// before the grade.
struct GradeRecord
{
    Bookmark note;
    NoteRecord before;
    double day = 0; // the day of the grade
};

// The last grades of the session, newest last.
class GradeHistory
{
public:
    static constexpr qsizetype Depth = 20;

    void record(Bookmark note, const NoteRecord &before, double day);
    // The newest grade of a note that still exists, or none.
    const GradeRecord *latest(const NotesTable &table) const;
    // Takes the newest grade of a note that still exists off the history,
    // dropping on the way those of notes deleted since.
    std::optional<GradeRecord> take(const NotesTable &table);
    bool holdsGradeOf(const QString &uniqueId, double day) const;
    qsizetype size() const { return qsizetype(m_grades.size()); }
    void clear() { m_grades.clear(); }

private:
    std::deque<GradeRecord> m_grades;
};

// The columns a grade changes, one bit each as in NoteRecord::present.
inline constexpr quint16 ScheduleColumns = (1u << ColDueDate) | (1u << ColEasiness) | (1u << ColIterations)
    | (1u << ColLastGrade) | (1u << ColStatus) | (1u << ColLastInterval);

// Puts the schedule of `from` on `to` exactly: due date, easiness,
// iterations, last grade, status and last interval, each with or without
// its value as `from` has it.
void RestoreSchedule(NoteRecord &to, const NoteRecord &from);
