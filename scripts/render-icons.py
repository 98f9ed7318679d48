#!/usr/bin/env python3
"""Draws the application icon from code and writes every icon file the bundle ships.

The artwork: a rounded-square badge shaded from teal (top) to deep blue (bottom)
carrying a white three-spoke steering wheel. Shapes are signed distance fields,
so each size is rendered directly (no downscaling) with a one-pixel
anti-aliasing ramp. Output is deterministic: rerunning reproduces the files
byte for byte.

Usage: render-icons.py [output-dir]   (default: host/icons next to this script)
"""

import math
import struct
import sys
import zlib
from pathlib import Path

# Colours (sRGB, 0..255).
TEAL = (20, 158, 163)
DEEP_BLUE = (13, 55, 130)
WHITE = (255, 255, 255)

# Geometry in unit coordinates: (0,0) top-left, (1,1) bottom-right, y down.
BADGE_MARGIN = 1.0 / 32.0  # snapped to whole pixels per size so the badge edge stays crisp
BADGE_CORNER = 0.21
WHEEL_CENTRE = (0.5, 0.5)
RIM_RADIUS = 0.305          # centre line of the rim
RIM_WIDTH = 0.09
HUB_RADIUS = 0.095
SPOKE_WIDTH = 0.08
SPOKE_DROOP_DEGREES = 12.0  # side spokes sit slightly below horizontal, like a real wheel

# Thin strokes vanish at 16 px; keep them at least this many pixels wide.
MIN_STROKE_PX = 1.35


def clamp01(value):
    return 0.0 if value < 0.0 else 1.0 if value > 1.0 else value


def badge_margin(size):
    return max(1, round(BADGE_MARGIN * size)) / size


def rounded_square_distance(x, y, margin):
    half = 0.5 - margin
    inner = half - BADGE_CORNER
    qx = abs(x - 0.5) - inner
    qy = abs(y - 0.5) - inner
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    inside = min(max(qx, qy), 0.0)
    return outside + inside - BADGE_CORNER


def segment_distance(px, py, ax, ay, bx, by):
    abx, aby = bx - ax, by - ay
    t = clamp01(((px - ax) * abx + (py - ay) * aby) / (abx * abx + aby * aby))
    return math.hypot(px - (ax + t * abx), py - (ay + t * aby))


def wheel_distance(x, y, pixel):
    cx, cy = WHEEL_CENTRE
    rim_half = max(RIM_WIDTH, MIN_STROKE_PX * pixel) / 2.0
    spoke_half = max(SPOKE_WIDTH, MIN_STROKE_PX * pixel) / 2.0
    radius = math.hypot(x - cx, y - cy)

    rim = abs(radius - RIM_RADIUS) - rim_half
    hub = radius - HUB_RADIUS

    droop = math.radians(SPOKE_DROOP_DEGREES)
    reach = RIM_RADIUS
    ends = (
        (cx - reach * math.cos(droop), cy + reach * math.sin(droop)),
        (cx + reach * math.cos(droop), cy + reach * math.sin(droop)),
        (cx, cy + reach),
    )
    spokes = min(segment_distance(x, y, cx, cy, ex, ey) for ex, ey in ends) - spoke_half
    return min(rim, hub, spokes)


def badge_colour(x, y):
    # Mostly vertical gradient with a slight diagonal lean, lighter at the top left.
    t = clamp01(y * 0.8 + (x - 0.5) * 0.25 + 0.1)
    return tuple(a + (b - a) * t for a, b in zip(TEAL, DEEP_BLUE))


def render(size):
    """Returns size*size RGBA pixels as bytes, rows top to bottom, straight (non-premultiplied) alpha."""
    pixel = 1.0 / size
    margin = badge_margin(size)
    out = bytearray()
    for row in range(size):
        y = (row + 0.5) * pixel
        for col in range(size):
            x = (col + 0.5) * pixel
            alpha = int(round(clamp01(0.5 - rounded_square_distance(x, y, margin) / pixel) * 255.0))
            if alpha == 0:
                out += b"\0\0\0\0"
                continue
            wheel = clamp01(0.5 - wheel_distance(x, y, pixel) / pixel)
            base = badge_colour(x, y)
            rgb = [b + (w - b) * wheel for b, w in zip(base, WHITE)]
            out += bytes(int(round(c)) for c in rgb)
            out.append(alpha)
    return bytes(out)


