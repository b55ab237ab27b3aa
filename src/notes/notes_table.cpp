/*
 * Holds the notes as a vector of slots chained in order by prev and next indexes, with freed slots
 * reused and a generation per slot, so a bookmark (slot plus one, generation) goes stale once its
 * record is removed. loadPacket matches the file's fields to the columns by name, parses each
 * row's values by column into a separate table, and moves that table over this one only after the
 * last row, so a parse error leaves this table unchanged. savePacket walks the same chain and, for
 * a large table, splits it into pieces made on up to four threads and handed to the sink in order.
 * sharedIds finds repeated ids by hash in one walk.
 */
#include "notes_table.h"

#include "unique_id.h"

#include "app_error.h"
#include "background_work.h"
#include "data_packet.h"
#include "huge_pages.h"
#include "notes_by_id.h"
#include "translate.h"

#include <QScopeGuard>

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <future>
#include <thread>
#include <unordered_map>

namespace {

// Easiness takes few distinct values, each written with up to 17 digits:
// their texts are remembered rather than read again for every row.
class FloatTextCache
{
public:
    // Looks in one entry only: a miss when the entry is empty or holds another text that landed
    // there, after which the caller parses and remembers.
    bool find(std::string_view text, double &value) const
    {
        const Entry &e = m_entries[slot(text)];
        if (e.length == 0 || e.length != text.size() || std::memcmp(e.text, text.data(), text.size()) != 0)
            return false;
        value = e.value;
        return true;
    }
    void remember(std::string_view text, double value)
    {
        // An empty text is not kept because length 0 marks an empty entry; a text longer than the
        // 24 bytes of an entry is not kept either.
        if (text.empty() || text.size() > sizeof(Entry::text))
            return;
        // A later text that hashes to the same entry replaces the earlier one, so the cache
        // forgets but never gives a wrong value.
        Entry &e = m_entries[slot(text)];
        std::memcpy(e.text, text.data(), text.size());
        e.length = text.size();
        e.value = value;
    }

private:
    struct Entry
    {
        char text[24];
        size_t length = 0;
        double value = 0;
    };
    static size_t slot(std::string_view text)
    {
        // FNV-1a over the bytes; the high bits are folded in before the modulo by 512.
        size_t h = 14695981039346656037ULL;
        for (const char c : text)
            h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
        return (h ^ (h >> 29)) % EntryCount;
    }
    static constexpr size_t EntryCount = 512;
    std::array<Entry, EntryCount> m_entries {};
};

// In NoteColumn order, so entry c describes column c both for the name looked up when loading and
// for the writer's field list.
const std::array<PacketField, NoteColumnCount> &noteFields()
{
    static const std::array<PacketField, NoteColumnCount> fields = {{
        {"Title", PacketFieldType::WideText, TitleWidth},
        {"DueDate", PacketFieldType::DateTime, 0},
        {"CreatedDate", PacketFieldType::DateTime, 0},
        {"Easiness", PacketFieldType::Float8, 0},
        {"Iterations", PacketFieldType::Int4, 0},
        {"CategoryId", PacketFieldType::Text, IdWidth},
        {"UniqueId", PacketFieldType::Text, IdWidth},
        {"LastGrade", PacketFieldType::Int4, 0},
        {"Status", PacketFieldType::Int4, 0},
        {"LastInterval", PacketFieldType::Int4, 0},
    }};
    return fields;
}

[[noreturn]] void wrongKind(qsizetype row, NoteColumn column, std::string_view text, const char *kind)
{
    // At most 40 bytes of the value are quoted; row is the 1-based count of rows read so far.
    QString shown = QString::fromUtf8(text.data(), qsizetype(std::min<size_t>(text.size(), 40)));
    throw AppError(Tr("row %1, field \"%2\": \"%3\" is not %4")
                       .arg(row)
                       .arg(QString::fromStdString(noteFields()[column].name), shown, Tr(kind)));
}

bool isNumericType(PacketFieldType type)
{
    // A date field the file declares numeric may hold a plain number instead of a date text.
    return type == PacketFieldType::Float8 || type == PacketFieldType::Int4;
}

} // namespace

// ---------------------------------------------------------------- store

bool NotesTable::isValid(Bookmark b) const
{
    // Slot numbers start at 1, so slot 0 is never valid, and slot minus one must index a live slot
    // of the same generation.
    return b.slot != 0 && b.slot <= m_slots.size() && m_slots[b.slot - 1].live
        && m_slots[b.slot - 1].generation == b.generation;
}

