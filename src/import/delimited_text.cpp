/*
 * Reads delimited text into a DelimitedTable, which keeps every value back to back in one byte
 * array, with a cumulative end offset per cell and the first cell's index per row.
 * DelimitedTableReader settles the encoding, reads the '#key:value' header lines at the start,
 * then reads records field by field with quoting, taking column names from the header, the first
 * row or generated Field names. GuessDelimiter tries tab, semicolon and comma on the first records
 * and keeps the one whose field counts agree most. ReadDelimitedHeader reads only the header
 * lines.
 */
#include "delimited_text.h"

#include "app_error.h"
#include "import_text.h"
#include "text_codecs.h"
#include "translate.h"

#include <QSet>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <limits>
#include <map>

namespace {

// The UTF-8 byte order mark, skipped before the header.
constexpr QByteArrayView Utf8Mark("\xEF\xBB\xBF");
// Keys are short words; a longer run before the colon is text.
constexpr qsizetype MaxHeaderKeyLength = 32;
// The delimiter is guessed from the first records, within the first bytes.
constexpr qsizetype MaxGuessRecords = 20;
constexpr qsizetype MaxGuessBytes = 1 << 20;

bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Where the colon after a header line's key is, or -1 when the line holds no key.
qsizetype keyEnd(QByteArrayView line)
{
    // A key starts with a letter and holds letters, digits, spaces, '_' and '-' up to the colon;
    // "separator:tab" gives 9.
    if (line.isEmpty() || !isAsciiLetter(line[0]))
        return -1;
    for (qsizetype i = 1; i < line.size() && i <= MaxHeaderKeyLength; ++i) {
        const char c = line[i];
        if (c == ':')
            return i;
        if (!isAsciiLetter(c) && !isAsciiDigit(c) && c != ' ' && c != '_' && c != '-')
            return -1;
    }
    // No colon within MaxHeaderKeyLength bytes: the line is data, not a header line.
    return -1;
}

const char *lineEndFrom(const char *p, const char *end)
{
    while (p != end && *p != '\r' && *p != '\n')
        ++p;
    return p;
}

const char *afterLineEnd(const char *p, const char *end)
{
    if (p == end)
        return p;
    // CR LF is one line end; a lone CR or LF is one too.
    if (*p == '\r' && p + 1 != end && p[1] == '\n')
        return p + 2;
    return p + 1;
}

// Calls take(key, value) for each header line at the start of the bytes,
// and gives the number of lines and where the first row starts.
struct HeaderExtent
{
    // How many header lines were read.
    qsizetype lines = 0;
    // The first byte after the header lines, where the first record starts.
    const char *end = nullptr;
};

HeaderExtent forEachHeaderLine(QByteArrayView bytes, const std::function<void(QByteArrayView, QByteArrayView)> &take)
{
    const char *p = bytes.data();
    const char *const end = p + bytes.size();
    qsizetype lines = 0;
    // Header lines must start with '#' at the very start of the bytes and of each following line;
    // reading stops at MaxHeaderLines, at the end, or at the first line that is no header.
    while (lines < MaxHeaderLines && p != end && *p == '#') {
        const char *const lineEnd = lineEndFrom(p, end);
        // The '#' is dropped and only the first MaxHeaderLineLength bytes are parsed, while p
        // still moves past the whole line.
        const QByteArrayView line(p + 1, std::min<qsizetype>(lineEnd - p - 1, MaxHeaderLineLength));
        const qsizetype colon = keyEnd(line);
        // A '#' line without a key ends the header; it and every later line are records.
        if (colon < 0)
            break;
        // take may be empty, as GuessDelimiter passes it, to find only the extent.
        if (take)
            take(line.first(colon).trimmed(), line.sliced(colon + 1));
        p = afterLineEnd(lineEnd, end);
        ++lines;
    }
    return {lines, p};
}

std::optional<QChar> literalSeparator(char c)
{
    // A quote would start quoted values; line ends end records.
    if (c == '\t' || (c >= ' ' && c < 0x7F && c != '"'))
        return QChar(QLatin1Char(c));
    return std::nullopt;
}

std::optional<QChar> separatorFrom(QByteArrayView value)
{
    // One byte is taken as it stands, so "#separator:," gives a comma and "#separator: " a space.
    if (value.size() == 1)
        return literalSeparator(value[0]);
    // Names are matched case-insensitively, so "Tab" and "TAB" both give a tab.
    const QByteArray word = value.trimmed().toByteArray().toLower();
    static const std::map<QByteArray, QChar> named {{"tab", u'\t'}, {"comma", u','}, {"semicolon", u';'},
                                                    {"pipe", u'|'}, {"space", u' '}, {"colon", u':'}};
    if (const auto found = named.find(word); found != named.end())
        return found->second;
    // A single character between spaces, as in " ; ", is taken after trimming.
    if (word.size() == 1)
        return literalSeparator(value.trimmed()[0]);
    return std::nullopt;
}

std::optional<bool> switchFrom(QByteArrayView value)
{
    const QByteArray word = value.trimmed().toByteArray().toLower();
    // Only true and false, in any case, set the switch; any other value leaves it unset.
    if (word == "true")
        return true;
    if (word == "false")
        return false;
    return std::nullopt;
}

// A 1-based column number as a 0-based column, or -1.
int columnFrom(QByteArrayView value)
{
    const QByteArrayView digits = value.trimmed();
    // At most four digits keeps toInt in range; "3" gives column 2, while "0" or a number above
    // MaxDelimitedColumns gives -1.
    if (digits.isEmpty() || digits.size() > 4 || !std::all_of(digits.begin(), digits.end(), isAsciiDigit))
        return -1;
    const int number = digits.toByteArray().toInt();
    return number >= 1 && number <= MaxDelimitedColumns ? number - 1 : -1;
}

void cutName(QString &name)
{
    // Cutting before a high surrogate keeps a surrogate pair whole, so such a name ends one unit
    // short.
    if (name.size() > MaxColumnNameLength)
        name.truncate(name.at(MaxColumnNameLength - 1).isHighSurrogate() ? MaxColumnNameLength - 1
                                                                         : MaxColumnNameLength);
}

QString fieldName(qsizetype column)
{
    // Numbered from 1: column 0 is "Field1".
    return QStringLiteral("Field%1").arg(column + 1);
}

// The field counts of the first records, split at the delimiter.
QList<int> fieldCounts(QByteArrayView bytes, char delimiter)
{
    QList<int> counts;
    const char *p = bytes.data();
    const char *const end = p + bytes.size();
    // A quick scan of at most MaxGuessRecords records: a quoted start is skipped to its closing
    // quote, and what follows runs to the delimiter, as readField reads it.
    while (counts.size() < MaxGuessRecords) {
        // Empty lines make no records.
        while (p != end && (*p == '\r' || *p == '\n'))
            ++p;
        if (p == end)
            break;
        int fields = 1;
        for (;;) {
            if (p != end && *p == '"') {
                ++p;
                for (;;) {
                    // An unclosed quote takes the rest of the bytes into its field.
                    const void *quote = std::memchr(p, '"', size_t(end - p));
                    if (!quote) {
                        p = end;
                        break;
                    }
                    p = static_cast<const char *>(quote) + 1;
                    // A doubled quote stays inside the value; a single one closes it.
                    if (p == end || *p != '"')
                        break;
                    ++p;
                }
            }
            while (p != end && *p != delimiter && *p != '\r' && *p != '\n')
                ++p;
            // A line end or the end of the bytes closes the record.
            if (p == end || *p != delimiter)
                break;
            ++p;
            ++fields;
        }
        counts << fields;
    }
    return counts;
}

// How many records share the most common field count, when that is more than one.
qsizetype evenness(const QList<int> &counts)
{
    std::map<int, qsizetype> frequency;
    for (int count : counts)
        ++frequency[count];
    qsizetype best = 0;
    for (const auto &[fields, records] : frequency) {
        // A count of one field means the delimiter split nothing, so it is passed over; counts
        // 3,3,3,1 give 3, and counts all 1 give 0.
        if (fields > 1 && records >= best)
            best = records;
    }
    return best;
}

// Names shown in the other program for the columns it exports besides the fields.
void nameSpecialColumns(QStringList &names, const DelimitedFileHeader &header)
{
    const std::pair<int, const char *> special[] = {{header.tagsColumn, "Tags"},
                                                    {header.deckColumn, "Deck"},
                                                    {header.notetypeColumn, "Note Type"},
                                                    {header.guidColumn, "GUID"}};
    for (const auto &[column, name] : special) {
        // A column beyond the names made is left unnamed.
        if (column >= 0 && column < names.size())
            names[column] = QLatin1StringView(name);
    }
}

} // namespace

