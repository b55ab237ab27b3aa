#pragma once

#include "bookmark.h"

#include <QSet>
#include <QString>

#include <map>
#include <vector>

class NotesTable;
struct NoteRecord;

// The whole collection's day at a glance, the Trash's notes left out.
struct TodayCounts
{
    qsizetype dueNow = 0, reviewedToday = 0, dueTomorrow = 0;
    friend bool operator==(const TodayCounts &, const TodayCounts &) = default;
};

// Keeps TodayCounts up to date without walking the table: each note's share
// of the counts is remembered by its slot, and only the notes touched since
// the last look are weighed again. Active notes are counted by the day they
// fall due, so that the turn of the day moves the counts on from those
// per-day numbers and the notes' shares, never from the table.
class TodayCounter
{
public:
    // Weighs the touched notes again; moves on to today when the day has
    // changed since the last look, and counts afresh when the table holds
    // other notes than those counted.
    TodayCounts counts(const NotesTable &table);
    // Weighs every note of the table.
    void recount(const NotesTable &table);
    // The note is about to change or to go.
    void touch(Bookmark b);

    // The notes graded in this session today count as reviewed whatever
    // their schedule says, a completed note among them.
    void noteGraded(const QString &uniqueId, double day);
    void forgetGraded(const QString &uniqueId);
    // Another table: counted afresh at the next look, and without this
    // session's grades, which were of notes of the table before.
    void reset();

private:
    // What a note was counted with.
    enum : quint8 { Counted = 1, Due = 2, Reviewed = 4 };
    struct Share
    {
        quint32 generation = 0;
        // The generation waiting on the dirty list; 0 for none.
        quint32 dirtyGeneration = 0;
        qint32 dueDay = 0; // with Due: the day the note falls due
        quint8 flags = 0;
    };

    Share weigh(const NoteRecord &r) const;
    bool reviewedToday(const NoteRecord &r) const;
    void add(const Share &share, qsizetype sign);
    Share &shareOf(Bookmark b);
    // From the last day counted on to today: the reviews start again at none.
    void turnDay(double today);

    qsizetype m_reviewed = 0;
    qsizetype m_countedNotes = 0;
    // Active notes outside the Trash by the day they fall due.
    std::map<qint32, qsizetype> m_dueByDay;
    std::vector<Share> m_shares; // by slot
    std::vector<Bookmark> m_dirty;
    double m_day = -1; // no count yet
    QSet<QString> m_graded;
    double m_gradedDay = -1;
};
