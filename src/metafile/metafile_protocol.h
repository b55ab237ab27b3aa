#pragma once

// What the program and its metafile helper say to each other over the
// helper's standard input and output. A request is a header and the picture's
// bytes; the answer is a header and, when drawn, width × height premultiplied
// ARGB32 pixels (QImage::Format_ARGB32_Premultiplied, rows without padding).
// Both ends are built from the same sources, so the numbers are native.

#include <cstdint>

namespace MetafileProtocol {

struct Header
{
    char magic[4];
    std::uint32_t code; // a Kind in a request, a Status in an answer
    std::uint32_t width; // pixels
    std::uint32_t height;
    std::uint32_t size; // bytes that follow
};
static_assert(sizeof(Header) == 20);

constexpr char Magic[4] = {'R', 'v', 'M', '1'};

enum Kind : std::uint32_t { Emf = 1, Wmf = 2 };
enum Status : std::uint32_t { Drawn = 0, Failed = 1 };

// Larger pictures are refused before any library sees them.
constexpr std::uint32_t MaxInputBytes = 32u << 20;
constexpr std::uint32_t MaxSide = 4096;
constexpr std::uint64_t MaxPixels = 4096ull * 4096ull;

inline bool SizeAllowed(std::uint32_t width, std::uint32_t height)
{
    return width >= 1 && height >= 1 && width <= MaxSide && height <= MaxSide
        && std::uint64_t(width) * height <= MaxPixels;
}

} // namespace MetafileProtocol