QString DelimitedTable::text(QByteArrayView bytes) const
{
    switch (m_coding) {
    case Coding::SingleByte:
        // Single-byte values are stored as the file held them and decoded through the code page on
        // each read.
        return DecodeSingleByte(bytes, *m_codePage);
    case Coding::Utf8:
        break;
    }
    return Utf8ToText(bytes);
}

QString DelimitedTable::value(qsizetype row, qsizetype column) const
{
    // A row out of range or a negative column gives an empty string.
    if (row < 0 || row >= rowCount() || column < 0)
        return QString();
    const qsizetype first = m_rowStarts[row];
    // A row's cells end where the next row's begin; the last row's end at the total cell count.
    const qsizetype end = row + 1 < rowCount() ? m_rowStarts[row + 1] : m_cellEnds.size();
    const qsizetype cell = first + column;
    // Rows may hold fewer cells than there are columns; a missing cell reads as empty.
    if (cell >= end)
        return QString();
    // Cell ends are cumulative offsets into m_values: ends 3,5,9 put cell 1 in bytes [3,5).
    const qsizetype from = cell > 0 ? m_cellEnds[cell - 1] : 0;
    return text(QByteArrayView(m_values).sliced(from, m_cellEnds[cell] - from));
}

void DelimitedTable::clear()
{
    *this = DelimitedTable();
}

