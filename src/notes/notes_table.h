#pragma once

#include "bookmark.h"
#include "date_time.h"

#include <QByteArray>
#include <QSet>
#include <QString>

#include <functional>
#include <vector>

class NotesById;

// The columns of the notes table, in their order in the table file.
enum NoteColumn : int {
    ColTitle,
    ColDueDate,
    ColCreatedDate,
    ColEasiness,
    ColIterations,
    ColCategoryId,
    ColUniqueId,
    ColLastGrade,
    ColStatus,
    ColLastInterval,
    NoteColumnCount
};

inline constexpr int TitleWidth = 128;
inline constexpr int IdWidth = 10;

// One note. A column can be without a value (as read from a file that left
// it out); such a column reads as empty or 0 and stays without a value
// through a load and a save until something sets it.
struct NoteRecord
{
    QString title;
    QString categoryId;
    QString uniqueId;
    TDateTime dueDate = 0;
    TDateTime createdDate = 0;
    double easiness = 0;
    qint32 iterations = 0;
    qint32 lastGrade = 0;
    qint32 status = 0;
    qint32 lastInterval = 0;
    quint16 present = 0; // one bit per NoteColumn

    bool has(NoteColumn c) const { return present & (1u << c); }
    void mark(NoteColumn c) { present |= quint16(1u << c); }
    void clear(NoteColumn c) { present &= quint16(~(1u << c)); }
};

// The in-memory notes table: records in a stable order (new ones at the
// end, deletions leave the others in place), reached through bookmarks.
// Adding, deleting and finding a record by bookmark take constant time.
class NotesTable
{
public:
    class Iterator
    {
    public:
        Bookmark operator*() const;
        Iterator &operator++();
        bool operator==(const Iterator &other) const { return m_slot == other.m_slot; }

    private:
        friend class NotesTable;
        Iterator(const NotesTable *table, qint32 slot) : m_table(table), m_slot(slot) { }
        const NotesTable *m_table;
        qint32 m_slot;
    };

    Iterator begin() const { return {this, m_head}; }
    Iterator end() const { return {this, -1}; }

    qsizetype count() const { return m_count; }
    bool isEmpty() const { return m_count == 0; }
    bool isValid(Bookmark b) const;

    Bookmark append(NoteRecord record);
    // Throws AppError when the record no longer exists.
    void remove(Bookmark b);
    NoteRecord &record(Bookmark b);
    const NoteRecord &record(Bookmark b) const;
    void clear();

    // The table file's bytes; loading throws AppError describing the problem.
    // Finds the notes of `wanted` on the way, while each id is at hand.
    // With `ids`, every row's PackedUniqueId is added to it on the way.
    void loadPacket(QByteArray bytes, NotesById *wanted = nullptr, std::vector<quint64> *ids = nullptr);
    QByteArray savePacket() const;
    // The ids that more than one note carries.
    QSet<QString> sharedIds() const;
    // Whether the last load applied a change log: a foreign file, which the
    // next save writes whole in the program's own layout.
    bool loadedFromChangeLog() const { return m_fromChangeLog; }
    // The same bytes handed to the sink a piece at a time.
    void savePacket(const std::function<void(const char *, size_t)> &sink) const;

private:
    struct Slot
    {
        NoteRecord record;
        qint32 prev = -1;
        qint32 next = -1;
        quint32 generation = 1;
        bool live = false;
    };

    const Slot &slotOf(Bookmark b) const;

    std::vector<Slot> m_slots;
    std::vector<qint32> m_free;
    qint32 m_head = -1;
    qint32 m_tail = -1;
    qsizetype m_count = 0;
    bool m_fromChangeLog = false;
};
