/*
 * Encodes and decodes the notes journal: a fixed start line, then records, each a 16-byte header
 * and a payload. The header holds a mark, the payload length, a CRC of those first 8 bytes and a
 * CRC of the payload. A payload is a change count, then for each change a kind byte and either a
 * whole note or a deleted id, all little-endian, with texts written as a length and UTF-8 bytes.
 * ParseJournal treats a bad record as a torn tail when no whole header follows it, and as damage
 * otherwise. ApplyJournal replays the changes onto a NotesTable through NotesById.
 */
#include "notes_journal.h"

#include "app_error.h"
#include "translate.h"
#include "unique_id.h"

#include <QtEndian>

#include <zlib.h>

#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>

namespace {

constexpr char FileStart[] = "Ravelstock notes journal 1\n";
constexpr qsizetype FileStartSize = sizeof FileStart - 1;
constexpr char RecordMark[4] = {'R', 'S', 'J', 'R'};
constexpr qsizetype RecordHeaderSize = 16;
constexpr quint8 KindNote = 1;
constexpr quint8 KindDeletion = 2;
// The smallest change: a kind and an empty id.
constexpr quint32 SmallestChange = 5;

quint32 crc(const char *data, qsizetype size)
{
    uLong value = crc32(0L, Z_NULL, 0);
    while (size > 0) {
        // crc32 takes a uInt length, so large buffers are fed to it in pieces of at most 1 << 30
        // bytes.
        const uInt piece = uInt(std::min<qsizetype>(size, 1 << 30));
        value = crc32(value, reinterpret_cast<const Bytef *>(data), piece);
        data += piece;
        size -= piece;
    }
    return quint32(value);
}

class Writer
{
public:
    void u8(quint8 v) { m_out.append(char(v)); }
    void u16(quint16 v) { raw(qToLittleEndian(v)); }
    void u32(quint32 v) { raw(qToLittleEndian(v)); }
    void i32(qint32 v) { raw(qToLittleEndian(v)); }
    void f64(double v)
    {
        quint64 bits;
        std::memcpy(&bits, &v, sizeof bits);
        raw(qToLittleEndian(bits));
    }
    void text(const QString &s)
    {
        const QByteArray utf8 = s.toUtf8();
        // The length counts UTF-8 bytes, not characters.
        u32(quint32(utf8.size()));
        m_out.append(utf8);
    }
    QByteArray &bytes() { return m_out; }

private:
    template <class T>
    void raw(T v)
    {
        m_out.append(reinterpret_cast<const char *>(&v), sizeof v);
    }
    QByteArray m_out;
};

// Reads a payload; every read is checked against its end.
class Reader
{
public:
    explicit Reader(QByteArrayView bytes) : m_p(bytes.data()), m_end(bytes.data() + bytes.size()) { }