// Works on the file's bytes rather than on its text: the delimiters, quotes
// and line ends are ASCII, which in UTF-8 and the single-byte encodings never
// occur inside another character, and values are copied as they are. Files
// in other encodings are made UTF-8 first.
class DelimitedTableReader
{
public:
    // The reader views the file's bytes and keeps the settings by reference, so both must outlive
    // it.
    DelimitedTableReader(const QByteArray &file, const DelimitedReadSettings &settings) : m_settings(settings)
    {
        takeFile(file, settings.encoding);
        prepare();
    }

    struct Utf8Text
    {
        QByteArray bytes;
    };
    // Text already in UTF-8: the reader owns its bytes in m_decoded, and no encoding is looked
    // for.
    DelimitedTableReader(Utf8Text text, const DelimitedReadSettings &settings)
        : m_decoded(std::move(text.bytes)), m_settings(settings)
    {
        setData(m_decoded);
        prepare();
    }

    DelimitedTable read()
    {
        // The settings' delimiter splits a columns line only when the header names no separator;
        // records are always split at the settings' delimiter, set by prepare.
        readHeader([this] { return m_settings.delimiter; });
        // Values take no more room than the file, but for mended bytes.
        if (m_settings.lastRow == std::numeric_limits<qsizetype>::max())
            m_table.m_values.reserve(m_end - m_p);
        QByteArray field;
        qsizetype row = 0;
        // lastRow counts records from the first, so a first row that holds names counts as one.
        while (row < m_settings.lastRow && startRecord()) {
            ++row;
            if (row == 1) {
                // The first record settles the column names and, unless it holds names, is stored
                // as row 0.
                readFirstRow(field);
                continue;
            }
            m_table.m_rowStarts << m_table.m_cellEnds.size();
            qsizetype column = 0;
            bool more = true;
            while (more) {
                // Each row holds at most columnCount cells; a shorter record just ends sooner.
                if (column < m_table.columnCount()) {
                    more = readField(m_table.m_values);
                    m_table.m_cellEnds << m_table.m_values.size();
                } else {
                    // Fields past the last column are read over and dropped.
                    field.clear();
                    more = readField(field);
                }
                ++column;
            }
        }
        // No record was read, as in an empty file, one of header lines alone, or a lastRow of 0; a
        // first row always makes at least one name.
        if (m_table.columnCount() == 0)
            throw AppError(Tr("the file holds no rows"));
        return std::move(m_table);
    }

