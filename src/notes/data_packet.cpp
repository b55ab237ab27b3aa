/*
 * Reads and writes an XML table format: a DATAPACKET root, a METADATA/FIELDS list of FIELD
 * elements, then ROWDATA with one ROW element per row whose attributes hold the values.
 * PacketReader checks the header and reads the field list in its constructor, leaving the scanner
 * inside ROWDATA. Each nextRow call then streams one row, skipping deleted rows and filling
 * modified rows from the original row stored before them. PacketWriter builds the text in one
 * growable byte buffer; callers run beginRow, one add* per value, endRow for each row, then
 * finish. With a sink set, the buffer is handed on in pieces of about SinkPiece bytes. The free
 * functions convert date-times, floats and integers between text and values using integer calendar
 * arithmetic and fast paths for common input.
 */
#include "data_packet.h"

#include "app_error.h"
#include "huge_pages.h"
#include "translate.h"

#include "xml_scanner.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <strings.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// The lengths must match first, because strncasecmp compares only a.size() bytes and would
// otherwise accept a prefix.
bool equalsNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// Unknown type texts become Other, which the writer emits again as "string".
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

// Strips spaces, tabs, CR and LF at both ends; an all-blank input yields an empty view.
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
    // On failure pos and out are left unchanged, so the caller can report an error without undoing
    // anything.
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

// Years 1 to 9999 of the proleptic Gregorian calendar, as a date class takes them.
bool isValidCivilDate(int year, int month, int day)
{
    // The leap rule makes 1900 a common year, since it is divisible by 100 but not 400, while 2000
    // is a leap year; callers read the year as four digits, so it cannot exceed 9999.
    if (year < 1 || month < 1 || month > 12 || day < 1)
        return false;
    static constexpr int lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    return day <= lengths[month - 1] + (month == 2 && leap ? 1 : 0);
}

// Days since 1970-01-01 of a calendar date; a few integer steps, where the
// library's date classes take many, for the two dates of every row.
qint64 daysFromCivil(int year, int month, int day)
{
    // Shifts the year to start in March so the leap day falls at its end; for 1970-01-01: y=1969,
    // era=4, yoe=369, doy=306, doe=135080, and 4*146097+135080-719468 = 0.
    const qint64 y = year - (month <= 2 ? 1 : 0);
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const qint64 yoe = y - era * 400;
    const qint64 doy = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const qint64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// Plain decimals with up to 15 significant digits and up to 22 decimals are
// read exactly: both parts are exact doubles and one division rounds once.
bool parseShortDecimal(std::string_view s, double &value)
{
    // Every power up to 1e22 is an exact double, so the single division at the end is the only
    // rounding.
    static constexpr double powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    size_t i = 0;
    const bool negative = !s.empty() && s[0] == '-';
    if (negative)
        ++i;
    quint64 mantissa = 0;
    int digitCount = 0;
    int decimals = -1;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (c >= '0' && c <= '9') {
            mantissa = mantissa * 10 + quint64(c - '0');
            // Leading zeros keep mantissa at 0 and are not counted; 15 significant digits keep the
            // mantissa far below 2^53, so its conversion to double is exact.
            if (mantissa != 0 && ++digitCount > 15)
                return false;
            if (decimals >= 0)
                ++decimals;
        } else if (c == '.' && decimals < 0) {
            decimals = 0;
        } else {
            return false;
        }
    }
    // Counts every character except the sign and the point, so "-" or "." alone give 0; a trailing
    // point ("5.", decimals 0) or more than 22 decimals falls back to the general parser.
    const size_t digitsSeen = s.size() - (negative ? 1 : 0) - (decimals >= 0 ? 1 : 0);
    if (digitsSeen == 0 || decimals == 0 || decimals > 22)
        return false;
    // Example: "12.50" gives mantissa 1250 and decimals 2, so 1250 / 1e2 = 12.5.
    const double v = double(mantissa) / powers[decimals < 0 ? 0 : decimals];
    value = negative ? -v : v;
    return true;
}

// Bit values of a ROW's RowState attribute; nextRow tests RowDeleted and RowModified as bits but
// RowOriginal as the whole value.
constexpr int RowOriginal = 1;
constexpr int RowDeleted = 2;
constexpr int RowModified = 8;

} // namespace