const NotesTable::Slot &NotesTable::slotOf(Bookmark b) const
{
    if (!isValid(b))
        throw AppError(Tr("The note no longer exists."));
    return m_slots[b.slot - 1];
}

NoteRecord &NotesTable::record(Bookmark b)
{
    return const_cast<Slot &>(slotOf(b)).record;
}

const NoteRecord &NotesTable::record(Bookmark b) const
{
    return slotOf(b).record;
}

// Reuses the slot freed last, whose generation remove raised. Example: index 3 removed at
// generation 1 becomes generation 2; the next append gives {4, 2}, and the old {4, 1} no longer
// passes isValid.
Bookmark NotesTable::append(NoteRecord record)
{
    qint32 index;
    if (!m_free.empty()) {
        index = m_free.back();
        m_free.pop_back();
    } else {
        index = qint32(m_slots.size());
        // emplace_back may move every slot: bookmarks still hold, but references returned by
        // record() before this call do not.
        m_slots.emplace_back();
    }
    Slot &slot = m_slots[size_t(index)];
    slot.record = std::move(record);
    slot.live = true;
    // Linked at the tail whatever slot it uses, so the walk order is the order of appending.
    slot.prev = m_tail;
    slot.next = -1;
    if (m_tail >= 0)
        m_slots[size_t(m_tail)].next = index;
    else
        m_head = index;
    m_tail = index;
    ++m_count;
    return {quint32(index + 1), slot.generation};
}

void NotesTable::remove(Bookmark b)
{
    Slot &slot = const_cast<Slot &>(slotOf(b));
    const qint32 index = qint32(b.slot - 1);
    // Unlinks the slot, moving head or tail when it was at an end.
    if (slot.prev >= 0)
        m_slots[size_t(slot.prev)].next = slot.next;
    else
        m_head = slot.next;
    if (slot.next >= 0)
        m_slots[size_t(slot.next)].prev = slot.prev;
    else
        m_tail = slot.prev;
    // Clearing the record frees its strings while the slot waits for reuse.
    slot.record = NoteRecord();
    slot.live = false;
    // A new generation makes every bookmark of the old record stale.
    ++slot.generation;
    m_free.push_back(index);
    --m_count;
}

void NotesTable::clear()
{
    m_slots.clear();
    m_free.clear();
    m_head = m_tail = -1;
    m_count = 0;
    m_fromChangeLog = false;
}

Bookmark NotesTable::Iterator::operator*() const
{
    return {quint32(m_slot + 1), m_table->m_slots[size_t(m_slot)].generation};
}

NotesTable::Iterator &NotesTable::Iterator::operator++()
{
    // Follows the chain; -1 past the tail equals end().
    m_slot = m_table->m_slots[size_t(m_slot)].next;
    return *this;
}

QSet<QString> NotesTable::sharedIds() const
{
    // Each id's 64-bit hash in a table of twice as many places, without an
    // allocation per note. Hashes that are equal count as the same id: should
    // two ids ever share one, their notes are only treated the more carefully.
    size_t places = 16;
    // Places are a power of two, at least 16 and at least twice the count, so masking replaces a
    // modulo. Example: 100 notes give 256 places.
    while (places < size_t(m_count) * 2)
        places *= 2;
    std::vector<quint64> seen(places, 0);
    QSet<QString> shared;
    for (const Bookmark b : *this) {
        const QString &id = record(b).uniqueId;
        const quint64 hash = quint64(qHash(id, 0)) | 1; // never 0, the empty place
        size_t at = size_t(hash) & (places - 1);
        // Linear probing until the same hash or an empty place.
        while (seen[at] != 0 && seen[at] != hash)
            at = (at + 1) & (places - 1);
        // A third note with the same id inserts again, which the set ignores.
        if (seen[at] == hash)
            shared.insert(id);
        else
            seen[at] = hash;
    }
    return shared;
}

// ---------------------------------------------------------------- file