    // Reads the header lines; `columns` splits at the header's separator,
    // else at the fallback's.
    const DelimitedFileHeader &readHeader(const std::function<QChar()> &fallbackSeparator)
    {
        DelimitedFileHeader &header = m_table.m_header;
        std::optional<QByteArrayView> columns;
        const HeaderExtent extent =
            forEachHeaderLine(QByteArrayView(m_p, m_end - m_p), [&](QByteArrayView key, QByteArrayView value) {
                // Unknown keys are passed over, and a repeated key's last value is kept.
                const QByteArray name = key.toByteArray().toLower();
                if (name == "separator")
                    header.separator = separatorFrom(value);
                else if (name == "html")
                    header.html = switchFrom(value);
                else if (name == "columns")
                    columns = value;
                else if (name == "tags column")
                    header.tagsColumn = columnFrom(value);
                else if (name == "deck column")
                    header.deckColumn = columnFrom(value);
                else if (name == "notetype column")
                    header.notetypeColumn = columnFrom(value);
                else if (name == "guid column")
                    header.guidColumn = columnFrom(value);
            });
        header.lineCount = extent.lines;
        m_p = extent.end;
        // The fallback is called only for a columns line that holds something and a header without
        // a separator.
        if (columns && !columns->trimmed().isEmpty())
            header.columns = splitNames(*columns, header.separator.value_or(fallbackSeparator()));
        return header;
    }

private:
    void takeFile(const QByteArray &file, const QString &encoding)
    {
        QByteArrayView bytes(file);
        QString name = encoding;
        qsizetype replaced = -1;
        // With no encoding named, FindImportEncoding settles it, gives the length of the mark to
        // skip, and counts the bytes it would replace.
        if (name.isEmpty()) {
            const FoundEncoding found = FindImportEncoding(bytes);
            name = found.name;
            bytes = bytes.sliced(found.markLength);
            replaced = found.replacedBytes;
        } else if (IsUtf8Name(name) && bytes.startsWith(Utf8Mark)) {
            bytes = bytes.sliced(Utf8Mark.size());
        }
        if (IsUtf8Name(name)) {
            // replaced is still -1 when the encoding was named, so the bad bytes are counted here.
            if (replaced < 0)
                replaced = CensusUtf8(bytes).badBytes;
            // Any bad byte makes the reader mend every piece it copies.
            m_replacing = replaced > 0;
            setData(bytes);
        } else if (const CodePage *page = SingleByteEncoding(name)) {
            if (replaced < 0)
                replaced = CountUndefinedBytes(bytes, *page);
            m_table.m_coding = DelimitedTable::Coding::SingleByte;
            m_table.m_codePage = page;
            setData(bytes);
        } else {
            // Multi-byte encodings may hold delimiter bytes inside a character.
            DecodedUtf8 decoded = DecodeToUtf8(bytes, name);
            // m_data points into m_decoded, which lives as long as the reader.
            m_decoded = std::move(decoded.utf8);
            replaced = decoded.replacedBytes;
            setData(m_decoded);
        }
        m_table.m_replacedBytes = replaced;
    }

    void setData(QByteArrayView data)
    {
        m_data = data;
        m_p = data.data();
        m_end = data.data() + data.size();
    }

    void prepare()
    {
        // A delimiter outside ASCII could not be found among the bytes; it splits nothing.
        m_delimiter = m_settings.delimiter.unicode() < 0x80 ? char(m_settings.delimiter.unicode()) : '\0';
        // m_stops marks the bytes that end an unquoted field: CR, LF and the delimiter; a '\0'
        // delimiter marks none.
        m_stops.fill(false);
        m_stops['\r'] = m_stops['\n'] = true;
        if (m_delimiter != '\0')
            m_stops[static_cast<unsigned char>(m_delimiter)] = true;
    }

