// The status bar's counts of the day, kept note by note as notes change.
#include "today_counts.h"

#include "clock.h"
#include "items.h"
#include "notes_table.h"

#include <QHash>

#include <cmath>
#include <utility>

namespace {

// A due date's day as the counts key it; dates beyond any calendar clamp.
qint32 dayKey(TDateTime due)
{
    const double day = std::trunc(due);
    if (!(day > -2e9))
        return -2000000000;
    if (!(day < 2e9))
        return 2000000000;
    return qint32(day);
}

} // namespace

TodayCounts TodayCounter::counts(const NotesTable &table)
{
    const double today = Today();
    if (m_day < 0 || today < m_day) {
        // Never counted, or a clock set back: the reviews of "today" are not known.
        recount(table);
    } else if (today != m_day) {
        turnDay(today);
    }
    for (const Bookmark b : std::exchange(m_dirty, {})) {
        Share &share = shareOf(b);
        if (share.dirtyGeneration == b.generation)
            share.dirtyGeneration = 0;
        const bool live = table.isValid(b);
        // A live note takes its slot over from whatever was counted there before it.
        if (live || share.generation == b.generation) {
            add(share, -1);
            share.flags = 0;
        }
        if (live) {
            const Share weighed = weigh(table.record(b));
            share.generation = b.generation;
            share.flags = weighed.flags;
            share.dueDay = weighed.dueDay;
            add(share, 1);
        }
    }
    // Notes came or went without a touch, as when the table was replaced whole.
    if (m_countedNotes != table.count())
        recount(table);

    TodayCounts out;
    out.reviewedToday = m_reviewed;
    const qint32 day = qint32(m_day);
    for (auto it = m_dueByDay.cbegin(); it != m_dueByDay.cend() && it->first <= day + 1; ++it) {
        if (it->first <= day)
            out.dueNow += it->second;
        else
            out.dueTomorrow += it->second;
    }
    return out;
}

void TodayCounter::recount(const NotesTable &table)
{
    m_day = Today();
    if (m_gradedDay != m_day)
        m_graded.clear();
    m_reviewed = 0;
    m_countedNotes = 0;
    m_dueByDay.clear();
    m_shares.clear();
    m_shares.reserve(size_t(table.count()));
    m_dirty.clear();
    // Days gathered in a hash first: the ordered map takes each day once.
    QHash<qint32, qsizetype> dueByDay;
    for (const Bookmark b : table) {
        const Share weighed = weigh(table.record(b));
        Share &share = shareOf(b);
        share.generation = b.generation;
        share.flags = weighed.flags;
        share.dueDay = weighed.dueDay;
        ++m_countedNotes;
        if (share.flags & Reviewed)
            ++m_reviewed;
        if (share.flags & Due)
            ++dueByDay[share.dueDay];
    }
    for (auto it = dueByDay.cbegin(); it != dueByDay.cend(); ++it)
        m_dueByDay.emplace(it.key(), it.value());
}

void TodayCounter::turnDay(double today)
{
    // Due dates stay where they are, so the per-day numbers still hold; only
    // the reviews belong to the day before.
    m_day = today;
    // A grade given since midnight, before this first look, stays counted.
    if (m_gradedDay != today)
        m_graded.clear();
    m_reviewed = 0;
    for (Share &share : m_shares)
        share.flags &= quint8(~Reviewed);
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
    m_dueByDay.clear();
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
    // The moment of the grade falls on today: a range, as the midnight recount
    // weighs every note.
    auto today = [this](TDateTime graded) { return graded >= m_day && graded < m_day + 1; };
    if (r.iterations >= 2 && r.lastInterval >= 1)
        return today(r.dueDate - r.lastInterval);
    if (r.iterations == 1 && r.lastGrade < 3)
        return today(r.dueDate - RestartDelay);
    return false;
}

TodayCounter::Share TodayCounter::weigh(const NoteRecord &r) const
{
    Share share;
    share.flags = Counted;
    // The first character before the whole id: hardly a note is in the Trash.
    if (!r.categoryId.isEmpty() && r.categoryId.front() == TrashCategoryId.front() && r.categoryId == TrashCategoryId)
        return share;
    // Due now and due tomorrow as the list's groups have them (DueGroupClock).
    if (r.status == StatusActive) {
        share.flags |= Due;
        share.dueDay = dayKey(r.dueDate);
    }
    if (reviewedToday(r))
        share.flags |= Reviewed;
    return share;
}

void TodayCounter::add(const Share &share, qsizetype sign)
{
    if (share.flags & Counted)
        m_countedNotes += sign;
    if (share.flags & Reviewed)
        m_reviewed += sign;
    if (share.flags & Due) {
        const auto it = m_dueByDay.try_emplace(share.dueDay, 0).first;
        it->second += sign;
        if (it->second == 0)
            m_dueByDay.erase(it);
    }
}

TodayCounter::Share &TodayCounter::shareOf(Bookmark b)
{
    if (b.slot > m_shares.size())
        m_shares.resize(b.slot);
    return m_shares[b.slot - 1];
}
