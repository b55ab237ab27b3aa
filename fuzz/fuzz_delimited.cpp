// Any bytes may arrive as a delimited text file, in any encoding the user
// picks. Reading must either fail with an AppError or give a table within
// its limits, and:
// - that table written back with every value quoted must read as the same
//   table, otherwise the reader has split or joined values where it should not;
// - reading the file's bytes must give what reading its decoded text gives,
//   header lines, replaced bytes and refusals included: splitting before
//   decoding is only a shortcut;
// - the header read alone must agree with the one the table was read with;
// - the guess is one of the delimiters it chooses from.
//
// The first byte chooses the delimiter (or the guess), whether row 1 holds
// names and whether only a preview is read; the second the encoding; the
// rest is the file.

#include "app_error.h"
#include "delimited_text.h"
#include "import_text.h"
#include "text_codecs.h"

#include <QByteArray>
#include <QSet>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>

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

void checkLimits(const DelimitedTable &table, qsizetype fileSize)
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
    if (table.header().lineCount > MaxHeaderLines)
        fail("more header lines than allowed");
    if (table.replacedBytes() < 0 || table.replacedBytes() > fileSize)
        fail("more bytes replaced than the file has");
}

void checkSameTable(const DelimitedTable &a, const DelimitedTable &b, const char *what)
{
    if (a.columnNames() != b.columnNames())
        fail(what,
             QStringLiteral("names: ") + a.columnNames().join(u'|') + QStringLiteral(" / ")
                 + b.columnNames().join(u'|'));
    if (a.rowCount() != b.rowCount())
        fail(what, QStringLiteral("row count"));
    for (qsizetype r = 0; r < a.rowCount(); ++r) {
        for (qsizetype c = 0; c < a.columnCount(); ++c) {
            if (a.value(r, c) != b.value(r, c))
                fail(what, a.value(r, c));
        }
    }
}

void checkSameHeader(const DelimitedFileHeader &a, const DelimitedFileHeader &b, bool columnsToo, const char *what)
{
    if (a.separator != b.separator || a.html != b.html || a.lineCount != b.lineCount || a.tagsColumn != b.tagsColumn
        || a.deckColumn != b.deckColumn || a.notetypeColumn != b.notetypeColumn || a.guidColumn != b.guidColumn)
        fail(what, QStringLiteral("settings"));
    if (columnsToo && a.columns != b.columns)
        fail(what, a.columns.join(u'|') + QStringLiteral(" / ") + b.columns.join(u'|'));
}

// Both ways of reading either refuse the file or give the same table.
std::optional<DelimitedTable> readOrRefuse(const std::function<DelimitedTable()> &read)
{
    try {
        return read();
    } catch (const AppError &) {
        return std::nullopt;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 2)
        return 0;
    static const QChar delimiters[] = {u',', u';', u'\t', u' ', u'|', u'#', u':'};
    const QList<ImportEncoding> &encodings = ImportEncodings();
    const QByteArray bytes(reinterpret_cast<const char *>(data + 2), qsizetype(size - 2));

    const QChar guess = GuessDelimiter(bytes);
    if (guess != u',' && guess != u';' && guess != u'\t')
        fail("a guess outside the choices");

    DelimitedReadSettings settings;
    settings.delimiter = (data[0] & 7) == 7 ? guess : delimiters[data[0] & 7];
    settings.firstRowHoldsNames = data[0] & 8;
    if (data[0] & 16)
        settings.lastRow = 10;
    settings.encoding = encodings[data[1] % encodings.size()].iconvName;

    DecodedText decoded;
    DelimitedFileHeader header;
    try {
        decoded = DecodeImportTextCounted(bytes, settings.encoding);
        header = ReadDelimitedHeader(bytes, settings.encoding);
    } catch (const AppError &e) {
        // Only a system without the encoding says so.
        fail("an encoding of the list does not decode:", e.message());
    }
    const DecodedUtf8 utf8 =
        DecodeToUtf8(bytes, settings.encoding.isEmpty() ? FindImportEncoding(bytes).name : settings.encoding);
    if (!IsValidUtf8(utf8.utf8))
        fail("decoding made broken UTF-8");

    const std::optional<DelimitedTable> table = readOrRefuse([&] { return ReadDelimitedText(bytes, settings); });
    const std::optional<DelimitedTable> fromText =
        readOrRefuse([&] { return ReadDelimitedText(decoded.text, settings); });
    if (table.has_value() != fromText.has_value())
        fail(table ? "the decoded text is refused, the bytes are not" : "the bytes are refused, the text is not");
    if (!table)
        return 0;
    checkLimits(*table, bytes.size());
    checkSameTable(*table, *fromText, "bytes and text read otherwise:");
    checkSameHeader(table->header(), fromText->header(), true, "bytes and text read another header:");
    if (table->replacedBytes() != decoded.replacedBytes)
        fail("the table and the text count other replaced bytes");
    // The header alone splits `columns` at the guess when it names no separator.
    checkSameHeader(table->header(), header, header.separator || guess == settings.delimiter,
                    "the header alone reads otherwise:");
    if (settings.lastRow == 10 && table->rowCount() > 10)
        fail("a preview of more than ten rows");
    if (table->rowCount() == 0)
        return 0;

    // Every value is quoted, so no written line starts a header.
    DelimitedReadSettings again;
    again.delimiter = settings.delimiter;
    again.firstRowHoldsNames = false;
    DelimitedTable reread;
    try {
        reread = ReadDelimitedText(writeBack(*table, settings.delimiter), again);
    } catch (const AppError &e) {
        fail("the written table does not read:", e.message());
    }
    if (reread.rowCount() != table->rowCount() || reread.columnCount() != table->columnCount())
        fail("the written table reads with another shape");
    for (qsizetype r = 0; r < table->rowCount(); ++r) {
        for (qsizetype c = 0; c < table->columnCount(); ++c) {
            if (reread.value(r, c) != table->value(r, c))
                fail("a value reads otherwise:", table->value(r, c));
        }
    }
    return 0;
}