    QStringList splitNames(QByteArrayView value, QChar separator) const
    {
        QStringList names;
        // A separator outside ASCII matches no byte, so the line gives a single name.
        const char split = separator.unicode() < 0x80 ? char(separator.unicode()) : '\0';
        qsizetype from = 0;
        // At most MaxDelimitedColumns names; the rest of the line is dropped.
        while (names.size() < MaxDelimitedColumns) {
            const qsizetype at = split != '\0' ? value.indexOf(split, from) : -1;
            // Names are decoded and trimmed; an empty piece stays empty here and gets a Field name
            // later.
            names << text(value.sliced(from, (at < 0 ? value.size() : at) - from)).trimmed();
            if (at < 0)
                break;
            from = at + 1;
        }
        return names;
    }

    void readFirstRow(QByteArray &field)
    {
        QStringList values;
        QList<QByteArray> bytes;
        bool more = true;
        while (more) {
            // Checked before each field, so the first row may hold exactly MaxDelimitedColumns
            // fields and is refused beyond that, not cut.
            if (values.size() == MaxDelimitedColumns)
                throw AppError(
                    Tr("the first row has more than %1 fields; choose another delimiter").arg(MaxDelimitedColumns));
            field.clear();
            more = readField(field);
            // Each value is kept both decoded, for names, and as bytes, to be stored as row 0.
            values << text(field);
            bytes << field;
        }
        const DelimitedFileHeader &header = m_table.m_header;
        if (!header.columns.isEmpty()) {
            // Header names win, and the first row stays data; there are at least as many names as
            // fields in that row.
            m_table.m_columnNames = namesFromHeader(header.columns, values.size());
        } else if (m_settings.firstRowHoldsNames) {
            // The names row is not stored, so the next record becomes row 0.
            m_table.m_columnNames = columnNamesFrom(values);
            return;
        } else {
            const int lastSpecial =
                std::max({header.tagsColumn, header.deckColumn, header.notetypeColumn, header.guidColumn});
            // Enough names to reach every special column named in the header, even past the first
            // row's width.
            const qsizetype count = std::max<qsizetype>(values.size(), lastSpecial + 1);
            for (qsizetype i = 0; i < count; ++i)
                m_table.m_columnNames << fieldName(i);
            nameSpecialColumns(m_table.m_columnNames, header);
        }
        // The first row is stored as row 0, its bytes as read.
        m_table.m_rowStarts << m_table.m_cellEnds.size();
        for (const QByteArray &value : std::as_const(bytes)) {
            m_table.m_values += value;
            m_table.m_cellEnds << m_table.m_values.size();
        }
    }

    static QStringList columnNamesFrom(const QStringList &header)
    {
        QStringList names;
        names.reserve(header.size());
        QSet<QString> seen;
        for (qsizetype i = 0; i < header.size(); ++i) {
            QString name = header[i].trimmed();
            // An empty name becomes "Field N" with N counted from 0, e.g. the third column's is
            // "Field 2".
            if (name.isEmpty())
                name = QStringLiteral("Field %1").arg(i);
            cutName(name);
            // The column lists would show both alike, and the user could not tell them apart.
            const QString key = name.toCaseFolded();
            // Names are compared case-folded, so "Name" and "name" count as the same.
            if (seen.contains(key))
                throw AppError(Tr("two columns are named \"%1\"; rename one of them, or do not take the "
                                  "first row as field names")
                                   .arg(name));
            seen.insert(key);
            names << name;
        }
        return names;
    }

