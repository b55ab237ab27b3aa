// The C++ half of the cross-check with packet_tool.pas: writes a notes table
// holding the same rows as the Pascal tool, or prints the rows of a table
// file in the same Field=value form, so the two outputs compare with diff.
//
//   packet_peer write <file>
//   packet_peer read <file>

#include "app_error.h"
#include "canonical_rows.h"
#include "notes_table.h"

#include <QFile>

#include <cstdio>
#include <string>

namespace {

TDateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return EncodeDateTime(QDate(y, mo, d), QTime(h, mi, s, ms));
}

NotesTable awkwardTable()
{
    NotesTable table;
    NoteRecord r;
    r.title = QStringLiteral(u"a<b & \"c\" 'd' > e\\f\tg\r\nh \u00e9 \u0416\u0443\u043a \U0001F600");
    r.dueDate = at(2012, 3, 15, 14, 23, 5, 123);
    r.createdDate = at(2012, 3, 14);
    r.easiness = double(2.6f);
    r.iterations = 3;
    r.categoryId = QStringLiteral("c&\"<'>\\1");
    r.uniqueId = QStringLiteral("k3x9a0b2c1");
    r.lastGrade = 4;
    r.status = 1;
    r.lastInterval = 0;
    r.present = (1u << NoteColumnCount) - 1;
    table.append(r);

    r = NoteRecord();
    r.title = QStringLiteral(u"\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac");
    r.createdDate = at(1899, 12, 30);
    r.easiness = 2.5;
    r.categoryId = QString(); // present but empty, unlike the NULL columns
    r.lastGrade = -1;
    r.status = 2147483647;
    r.lastInterval = -2147483647 - 1;
    r.present = (1u << NoteColumnCount) - 1;
    r.clear(ColDueDate);
    r.clear(ColIterations);
    r.clear(ColUniqueId);
    table.append(r);

    r = NoteRecord();
    r.dueDate = at(2024, 12, 31, 23, 59, 59, 999);
    r.createdDate = at(1899, 12, 29, 6);
    r.easiness = 1.0 / 3.0;
    r.categoryId = QStringLiteral("x");
    r.uniqueId = QStringLiteral("0123456789");
    r.lastInterval = 7;
    r.present = (1u << NoteColumnCount) - 1;
    table.append(r);

    r = NoteRecord();
    r.title = QStringLiteral("last");
    r.dueDate = at(2012, 3, 25, 2, 30); // inside the daylight-saving gap in Berlin
    r.mark(ColTitle);
    r.mark(ColDueDate);
    table.append(r);
    return table;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: packet_peer write|read <file>\n");
        return 2;
    }
    const std::string mode = argv[1];
    QFile file(QString::fromLocal8Bit(argv[2]));
    try {
        if (mode == "write") {
            if (!file.open(QIODevice::WriteOnly) || file.write(awkwardTable().savePacket()) < 0)
                throw AppError(file.errorString());
        } else if (mode == "read") {
            if (!file.open(QIODevice::ReadOnly))
                throw AppError(file.errorString());
            NotesTable table;
            table.loadPacket(file.readAll());
            const std::string out = CanonicalRows(table);
            std::fwrite(out.data(), 1, out.size(), stdout);
        } else {
            std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
            return 2;
        }
    } catch (const AppError &e) {
        std::fprintf(stderr, "%s: %s\n", argv[2], qPrintable(e.message()));
        return 1;
    }
    return 0;
}
