#include "metafile_check.h"

#include <algorithm>
#include <cstdlib>

namespace {

std::uint32_t le32(const unsigned char *p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

std::uint16_t le16(const unsigned char *p)
{
    return std::uint16_t(p[0] | p[1] << 8);
}

std::int32_t s32(const unsigned char *p)
{
    return std::int32_t(le32(p));
}

std::int16_t s16(const unsigned char *p)
{
    return std::int16_t(le16(p));
}

MetafileCheck refuse(const char *why)
{
    MetafileCheck check;
    check.why = why;
    return check;
}

// Frames past a kilometre are not pictures anyone pasted, and their sizes
// overflow the libraries' arithmetic.
constexpr std::int64_t MaxFrame = 100000000;

bool sensibleRect(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom)
{
    return right > left && bottom > top && right - left <= MaxFrame && bottom - top <= MaxFrame
        && std::llabs(left) <= MaxFrame && std::llabs(top) <= MaxFrame;
}

// Bitmaps in a picture: the libraries make room for the pixels a bitmap's
// header claims before they read any, so a header is held to what its record
// carries, and to a sane size: 4096 × 4096 is more than a note shows.
constexpr std::uint64_t MaxBitmapPixels = 4096ull * 4096ull;

enum class Compression { None, Run, Whole }; // run-length or JPEG/PNG: the bytes do not tell the pixels

struct BitmapShape
{
    std::uint64_t headerBytes = 0; // header and colour table, the table at 2 bytes an entry at least
    std::uint64_t rowBytes = 0;
    std::uint64_t rows = 0;
    Compression compression = Compression::None;
};

// The header of a device-independent bitmap that starts at d, of which
// `available` bytes are there: null when it is sane, else what is wrong.
const char *readBitmapHeader(const unsigned char *d, std::size_t available, BitmapShape &shape)
{
    if (available < 4)
        return "bitmap header cut short";
    const std::uint32_t headerSize = le32(d);
    if ((headerSize != 12 && headerSize < 40) || headerSize > available)
        return "bitmap header of a wrong size";
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::uint32_t bitCount = 0;
    std::uint32_t compression = 0;
    std::uint64_t colours = 0;
    if (headerSize == 12) {
        width = le16(d + 4);
        height = le16(d + 6);
        bitCount = le16(d + 10);
    } else {
        width = s32(d + 4);
        height = s32(d + 8); // negative: rows from the top
        bitCount = le16(d + 14);
        compression = le32(d + 16);
        colours = le32(d + 32);
    }
    height = std::llabs(height);
    if (width <= 0 || height <= 0)
        return "bitmap of no size";
    if (std::uint64_t(width) * std::uint64_t(height) > MaxBitmapPixels)
        return "bitmap larger than any picture drawn";
    switch (compression) {
    case 0:
    case 3:
    case 6: // plain, bit fields, bit fields with alpha
        shape.compression = Compression::None;
        break;
    case 1:
    case 2: // RLE8, RLE4
        shape.compression = Compression::Run;
        break;
    case 4:
    case 5: // JPEG, PNG
        shape.compression = Compression::Whole;
        break;
    default:
        return "bitmap of an unknown compression";
    }
    if (shape.compression != Compression::Whole && bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16
        && bitCount != 24 && bitCount != 32)
        return "bitmap of an unknown depth";
    if (colours == 0 && bitCount >= 1 && bitCount <= 8)
        colours = 1ull << bitCount;
    std::uint64_t masks = 0;
    if (headerSize == 40 && (compression == 3 || compression == 6))
        masks = compression == 3 ? 12 : 16;
    shape.headerBytes = headerSize + masks + colours * 2;
    shape.rowBytes = (std::uint64_t(width) * bitCount + 31) / 32 * 4;
    shape.rows = std::uint64_t(height);
    return nullptr;
}

// A whole bitmap in `available` bytes: header, colours, then its rows (a
// compressed one says nothing about its rows' size).
const char *checkBitmap(const unsigned char *d, std::size_t available, std::uint64_t rowsCarried)
{
    BitmapShape shape;
    if (const char *wrong = readBitmapHeader(d, available, shape))
        return wrong;
    const std::uint64_t bits =
        shape.compression == Compression::None ? shape.rowBytes * std::min(shape.rows, rowsCarried) : 0;
    if (shape.headerBytes + bits > available)
        return "bitmap larger than its record";
    return nullptr;
}

// The same for a bitmap whose header and bits lie apart, as in EMF records.
const char *checkSplitBitmap(const unsigned char *header, std::size_t headerBytes, std::size_t bitsBytes,
                             std::uint64_t rowsCarried)
{
    BitmapShape shape;
    if (const char *wrong = readBitmapHeader(header, headerBytes, shape))
        return wrong;
    if (shape.headerBytes > headerBytes)
        return "bitmap colours larger than their record";
    if (shape.compression == Compression::None && shape.rowBytes * std::min(shape.rows, rowsCarried) > bitsBytes)
        return "bitmap larger than its record";
    return nullptr;
}

// A 16-bit bitmap object (BITMAP16) of `available` bytes.
const char *checkOldBitmap(const unsigned char *d, std::size_t available)
{
    if (available < 10)
        return "bitmap header cut short";
    const std::int16_t width = s16(d + 2);
    const std::int16_t height = s16(d + 4);
    const std::uint16_t rowBytes = le16(d + 6);
    const std::uint8_t planes = d[8];
    if (width <= 0 || height <= 0)
        return "bitmap of no size";
    if (std::uint64_t(width) * std::uint64_t(height) > MaxBitmapPixels)
        return "bitmap larger than any picture drawn";
    if (std::uint64_t(rowBytes) * std::uint64_t(height) * planes > available - 10)
        return "bitmap larger than its record";
    return nullptr;
}

constexpr std::uint32_t EmrHeader = 1;
constexpr std::uint32_t EmrEof = 14;
constexpr std::uint32_t EmrLast = 122; // EMR_CREATECOLORSPACEW
constexpr std::size_t EmfHeaderSize = 88;

// Records that carry bitmaps, and where: the offset of the source bitmap's
// four fields (offBmi, cbBmi, offBits, cbBits, from the record's start), of
// a mask's (0: none) and of the count of scan lines carried (0: all).
struct EmfBitmapRecord
{
    std::uint32_t type;
    std::size_t fixedSize;
    std::size_t source;
    std::size_t mask;
    std::size_t scans;
};

constexpr EmfBitmapRecord EmfBitmapRecords[] = {
    {76, 100, 84, 0, 0}, // EMR_BITBLT
    {77, 108, 84, 0, 0}, // EMR_STRETCHBLT
    {78, 128, 84, 112, 0}, // EMR_MASKBLT
    {79, 140, 96, 124, 0}, // EMR_PLGBLT
    {80, 76, 48, 0, 72}, // EMR_SETDIBITSTODEVICE
    {81, 80, 48, 0, 0}, // EMR_STRETCHDIBITS
    {93, 32, 16, 0, 0}, // EMR_CREATEMONOBRUSH
    {94, 32, 16, 0, 0}, // EMR_CREATEDIBPATTERNBRUSHPT
    {114, 108, 84, 0, 0}, // EMR_ALPHABLEND
    {116, 108, 84, 0, 0}, // EMR_TRANSPARENTBLT
};

// One bitmap of an EMF record of `length` bytes, its fields at `fields`.
const char *checkEmfBitmap(const unsigned char *record, std::size_t length, std::size_t fields,
                           std::uint64_t rowsCarried)
{
    const std::uint64_t headerAt = le32(record + fields);
    const std::uint64_t headerBytes = le32(record + fields + 4);
    const std::uint64_t bitsAt = le32(record + fields + 8);
    const std::uint64_t bitsBytes = le32(record + fields + 12);
    if (headerAt + headerBytes > length || bitsAt + bitsBytes > length)
        return "EMF bitmap outside its record";
    if (headerBytes == 0)
        return nullptr; // no bitmap: a pattern or a colour stands in for it
    return checkSplitBitmap(record + headerAt, std::size_t(headerBytes), std::size_t(bitsBytes), rowsCarried);
}

const char *checkEmfBitmaps(std::uint32_t type, const unsigned char *record, std::size_t length)
{
    for (const EmfBitmapRecord &known : EmfBitmapRecords) {
        if (known.type != type)
            continue;
        if (length < known.fixedSize)
            return "EMF bitmap record cut short";
        const std::uint64_t rows = known.scans ? le32(record + known.scans) : UINT64_MAX;
        if (const char *wrong = checkEmfBitmap(record, length, known.source, rows))
            return wrong;
        return known.mask ? checkEmfBitmap(record, length, known.mask, UINT64_MAX) : nullptr;
    }
    return nullptr;
}

MetafileCheck checkEmf(const unsigned char *d, std::size_t size)
{
    if (size < EmfHeaderSize)
        return refuse("shorter than an EMF header");
    if (le32(d) != EmrHeader || le32(d + 40) != 0x464D4520)
        return refuse("no EMF header");
    const std::uint32_t headerSize = le32(d + 4);
    const std::uint32_t bytes = le32(d + 48);
    if (headerSize < EmfHeaderSize || headerSize % 4 != 0 || headerSize > bytes)
        return refuse("EMF header of a wrong size");
    if (bytes > size)
        return refuse("EMF cut short");
    if (!sensibleRect(s32(d + 8), s32(d + 12), s32(d + 16), s32(d + 20))
        || !sensibleRect(s32(d + 24), s32(d + 28), s32(d + 32), s32(d + 36)))
        return refuse("EMF bounds or frame empty or huge");
    const std::uint32_t descriptionChars = le32(d + 64);
    const std::uint32_t descriptionAt = le32(d + 68);
    if (descriptionChars != 0
        && (descriptionAt < EmfHeaderSize || descriptionAt > headerSize
            || descriptionChars > (headerSize - descriptionAt) / 2))
        return refuse("EMF description outside its header");

    std::size_t at = headerSize;
    while (at < bytes) {
        if (bytes - at < 8)
            return refuse("EMF record cut short");
        const std::uint32_t type = le32(d + at);
        const std::uint32_t length = le32(d + at + 4);
        if (length < 8 || length % 4 != 0 || length > bytes - at)
            return refuse("EMF record of a wrong size");
        if (type == EmrHeader || type == 0 || type > EmrLast)
            return refuse("unknown EMF record");
        if (const char *wrong = checkEmfBitmaps(type, d + at, length))
            return refuse(wrong);
        at += length;
        if (type == EmrEof) {
            if (length < 20)
                return refuse("EMF end record of a wrong size");
            MetafileCheck check;
            check.ok = true;
            check.length = bytes;
            return check;
        }
    }
    return refuse("EMF without an end record");
}

constexpr std::uint32_t PlaceableKey = 0x9AC6CDD7;
constexpr std::size_t PlaceableSize = 22;
constexpr std::size_t WmfHeaderSize = 18;
constexpr std::uint16_t MetaEof = 0x0000;
constexpr std::uint16_t MetaSetWindowOrg = 0x020B;
constexpr std::uint16_t MetaSetWindowExt = 0x020C;

// Records that carry bitmaps, and where the bitmap starts in the record.
// Those whose size depends on the function may also come without one.
struct WmfBitmapRecord
{
    std::uint16_t function;
    std::size_t at;
    bool optional;
    bool old; // a BITMAP16, not a device-independent bitmap
};

constexpr WmfBitmapRecord WmfBitmapRecords[] = {
    {0x0922, 22, true, true}, // META_BITBLT
    {0x0B23, 26, true, true}, // META_STRETCHBLT
    {0x0940, 22, true, false}, // META_DIBBITBLT
    {0x0B41, 26, true, false}, // META_DIBSTRETCHBLT
    {0x0F43, 28, false, false}, // META_STRETCHDIB
    {0x0D33, 24, false, false}, // META_SETDIBTODEV
    {0x0142, 10, false, false}, // META_DIBCREATEPATTERNBRUSH
};

const char *checkWmfBitmap(std::uint16_t function, const unsigned char *record, std::size_t length)
{
    for (const WmfBitmapRecord &known : WmfBitmapRecords) {
        if (known.function != function)
            continue;
        if (known.optional && length == 2 * (std::size_t(function >> 8) + 3))
            return nullptr;
        if (length < known.at)
            return "WMF bitmap record cut short";
        if (known.old)
            return checkOldBitmap(record + known.at, length - known.at);
        // SetDIBitsToDevice carries only the scan lines it names.
        const std::uint64_t rows = function == 0x0D33 ? le16(record + 8) : UINT64_MAX;
        return checkBitmap(record + known.at, length - known.at, rows);
    }
    return nullptr;
}

MetafileCheck checkWmf(const unsigned char *d, std::size_t size)
{
    std::size_t at = 0;
    bool placeable = false;
    double unit = 1; // libwmf plays a placeable metafile in points
    std::int16_t box[4] = {};
    if (size >= 4 && le32(d) == PlaceableKey) {
        if (size < PlaceableSize)
            return refuse("placeable header cut short");
        for (int i = 0; i < 4; ++i)
            box[i] = s16(d + 6 + 2 * i);
        const std::uint16_t inch = le16(d + 14);
        if (inch == 0 || !sensibleRect(box[0], box[1], box[2], box[3]))
            return refuse("placeable header without a size");
        placeable = true;
        unit = 72.0 / inch;
        at = PlaceableSize;
    }
    if (size - at < WmfHeaderSize)
        return refuse("shorter than a WMF header");
    const unsigned char *h = d + at;
    const std::uint16_t type = le16(h);
    const std::uint16_t headerWords = le16(h + 2);
    const std::uint16_t version = le16(h + 4);
    const std::uint32_t words = le32(h + 6);
    const std::uint32_t maxRecord = le32(h + 12);
    if ((type != 1 && type != 2) || headerWords != 9 || (version != 0x0100 && version != 0x0300))
        return refuse("no WMF header");
    const std::size_t available = size - at;
    if (words < 9 || words > available / 2)
        return refuse("WMF cut short");
    if (maxRecord < 3 || maxRecord > words)
        return refuse("WMF largest record of a wrong size");

    const std::size_t end = at + std::size_t(words) * 2;
    at += WmfHeaderSize;
    bool haveOrigin = false;
    bool haveExtent = false;
    std::int16_t extent[2] = {};
    while (at < end) {
        if (end - at < 6)
            return refuse("WMF record cut short");
        const std::uint32_t recordWords = le32(d + at);
        const std::uint16_t function = le16(d + at + 4);
        // libwmf reads each record into a buffer of the largest size the header states.
        if (recordWords < 3 || recordWords > maxRecord || recordWords > (end - at) / 2)
            return refuse("WMF record of a wrong size");
        if (const char *wrong = checkWmfBitmap(function, d + at, std::size_t(recordWords) * 2))
            return refuse(wrong);
        if (function == MetaSetWindowOrg) {
            haveOrigin = true;
        } else if (function == MetaSetWindowExt && recordWords >= 5 && !haveExtent) {
            extent[1] = s16(d + at + 6);
            extent[0] = s16(d + at + 8);
            haveExtent = true;
        }
        at += std::size_t(recordWords) * 2;
        if (function == MetaEof) {
            MetafileCheck check;
            check.ok = true;
            check.length = end;
            // libwmf draws the picture where its records fall, which text it
            // cannot measure may push out; the window the metafile names is
            // the picture's own frame. Coordinates are played relative to the
            // window's origin.
            if (haveExtent && extent[0] > 0 && extent[1] > 0) {
                check.frame = {true, 0, 0, extent[0] * unit, extent[1] * unit};
            } else if (placeable && !haveOrigin) {
                check.frame = {true, box[0] * unit, box[1] * unit, box[2] * unit, box[3] * unit};
            }
            return check;
        }
    }
    return refuse("WMF without an end record");
}

} // namespace

MetafileCheck CheckMetafile(MetafileType type, const unsigned char *data, std::size_t size)
{
    if (!data)
        return refuse("no data");
    return type == MetafileType::Emf ? checkEmf(data, size) : checkWmf(data, size);
}