    // The user cannot rename a header's columns in the dialog, so a name
    // used twice gets a number rather than refusing the file.
    static QStringList namesFromHeader(const QStringList &header, qsizetype fieldCount)
    {
        // Names for every header entry and every field of the first row, whichever are more.
        const qsizetype count = std::max(header.size(), fieldCount);
        QStringList names;
        names.reserve(count);
        QSet<QString> seen;
        for (qsizetype i = 0; i < count; ++i) {
            QString name = header.value(i).trimmed();
            if (name.isEmpty())
                name = fieldName(i);
            cutName(name);
            QString unique = name;
            // The number rises until the case-folded name is free, the base cut so the name and
            // its suffix fit MaxColumnNameLength: A, a, A give A, a (2), A (3).
            for (int n = 2; seen.contains(unique.toCaseFolded()); ++n) {
                const QString suffix = QStringLiteral(" (%1)").arg(n);
                unique = name;
                unique.truncate(MaxColumnNameLength - suffix.size());
                // Dropping a high surrogate left at the cut keeps a surrogate pair whole.
                if (!unique.isEmpty() && unique.back().isHighSurrogate())
                    unique.chop(1);
                unique += suffix;
            }
            seen.insert(unique.toCaseFolded());
            names << unique;
        }
        return names;
    }

    // Skips lines without a character; true when a record follows.
    bool startRecord()
    {
        // Empty lines between records are skipped, so they never make rows.
        while (m_p != m_end && (*m_p == '\r' || *m_p == '\n'))
            skipLineEnd();
        return m_p != m_end;
    }

    // Appends the next field's value to out and answers whether another
    // field of the same record follows.
    bool readField(QByteArray &out)
    {
        const qsizetype start = out.size();
        // A quote opens a quoted value only as a field's first byte; elsewhere it is plain text.
        if (m_p != m_end && *m_p == '"')
            readQuoted(out);
        // Unquoted text, or what follows a closing quote, runs to the delimiter.
        const char *from = m_p;
        while (m_p != m_end && !m_stops[static_cast<unsigned char>(*m_p)])
            ++m_p;
        appendBytes(out, from, m_p - from);
        // Measured from start, as out may already hold earlier cells' values.
        if (out.size() - start > MaxDelimitedValueLength)
            cutValue(out, start);
        if (m_p == m_end)
            return false;
        // '\0' is not marked in m_stops, so a '\0' delimiter never reaches here and the record
        // ends only at a line end.
        if (*m_p == m_delimiter) {
            ++m_p;
            return true;
        }
        // A line end ends the record, CR LF being one line end.
        skipLineEnd();
        return false;
    }

    void readQuoted(QByteArray &out)
    {
        // Where the quote opens, for the line number in the message.
        const char *const opening = m_p;
        ++m_p;
        for (;;) {
            const void *quote = std::memchr(m_p, '"', size_t(m_end - m_p));
            if (!quote)
                throw AppError(Tr("the quoted value that starts on line %1 has no closing quote").arg(lineOf(opening)));
            const char *const at = static_cast<const char *>(quote);
            appendBytes(out, m_p, at - m_p);
            m_p = at + 1;
            // A closing quote: readField appends whatever follows it up to the delimiter.
            if (m_p == m_end || *m_p != '"')
                return;
            // A doubled quote stands for one.
            out.append('"');
            ++m_p;
        }
    }

    // Longer values keep their first MaxDelimitedValueLength UTF-16 units,
    // never half a character.
    void cutValue(QByteArray &out, qsizetype start) const
    {
        // In a single-byte encoding the bytes are cut directly at the limit.
        if (m_table.m_coding == DelimitedTable::Coding::SingleByte) {
            out.truncate(start + MaxDelimitedValueLength);
            return;
        }
        // The value is decoded, cut as UTF-16 and stored back as UTF-8, since a mended or decoded
        // value is UTF-8 here.
        QString value = m_table.text(QByteArrayView(out).sliced(start));
        if (value.size() <= MaxDelimitedValueLength)
            return;
        value.truncate(value.at(MaxDelimitedValueLength - 1).isHighSurrogate() ? MaxDelimitedValueLength - 1
                                                                               : MaxDelimitedValueLength);
        out.truncate(start);
        out += value.toUtf8();
    }

    // In a file of broken UTF-8 each piece is mended by itself: bad bytes
    // either side of a closing quote must not join into a character.
    void appendBytes(QByteArray &out, const char *from, qsizetype size) const
    {
        // Bad bytes are replaced in this piece alone, before it joins the value.
        if (m_replacing)
            out += ReplaceBadUtf8(QByteArrayView(from, size));
        else
            out.append(from, size);
    }

