#pragma once

#include "date_time.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The XML data packet in which the program's tables live:
//
//   <?xml version="1.0" encoding="UTF-8" standalone="yes"?>
//   <DATAPACKET Version="2.0"><METADATA><FIELDS>
//     <FIELD attrname="Title" fieldtype="string.uni" WIDTH="256"/> ...
//   </FIELDS><PARAMS/></METADATA><ROWDATA><ROW Title="..." .../></ROWDATA></DATAPACKET>
//
// Files written by other programs are read tolerantly: names in any letter
// case, unknown attributes ignored, any white space, a change log applied.

enum class PacketFieldType {
    WideText, // "string.uni": WIDTH counts bytes, two per character
    Text, // "string"
    DateTime, // "dateTime"
    Float8, // "r8"
    Int4, // "i4"
    Other, // any other type a foreign file declares
};

struct PacketField
{
    std::string name;
    PacketFieldType type = PacketFieldType::Other;
    int width = 0; // characters, for the two text kinds
};

// The values of one row, by field position: a view of the unescaped UTF-8
// text, or no value when the row leaves the column out.
class PacketRow
{
public:
    bool has(int field) const { return m_present[size_t(field)]; }
    std::string_view value(int field) const { return m_values[size_t(field)]; }

private:
    friend class PacketReader;
    std::vector<std::string_view> m_values;
    std::vector<bool> m_present;
};

// Parses a whole packet; the constructor throws AppError describing what is
// wrong when the bytes are not a data packet.
class PacketReader
{
public:
    explicit PacketReader(QByteArray bytes);
    ~PacketReader();
    PacketReader(const PacketReader &) = delete;
    PacketReader &operator=(const PacketReader &) = delete;

    const std::vector<PacketField> &fields() const { return m_fields; }
    int fieldIndex(std::string_view name) const; // -1 when absent

    // The rows of the table, in file order, with a change log applied:
    // original and deleted rows left out, inserted and modified rows kept
    // (a modified row over the original it follows). The rows are read as
    // they are visited, once; a malformed rest of the file throws AppError.
    // Stops when the visitor returns false.
    template <class Visitor>
    void forEachRow(Visitor &&visit) const;

    qsizetype rowCount() const; // about the number of rows, for reserving
    // Whether a row read so far carried a change state.
    bool hadChangeLog() const;

private:
    struct Impl;
    bool nextRow(PacketRow &row) const;

    std::unique_ptr<Impl> d;
    std::vector<PacketField> m_fields;
};

template <class Visitor>
void PacketReader::forEachRow(Visitor &&visit) const
{
    PacketRow row;
    while (nextRow(row)) {
        if (!visit(row))
            break;
    }
}

// Builds a packet row by row; values are escaped as the layout asks.
class PacketWriter
{
public:
    // Where the bytes go, a piece at a time; without one, finish() has them all.
    using Sink = std::function<void(const char *data, size_t size)>;

    explicit PacketWriter(std::vector<PacketField> fields, size_t expectedRows = 0, Sink sink = {});

    // Only rows, without the packet around them: a part of a large table
    // made on another thread, for appendRows() of the writer of the whole.
    enum class Part { Whole, RowsOnly };
    PacketWriter(std::vector<PacketField> fields, size_t expectedRows, Part part);

    void beginRow();
    void addText(int field, QStringView text);
    void addDateTime(int field, TDateTime value);
    void addFloat(int field, double value);
    void addInt(int field, qint32 value);
    void endRow();
    // Rows made by a RowsOnly writer of the same fields.
    void appendRows(const QByteArray &rows);

    // The whole packet, or, with a sink, the end of it handed on and nothing.
    QByteArray finish();

private:
    void flush();
    void reserveOut(size_t bytes);
    void makePrefixes();

    void beginValue(int field);
    // A place for that many more bytes; the caller advances m_size.
    char *room(size_t bytes)
    {
        if (m_size + bytes > m_capacity)
            grow(bytes);
        return m_base + m_size;
    }
    void grow(size_t bytes);
    void append(std::string_view text);

    struct FloatText
    {
        quint64 bits = 0;
        char text[32];
        quint8 length = 0;
        bool used = false;
    };
    static constexpr size_t FloatCacheSize = 512;

    // " Name=\"" of each field, ready to copy; length 0 for a long name.
    struct ValuePrefix
    {
        char text[24] = {};
        quint8 length = 0;
    };

    std::vector<PacketField> m_fields;
    std::vector<ValuePrefix> m_prefixes;
    Sink m_sink;
    QByteArray m_out; // its size is the room taken; m_size what is written
    size_t m_size = 0;
    char *m_base = nullptr;
    size_t m_capacity = 0;
    std::array<FloatText, FloatCacheSize> m_floatTexts {};
    Part m_part = Part::Whole;
};

// Value texts of the layout. The parsers accept surrounding blanks and the
// forms other writers use; they return false for a value of the wrong kind.
bool ParsePacketDateTime(std::string_view text, TDateTime &value);
bool ParsePacketFloat(std::string_view text, double &value);
bool ParsePacketInt(std::string_view text, qint32 &value);
void AppendPacketDateTime(std::string &out, TDateTime value);
// Writes the date-time text at p (at most 20 bytes) and gives its end.
char *WritePacketDateTime(char *p, TDateTime value);