    bool atEnd() const { return m_p == m_end; }
    qsizetype left() const { return m_end - m_p; }
    bool u8(quint8 &v) { return raw(v); }
    bool u16(quint16 &v) { return raw(v) && (v = qFromLittleEndian(v), true); }
    bool u32(quint32 &v) { return raw(v) && (v = qFromLittleEndian(v), true); }
    bool i32(qint32 &v) { return raw(v) && (v = qFromLittleEndian(v), true); }
    bool f64(double &v)
    {
        quint64 bits;
        if (!raw(bits))
            return false;
        bits = qFromLittleEndian(bits);
        std::memcpy(&v, &bits, sizeof v);
        // A NaN or an infinite value fails the read, so a record holding one counts as damaged.
        return std::isfinite(v);
    }
    bool text(QString &s)
    {
        std::string_view bytes;
        if (!text(bytes))
            return false;
        s = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
        return true;
    }
    bool text(std::string_view &bytes)
    {
        quint32 size;
        // The comparison is done in 64 bits so that it cannot wrap. The view points into the
        // payload, so it is valid only while those bytes live.
        if (!u32(size) || size > quint64(left()))
            return false;
        bytes = std::string_view(m_p, size);
        m_p += size;
        return true;
    }

private:
    template <class T>
    bool raw(T &v)
    {
        if (left() < qsizetype(sizeof v))
            return false;
        std::memcpy(&v, m_p, sizeof v);
        m_p += sizeof v;
        return true;
    }
    const char *m_p;
    const char *m_end;
};

void encodeNote(Writer &out, const NoteRecord &r)
{
    out.u16(r.present);
    out.text(r.title);
    out.text(r.categoryId);
    out.text(r.uniqueId);
    out.f64(r.dueDate);
    out.f64(r.createdDate);
    out.f64(r.easiness);
    out.i32(r.iterations);
    out.i32(r.lastGrade);
    out.i32(r.status);
    out.i32(r.lastInterval);
}

// Category ids repeat from note to note; they share one string.
using CategoryTexts = std::unordered_map<std::string_view, QString>;

bool decodeCategory(Reader &in, CategoryTexts &categories, QString &id)
{
    std::string_view bytes;
    if (!in.text(bytes))
        return false;
    // The keys are views into the journal bytes, so the map must not outlive the buffer
    // ParseJournal reads.
    auto it = categories.find(bytes);
    if (it == categories.end())
        it = categories.emplace(bytes, QString::fromUtf8(bytes.data(), qsizetype(bytes.size()))).first;
    id = it->second;
    return true;
}

bool decodeNote(Reader &in, CategoryTexts &categories, NoteRecord &r)
{
    // The last check rejects any present bit at or above NoteColumnCount. Example: with 3 columns
    // the mask is 0b111, so present 0b1000 fails.
    return in.u16(r.present) && in.text(r.title) && decodeCategory(in, categories, r.categoryId) && in.text(r.uniqueId)
        && in.f64(r.dueDate) && in.f64(r.createdDate) && in.f64(r.easiness) && in.i32(r.iterations)
        && in.i32(r.lastGrade) && in.i32(r.status) && in.i32(r.lastInterval)
        && (r.present & ~quint16((1u << NoteColumnCount) - 1)) == 0;
}

// The changes of one payload, or false when it does not hold what a record holds.
bool decodePayload(QByteArrayView payload, CategoryTexts &categories, std::vector<JournalChange> &changes)
{
    Reader in(payload);
    quint32 count;
    // Each change takes at least SmallestChange bytes, so a count of 5 with only 20 bytes left is
    // refused before any change is read.
    if (!in.u32(count) || count > quint64(in.left()) / SmallestChange)
        return false;
    for (quint32 i = 0; i < count; ++i) {
        quint8 kind;
        if (!in.u8(kind))
            return false;
        JournalChange change;
        if (kind == KindNote) {
            NoteRecord r;
            if (!decodeNote(in, categories, r))
                return false;
            change.uniqueId = r.uniqueId;
            change.note = std::move(r);
        } else if (kind != KindDeletion || !in.text(change.uniqueId)) {
            return false;
        }
        // The journal names only notes whose id names them alone.
        if (!IsSafeUniqueId(change.uniqueId))
            return false;
        changes.push_back(std::move(change));
    }
    // Any bytes left after the last change also make the payload invalid.
    return in.atEnd();
}

struct RecordHeader
{
    quint32 length = 0;
    quint32 payloadCrc = 0;
};

// A record's header at `at` that is whole and checks, with a payload that fits the file.
bool headerAt(QByteArrayView bytes, qsizetype at, RecordHeader &header)
{
    if (bytes.size() - at < RecordHeaderSize)
        return false;
    const char *p = bytes.data() + at;
    // The header's own CRC covers the mark and the length, so a torn length is caught before it
    // can size the payload.
    if (std::memcmp(p, RecordMark, sizeof RecordMark) != 0 || qFromLittleEndian<quint32>(p + 8) != crc(p, 8))
        return false;
    header.length = qFromLittleEndian<quint32>(p + 4);
    header.payloadCrc = qFromLittleEndian<quint32>(p + 12);
    return header.length <= quint64(bytes.size() - at - RecordHeaderSize);
}

// Whether a whole record header stands anywhere from `from` on: what a crash
// spoiled is always at the very end.
bool recordHeaderFollows(QByteArrayView bytes, qsizetype from)
{
    RecordHeader header;
    // memchr jumps to the next mark candidate. After a candidate fails, the loop's ++at resumes
    // the search one byte past it.
    for (qsizetype at = from; at + RecordHeaderSize <= bytes.size(); ++at) {
        const void *mark = std::memchr(bytes.data() + at, RecordMark[0], size_t(bytes.size() - at));
        if (!mark)
            return false;
        at = static_cast<const char *>(mark) - bytes.data();
        if (headerAt(bytes, at, header))
            return true;
    }
    return false;
}

[[noreturn]] void failAt(qint64 offset, JournalContents &before)
{
    // Damage is not a torn tail. before still holds the changes and validLength of every whole
    // record ahead of the damage.
    before.tornTail = false;
    throw JournalDamaged(Tr("the change saved at byte %1 is damaged").arg(offset), std::move(before));
}

[[noreturn]] void failNotJournal()
{
    throw JournalDamaged(Tr("it is not a notes journal"), {});
}

} // namespace

QByteArray JournalFileStart()
{
    return QByteArray(FileStart, FileStartSize);
}