    // A file of broken UTF-8 is decoded with replacement; any other goes through the table's
    // coding.
    QString text(QByteArrayView bytes) const { return m_replacing ? DecodeUtf8Replacing(bytes) : m_table.text(bytes); }

    void skipLineEnd() { m_p = afterLineEnd(m_p, m_end); }

    // Counted only for a message: CR LF, LF and CR each end a line.
    qsizetype lineOf(const char *at) const
    {
        qsizetype line = 1;
        for (const char *p = m_data.data(); p != at; ++p) {
            // A CR counts only when no LF follows it before at.
            if (*p == '\n' || (*p == '\r' && (p + 1 == at || p[1] != '\n')))
                ++line;
        }
        return line;
    }

    // The file made UTF-8, when it had to be.
    QByteArray m_decoded;
    // All the bytes being read, used to count lines for messages.
    QByteArrayView m_data;
    // The read position, moving through m_data toward m_end.
    const char *m_p = nullptr;
    const char *m_end = nullptr;
    char m_delimiter = '\0';
    // Broken UTF-8: values are stored mended.
    bool m_replacing = false;
    // Held by reference: the settings must outlive the reader.
    const DelimitedReadSettings &m_settings;
    std::array<bool, 256> m_stops;
    DelimitedTable m_table;
};

DelimitedFileHeader ReadDelimitedHeader(const QByteArray &bytes, const QString &encoding)
{
    // No record is read, so the settings only need the encoding; the delimiter is guessed only
    // when a columns line must be split and no separator line was given.
    DelimitedReadSettings settings;
    settings.encoding = encoding;
    DelimitedTableReader reader(bytes, settings);
    return reader.readHeader([&bytes] { return GuessDelimiter(bytes); });
}

QChar GuessDelimiter(const QByteArray &bytes)
{
    QByteArrayView view(bytes);
    QByteArray decoded;
    // UTF-16 with a byte order mark is decoded first, at most 2 * MaxGuessBytes bytes of it, since
    // its ASCII characters come with zero bytes.
    if (view.startsWith("\xFF\xFE") || view.startsWith("\xFE\xFF")) {
        const QString name = view.startsWith("\xFF\xFE") ? QStringLiteral("UTF-16LE") : QStringLiteral("UTF-16BE");
        decoded = DecodeToUtf8(view.sliced(2, std::min<qsizetype>(view.size() - 2, 2 * MaxGuessBytes)), name).utf8;
        view = decoded;
    } else if (view.startsWith(Utf8Mark)) {
        view = view.sliced(Utf8Mark.size());
    }
    // The other encodings keep these ASCII bytes out of their characters.
    const HeaderExtent header = forEachHeaderLine(view, {});
    // The header lines are skipped, so their text does not skew the counts.
    view = view.sliced(header.end - view.data());
    view = view.first(std::min(view.size(), MaxGuessBytes));

    // Comma is returned when no candidate splits any record into more than one field.
    QChar best = u',';
    qsizetype bestEvenness = 0;
    for (const char delimiter : {'\t', ';', ','}) {
        const qsizetype even = evenness(fieldCounts(view, delimiter));
        // Strictly more wins, so a tie keeps the earlier candidate: with lines "a;b,c" and "d;e,f"
        // semicolon and comma both reach 2 and semicolon is kept.
        if (even > bestEvenness) {
            bestEvenness = even;
            best = QLatin1Char(delimiter);
        }
    }
    return best;
}

DelimitedTable ReadDelimitedText(const QString &text, const DelimitedReadSettings &settings)
{
    // The text is read as UTF-8, with no encoding to look for.
    return DelimitedTableReader(DelimitedTableReader::Utf8Text {text.toUtf8()}, settings).read();
}

DelimitedTable ReadDelimitedText(const QByteArray &bytes, const DelimitedReadSettings &settings)
{
    // The encoding comes from settings.encoding, or is found from the bytes when it is empty.
    return DelimitedTableReader(bytes, settings).read();
}
