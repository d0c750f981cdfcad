#!/usr/bin/env python3
"""Writes the PNG test pictures of this folder and PngReference.h, the pixels
each must load as. The PNG bytes are put together here (zlib and struct only),
and the expected pixels follow the loading rules from the samples directly:
alpha ignored, 16-bit samples rounded to 8 (v * 255 / 65535), grey levels of
1, 2 and 4 bits scaled by 255, 85 and 17, palette pictures keep their palette.

Run from anywhere: python3 tests/data/png/make_png.py
"""
import os
import random
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
WIDTH, HEIGHT = 11, 9  # odd sizes: partial bytes and every Adam7 pass
CHANNELS = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}
ADAM7 = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def pack_row(samples, depth):
    if depth == 16:
        return b"".join(struct.pack(">H", s) for s in samples)
    if depth == 8:
        return bytes(samples)
    out, acc, used = bytearray(), 0, 0
    for s in samples:
        acc = (acc << depth) | s
        used += depth
        if used == 8:
            out.append(acc)
            acc, used = 0, 0
    if used:
        out.append(acc << (8 - used))
    return bytes(out)


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    return a if pa <= pb and pa <= pc else (b if pb <= pc else c)


def filter_rows(rows, bpp):
    """Filters each row with type (row number mod 5), so every filter is read."""
    out, prev = bytearray(), bytes(len(rows[0])) if rows else b""
    for n, row in enumerate(rows):
        kind = n % 5
        out.append(kind)
        for i, x in enumerate(row):
            a = row[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            pred = [0, a, b, (a + b) // 2, paeth(a, b, c)][kind]
            out.append((x - pred) & 0xFF)
        prev = row
    return bytes(out)


def image_data(pixels, w, h, channels, depth, interlaced):
    """pixels[y][x] is a tuple of samples; returns the filtered, unzipped stream."""
    bpp = max(1, channels * depth // 8)
    passes = ADAM7 if interlaced else [(0, 0, 1, 1)]
    out = b""
    for x0, y0, dx, dy in passes:
        xs, ys = range(x0, w, dx), range(y0, h, dy)
        if not xs or not ys:
            continue
        rows = [pack_row([s for x in xs for s in pixels[y][x]], depth) for y in ys]
        out += filter_rows(rows, bpp)
    return out


def png(w, h, depth, colour, pixels, interlaced=False, palette=None, trns=None):
    data = b"\x89PNG\r\n\x1a\n"
    data += chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, depth, colour, 0, 0, 1 if interlaced else 0))
    if palette is not None:
        data += chunk(b"PLTE", b"".join(bytes(c) for c in palette))
    if trns is not None:
        data += chunk(b"tRNS", trns)
    z = zlib.compress(image_data(pixels, w, h, CHANNELS[colour], depth, interlaced), 9)
    # Two IDAT chunks: the stream may be cut anywhere.
    data += chunk(b"IDAT", z[: len(z) // 2]) + chunk(b"IDAT", z[len(z) // 2 :])
    return data + chunk(b"IEND", b"")


def to8(v, depth):
    return round(v * 255 / 65535) if depth == 16 else v


def grey_level(v, depth):
    return {1: 255, 2: 85, 4: 17, 8: 1}[depth] * v if depth <= 8 else to8(v, 16)


def make_case(rng, colour, depth, interlaced=False, palette_entries=0, trns=False):
    top = (1 << depth) - 1
    pal = None
    if colour == 3:
        pal = [(rng.randrange(256), rng.randrange(256), rng.randrange(256)) for _ in range(palette_entries)]
        top = palette_entries - 1
    # Extremes first so every case holds 0 and the largest sample.
    pixels = [[tuple(rng.randint(0, top) for _ in range(CHANNELS[colour])) for _ in range(WIDTH)] for _ in range(HEIGHT)]
    pixels[0][0] = (0,) * CHANNELS[colour]
    pixels[0][1] = (top,) * CHANNELS[colour]
    expected = []
    for row in pixels:
        for p in row:
            if colour == 3:
                r, g, b = pal[p[0]]
            elif colour in (0, 4):
                r = g = b = grey_level(p[0], depth)
            else:
                r, g, b = (to8(s, depth) for s in p[:3])
            expected.append(r | (g << 8) | (b << 16))
    trns_bytes = None
    if trns:
        trns_bytes = bytes([0] * min(3, palette_entries)) if colour == 3 else struct.pack(">HHH", 1, 2, 3)[: 2 * CHANNELS[colour]]
    name = "c%d_d%d%s%s%s.png" % (colour, depth, "_i" if interlaced else "", "_p%d" % palette_entries if colour == 3 else "", "_trns" if trns else "")
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(png(WIDTH, HEIGHT, depth, colour, pixels, interlaced, pal, trns_bytes))
    fmt = {1: "pf1bit", 2: "pf4bit", 4: "pf4bit", 8: "pf8bit"}[depth] if colour == 3 else ("pf8bit" if colour in (0, 4) else "pf24bit")
    palette_size = palette_entries if colour == 3 else (256 if colour in (0, 4) else 0)
    return name, fmt, palette_size, expected


def hostile(rng):
    pixels = [[(rng.randrange(256),) * 3 for _ in range(WIDTH)] for _ in range(HEIGHT)]
    good = png(WIDTH, HEIGHT, 8, 2, pixels)
    idat = good.index(b"IDAT")
    files = {
        # the last byte of the first IDAT's CRC flipped
        "bad_crc.png": good[: idat + 4 + struct.unpack(">I", good[idat - 4 : idat])[0] + 3]
        + bytes([good[idat + 4 + struct.unpack(">I", good[idat - 4 : idat])[0] + 3] ^ 0xFF])
        + good[idat + 4 + struct.unpack(">I", good[idat - 4 : idat])[0] + 4 :],
        "truncated.png": good[: idat + 20],
        "missing_idat.png": good[:33] + chunk(b"IEND", b""),
        "no_plte.png": png(WIDTH, HEIGHT, 8, 3, [[(0,)] * WIDTH for _ in range(HEIGHT)]),
    }
    big = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 100000, 100000, 8, 2, 0, 0, 0))
    files["huge.png"] = big + chunk(b"IDAT", zlib.compress(bytes(1000))) + chunk(b"IEND", b"")
    # within the pixel limit, but its few bytes of data cannot hold the rows
    short = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 20000, 20000, 8, 2, 0, 0, 0))
    files["short_data.png"] = short + chunk(b"IDAT", zlib.compress(bytes(1000))) + chunk(b"IEND", b"")
    for name, data in files.items():
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(data)


