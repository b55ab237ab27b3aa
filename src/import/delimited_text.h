#pragma once

#include <QByteArray>
#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>

#include <limits>
#include <optional>

class CodePage;

// Longest value kept of a cell; the rest is cut off.
inline constexpr qsizetype MaxDelimitedValueLength = 64000;
// Column names are the first 31 characters of their header text.
inline constexpr qsizetype MaxColumnNameLength = 31;
// More columns than this means the wrong delimiter was chosen.
inline constexpr qsizetype MaxDelimitedColumns = 1000;
// Settings lines at the top of a file: at most this many, each read up to
// this many bytes (the rest of a longer line is passed over).
inline constexpr qsizetype MaxHeaderLines = 100;
inline constexpr qsizetype MaxHeaderLineLength = 65536;

// How to read a delimited text file. Rows are counted from 1 in the file,
// the header row among them; blank lines do not count.
struct DelimitedReadSettings
{
    QChar delimiter = u',';
    bool firstRowHoldsNames = true;
    // The last row read: 10 for a preview.
    qsizetype lastRow = std::numeric_limits<qsizetype>::max();
    // An iconv name of ImportEncodings(); empty for Automatic, as
    // DecodeImportText reads a file.
    QString encoding = QString();
};

// The "#key:value" lines at the top of a file, which flashcard programs
// write in their plain-text exports to say how the rows are to be read.
struct DelimitedFileHeader
{
    std::optional<QChar> separator;
    std::optional<bool> html;
    QStringList columns; // names from `columns`, empty when none
    // 0-based; -1 when not given.
    int tagsColumn = -1, deckColumn = -1, notetypeColumn = -1, guidColumn = -1;
    qsizetype lineCount = 0; // header lines at the top

    bool hasSpecialColumns() const
    {
        return tagsColumn >= 0 || deckColumn >= 0 || notetypeColumn >= 0 || guidColumn >= 0;
    }
    bool isSpecialColumn(qsizetype column) const
    {
        return column >= 0
            && (column == tagsColumn || column == deckColumn || column == notetypeColumn || column == guidColumn);
    }
};

// Reads the header of a file in the encoding of an iconv name (empty:
// Automatic). The lines run from the file's first line while each starts
// with '#' and holds a key, a letter first, then ':' and its value, up to
// MaxHeaderLines; keys are matched regardless of letter case, and unknown
// keys and values that make no sense are passed over. `separator` is `tab`,
// `comma`, `semicolon`, `pipe`, `space`, `colon` or one ASCII character other
// than a quote; `html` is `true` or `false`; `columns` holds names separated
// by the separator (by GuessDelimiter's choice when the header names none);
// `tags column`, `deck column`, `notetype column` and `guid column` count
// from 1. Throws AppError when the system does not know the encoding.
DelimitedFileHeader ReadDelimitedHeader(const QByteArray &bytes, const QString &encoding = {});

// Of tab, semicolon and comma, the delimiter that splits the first records
// after the header (up to 20, quoted values taken whole) most evenly into
// more than one field; ties go in that order. A comma when none does.
QChar GuessDelimiter(const QByteArray &bytes);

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
    // The header lines the file starts with.
    const DelimitedFileHeader &header() const { return m_header; }
    // Bytes of the whole file that are no text in its encoding; each reads as U+FFFD.
    qsizetype replacedBytes() const { return m_replacedBytes; }
    void clear();

private:
    friend class DelimitedTableReader;
    enum class Coding : unsigned char { Utf8, SingleByte };

    QString text(QByteArrayView bytes) const;

    QStringList m_columnNames;
    // UTF-8, or a single-byte encoding in which ASCII stands for itself.
    QByteArray m_values;
    Coding m_coding = Coding::Utf8;
    const CodePage *m_codePage = nullptr;
    // Where each cell ends in m_values; a cell starts where the one before ends.
    QList<qsizetype> m_cellEnds;
    // The first cell of each row in m_cellEnds.
    QList<qsizetype> m_rowStarts;
    DelimitedFileHeader m_header;
    qsizetype m_replacedBytes = 0;
};

// Reads delimited text: fields split at the delimiter, records at CR LF, LF
// or CR. A field that starts with a double quote runs to the next lone
// double quote, delimiters and line breaks included; a doubled quote in it
// stands for one. The header lines (see ReadDelimitedHeader) are never rows.
// When the header has `columns`, those name the columns and row 1 is data;
// there are as many columns as names or as fields in row 1, whichever is
// more, missing names are FieldN and a name used twice gets a number.
// Otherwise row 1 decides the number of columns and, when it holds names,
// gives them trimmed (an empty one becomes "Field " and its position from
// 0); else columns are Field1, Field2 and so on, and the header's tags, deck,
// notetype and guid columns are named as their program names them. Throws
// AppError for a file without rows, a quoted value that never ends, two
// columns of the same name in row 1, a row 1 of more than
// MaxDelimitedColumns fields, or an encoding the system does not know.
// The settings' encoding plays no part in reading text.
DelimitedTable ReadDelimitedText(const QString &text, const DelimitedReadSettings &settings);
// The same for a file's bytes, decoded in the settings' encoding.
DelimitedTable ReadDelimitedText(const QByteArray &bytes, const DelimitedReadSettings &settings);
