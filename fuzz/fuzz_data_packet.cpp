// Any bytes may arrive as the notes file. Loading must either fail with an
// AppError or give a table whose saved form loads back to the same table:
// save(load(save(t))) == save(t), else a note would change with each save.

#include "app_error.h"
#include "notes_table.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace {

[[noreturn]] void fail(const char *what, const QByteArray &first, const QByteArray &second)
{
    qsizetype at = 0;
    while (at < first.size() && at < second.size() && first[at] == second[at])
        ++at;
    std::fprintf(stderr, "%s (first difference at byte %lld)\n--- first save:\n%s\n--- second save:\n%s\n", what,
                 qlonglong(at), first.constData(), second.constData());
    __builtin_trap();
}

volatile quint64 sink;

// Touches every value, so that the sanitizers see each one read.
void readAll(const NotesTable &table)
{
    quint64 sum = 0;
    for (const Bookmark b : table) {
        const NoteRecord &r = table.record(b);
        sum += quint64(r.title.size() + r.categoryId.size() + r.uniqueId.size()) + quint64(r.iterations)
            + quint64(r.lastGrade) + quint64(r.status) + quint64(r.lastInterval) + r.present;
        sum += (r.dueDate + r.createdDate + r.easiness > 0) ? 1 : 0;
    }
    sink = sum;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    NotesTable table;
    try {
        table.loadPacket(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    } catch (const AppError &) {
        return 0;
    }
    readAll(table);
    const QByteArray first = table.savePacket();

    NotesTable again;
    try {
        again.loadPacket(first);
    } catch (const AppError &e) {
        fail(qPrintable(QStringLiteral("the saved table does not load: ") + e.message()), first, {});
    }
    if (again.count() != table.count())
        fail("the saved table loads with another number of notes", first, {});
    const QByteArray second = again.savePacket();
    if (second != first)
        fail("saving the reloaded table gives other bytes", first, second);
    return 0;
}
