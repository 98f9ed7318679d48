#!/usr/bin/env python3
"""Build step: turns the 32x32 RGBA icon PNG into a C++ array (the default window icon).

Usage: gen_window_icon.py <input.png> <output.cpp>
"""

import struct
import sys
import zlib
from pathlib import Path

SIZE = 32
CHANNELS = 4


class PngError(Exception):
    pass


def read_chunks(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise PngError("not a PNG file")
    pos = 8
    while pos + 12 <= len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        crc = struct.unpack(">I", data[pos + 8 + length:pos + 12 + length])[0]
        if zlib.crc32(kind + body) & 0xFFFFFFFF != crc:
            raise PngError(f"bad CRC in {kind!r} chunk")
        yield kind, body
        pos += 12 + length
        if kind == b"IEND":
            return
    raise PngError("missing IEND")


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def unfilter(raw, width, height, bpp):
    stride = width * bpp
    if len(raw) != height * (stride + 1):
        raise PngError("image data has the wrong length")
    out = bytearray()
    prev = bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind = raw[start]
        row = bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            a = row[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if kind == 0:
                predictor = 0
            elif kind == 1:
                predictor = a
            elif kind == 2:
                predictor = b
            elif kind == 3:
                predictor = (a + b) // 2
            elif kind == 4:
                predictor = paeth(a, b, c)
            else:
                raise PngError(f"unknown filter type {kind} in row {y}")
            row[i] = (row[i] + predictor) & 0xFF
        out += row
        prev = row
    return bytes(out)


def decode_rgba(data):
    header = None
    idat = bytearray()
    for kind, body in read_chunks(data):
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
    if header is None:
        raise PngError("missing IHDR")
    width, height, depth, colour_type, _, _, interlace = header
    if depth != 8 or colour_type != 6 or interlace != 0:
        raise PngError("expected 8-bit RGBA, not interlaced")
    return width, height, unfilter(zlib.decompress(bytes(idat)), width, height, CHANNELS)


def cpp_source(pixels):
    lines = [
        "// Generated from host/icons/32x32.png by scripts/gen_window_icon.py. Do not edit.",
        '#include "definition/window_icon.hpp"',
        "",
        "namespace qv::definition {",
        "",
        f"const std::array<std::uint8_t, {len(pixels)}> kDefaultWindowIconRgba = {{",
    ]
    row_bytes = SIZE * CHANNELS
    for y in range(SIZE):
        row = pixels[y * row_bytes:(y + 1) * row_bytes]
        for i in range(0, row_bytes, 32):
            lines.append("    " + ", ".join(f"0x{v:02x}" for v in row[i:i + 32]) + ",")
    lines += ["};", "", "}  // namespace qv::definition", ""]
    return "\n".join(lines)


def main():
    if len(sys.argv) != 3:
        print("usage: gen_window_icon.py <input.png> <output.cpp>", file=sys.stderr)
        return 2
    source, target = Path(sys.argv[1]), Path(sys.argv[2])
    try:
        width, height, pixels = decode_rgba(source.read_bytes())
    except (OSError, PngError, zlib.error) as error:
        print(f"gen_window_icon.py: {source}: {error}", file=sys.stderr)
        return 1
    if (width, height) != (SIZE, SIZE):
        print(f"gen_window_icon.py: {source}: expected {SIZE}x{SIZE}, got {width}x{height}", file=sys.stderr)
        return 1
    text = cpp_source(pixels)
    # Rewrite only on change so dependants are not rebuilt needlessly.
    if not target.exists() or target.read_text() != text:
        target.parent.mkdir(parents=True, exist_ok=True)
        target.write_text(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