# ---------------------------------------------------------------- PNG

def png_chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def filter_row(kind, row, prev, bpp):
    out = bytearray(len(row))
    for i, value in enumerate(row):
        a = row[i - bpp] if i >= bpp else 0
        b = prev[i]
        c = prev[i - bpp] if i >= bpp else 0
        predictor = (0, a, b, (a + b) // 2, paeth(a, b, c))[kind]
        out[i] = (value - predictor) & 0xFF
    return bytes(out)


def encode_png(size, rgba):
    stride = size * 4
    prev = bytes(stride)
    raw = bytearray()
    for y in range(size):
        row = rgba[y * stride:(y + 1) * stride]
        # Usual heuristic: the filter whose output has the smallest sum of signed magnitudes.
        candidates = [filter_row(k, row, prev, 4) for k in range(5)]
        costs = [sum(v if v < 128 else 256 - v for v in c) for c in candidates]
        best = costs.index(min(costs))
        raw.append(best)
        raw += candidates[best]
        prev = row
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header)
            + png_chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + png_chunk(b"IEND", b""))


# ---------------------------------------------------------------- ICO

def encode_ico_bitmap(size, rgba):
    """A 32-bit DIB as stored in .ico files: header with doubled height, BGRA bottom-up, then the AND mask."""
    stride = size * 4
    colour = bytearray()
    for y in reversed(range(size)):
        row = rgba[y * stride:(y + 1) * stride]
        for i in range(0, stride, 4):
            r, g, b, a = row[i:i + 4]
            colour += bytes((b, g, r, a))
    mask_stride = ((size + 31) // 32) * 4
    mask = bytearray()
    for y in reversed(range(size)):
        bits = bytearray(mask_stride)
        for x in range(size):
            if rgba[(y * size + x) * 4 + 3] == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0,
                         len(colour) + len(mask), 0, 0, 0, 0)
    return header + bytes(colour) + bytes(mask)


def encode_ico(images):
    """images: list of (size, rgba) in directory order."""
    entries = [encode_ico_bitmap(size, rgba) for size, rgba in images]
    offset = 6 + 16 * len(images)
    directory = bytearray(struct.pack("<HHH", 0, 1, len(images)))
    for (size, _), data in zip(images, entries):
        dim = 0 if size >= 256 else size
        directory += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return bytes(directory) + b"".join(entries)


# ---------------------------------------------------------------- ICNS

def encode_icns(entries):
    """entries: list of (four-char type, PNG bytes)."""
    body = b"".join(kind + struct.pack(">I", 8 + len(data)) + data for kind, data in entries)
    return b"icns" + struct.pack(">I", 8 + len(body)) + body


def main():
    out_dir = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent / "host" / "icons"
    out_dir.mkdir(parents=True, exist_ok=True)

    pixels = {size: render(size) for size in (16, 24, 32, 48, 64, 128, 256)}
    png = {size: encode_png(size, pixels[size]) for size in (16, 32, 128, 256)}

    files = {
        "32x32.png": png[32],
        "128x128.png": png[128],
        "128x128@2x.png": png[256],
        "icon.icns": encode_icns([(b"icp4", png[16]), (b"icp5", png[32]),
                                  (b"ic07", png[128]), (b"ic08", png[256])]),
        # Directory order is fixed: the 32 px image (the window icon size) first.
        "icon.ico": encode_ico([(size, pixels[size]) for size in (32, 16, 24, 48, 64, 256)]),
    }
    for name, data in files.items():
        (out_dir / name).write_bytes(data)
        print(f"{out_dir / name}: {len(data)} bytes")


if __name__ == "__main__":
    main()
