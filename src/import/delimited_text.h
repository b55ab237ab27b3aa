#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <limits>

// Longest value kept of a cell; the rest is cut off.
inline constexpr qsizetype MaxDelimitedValueLength = 64000;
// Column names are the first 31 characters of their header text.
inline constexpr qsizetype MaxColumnNameLength = 31;
// More columns than this means the wrong delimiter was chosen.
inline constexpr qsizetype MaxDelimitedColumns = 1000;

// How to read a delimited text file. Rows are counted from 1 in the file,
// the header row among them; blank lines do not count.
struct DelimitedReadSettings
{
    QChar delimiter = u',';
    bool firstRowHoldsNames = true;
    // The last row read: 10 for a preview.
    qsizetype lastRow = std::numeric_limits<qsizetype>::max();
};

// The rows read from a delimited text file, as text. Values are kept back to
// back as the file's bytes and made text when asked for, so that a large
// file costs little more than its own size.
class DelimitedTable
{
public:
    const QStringList &columnNames() const { return m_columnNames; }
    qsizetype columnCount() const { return m_columnNames.size(); }
    qsizetype rowCount() const { return m_rowStarts.size(); }
    // Empty for a cell the row does not have.
    QString value(qsizetype row, qsizetype column) const;
    void clear();

private:
    friend class DelimitedTableReader;

    QStringList m_columnNames;
    // UTF-8, or Windows-1252 for a file that is not UTF-8.
    QByteArray m_values;
    bool m_windows1252 = false;
    // Where each cell ends in m_values; a cell starts where the one before ends.
    QList<qsizetype> m_cellEnds;
    // The first cell of each row in m_cellEnds.
    QList<qsizetype> m_rowStarts;
};

// Reads delimited text: fields split at the delimiter, records at CR LF, LF
// or CR. A field that starts with a double quote runs to the next lone
// double quote, delimiters and line breaks included; a doubled quote in it
// stands for one. Row 1 decides the number of columns and, when it holds
// names, gives them trimmed (an empty one becomes "Field " and its position
// from 0); otherwise columns are Field1, Field2 and so on. Throws AppError
// for a file without rows, a quoted value that never ends, two columns of
// the same name, or a row 1 of more than MaxDelimitedColumns fields.
DelimitedTable ReadDelimitedText(const QString &text, const DelimitedReadSettings &settings);
// The same for a file's bytes, decoded as DecodeImportText does.
DelimitedTable ReadDelimitedText(const QByteArray &bytes, const DelimitedReadSettings &settings);