QByteArray EncodeJournalRecord(const std::vector<JournalChange> &changes)
{
    Writer out;
    // Space for the header is set aside first and filled in once the payload length and CRC are
    // known.
    out.bytes().resize(RecordHeaderSize);
    out.u32(quint32(changes.size()));
    for (const JournalChange &change : changes) {
        if (change.note) {
            out.u8(KindNote);
            encodeNote(out, *change.note);
        } else {
            out.u8(KindDeletion);
            out.text(change.uniqueId);
        }
    }
    QByteArray &bytes = out.bytes();
    char *p = bytes.data();
    std::memcpy(p, RecordMark, sizeof RecordMark);
    // The length leaves out the 16-byte header. Example: one change deleting id "ab" gives a
    // payload of 4 + 1 + 4 + 2 = 11 bytes, so the record is 27 bytes.
    qToLittleEndian(quint32(bytes.size() - RecordHeaderSize), p + 4);
    qToLittleEndian(crc(p, 8), p + 8);
    qToLittleEndian(crc(p + RecordHeaderSize, bytes.size() - RecordHeaderSize), p + 12);
    return bytes;
}

JournalContents ParseJournal(QByteArrayView bytes)
{
    JournalContents contents;
    if (bytes.size() < FileStartSize) {
        // A start cut short is an interrupted first write; anything else is not a journal.
        if (QByteArrayView(FileStart, bytes.size()) != bytes)
            failNotJournal();
        // An empty file is a valid empty journal; a start line cut short is a torn tail.
        contents.tornTail = !bytes.isEmpty();
        return contents;
    }
    if (QByteArrayView(FileStart, FileStartSize) != bytes.first(FileStartSize))
        failNotJournal();
    qsizetype at = FileStartSize;
    contents.validLength = at;
    // Room for about as many changes as the bytes hold, so that they are not moved as they come.
    contents.changes.reserve(size_t(bytes.size() / 64));
    CategoryTexts categories;
    while (at < bytes.size()) {
        RecordHeader header;
        const bool whole = headerAt(bytes, at, header)
            && crc(bytes.data() + at + RecordHeaderSize, header.length) == header.payloadCrc;
        if (!whole) {
            // A whole header later on means this bad record is not the last write, so the file is
            // damaged rather than torn.
            if (recordHeaderFollows(bytes, at + 1))
                failAt(at, contents);
            // validLength stays at the end of the last whole record, where the torn bytes begin.
            contents.tornTail = true;
            break;
        }
        // A record that checks was written whole: what it holds must make sense.
        // A record that decodes only in part adds none of its changes.
        const size_t changesBefore = contents.changes.size();
        if (!decodePayload(bytes.sliced(at + RecordHeaderSize, header.length), categories, contents.changes)) {
            contents.changes.resize(changesBefore);
            failAt(at, contents);
        }
        at += RecordHeaderSize + header.length;
        // validLength moves only past records that both checked and decoded.
        contents.validLength = at;
        ++contents.records;
    }
    return contents;
}

NotesById JournalIds(const std::vector<JournalChange> &changes)
{
    NotesById ids;
    // Ids that repeat across changes share one entry.
    ids.reserve(changes.size());
    for (const JournalChange &change : changes)
        ids.want(change.uniqueId);
    return ids;
}

void ApplyJournal(NotesTable &table, const std::vector<JournalChange> &changes)
{
    NotesById notes = JournalIds(changes);
    if (notes.empty())
        return;
    // Only the first row with each id is bound; later rows with the same id are left as they are.
    for (const Bookmark b : table) {
        Bookmark *found = notes.find(QStringView(table.record(b).uniqueId));
        if (found && found->isNull())
            *found = b;
    }
    ApplyJournal(table, changes, notes);
}

namespace {

// A note takes the values of its newer state. Texts that stay the same, as
// its id always does, are left alone: replacing them costs a visit to each
// old string, far apart in memory.
void takeValues(NoteRecord &note, const NoteRecord &newer)
{
    for (auto [text, newText] : {std::pair {&note.title, &newer.title}, std::pair {&note.categoryId, &newer.categoryId},
                                 std::pair {&note.uniqueId, &newer.uniqueId}}) {
        // The sharing test is cheap, and it skips the comparison for texts that are already
        // shared.
        if (!text->isSharedWith(*newText) && *text != *newText)
            *text = *newText;
    }
    note.dueDate = newer.dueDate;
    note.createdDate = newer.createdDate;
    note.easiness = newer.easiness;
    note.iterations = newer.iterations;
    note.lastGrade = newer.lastGrade;
    note.status = newer.status;
    note.lastInterval = newer.lastInterval;
    note.present = newer.present;
}

} // namespace

void ApplyJournal(NotesTable &table, const std::vector<JournalChange> &changes, NotesById &notes)
{
    for (const JournalChange &change : changes) {
        // find does not return null here when notes came from JournalIds of these same changes,
        // since every change's id was wanted.
        Bookmark &b = *notes.find(QStringView(change.uniqueId));
        if (change.note) {
            if (b)
                takeValues(table.record(b), *change.note);
            else
                b = table.append(*change.note);
        } else if (b) {
            table.remove(b);
            // Cleared so that a later note with this id is appended again. Example: note, delete,
            // note on an id the table lacks appends it, removes it, then appends it again.
            b = Bookmark();
        }
    }
}
