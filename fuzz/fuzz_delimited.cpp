// Any bytes may arrive as a delimited text file. Reading must either fail
// with an AppError or give a table within its limits, and that table written
// back with every value quoted must read as the same table: otherwise the
// reader has split or joined values where it should not.
//
// The first byte chooses the delimiter, whether row 1 holds names and
// whether only a preview is read; the rest is the file.

#include "app_error.h"
#include "delimited_text.h"

#include <QByteArray>
#include <QSet>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace {

[[noreturn]] void fail(const char *what, const QString &detail = {})
{
    std::fprintf(stderr, "%s %s\n", what, qPrintable(detail));
    __builtin_trap();
}

QString quoted(const QString &value)
{
    QString out = value;
    out.replace(u'"', QStringLiteral("\"\""));
    return u'"' + out + u'"';
}

QString writeBack(const DelimitedTable &table, QChar delimiter)
{
    QString text;
    for (qsizetype r = 0; r < table.rowCount(); ++r) {
        for (qsizetype c = 0; c < table.columnCount(); ++c) {
            if (c > 0)
                text += delimiter;
            text += quoted(table.value(r, c));
        }
        text += QLatin1String("\r\n");
    }
    return text;
}

void checkLimits(const DelimitedTable &table)
{
    if (table.columnCount() < 1 || table.columnCount() > MaxDelimitedColumns)
        fail("column count out of bounds");
    QSet<QString> names;
    for (const QString &name : table.columnNames()) {
        if (name.isEmpty() || name.size() > MaxColumnNameLength)
            fail("column name out of bounds:", name);
        if (names.contains(name.toCaseFolded()))
            fail("two columns of one name:", name);
        names.insert(name.toCaseFolded());
    }
    for (qsizetype r = 0; r < table.rowCount(); ++r) {
        for (qsizetype c = 0; c < table.columnCount(); ++c) {
            if (table.value(r, c).size() > MaxDelimitedValueLength)
                fail("value longer than the limit");
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    static const QChar delimiters[] = {u',', u';', u'\t', u' '};
    DelimitedReadSettings settings;
    settings.delimiter = delimiters[data[0] & 3];
    settings.firstRowHoldsNames = data[0] & 4;
    if (data[0] & 8)
        settings.lastRow = 10;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    DelimitedTable table;
    try {
        table = ReadDelimitedText(bytes, settings);
    } catch (const AppError &) {
        return 0;
    }
    checkLimits(table);
    if (settings.lastRow == 10 && table.rowCount() > 10)
        fail("a preview of more than ten rows");
    if (table.rowCount() == 0)
        return 0;

    DelimitedReadSettings again;
    again.delimiter = settings.delimiter;
    again.firstRowHoldsNames = false;
    DelimitedTable reread;
    try {
        reread = ReadDelimitedText(writeBack(table, settings.delimiter), again);
    } catch (const AppError &e) {
        fail("the written table does not read:", e.message());
    }
    if (reread.rowCount() != table.rowCount() || reread.columnCount() != table.columnCount())
        fail("the written table reads with another shape");
    for (qsizetype r = 0; r < table.rowCount(); ++r) {
        for (qsizetype c = 0; c < table.columnCount(); ++c) {
            if (reread.value(r, c) != table.value(r, c))
                fail("a value reads otherwise:", table.value(r, c));
        }
    }
    return 0;
}
