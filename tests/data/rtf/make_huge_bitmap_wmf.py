#!/usr/bin/env python3
"""Makes huge_bitmap.wmf beside this file (see README.md): 130 bytes whose one
bitmap record, a META_DIBSTRETCHBLT, holds a BITMAPINFOHEADER that claims
65535 x 65535 pixels at 32 bits and carries 18 bytes of them. A library that
trusts the header asks for gigabytes before it reads a pixel.
Run it in this folder: python3 make_huge_bitmap_wmf.py
"""
import struct

# The placeable header, its checksum the XOR of its first ten words.
placeable = struct.pack("<IHhhhhHI", 0x9AC6CDD7, 0, 0, 0, 1000, 1000, 1440, 0)
checksum = 0
for (word,) in struct.iter_unpack("<H", placeable):
    checksum ^= word
placeable += struct.pack("<H", checksum)

bitmap = struct.pack("<IiiHHIIiiII", 40, 65535, 65535, 1, 32, 0, 0, 0, 0, 0, 0)
pixels = bytes(range(18))
# META_DIBSTRETCHBLT with a bitmap: raster operation, source height, width,
# y, x, destination height, width, y, x, then the bitmap.
params = struct.pack("<Ihhhhhhhh", 0x00CC0020, 100, 100, 0, 0, 1000, 1000, 0, 0) + bitmap + pixels
record = struct.pack("<IH", (6 + len(params)) // 2, 0x0B41) + params
end = struct.pack("<IH", 3, 0x0000)
words = (18 + len(record) + len(end)) // 2
header = struct.pack("<HHHIHIH", 1, 9, 0x0300, words, 0, len(record) // 2, 0)
data = placeable + header + record + end
assert len(data) == 130
with open("huge_bitmap.wmf", "wb") as out:
    out.write(data)
