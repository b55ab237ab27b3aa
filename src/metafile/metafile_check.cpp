#include "metafile_check.h"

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

constexpr std::uint32_t EmrHeader = 1;
constexpr std::uint32_t EmrEof = 14;
constexpr std::uint32_t EmrLast = 122; // EMR_CREATECOLORSPACEW
constexpr std::size_t EmfHeaderSize = 88;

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