// ---------------------------------------------------------------- values

namespace {

// The zero defaults matter: a date without a time leaves all time parts at midnight.
struct DateTimeParts
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
};

// n digits at p, which must all be digits.
bool fixedDigits(const char *p, int n, int &out)
{
    int v = 0;
    for (int i = 0; i < n; ++i) {
        // Unsigned wrap-around turns characters below '0' into large values, so one compare
        // rejects both sides; the caller must ensure n characters exist.
        const unsigned d = unsigned(p[i] - '0');
        if (d > 9)
            return false;
        v = v * 10 + int(d);
    }
    out = v;
    return true;
}

// The packet's own two forms, "yyyymmdd" and "yyyymmddThh:nn:sszzz", which
// are nearly all a table holds.
bool parsePacketForm(std::string_view s, DateTimeParts &t)
{
    // Only lengths 8 and 20 qualify, with the separators at fixed places; everything else goes to
    // the general parser.
    if (s.size() != 8 && !(s.size() == 20 && s[8] == 'T' && s[11] == ':' && s[14] == ':'))
        return false;
    const char *p = s.data();
    if (!fixedDigits(p, 4, t.year) || !fixedDigits(p + 4, 2, t.month) || !fixedDigits(p + 6, 2, t.day))
        return false;
    // In the long form "T12:30:05123" gives hour 12, minute 30, second 5 and msec 123.
    return s.size() == 8
        || (fixedDigits(p + 9, 2, t.hour) && fixedDigits(p + 12, 2, t.minute) && fixedDigits(p + 15, 2, t.second)
            && fixedDigits(p + 17, 3, t.msec));
}

// Any form the reader accepts, into its parts; the parts are checked.
bool parseDateTimeParts(std::string_view text, DateTimeParts &t)
{
    // Accepts yyyymmdd or yyyy-mm-dd, then optionally T, t or a space, hh:mm, optional :ss, then
    // either a fraction after a point or three digits of milliseconds; dashes must be both present
    // or both absent.
    const std::string_view s = trimmed(text);
    size_t pos = 0;
    int &year = t.year, &month = t.month, &day = t.day;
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

    int &hour = t.hour, &minute = t.minute, &second = t.second, &msec = t.msec;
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
                // Digits get weights 100, 10, 1 and then 0, so ".5" gives 500 ms and ".1234" gives
                // 123 ms; a point with nothing after it fails.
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
        // Any trailing text after the time makes the whole value invalid.
        if (pos != s.size())
            return false;
    }
    return true;
}

} // namespace

// Tries the fixed packet form first; the parts are reset before the general parser because a
// failed fixed attempt may already have filled some of them.
bool ParsePacketDateTime(std::string_view text, TDateTime &value)
{
    DateTimeParts t;
    if (!parsePacketForm(text, t)) {
        t = DateTimeParts();
        if (!parseDateTimeParts(text, t))
            return false;
    }
    // Milliseconds need no check: both parsers read at most three digits of them.
    if (!isValidCivilDate(t.year, t.month, t.day) || t.hour > 23 || t.minute > 59 || t.second > 59)
        return false;
    constexpr qint64 EpochTo1970 = 25569; // days from 1899-12-30 to 1970-01-01
    // For 1970-01-01 daysFromCivil gives 0, so the day number is 25569.
    const double days = double(daysFromCivil(t.year, t.month, t.day) + EpochTo1970);
    // The time of day becomes a fraction: milliseconds since midnight over MSecsPerDay.
    const double fraction = (((t.hour * 60 + t.minute) * 60 + t.second) * 1000 + t.msec) / MSecsPerDay;
    // Before the epoch the fraction is subtracted, so 06:00 on day -1 is -1.25 rather than -0.75;
    // the writer undoes this by splitting the magnitude.
    value = days < 0 ? days - fraction : days + fraction;
    return true;
}

