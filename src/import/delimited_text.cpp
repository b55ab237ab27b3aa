#include "delimited_text.h"

#include "app_error.h"
#include "import_text.h"
#include "translate.h"

#include <QSet>

#include <array>
#include <cstring>
#include <limits>

QString DelimitedTable::value(qsizetype row, qsizetype column) const
{
    if (row < 0 || row >= rowCount() || column < 0)
        return QString();
    const qsizetype first = m_rowStarts[row];
    const qsizetype end = row + 1 < rowCount() ? m_rowStarts[row + 1] : m_cellEnds.size();
    const qsizetype cell = first + column;
    if (cell >= end)
        return QString();
    const qsizetype from = cell > 0 ? m_cellEnds[cell - 1] : 0;
    const QByteArrayView bytes = QByteArrayView(m_values).sliced(from, m_cellEnds[cell] - from);
    return m_windows1252 ? DecodeWindows1252(bytes) : QString::fromUtf8(bytes);
}

void DelimitedTable::clear()
{
    *this = DelimitedTable();
}

// Works on the file's bytes rather than on its text: the delimiters, quotes
// and line ends are ASCII, which in UTF-8 and Windows-1252 never occur
// inside another character, and values are copied as they are.
class DelimitedTableReader
{
public:
    DelimitedTableReader(QByteArrayView data, bool windows1252, const DelimitedReadSettings &settings)
        : m_data(data), m_p(data.data()), m_end(data.data() + data.size()),
          m_delimiter(settings.delimiter.unicode() < 0x80 ? char(settings.delimiter.unicode()) : '\0'),
          m_settings(settings)
    {
        m_table.m_windows1252 = windows1252;
        m_stops.fill(false);
        m_stops['\r'] = m_stops['\n'] = true;
        // A delimiter outside ASCII could not be found among the bytes; it splits nothing.
        if (m_delimiter != '\0')
            m_stops[static_cast<unsigned char>(m_delimiter)] = true;
    }

    DelimitedTable read()
    {
        // Values never take more room than the file.
        if (m_settings.lastRow == std::numeric_limits<qsizetype>::max())
            m_table.m_values.reserve(m_data.size());
        QByteArray field;
        qsizetype row = 0;
        while (row < m_settings.lastRow && startRecord()) {
            ++row;
            if (row == 1) {
                readFirstRow(field);
                continue;
            }
            m_table.m_rowStarts << m_table.m_cellEnds.size();
            qsizetype column = 0;
            bool more = true;
            while (more) {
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
        if (m_table.columnCount() == 0)
            throw AppError(Tr("the file holds no rows"));
        return std::move(m_table);
    }

private:
    QString text(QByteArrayView bytes) const
    {
        return m_table.m_windows1252 ? DecodeWindows1252(bytes) : QString::fromUtf8(bytes);
    }

    void readFirstRow(QByteArray &field)
    {
        QStringList values;
        QList<QByteArray> bytes;
        bool more = true;
        while (more) {
            if (values.size() == MaxDelimitedColumns)
                throw AppError(Tr("the first row has more than %1 fields; choose another delimiter")
                                   .arg(MaxDelimitedColumns));
            field.clear();
            more = readField(field);
            values << text(field);
            bytes << field;
        }
        if (m_settings.firstRowHoldsNames) {
            m_table.m_columnNames = columnNamesFrom(values);
            return;
        }
        for (qsizetype i = 0; i < values.size(); ++i)
            m_table.m_columnNames << QStringLiteral("Field%1").arg(i + 1);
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
            if (name.isEmpty())
                name = QStringLiteral("Field %1").arg(i);
            if (name.size() > MaxColumnNameLength)
                name.truncate(name.at(MaxColumnNameLength - 1).isHighSurrogate() ? MaxColumnNameLength - 1
                                                                                  : MaxColumnNameLength);
            // The column lists would show both alike, and the user could not tell them apart.
            const QString key = name.toCaseFolded();
            if (seen.contains(key))
                throw AppError(Tr("two columns are named \"%1\"; rename one of them, or do not take the "
                                  "first row as field names")
                                   .arg(name));
            seen.insert(key);
            names << name;
        }
        return names;
    }

    // Skips lines without a character; true when a record follows.
    bool startRecord()
    {
        while (m_p != m_end && (*m_p == '\r' || *m_p == '\n'))
            skipLineEnd();
        return m_p != m_end;
    }

    // Appends the next field's value to out and answers whether another
    // field of the same record follows.
    bool readField(QByteArray &out)
    {
        const qsizetype start = out.size();
        if (m_p != m_end && *m_p == '"')
            readQuoted(out);
        // Unquoted text, or what follows a closing quote, runs to the delimiter.
        const char *from = m_p;
        while (m_p != m_end && !m_stops[static_cast<unsigned char>(*m_p)])
            ++m_p;
        out.append(from, m_p - from);
        if (out.size() - start > MaxDelimitedValueLength)
            cutValue(out, start);
        if (m_p == m_end)
            return false;
        if (*m_p == m_delimiter) {
            ++m_p;
            return true;
        }
        skipLineEnd();
        return false;
    }

    void readQuoted(QByteArray &out)
    {
        const char *const opening = m_p;
        ++m_p;
        for (;;) {
            const void *quote = std::memchr(m_p, '"', size_t(m_end - m_p));
            if (!quote)
                throw AppError(Tr("the quoted value that starts on line %1 has no closing quote")
                                   .arg(lineOf(opening)));
            const char *const at = static_cast<const char *>(quote);
            out.append(m_p, at - m_p);
            m_p = at + 1;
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
        if (m_table.m_windows1252) {
            out.truncate(start + MaxDelimitedValueLength);
            return;
        }
        QString value = QString::fromUtf8(QByteArrayView(out).sliced(start));
        if (value.size() <= MaxDelimitedValueLength)
            return;
        value.truncate(value.at(MaxDelimitedValueLength - 1).isHighSurrogate() ? MaxDelimitedValueLength - 1
                                                                                : MaxDelimitedValueLength);
        out.truncate(start);
        out += value.toUtf8();
    }

    void skipLineEnd()
    {
        if (*m_p == '\r' && m_p + 1 != m_end && m_p[1] == '\n')
            ++m_p;
        ++m_p;
    }

    // Counted only for a message: CR LF, LF and CR each end a line.
    qsizetype lineOf(const char *at) const
    {
        qsizetype line = 1;
        for (const char *p = m_data.data(); p != at; ++p) {
            if (*p == '\n' || (*p == '\r' && (p + 1 == at || p[1] != '\n')))
                ++line;
        }
        return line;
    }

    const QByteArrayView m_data;
    const char *m_p;
    const char *const m_end;
    const char m_delimiter;
    const DelimitedReadSettings &m_settings;
    std::array<bool, 256> m_stops;
    DelimitedTable m_table;
};

DelimitedTable ReadDelimitedText(const QString &text, const DelimitedReadSettings &settings)
{
    const QByteArray utf8 = text.toUtf8();
    return DelimitedTableReader(utf8, false, settings).read();
}

DelimitedTable ReadDelimitedText(const QByteArray &bytes, const DelimitedReadSettings &settings)
{
    const QByteArrayView view(bytes);
    if (view.startsWith("\xEF\xBB\xBF"))
        return DelimitedTableReader(view.sliced(3), false, settings).read();
    if (view.startsWith("\xFF\xFE") || view.startsWith("\xFE\xFF"))
        return ReadDelimitedText(DecodeImportText(bytes), settings);
    return DelimitedTableReader(view, !IsValidUtf8(view), settings).read();
}
