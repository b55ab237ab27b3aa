// Any bytes may stand in the notes journal. Reading it must either fail with
// an AppError or give changes that apply to a table twice with the same
// result, and that come back the same when written as a record again.

#include "app_error.h"
#include "notes_journal.h"
#include "notes_table.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace {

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
    JournalContents journal;
    try {
        journal = ParseJournal(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)));
    } catch (const AppError &) {
        return 0;
    }
    // Whatever is not read as whole records is the torn tail.
    const bool whole = journal.validLength == qint64(size);
    if (journal.validLength > qint64(size) || journal.tornTail == whole)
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
