// The status bar's counts of the day, kept note by note as notes change.
#include "today_counts.h"

#include "clock.h"
#include "items.h"
#include "notes_table.h"

#include <utility>

TodayCounts TodayCounter::counts(const NotesTable &table)
{
    if (Today() != m_day) {
        recount(table);
        return m_counts;
    }
    for (const Bookmark b : std::exchange(m_dirty, {})) {
        Share &share = shareOf(b);
        if (share.dirtyGeneration == b.generation)
            share.dirtyGeneration = 0;
        const bool live = table.isValid(b);
        // A live note takes its slot over from whatever was counted there before it.
        if (live || share.generation == b.generation) {
            add(share.flags, -1);
            share.flags = 0;
        }
        if (live) {
            share.generation = b.generation;
            share.flags = weigh(table.record(b));
            add(share.flags, 1);
        }
    }
    // Notes came or went without a touch, as when the table was replaced whole.
    if (m_countedNotes != table.count())
        recount(table);
    return m_counts;
}

void TodayCounter::recount(const NotesTable &table)
{
    m_day = Today();
    m_clock = DueGroupClock();
    if (m_gradedDay != m_day)
        m_graded.clear();
    m_counts = TodayCounts();
    m_countedNotes = 0;
    m_shares.clear();
    m_dirty.clear();
    for (const Bookmark b : table) {
        Share &share = shareOf(b);
        share.generation = b.generation;
        share.flags = weigh(table.record(b));
        add(share.flags, 1);
    }
}

void TodayCounter::touch(Bookmark b)
{
    Share &share = shareOf(b);
    if (share.dirtyGeneration == b.generation)
        return;
    share.dirtyGeneration = b.generation;
    m_dirty.push_back(b);
}

void TodayCounter::noteGraded(const QString &uniqueId, double day)
{
    if (day != m_gradedDay) {
        m_graded.clear();
        m_gradedDay = day;
    }
    m_graded.insert(uniqueId);
}

void TodayCounter::forgetGraded(const QString &uniqueId)
{
    m_graded.remove(uniqueId);
}

void TodayCounter::reset()
{
    m_graded.clear();
    m_dirty.clear();
    m_shares.clear();
    m_day = -1;
}

// The table keeps no review date, so today's grades are read off the
// schedule a grade leaves: a pass puts the due date lastInterval days after
// the grade, a fail ten minutes after it. Blind to a note completed in an
// earlier session (a completion leaves the schedule as it was) and fooled by
// a postponement, which moves the due date but not the interval: a note
// passed yesterday at one day and postponed today counts, one passed today
// and then postponed does not, unless graded in this session.
bool TodayCounter::reviewedToday(const NoteRecord &r) const
{
    if (!m_graded.isEmpty() && m_graded.contains(r.uniqueId))
        return true;
    if (r.status != StatusActive)
        return false;
    if (r.iterations >= 2 && r.lastInterval >= 1)
        return DateOf(r.dueDate - r.lastInterval) == m_day;
    if (r.iterations == 1 && r.lastGrade < 3)
        return DateOf(r.dueDate - RestartDelay) == m_day;
    return false;
}

quint8 TodayCounter::weigh(const NoteRecord &r) const
{
    if (r.categoryId == TrashCategoryId)
        return Counted;
    quint8 flags = Counted;
    const int group = m_clock.group(r.dueDate, r.status);
    if (group == GroupDue)
        flags |= DueNow;
    else if (group == GroupTomorrow)
        flags |= DueTomorrow;
    if (reviewedToday(r))
        flags |= Reviewed;
    return flags;
}

void TodayCounter::add(quint8 flags, qsizetype sign)
{
    if (flags & Counted)
        m_countedNotes += sign;
    if (flags & DueNow)
        m_counts.dueNow += sign;
    if (flags & DueTomorrow)
        m_counts.dueTomorrow += sign;
    if (flags & Reviewed)
        m_counts.reviewedToday += sign;
}

TodayCounter::Share &TodayCounter::shareOf(Bookmark b)
{
    if (b.slot > m_shares.size())
        m_shares.resize(b.slot);
    return m_shares[b.slot - 1];
}
