#include "data_packet.h"

#include "app_error.h"
#include "translate.h"

#include <pugixml.hpp>

#include <charconv>
#include <cmath>
#include <cstring>
#include <strings.h>

namespace {

bool equalsNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

pugi::xml_node childNoCase(pugi::xml_node parent, std::string_view name)
{
    for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element && equalsNoCase(child.name(), name))
            return child;
    }
    return {};
}

pugi::xml_attribute attributeNoCase(pugi::xml_node node, std::string_view name)
{
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
        if (equalsNoCase(a.name(), name))
            return a;
    }
    return {};
}

PacketFieldType fieldTypeFromText(std::string_view type)
{
    if (equalsNoCase(type, "string.uni"))
        return PacketFieldType::WideText;
    if (equalsNoCase(type, "string"))
        return PacketFieldType::Text;
    if (equalsNoCase(type, "dateTime"))
        return PacketFieldType::DateTime;
    if (equalsNoCase(type, "r8"))
        return PacketFieldType::Float8;
    if (equalsNoCase(type, "i4"))
        return PacketFieldType::Int4;
    return PacketFieldType::Other;
}

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// Reads exactly n digits at pos.
bool digits(std::string_view s, size_t &pos, size_t n, int &out)
{
    if (pos + n > s.size())
        return false;
    int v = 0;
    for (size_t i = 0; i < n; ++i) {
        const char c = s[pos + i];
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    pos += n;
    out = v;
    return true;
}

constexpr int RowOriginal = 1;
constexpr int RowDeleted = 2;
constexpr int RowModified = 8;

} // namespace

// ---------------------------------------------------------------- values

bool ParsePacketDateTime(std::string_view text, TDateTime &value)
{
    const std::string_view s = trimmed(text);
    size_t pos = 0;
    int year = 0, month = 0, day = 0;
    if (!digits(s, pos, 4, year))
        return false;
    const bool dashes = pos < s.size() && s[pos] == '-';
    if (dashes)
        ++pos;
    if (!digits(s, pos, 2, month))
        return false;
    if (dashes && (pos >= s.size() || s[pos++] != '-'))
        return false;
    if (!digits(s, pos, 2, day))
        return false;
    const QDate date(year, month, day);
    if (!date.isValid())
        return false;

    int hour = 0, minute = 0, second = 0, msec = 0;
    if (pos < s.size()) {
        if (s[pos] != 'T' && s[pos] != 't' && s[pos] != ' ')
            return false;
        ++pos;
        if (!digits(s, pos, 2, hour) || pos >= s.size() || s[pos++] != ':')
            return false;
        if (!digits(s, pos, 2, minute))
            return false;
        if (pos < s.size()) {
            if (s[pos++] != ':' || !digits(s, pos, 2, second))
                return false;
            if (pos < s.size() && s[pos] == '.') {
                // Fractional seconds: the first three digits are milliseconds.
                ++pos;
                int scale = 100;
                if (pos >= s.size())
                    return false;
                while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
                    msec += (s[pos] - '0') * scale;
                    scale /= 10;
                    ++pos;
                }
            } else if (pos < s.size()) {
                // The packet's own form: seconds and milliseconds as five digits.
                if (!digits(s, pos, 3, msec))
                    return false;
            }
        }
        if (pos != s.size())
            return false;
        if (hour > 23 || minute > 59 || second > 59)
            return false;
    }
    value = EncodeDateTime(date, QTime(hour, minute, second, msec));
    return true;
}

bool ParsePacketFloat(std::string_view text, double &value)
{
    std::string_view s = trimmed(text);
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    if (s.empty() || s.size() > 400)
        return false;
    std::string copy;
    // Some writers use a decimal comma.
    if (s.find(',') != std::string_view::npos && s.find('.') == std::string_view::npos) {
        copy.assign(s);
        for (char &c : copy) {
            if (c == ',')
                c = '.';
        }
        s = copy;
    }
    double v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

bool ParsePacketInt(std::string_view text, qint32 &value)
{
    std::string_view s = trimmed(text);
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    if (s.empty())
        return false;
    qint32 v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size())
        return false;
    value = v;
    return true;
}

void AppendPacketDateTime(std::string &out, TDateTime value)
{
    DecodedDateTime d = DecodeDateTime(value);
    // Four digits of year are all a reader takes; keep far dates readable.
    if (!d.date.isValid() || d.date.year() > 9999) {
        d.date = QDate(9999, 12, 31);
        d.msecsOfDay = 86399999;
    } else if (d.date.year() < 1) {
        d.date = QDate(1, 1, 1);
        d.msecsOfDay = 0;
    }
    char buf[32];
    char *p = buf;
    auto put = [&p](int v, int width) {
        for (int i = width - 1; i >= 0; --i) {
            p[i] = char('0' + v % 10);
            v /= 10;
        }
        p += width;
    };
    put(d.date.year(), 4);
    put(d.date.month(), 2);
    put(d.date.day(), 2);
    if (d.msecsOfDay != 0) {
        const int ms = d.msecsOfDay;
        *p++ = 'T';
        put(ms / 3600000, 2);
        *p++ = ':';
        put(ms / 60000 % 60, 2);
        *p++ = ':';
        put(ms % 60000, 5);
    }
    out.append(buf, size_t(p - buf));
}