// The plus sign is removed because from_chars does not accept it; the 400-character bound rejects
// longer texts before any parsing.
bool ParsePacketFloat(std::string_view text, double &value)
{
    std::string_view s = trimmed(text);
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    if (s.empty() || s.size() > 400)
        return false;
    if (parseShortDecimal(s, value))
        return true;
    std::string copy;
    // Some writers use a decimal comma.
    if (s.find(',') != std::string_view::npos && s.find('.') == std::string_view::npos) {
        copy.assign(s);
        for (char &c : copy) {
            if (c == ',')
                c = '.';
        }
        // s now views copy, which lives until the function returns and so outlasts from_chars.
        s = copy;
    }
    double v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The whole text must be consumed; out-of-range values fail through ec, and the inf and nan
    // forms that from_chars reads are refused by isfinite.
    if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

bool ParsePacketInt(std::string_view text, qint32 &value)
{
    // Most values are a few plain digits.
    if (!text.empty() && text.size() <= 9) {
        qint32 v = 0;
        size_t i = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            v = v * 10 + (text[i++] - '0');
        if (i == text.size()) {
            value = v;
            return true;
        }
    }
    // The general path allows surrounding blanks, a sign and values up to the qint32 range;
    // from_chars reports overflow as an error, which fails the parse.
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

namespace {

// The calendar date of a day count since 1970-01-01 (proleptic Gregorian);
// a few integer steps, where the library's date classes take many.
void civilFromDays(qint64 z, int &year, int &month, int &day)
{
    // Inverse of daysFromCivil; for z=0: z=719468, era=4, doe=135080, yoe=369, doy=306, mp=10,
    // giving day 1, month 1 and year 369+1600+1 = 1970.
    z += 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const qint64 doe = z - era * 146097;
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const qint64 mp = (5 * doy + 2) / 153;
    day = int(doy - (153 * mp + 2) / 5 + 1);
    month = int(mp < 10 ? mp + 3 : mp - 9);
    year = int(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

} // namespace

// Writes 8 or 20 characters with no terminator and returns the end; callers provide 32 bytes.
char *WritePacketDateTime(char *p, TDateTime value)
{
    // Days before 1899-12-30 count back while their fraction still adds time.
    const bool negative = value < 0;
    // Taking the magnitude and capping it keeps the millisecond count well inside qint64 and far
    // past year 9999, which the clamp below then catches.
    const double magnitude = std::fmin(std::fabs(value), 4.0e6); // beyond any four-digit year
    // Rounding can reach a whole day, for example a fraction just under 1, which then moves to the
    // next day at msecsOfDay 0.
    const qint64 total = qint64(magnitude * MSecsPerDay + 0.5); // rounded, never negative
    const qint64 days = total / qint64(MSecsPerDay);
    int msecsOfDay = int(total % qint64(MSecsPerDay));
    constexpr qint64 EpochTo1970 = 25569; // days from 1899-12-30 to 1970-01-01
    int year = 0, month = 0, day = 0;
    // Only the day count takes the sign back; the time of day stays the positive fraction,
    // matching how ParsePacketDateTime builds negative values.
    civilFromDays((negative ? -days : days) - EpochTo1970, year, month, day);
    // Four digits of year are all a reader takes; keep far dates readable.
    if (year > 9999) {
        year = 9999, month = 12, day = 31;
        msecsOfDay = 86399999;
    } else if (year < 1) {
        year = 1, month = 1, day = 1;
        msecsOfDay = 0;
    }
    // The two-digit texts "00" to "99" in order, so 2*v indexes the pair for v; each value written
    // must lie in 0..99.
    static constexpr char pairs[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                                    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                                    "8081828384858687888990919293949596979899";
    auto two = [&p](int v) {
        std::memcpy(p, pairs + 2 * v, 2);
        p += 2;
    };
    two(year / 100);
    two(year % 100);
    two(month);
    two(day);
    // Midnight omits the time entirely, giving the 8-character form the reader's fixed parser
    // expects.
    if (msecsOfDay != 0) {
        const int ms = msecsOfDay;
        *p++ = 'T';
        two(ms / 3600000);
        *p++ = ':';
        two(ms / 60000 % 60);
        *p++ = ':';
        // Seconds and milliseconds as five digits: 5123 ms into the minute yields '0', "51", "23",
        // that is "05123".
        const int secondsAndMs = ms % 60000;
        *p++ = char('0' + secondsAndMs / 10000);
        two(secondsAndMs / 100 % 100);
        two(secondsAndMs % 100);
    }
    return p;
}

void AppendPacketDateTime(std::string &out, TDateTime value)
{
    char buf[32];
    out.append(buf, size_t(WritePacketDateTime(buf, value) - buf));
}

// ---------------------------------------------------------------- reader

struct PacketReader::Impl
{
    // Takes over the file's bytes; the scanner reads them in place.
    explicit Impl(QByteArray bytes) : scanner(std::move(bytes)) { }

    XmlScanner scanner;
    bool inRows = false;
    // Views of the field names in field order, so nextRow can match attributes by position before
    // searching.
    std::vector<std::string_view> names;
    // The values and presence flags of the last RowOriginal row, used to fill the modified row
    // that follows it.
    std::vector<std::string_view> original;
    std::vector<bool> originalPresent;
    bool hasOriginal = false;
    bool changeLog = false;
    // Counts every ROW element read, deleted and original ones included; only error messages use
    // it.
    qsizetype rowNumber = 0;
    qsizetype rowEstimate = 0;

    // Reads what follows the rows, so that a file cut short is noticed.
    void finish()
    {
        // Clearing inRows makes later nextRow calls return false at once.
        inRows = false;
        while (scanner.next() != XmlScanner::Token::EndOfDocument) { }
    }
};

namespace {

// Returns the first attribute whose name matches case-insensitively, or an empty view when there
// is none.
std::string_view attributeNoCase(const XmlScanner &scanner, std::string_view name)
{
    for (const XmlScanner::Attribute &a : scanner.attributes()) {
        if (equalsNoCase(a.name, name))
            return a.value;
    }
    return {};
}

// Unparsable or missing text becomes 0, so a FIELD without WIDTH gets width 0.
int toInt(std::string_view text)
{
    qint32 v = 0;
    return ParsePacketInt(text, v) ? v : 0;
}

} // namespace

PacketReader::PacketReader(QByteArray bytes)
{
    // A row takes at least about 150 bytes; guessing from the size spares a
    // second pass over a large file.
    const qsizetype estimate = bytes.size() / 150 + 1;
    d = std::make_unique<Impl>(std::move(bytes));
    d->rowEstimate = estimate;
    XmlScanner &scanner = d->scanner;
    using Token = XmlScanner::Token;

    if (scanner.next() != Token::StartElement || !equalsNoCase(scanner.name(), "DATAPACKET"))
        throw AppError(Tr("it is not a table file (the element DATAPACKET is missing)"));
    bool haveFields = false;
    // An empty DATAPACKET element skips the loop and ends in the missing-fields error.
    bool packetOpen = !scanner.isEmptyElement();
    while (packetOpen) {
        const Token token = scanner.next();
        // Anything but a child start, such as the end of DATAPACKET, stops the search and leads to
        // one of the errors below.
        if (token != Token::StartElement)
            break;
        if (equalsNoCase(scanner.name(), "METADATA") && !scanner.isEmptyElement()) {
            while (scanner.next() == Token::StartElement) {
                if (!equalsNoCase(scanner.name(), "FIELDS") || scanner.isEmptyElement()) {
                    // An empty FIELDS element still counts as a field list, just one with no
                    // fields.
                    haveFields = haveFields || equalsNoCase(scanner.name(), "FIELDS");
                    scanner.skipElement();
                    continue;
                }
                haveFields = true;
                while (scanner.next() == Token::StartElement) {
                    if (equalsNoCase(scanner.name(), "FIELD")) {
                        PacketField field;
                        field.name = attributeNoCase(scanner, "attrname");
                        if (field.name.empty())
                            throw AppError(Tr("a field of the table has no name"));
                        field.type = fieldTypeFromText(attributeNoCase(scanner, "fieldtype"));
                        const int width = toInt(attributeNoCase(scanner, "WIDTH"));
                        // For wide text WIDTH counts bytes, two per character, so 200 becomes 100;
                        // the writer doubles it again.
                        field.width = field.type == PacketFieldType::WideText ? width / 2 : width;
                        m_fields.push_back(std::move(field));
                    }
                    // Skips the rest of each child, so non-FIELD children and anything nested in a
                    // FIELD are ignored.
                    scanner.skipElement();
                }
            }
        } else if (equalsNoCase(scanner.name(), "ROWDATA")) {
            // ROWDATA before any FIELDS falls through to the missing-fields error.
            if (!haveFields)
                break;
            d->inRows = !scanner.isEmptyElement();
            for (const PacketField &field : m_fields)
                d->names.emplace_back(field.name);
            if (!d->inRows)
                d->finish();
            // The scanner stays inside ROWDATA, where nextRow continues.
            return;
        } else {
            scanner.skipElement();
        }
    }
    if (!haveFields)
        throw AppError(Tr("the table's list of fields (METADATA, FIELDS) is missing"));
    throw AppError(Tr("the table's rows (ROWDATA) are missing"));
}

PacketReader::~PacketReader() = default;

// An exact match wins over a case-insensitive one, so fields differing only in case stay distinct;
// -1 means no such field.
int PacketReader::fieldIndex(std::string_view name) const
{
    for (size_t i = 0; i < m_fields.size(); ++i) {
        if (m_fields[i].name == name)
            return int(i);
    }
    for (size_t i = 0; i < m_fields.size(); ++i) {
        if (equalsNoCase(m_fields[i].name, name))
            return int(i);
    }
    return -1;
}

qsizetype PacketReader::rowCount() const
{
    // Only the size-based guess from the constructor, not the number of rows actually read.
    return d->rowEstimate;
}

bool PacketReader::hadChangeLog() const
{
    return d->changeLog;
}

// Reuses row's storage across calls and resizes it only when the field count differs; returns
// false after the last row.
bool PacketReader::nextRow(PacketRow &row) const
{
    const size_t fieldCount = m_fields.size();
    if (row.m_values.size() != fieldCount) {
        row.m_values.assign(fieldCount, {});
        row.m_present.assign(fieldCount, false);
    }
    XmlScanner &scanner = d->scanner;
    while (d->inRows) {
        if (scanner.next() != XmlScanner::Token::StartElement) {
            d->finish(); // the end of ROWDATA
            return false;
        }
        if (!equalsNoCase(scanner.name(), "ROW")) {
            scanner.skipElement();
            continue;
        }
        ++d->rowNumber;
        // Flags are cleared but old values kept; consumers must check presence, since stale values
        // from earlier rows remain.
        std::fill(row.m_present.begin(), row.m_present.end(), false);
        int state = 0;
        size_t expected = 0;
        for (const XmlScanner::Attribute &a : scanner.attributes()) {
            int index;
            // Attributes usually come in field order, so the attribute at position expected is
            // first compared with the field at that position, and only a mismatch costs a search.
            if (expected < fieldCount && d->names[expected] == a.name)
                index = int(expected);
            else
                index = fieldIndex(a.name);
            ++expected;
            if (index < 0) {
                // Attributes that name no field are ignored, except RowState, which must be an
                // integer.
                if (equalsNoCase(a.name, "RowState") && !ParsePacketInt(a.value, state))
                    throw AppError(Tr("row %1 has a change state that is not a number").arg(d->rowNumber));
                continue;
            }
            row.m_values[size_t(index)] = a.value;
            row.m_present[size_t(index)] = true;
        }
        // Skips whatever is left of the ROW element.
        scanner.skipElement();
        if (state != 0)
            d->changeLog = true;

        // Any row with the deleted bit is dropped; a stored original is kept, so a modified row
        // after it still merges.
        if (state & RowDeleted) {
            // Deleted rows may stand between an original and its modified row.
            continue;
        }
        // Only a state of exactly RowOriginal is stored; a plain row after it discards it at the
        // reset below.
        if (state == RowOriginal) {
            // The version before a change; the modified row that follows wins.
            d->original = row.m_values;
            d->originalPresent = row.m_present;
            d->hasOriginal = true;
            continue;
        }
        // A modified row may carry only the changed attributes; if the original had a and b and
        // the modified row only b, a comes from the original.
        if ((state & RowModified) && d->hasOriginal) {
            for (size_t i = 0; i < fieldCount; ++i) {
                if (!row.m_present[i] && d->originalPresent[i]) {
                    row.m_values[i] = d->original[i];
                    row.m_present[i] = true;
                }
            }
        }
        d->hasOriginal = false;
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- writer

namespace {

// Other has no text of its own and is written as "string".
const char *fieldTypeText(PacketFieldType type)
{
    switch (type) {
    case PacketFieldType::WideText:
        return "string.uni";
    case PacketFieldType::Text:
        return "string";
    case PacketFieldType::DateTime:
        return "dateTime";
    case PacketFieldType::Float8:
        return "r8";
    case PacketFieldType::Int4:
        return "i4";
    case PacketFieldType::Other:
        break;
    }
    return "string";
}

// What an ASCII character becomes inside an attribute value; empty: itself.
struct AsciiEscapes
{
    // One entry per ASCII code; a null entry means the character is written as itself.
    const char *text[128] = {};
    constexpr AsciiEscapes()
    {
        // XML has no way to carry the other control characters, even as
        // references; other readers would refuse the whole file.
        for (int c = 0; c < 0x20; ++c)
            text[c] = " ";
        // Tab, LF and CR are written as character references, because XML normalizes literal
        // whitespace in attribute values to spaces.
        text[int('\t')] = "&#009;";
        text[int('\n')] = "&#010;";
        text[int('\r')] = "&#013;";
        text[int('&')] = "&amp;";
        text[int('<')] = "&lt;";
        text[int('>')] = "&gt;";
        text[int('"')] = "&quot;";
        text[int('\'')] = "&apos;";
        text[int('\\')] = "&#092;";
    }
};
// Built at compile time, so lookups need no setup.
constexpr AsciiEscapes asciiEscapes;

// Writes the text escaped as UTF-8; room for six bytes per unit is needed.
char *writeEscaped(char *out, QStringView text)
{
    // No terminator is written; the return value marks the end. Six bytes covers the longest
    // escape, such as "&#009;" or "&quot;".
    const char16_t *p = text.utf16();
    const char16_t *end = p + text.size();
    while (p < end) {
#ifdef __SSE2__
        // Eight plain ASCII characters at a time: most of every title.
        while (end - p >= 8) {
            // Loads eight UTF-16 units; any unit that is non-ASCII, a control code or one of the
            // escaped characters drops to the unit-by-unit loop below, and SIMD resumes after it.
            const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
            // Signed compares: units from 0x8000 up count as below 0x20.
            const __m128i high = _mm_cmpgt_epi16(units, _mm_set1_epi16(0x7F));
            const __m128i control = _mm_cmplt_epi16(units, _mm_set1_epi16(0x20));
            __m128i special =
                _mm_or_si128(_mm_cmpeq_epi16(units, _mm_set1_epi16('&')), _mm_cmpeq_epi16(units, _mm_set1_epi16('<')));
            special = _mm_or_si128(special, _mm_cmpeq_epi16(units, _mm_set1_epi16('>')));
            special = _mm_or_si128(special, _mm_cmpeq_epi16(units, _mm_set1_epi16('"')));
            special = _mm_or_si128(special, _mm_cmpeq_epi16(units, _mm_set1_epi16('\'')));
            special = _mm_or_si128(special, _mm_cmpeq_epi16(units, _mm_set1_epi16('\\')));
            const __m128i any = _mm_or_si128(_mm_or_si128(high, control), special);
            if (_mm_movemask_epi8(any) != 0)
                break;
            // All eight units are below 0x80 here, so the saturating pack keeps them exact; the
            // low eight bytes are stored.
            _mm_storel_epi64(reinterpret_cast<__m128i *>(out), _mm_packus_epi16(units, units));
            out += 8;
            p += 8;
        }
        if (p >= end)
            break;
#endif
        const char16_t c = *p++;
        if (c < 0x80) {
            // ASCII units index the escape table directly.
            const char *escape = asciiEscapes.text[c];
            if (Q_LIKELY(!escape)) {
                *out++ = char(c);
                continue;
            }
            while (*escape)
                *out++ = *escape++;
            continue;
        }
        char32_t cp = c;
        // A high surrogate followed by a low one forms one code point; for example 0xD83D, 0xDE00
        // gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        if (c >= 0xD800 && c <= 0xDBFF && p < end && *p >= 0xDC00 && *p <= 0xDFFF) {
            cp = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(*p) - 0xDC00);
            ++p;
        } else if ((c >= 0xD800 && c <= 0xDFFF) || c == 0xFFFE || c == 0xFFFF) {
            cp = 0xFFFD; // a lone surrogate has no UTF-8 form; the other two are not XML
        }
        // Units here are 0x80 or above, so the smallest case needs two bytes.
        if (cp < 0x800) {
            *out++ = char(0xC0 | (cp >> 6));
            *out++ = char(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            *out++ = char(0xE0 | (cp >> 12));
            *out++ = char(0x80 | ((cp >> 6) & 0x3F));
            *out++ = char(0x80 | (cp & 0x3F));
        } else {
            *out++ = char(0xF0 | (cp >> 18));
            *out++ = char(0x80 | ((cp >> 12) & 0x3F));
            *out++ = char(0x80 | ((cp >> 6) & 0x3F));
            *out++ = char(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

} // namespace

namespace {
// A sink takes the bytes in pieces of about this size, so that a large table
// is never held twice in memory.
constexpr size_t SinkPiece = 1 << 20;
} // namespace

// The sink variant writes the whole header at once; with a sink the buffer is sized for one piece
// plus 64 KiB of headroom, otherwise from the expected row count.
PacketWriter::PacketWriter(std::vector<PacketField> fields, size_t expectedRows, Sink sink)
    : m_fields(std::move(fields)), m_sink(std::move(sink))
{
    // Rows of the notes table take about 270 bytes; growing once costs a copy of it all.
    reserveOut(m_sink ? SinkPiece + 65536 : 4096 + expectedRows * 320);
    makePrefixes();
    append("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n");
    append("<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>");
    for (const PacketField &f : m_fields) {
        append("<FIELD attrname=\"");
        const QString name = QString::fromStdString(f.name);
        // Asks for the worst case of writeEscaped; the written end, measured from m_base, becomes
        // the new size.
        char *p = room(size_t(name.size()) * 6);
        m_size = size_t(writeEscaped(p, name) - m_base);
        append("\" fieldtype=\"");
        append(fieldTypeText(f.type));
        append("\"");
        // WIDTH is written only for text-like types; wide text is doubled back into bytes, the
        // inverse of the reader's halving.
        if (f.type == PacketFieldType::WideText || f.type == PacketFieldType::Text
            || f.type == PacketFieldType::Other) {
            const int bytes = f.type == PacketFieldType::WideText ? 2 * f.width : f.width;
            append(" WIDTH=\"");
            append(std::to_string(bytes));
            append("\"");
        }
        append("/>");
    }
    append("</FIELDS><PARAMS/></METADATA><ROWDATA>");
}

// Writes no header and no sink is given; finish adds the closing tags only when part is
// Part::Whole.
PacketWriter::PacketWriter(std::vector<PacketField> fields, size_t expectedRows, Part part)
    : m_fields(std::move(fields)), m_part(part)
{
    reserveOut(4096 + expectedRows * 320);
    makePrefixes();
}

void PacketWriter::reserveOut(size_t bytes)
{
    // Resized rather than reserved, so the bytes can be written through m_base while m_size tracks
    // the used part.
    m_out.resize(qsizetype(bytes));
    m_base = m_out.data();
    m_capacity = size_t(m_out.size());
    AdviseHugePages(m_base, m_capacity);
}

void PacketWriter::makePrefixes()
{
    for (const PacketField &f : m_fields) {
        ValuePrefix prefix;
        // Prepares the text ' name="', for example ' due="' with length 6, when it fits; longer
        // names leave the prefix unfilled and beginValue writes them piece by piece.
        if (f.name.size() + 3 <= sizeof prefix.text) {
            prefix.text[0] = ' ';
            std::memcpy(prefix.text + 1, f.name.data(), f.name.size());
            prefix.text[f.name.size() + 1] = '=';
            prefix.text[f.name.size() + 2] = '"';
            prefix.length = quint8(f.name.size() + 3);
        }
        m_prefixes.push_back(prefix);
    }
}

void PacketWriter::grow(size_t bytes)
{
    // At least doubles the buffer; the contents are kept, but m_base must be reloaded because the
    // data may have moved, so pointers taken before growing are stale.
    m_out.resize(qsizetype(std::max(m_size + bytes, m_capacity * 2)));
    m_base = m_out.data();
    m_capacity = size_t(m_out.size());
}

void PacketWriter::appendRows(const QByteArray &rows)
{
    // Without a sink the rows simply join the buffer.
    if (!m_sink) {
        append(std::string_view(rows.constData(), size_t(rows.size())));
        return;
    }
    // Handed on in pieces, so that writing to disk starts early as before.
    flush();
    for (qsizetype at = 0; at < rows.size(); at += qsizetype(SinkPiece))
        m_sink(rows.constData() + at, size_t(std::min<qsizetype>(qsizetype(SinkPiece), rows.size() - at)));
}

void PacketWriter::append(std::string_view text)
{
    std::memcpy(room(text.size()), text.data(), text.size());
    m_size += text.size();
}

void PacketWriter::beginRow()
{
    append("<ROW");
}

void PacketWriter::beginValue(int field)
{
    // field must be a valid index into the field list; no bounds check is made.
    const ValuePrefix &prefix = m_prefixes[size_t(field)];
    if (prefix.length == 0) {
        // A long name: too rare to keep ready.
        append(" ");
        append(m_fields[size_t(field)].name);
        append("=\"");
        return;
    }
    // The whole prefix is copied at once, its tail overwritten later.
    std::memcpy(room(sizeof prefix.text), prefix.text, sizeof prefix.text);
    m_size += prefix.length;
}

void PacketWriter::addText(int field, QStringView text)
{
    beginValue(field);
    // The extra byte is for the closing quote.
    char *p = writeEscaped(room(size_t(text.size()) * 6 + 1), text);
    *p++ = '"';
    m_size = size_t(p - m_base);
}

void PacketWriter::addDateTime(int field, TDateTime value)
{
    beginValue(field);
    char *p = WritePacketDateTime(room(32), value);
    *p++ = '"';
    m_size = size_t(p - m_base);
}

void PacketWriter::addFloat(int field, double value)
{
    beginValue(field);
    char *p = room(64);
    // Infinities and NaN are written as 0, which ParsePacketFloat would otherwise refuse.
    if (!std::isfinite(value))
        value = 0.0;
    // A table holds few distinct easiness values: remember their texts.
    quint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    // A small direct-mapped cache keyed by the value's bits; a collision just recomputes and
    // replaces the entry.
    FloatText &cached = m_floatTexts[(bits ^ (bits >> 29) ^ (bits >> 47)) % FloatCacheSize];
    if (!cached.used || cached.bits != bits) {
        const auto [end, ec] = std::to_chars(cached.text, cached.text + sizeof cached.text, value);
        // to_chars gives the shortest text that reads back as the same double; on failure the
        // value is written empty.
        cached.length = ec == std::errc() ? quint8(end - cached.text) : 0;
        cached.bits = bits;
        cached.used = true;
    }
    std::memcpy(p, cached.text, cached.length);
    p += cached.length;
    *p++ = '"';
    m_size = size_t(p - m_base);
}

void PacketWriter::addInt(int field, qint32 value)
{
    beginValue(field);
    char *p = room(16);
    // An int32 needs at most 11 characters, well within the 15 allowed.
    p = std::to_chars(p, p + 15, value).ptr;
    *p++ = '"';
    m_size = size_t(p - m_base);
}

void PacketWriter::endRow()
{
    append("/>");
    // Flushing only after whole rows keeps each piece made of complete rows and the buffer near
    // its reserved size.
    if (m_sink && m_size >= SinkPiece)
        flush();
}

void PacketWriter::flush()
{
    // Hands on every buffered byte and empties the buffer; its capacity is kept for the next rows.
    m_sink(m_base, m_size);
    m_size = 0;
}

QByteArray PacketWriter::finish()
{
    if (m_part == Part::Whole)
        append("</ROWDATA></DATAPACKET>\n");
    if (m_sink) {
        flush();
        // With a sink all output has already gone there, so nothing is returned.
        return {};
    }
    // Trims the buffer to the used size and moves it out; the writer holds no output afterwards.
    m_out.resize(qsizetype(m_size));
    m_size = 0;
    return std::move(m_out);
}