def main():
    rng = random.Random(20261216)
    cases = []
    for depth in (1, 2, 4, 8, 16):
        cases.append(make_case(rng, 0, depth))
    cases.append(make_case(rng, 0, 1, interlaced=True))
    cases.append(make_case(rng, 0, 16, interlaced=True))
    cases.append(make_case(rng, 0, 8, trns=True))
    for depth in (8, 16):
        cases.append(make_case(rng, 4, depth))
        cases.append(make_case(rng, 2, depth))
        cases.append(make_case(rng, 6, depth))
        cases.append(make_case(rng, 2, depth, interlaced=True))
    cases.append(make_case(rng, 6, 8, interlaced=True))
    cases.append(make_case(rng, 4, 16, interlaced=True))
    cases.append(make_case(rng, 2, 8, trns=True))
    for depth, entries in ((1, 2), (1, 1), (2, 4), (2, 3), (4, 16), (4, 11), (8, 256), (8, 100)):
        cases.append(make_case(rng, 3, depth, palette_entries=entries))
    cases.append(make_case(rng, 3, 4, interlaced=True, palette_entries=9))
    cases.append(make_case(rng, 3, 8, trns=True, palette_entries=37))
    hostile(rng)

    out = ["// Written by make_png.py: the pixels each PNG of this folder loads as.", "#pragma once", "",
           "#include <cstdint>", "", '#include "pictures/Bitmap.h"', "", "namespace tessaly::test {", "",
           "struct PngReference {", "  const char* file;", "  TPixelFormat format;", "  int paletteSize;",
           "  std::uint32_t colours[%d];  // 0x00BBGGRR, raster order" % (WIDTH * HEIGHT), "};", "",
           "inline constexpr int kPngWidth = %d, kPngHeight = %d;" % (WIDTH, HEIGHT), "",
           "inline const PngReference kPngImages[] = {"]
    for name, fmt, palette_size, expected in cases:
        out.append('    {"%s", TPixelFormat::%s, %d, {' % (name, fmt, palette_size))
        for i in range(0, len(expected), 8):
            out.append("        " + ", ".join("0x%06X" % c for c in expected[i : i + 8]) + ",")
        out.append("    }},")
    out += ["};", "", "}  // namespace tessaly::test", ""]
    with open(os.path.join(HERE, "PngReference.h"), "w") as f:
        f.write("\n".join(out))


if __name__ == "__main__":
    main()