// ---------------------------------------------------------------- reader

struct PacketReader::Impl
{
    QByteArray buffer;
    pugi::xml_document document;
    pugi::xml_node rowData;
    // The fields of the packet, for matching ROW attributes by name.
    std::vector<std::string_view> names;
    mutable std::vector<std::string_view> original;
    mutable std::vector<bool> originalPresent;
    mutable bool hasOriginal = false;
    mutable qsizetype rowNumber = 0;
};

PacketReader::PacketReader(QByteArray bytes)
    : d(std::make_unique<Impl>())
{
    d->buffer = std::move(bytes);
    d->buffer.detach();
    // No DTD processing and no entity expansion: pugixml knows only the five
    // predefined entities and character references.
    const unsigned options = pugi::parse_escapes | pugi::parse_wconv_attribute | pugi::parse_eol;
    const pugi::xml_parse_result result =
        d->document.load_buffer_inplace(d->buffer.data(), size_t(d->buffer.size()), options, pugi::encoding_auto);
    if (!result) {
        throw AppError(Tr("it is not a valid XML document (%1 near byte %2)")
                           .arg(QString::fromUtf8(result.description()))
                           .arg(result.offset));
    }

    const pugi::xml_node packet = childNoCase(d->document, "DATAPACKET");
    if (!packet)
        throw AppError(Tr("it is not a table file (the element DATAPACKET is missing)"));
    const pugi::xml_node fields = childNoCase(childNoCase(packet, "METADATA"), "FIELDS");
    if (!fields)
        throw AppError(Tr("the table's list of fields (METADATA, FIELDS) is missing"));
    d->rowData = childNoCase(packet, "ROWDATA");
    if (!d->rowData)
        throw AppError(Tr("the table's rows (ROWDATA) are missing"));

    for (pugi::xml_node f = fields.first_child(); f; f = f.next_sibling()) {
        if (f.type() != pugi::node_element || !equalsNoCase(f.name(), "FIELD"))
            continue;
        PacketField field;
        field.name = attributeNoCase(f, "attrname").value();
        if (field.name.empty())
            throw AppError(Tr("a field of the table has no name"));
        field.type = fieldTypeFromText(attributeNoCase(f, "fieldtype").value());
        const int width = attributeNoCase(f, "WIDTH").as_int(0);
        field.width = field.type == PacketFieldType::WideText ? width / 2 : width;
        m_fields.push_back(std::move(field));
    }
    for (const PacketField &field : m_fields)
        d->names.emplace_back(field.name);
}

PacketReader::~PacketReader() = default;

int PacketReader::fieldIndex(std::string_view name) const
{
    for (size_t i = 0; i < d->names.size(); ++i) {
        if (d->names[i] == name)
            return int(i);
    }
    for (size_t i = 0; i < d->names.size(); ++i) {
        if (equalsNoCase(d->names[i], name))
            return int(i);
    }
    return -1;
}

qsizetype PacketReader::rowCount() const
{
    qsizetype n = 0;
    for (pugi::xml_node r = d->rowData.first_child(); r; r = r.next_sibling())
        ++n;
    return n;
}