void NotesTable::loadPacket(QByteArray bytes, NotesById *wanted, std::vector<quint64> *ids)
{
    // An empty look-up is treated as none, so no row looks anything up.
    if (wanted && wanted->empty())
        wanted = nullptr;
    if (wanted)
        wanted->forget();
    const PacketReader reader(std::move(bytes));
    std::array<int, NoteColumnCount> fileIndex;
    std::array<PacketFieldType, NoteColumnCount> fileType;
    // Maps each column to the file's field by name; a field the file lacks gets -1 and the type
    // Other.
    for (int c = 0; c < NoteColumnCount; ++c) {
        fileIndex[size_t(c)] = reader.fieldIndex(noteFields()[size_t(c)].name);
        fileType[size_t(c)] =
            fileIndex[size_t(c)] >= 0 ? reader.fields()[size_t(fileIndex[size_t(c)])].type : PacketFieldType::Other;
    }

    NotesTable loaded;
    // Reserved to the row count, so appending during the walk never reallocates and the huge-page
    // advice covers the buffer the slots stay in.
    loaded.m_slots.reserve(size_t(reader.rowCount()));
    if (ids)
        ids->reserve(ids->size() + size_t(reader.rowCount()));
    AdviseHugePages(loaded.m_slots.data(), loaded.m_slots.capacity() * sizeof(Slot));
    FloatTextCache easinessTexts;
    // Category ids repeat across thousands of notes; they share one string.
    std::unordered_map<std::string_view, QString> categories;
    qsizetype rowNumber = 0;

    reader.forEachRow([&](const PacketRow &row) {
        ++rowNumber;
        NoteRecord r;
        // The look-up's bookmark for this row's id; taken only while still null, so with a
        // repeated id the first row read wins.
        Bookmark *found = nullptr;
        for (int c = 0; c < NoteColumnCount; ++c) {
            const int f = fileIndex[size_t(c)];
            // A field missing from the file or from this row leaves the column unmarked, so the
            // save leaves it out as well.
            if (f < 0 || !row.has(f))
                continue;
            const std::string_view text = row.value(f);
            const auto column = NoteColumn(c);
            switch (column) {
            case ColTitle:
                r.title = QString::fromUtf8(text.data(), qsizetype(text.size()));
                break;
            case ColUniqueId:
                r.uniqueId = QString::fromUtf8(text.data(), qsizetype(text.size()));
                if (ids)
                    ids->push_back(PackedUniqueId(text));
                if (wanted) {
                    Bookmark *b = wanted->find(text);
                    if (b && b->isNull())
                        found = b;
                }
                break;
            case ColCategoryId: {
                auto it = categories.find(text);
                if (it == categories.end())
                    it = categories.emplace(text, QString::fromUtf8(text.data(), qsizetype(text.size()))).first;
                r.categoryId = it->second;
                break;
            }
            case ColDueDate:
            case ColCreatedDate: {
                double value = 0;
                // A date text first; failing that, a plain number when the file's field is
                // numeric; otherwise the load stops with an error.
                if (!ParsePacketDateTime(text, value)
                    && !(isNumericType(fileType[size_t(c)]) && ParsePacketFloat(text, value)))
                    wrongKind(rowNumber, column, text, N_("a date and time"));
                (column == ColDueDate ? r.dueDate : r.createdDate) = value;
                break;
            }
            case ColEasiness:
                // Most rows hit the cache and skip parsing; each newly parsed text is remembered.
                if (!easinessTexts.find(text, r.easiness)) {
                    if (!ParsePacketFloat(text, r.easiness))
                        wrongKind(rowNumber, column, text, N_("a number"));
                    easinessTexts.remember(text, r.easiness);
                }
                break;
            case ColIterations:
            case ColLastGrade:
            case ColStatus:
            case ColLastInterval: {
                qint32 value = 0;
                if (!ParsePacketInt(text, value))
                    wrongKind(rowNumber, column, text, N_("a whole number"));
                (column == ColIterations      ? r.iterations
                     : column == ColLastGrade ? r.lastGrade
                     : column == ColStatus    ? r.status
                                              : r.lastInterval) = value;
                break;
            }
            case NoteColumnCount:
                break;
            }
            // Only columns that had a value are marked present.
            r.mark(column);
        }
        const Bookmark b = loaded.append(std::move(r));
        if (found)
            *found = b;
        return true;
    });

    // Replaces the whole table, free list and chain included, only after every row parsed.
    loaded.m_fromChangeLog = reader.hadChangeLog();
    *this = std::move(loaded);
}

QByteArray NotesTable::savePacket() const
{
    QByteArray all;
    // Gathers the pieces the sink receives into one array.
    savePacket([&all](const char *data, size_t size) { all.append(data, qsizetype(size)); });
    return all;
}

