// Any bytes may stand in the notes journal. Reading it must either fail with
// an AppError or give changes that apply to a table twice with the same
// result, and that come back the same when written as a record again.

#include "app_error.h"
#include "notes_journal.h"
#include "notes_table.h"

#include <QByteArray>
#include <QtEndian>

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

quint32 crcOf(const char *data, qsizetype size)
{
    return quint32(crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef *>(data), uInt(size)));
}

// Mutated bytes almost never carry right checksums, so the payload reader
// behind them would go untried: half the inputs get theirs put right, record
// by record, as far as the lengths lead.
QByteArray withChecksumsRight(QByteArray bytes)
{
    const qsizetype startSize = JournalFileStart().size();
    if (!bytes.startsWith(JournalFileStart()))
        return bytes;
    for (qsizetype at = startSize; bytes.size() - at >= 16;) {
        char *p = bytes.data() + at;
        std::memcpy(p, "RSJR", 4);
        const quint32 length = std::min<quint32>(qFromLittleEndian<quint32>(p + 4), quint32(bytes.size() - at - 16));
        qToLittleEndian(length, p + 4);
        qToLittleEndian(crcOf(p, 8), p + 8);
        qToLittleEndian(crcOf(p + 16, length), p + 12);
        at += 16 + length;
    }
    return bytes;
}

NotesTable startTable()
{
    NotesTable table;
    for (const char *id : {"aaaaaaaaaa", "bbbbbbbbbb", "cccccccccc"}) {
        NoteRecord r;
        r.title = QString::fromLatin1(id);
        r.uniqueId = QString::fromLatin1(id);
        r.present = quint16((1u << NoteColumnCount) - 1);
        table.append(std::move(r));
    }
    return table;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    if (size > 0 && (data[size - 1] & 1))
        bytes = withChecksumsRight(std::move(bytes));
    JournalContents journal;
    try {
        journal = ParseJournal(bytes);
    } catch (const AppError &) {
        return 0;
    }
    // Whatever is not read as whole records is the torn tail.
    const bool whole = journal.validLength == bytes.size();
    if (journal.validLength > bytes.size() || journal.tornTail == whole)
        __builtin_trap();

    NotesTable once = startTable();
    ApplyJournal(once, journal.changes);
    const QByteArray first = once.savePacket();
    ApplyJournal(once, journal.changes);
    if (once.savePacket() != first)
        __builtin_trap();

    // Written again, the changes read back as they were.
    const JournalContents again = ParseJournal(JournalFileStart() + EncodeJournalRecord(journal.changes));
    if (again.tornTail || again.records != 1)
        __builtin_trap();
    NotesTable replayed = startTable();
    ApplyJournal(replayed, again.changes);
    if (replayed.savePacket() != first)
        __builtin_trap();
    return 0;
}
