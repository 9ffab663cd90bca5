#!/usr/bin/env python3
"""Writes the tiny PNG fixtures of the graphics tests with known pixel values.

Run from this folder; the files are committed. Only the standard library is used,
so the encoder under test has no part in making them.
"""
import struct
import zlib


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png(width, height, bit_depth, colour_type, raw, extra=b"", interlace=0):
    ihdr = struct.pack(">IIBBBBB", width, height, bit_depth, colour_type, 0, 0, interlace)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + extra +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def rows(lines):
    # Filter type 0 (none) before every row.
    return b"".join(b"\x00" + bytes(line) for line in lines)


def write(name, data):
    with open(name, "wb") as f:
        f.write(data)


# Palette of red, green, blue, white; transparency 255, 128, 0 (white stays opaque).
palette = bytes([255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255])
write("palette_trns.png",
      png(4, 2, 8, 3, rows([[0, 1, 2, 3], [3, 2, 1, 0]]),
          chunk(b"PLTE", palette) + chunk(b"tRNS", bytes([255, 128, 0]))))

# Two-bit grey: levels 0..3 packed into one byte (0b00011011).
write("grey2.png", png(4, 1, 2, 0, rows([[0b00011011]])))

# Sixteen-bit grey with alpha: (white, alpha 0x8080) and (black, opaque).
write("grey_alpha16.png", png(2, 1, 16, 4, rows([[0xFF, 0xFF, 0x80, 0x80, 0x00, 0x00, 0xFF, 0xFF]])))

# Interlaced RGBA: pixel (x, y) = (50x, 50y, 100, 255 - 20x), 5 x 5.
def rgba(x, y):
    return [50 * x, 50 * y, 100, 255 - 20 * x]


def adam7(width, height, pixel):
    passes = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]
    out = b""
    for x0, y0, dx, dy in passes:
        lines = []
        for y in range(y0, height, dy):
            line = []
            for x in range(x0, width, dx):
                line += pixel(x, y)
            if line:
                lines.append(line)
        out += rows(lines)
    return out


write("rgba_interlaced.png", png(5, 5, 8, 6, adam7(5, 5, rgba), interlace=1))

# A good 3 x 2 RGB image with one byte of its compressed data changed: the CRC no
# longer matches.
good = png(3, 2, 8, 2, rows([[10, 20, 30] * 3, [40, 50, 60] * 3]))
idat = good.index(b"IDAT") + 4
write("corrupt_crc.png", good[:idat + 2] + bytes([good[idat + 2] ^ 0x55]) + good[idat + 3:])

# Headers with absurd sizes and a token image body: one edge too long, and
# edges each allowed but too many pixels together.
write("too_wide.png", png(100000, 1, 8, 0, rows([[0]])))
write("too_many_pixels.png", png(30000, 30000, 8, 0, rows([[0]])))
