#pragma once

// The checks a picture passes before libemf2svg or libwmf reads it. Both
// libraries are old C code that trusts the sizes a file states; here every
// header and record is walked first, so that what they get is at least a
// well-formed chain of records that ends where it says, whose bitmaps hold
// the pixels their headers claim and no more than a picture could show.

#include <cstddef>
#include <cstdint>

enum class MetafileType { Emf, Wmf };

// The rectangle the picture is drawn in, in the units libwmf plays a
// metafile in (points with a placeable header, else logical units).
struct MetafileFrame
{
    bool known = false;
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
};

struct MetafileCheck
{
    bool ok = false;
    const char *why = ""; // what is wrong, for the helper's own messages
    std::size_t length = 0; // the bytes the header says the metafile has; what follows is dropped
    MetafileFrame frame; // WMF only
};

MetafileCheck CheckMetafile(MetafileType type, const unsigned char *data, std::size_t size);