bool PacketReader::nextRow(void *&cursor, PacketRow &row) const
{
    const size_t fieldCount = m_fields.size();
    if (row.m_values.size() != fieldCount) {
        row.m_values.assign(fieldCount, {});
        row.m_present.assign(fieldCount, false);
    }
    if (!cursor) {
        d->rowNumber = 0;
        d->hasOriginal = false;
    }
    pugi::xml_node node = cursor ? pugi::xml_node(static_cast<pugi::xml_node_struct *>(cursor)).next_sibling()
                                 : d->rowData.first_child();
    for (; node; node = node.next_sibling()) {
        if (node.type() != pugi::node_element || !equalsNoCase(node.name(), "ROW"))
            continue;
        ++d->rowNumber;
        std::fill(row.m_present.begin(), row.m_present.end(), false);
        int state = 0;
        size_t expected = 0;
        for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute(), ++expected) {
            const std::string_view name = a.name();
            int index;
            if (expected < fieldCount && d->names[expected] == name)
                index = int(expected);
            else
                index = fieldIndex(name);
            if (index < 0) {
                if (equalsNoCase(name, "RowState") && !ParsePacketInt(a.value(), state))
                    throw AppError(Tr("row %1 has a change state that is not a number").arg(d->rowNumber));
                continue;
            }
            row.m_values[size_t(index)] = a.value();
            row.m_present[size_t(index)] = true;
        }

        if (state & RowDeleted) {
            // Deleted rows may stand between an original and its modified row.
            continue;
        }
        if (state == RowOriginal) {
            // The version before a change; the modified row that follows wins.
            d->original = row.m_values;
            d->originalPresent = row.m_present;
            d->hasOriginal = true;
            continue;
        }
        if ((state & RowModified) && d->hasOriginal) {
            for (size_t i = 0; i < fieldCount; ++i) {
                if (!row.m_present[i] && d->originalPresent[i]) {
                    row.m_values[i] = d->original[i];
                    row.m_present[i] = true;
                }
            }
        }
        d->hasOriginal = false;
        cursor = node.internal_object();
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- writer

namespace {

const char *fieldTypeText(PacketFieldType type)
{
    switch (type) {
    case PacketFieldType::WideText: return "string.uni";
    case PacketFieldType::Text: return "string";
    case PacketFieldType::DateTime: return "dateTime";
    case PacketFieldType::Float8: return "r8";
    case PacketFieldType::Int4: return "i4";
    case PacketFieldType::Other: break;
    }
    return "string";
}

void appendEscapedAscii(std::string &out, char16_t c)
{
    switch (c) {
    case '&': out += "&amp;"; return;
    case '<': out += "&lt;"; return;
    case '>': out += "&gt;"; return;
    case '"': out += "&quot;"; return;
    case '\'': out += "&apos;"; return;
    case '\\': out += "&#092;"; return;
    default: break;
    }
    if (c == '\t' || c == '\n' || c == '\r') {
        char ref[7] = {'&', '#', '0', char('0' + c / 10), char('0' + c % 10), ';', 0};
        out.append(ref, 6);
        return;
    }
    if (c < 0x20) {
        // XML has no way to carry other control characters, even as
        // references; other readers would refuse the whole file.
        out += ' ';
        return;
    }
    out += char(c);
}

bool needsEscape(char16_t c)
{
    return c < 0x20 || c == '&' || c == '<' || c == '>' || c == '"' || c == '\'' || c == '\\';
}

void appendEscaped(std::string &out, QStringView text)
{
    const char16_t *p = text.utf16();
    const char16_t *end = p + text.size();
    while (p < end) {
        const char16_t c = *p++;
        if (c < 0x80) {
            if (needsEscape(c))
                appendEscapedAscii(out, c);
            else
                out += char(c);
            continue;
        }
        char32_t cp = c;
        if (c >= 0xD800 && c <= 0xDBFF && p < end && *p >= 0xDC00 && *p <= 0xDFFF) {
            cp = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(*p) - 0xDC00);
            ++p;
        } else if ((c >= 0xD800 && c <= 0xDFFF) || c == 0xFFFE || c == 0xFFFF) {
            cp = 0xFFFD; // a lone surrogate has no UTF-8 form; the other two are not XML
        }
        if (cp < 0x800) {
            out += char(0xC0 | (cp >> 6));
            out += char(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += char(0xE0 | (cp >> 12));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        } else {
            out += char(0xF0 | (cp >> 18));
            out += char(0x80 | ((cp >> 12) & 0x3F));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        }
    }
}

} // namespace

PacketWriter::PacketWriter(std::vector<PacketField> fields, size_t expectedRows)
    : m_fields(std::move(fields))
{
    m_out.reserve(512 + expectedRows * 256);
    m_out += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
    m_out += "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>";
    for (const PacketField &f : m_fields) {
        m_out += "<FIELD attrname=\"";
        appendEscaped(m_out, QString::fromStdString(f.name));
        m_out += "\" fieldtype=\"";
        m_out += fieldTypeText(f.type);
        m_out += '"';
        if (f.type == PacketFieldType::WideText || f.type == PacketFieldType::Text || f.type == PacketFieldType::Other) {
            const int bytes = f.type == PacketFieldType::WideText ? 2 * f.width : f.width;
            m_out += " WIDTH=\"";
            m_out += std::to_string(bytes);
            m_out += '"';
        }
        m_out += "/>";
    }
    m_out += "</FIELDS><PARAMS/></METADATA><ROWDATA>";
}

void PacketWriter::beginRow()
{
    m_out += "<ROW";
}

void PacketWriter::beginValue(int field)
{
    m_out += ' ';
    m_out += m_fields[size_t(field)].name;
    m_out += "=\"";
}

void PacketWriter::addText(int field, QStringView text)
{
    beginValue(field);
    appendEscaped(m_out, text);
    m_out += '"';
}

void PacketWriter::addDateTime(int field, TDateTime value)
{
    beginValue(field);
    AppendPacketDateTime(m_out, value);
    m_out += '"';
}

void PacketWriter::addFloat(int field, double value)
{
    beginValue(field);
    char buf[64];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, std::isfinite(value) ? value : 0.0);
    m_out.append(buf, ec == std::errc() ? size_t(end - buf) : 0);
    m_out += '"';
}

void PacketWriter::addInt(int field, qint32 value)
{
    beginValue(field);
    char buf[16];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    m_out.append(buf, size_t(end - buf));
    m_out += '"';
}

void PacketWriter::endRow()
{
    m_out += "/>";
}

QByteArray PacketWriter::finish()
{
    m_out += "</ROWDATA></DATAPACKET>\n";
    QByteArray bytes(m_out.data(), qsizetype(m_out.size()));
    std::string().swap(m_out);
    return bytes;
}