namespace {

// Writes only the columns present in the record, so a column the file left out stays out.
void writeRecord(PacketWriter &writer, const NoteRecord &r)
{
    writer.beginRow();
    if (r.has(ColTitle))
        writer.addText(ColTitle, r.title);
    if (r.has(ColDueDate))
        writer.addDateTime(ColDueDate, r.dueDate);
    if (r.has(ColCreatedDate))
        writer.addDateTime(ColCreatedDate, r.createdDate);
    if (r.has(ColEasiness))
        writer.addFloat(ColEasiness, r.easiness);
    if (r.has(ColIterations))
        writer.addInt(ColIterations, r.iterations);
    if (r.has(ColCategoryId))
        writer.addText(ColCategoryId, r.categoryId);
    if (r.has(ColUniqueId))
        writer.addText(ColUniqueId, r.uniqueId);
    if (r.has(ColLastGrade))
        writer.addInt(ColLastGrade, r.lastGrade);
    if (r.has(ColStatus))
        writer.addInt(ColStatus, r.status);
    if (r.has(ColLastInterval))
        writer.addInt(ColLastInterval, r.lastInterval);
    writer.endRow();
}

// Below this many rows a second thread costs more than it saves; pieces of
// this size keep the writing to disk going while the rest is made.
constexpr qsizetype RowsPerThread = 20000;
constexpr qsizetype RowsPerPiece = 8000;

} // namespace

void NotesTable::savePacket(const std::function<void(const char *, size_t)> &sink) const
{
    const auto &noteFieldList = noteFields();
    const std::vector<PacketField> fields(noteFieldList.begin(), noteFieldList.end());

    // The table is written after every grade, so a large one is made in
    // pieces on several cores, taken in turn: this thread makes its pieces
    // straight into the sink, and hands on the others' in order as they come.
    const size_t threadCount = size_t(std::clamp<qsizetype>(
        std::min<qsizetype>(m_count / RowsPerThread, qsizetype(std::thread::hardware_concurrency())), 1, 4));
    // Example: 50,000 notes on eight cores give min(2, 8) = 2 threads and 8000-row pieces, 7 in
    // all; under 20,000 notes there is one thread and one piece of every row, and an empty table
    // still uses 1 so the modulo below never divides by zero.
    const qsizetype pieceRows = threadCount > 1 ? RowsPerPiece : std::max<qsizetype>(m_count, 1);
    std::vector<qint32> starts;
    qsizetype row = 0;
    // Records the slot at the start of each piece while walking the chain.
    for (qint32 i = m_head; i >= 0; i = m_slots[size_t(i)].next, ++row) {
        if (row % pieceRows == 0)
            starts.push_back(i);
    }
    // An empty table gets one piece from -1 to -1, which writes no rows.
    if (starts.empty())
        starts.push_back(-1);
    // The closing -1 ends the last piece at the chain's end.
    starts.push_back(-1);
    const size_t pieceCount = starts.size() - 1;
    // A piece runs from its start up to the next piece's start.
    const auto writeRows = [this, &starts](PacketWriter &writer, size_t piece) {
        for (qint32 i = starts[piece]; i != starts[piece + 1]; i = m_slots[size_t(i)].next)
            writeRecord(writer, m_slots[size_t(i)].record);
    };

    // One promise per piece; only the pieces helpers make are set, and this thread waits on them
    // in order.
    std::vector<std::promise<QByteArray>> made(pieceCount);
    std::vector<BackgroundJob> helpers;
    // The helpers use what is here: they are done before it goes, whatever way this ends.
    const auto helpersDone = qScopeGuard([&helpers] {
        for (const BackgroundJob &helper : helpers)
            helper.waitAlways();
    });
    for (size_t t = 1; t < threadCount; ++t) {
        helpers.push_back(StartBackgroundWork([&, t](std::stop_token) {
            // Helper t makes pieces t, t + threadCount and so on; an error goes into that piece's
            // promise and surfaces at get() below.
            for (size_t piece = t; piece < pieceCount; piece += threadCount) {
                try {
                    // Rows only, sized for one piece, to be appended to the main writer.
                    PacketWriter part(fields, size_t(pieceRows), PacketWriter::Part::RowsOnly);
                    writeRows(part, piece);
                    made[piece].set_value(part.finish());
                } catch (...) {
                    made[piece].set_exception(std::current_exception());
                }
            }
        }));
    }
    std::exception_ptr error;
    try {
        // Streams to the sink as it goes, told the full row count.
        PacketWriter writer(fields, size_t(m_count), sink);
        for (size_t piece = 0; piece < pieceCount; ++piece) {
            // Pieces whose number is a multiple of threadCount are this thread's, written straight
            // through; the others block until their helper is done.
            if (piece % threadCount == 0)
                writeRows(writer, piece);
            else
                writer.appendRows(made[piece].get_future().get());
        }
        writer.finish();
    } catch (...) {
        // Whether from writing or from a helper's piece, the error leaves only after the writer is
        // gone, and the guard waits for the helpers before it reaches the caller.
        error = std::current_exception();
    }
    if (error)
        std::rethrow_exception(error);
}
