"""The lesson pages' pictures, drawn at start: PNG photographs in size and weight (a textured band
the encoder cannot shrink, on a sky-to-road gradient), so the engine fetches, decodes and paints what a
lesson's photographs would cost it."""

import random
import struct
import zlib

# path -> (width, height, seed)
PICTURES = {
    "/rasm/1-asosiy.png": (960, 540, 11),
    "/rasm/1-chap.png": (480, 270, 12),
    "/rasm/1-ong.png": (480, 270, 13),
    "/rasm/2-asosiy.png": (960, 540, 21),
    "/rasm/2-chap.png": (480, 270, 22),
    "/rasm/2-ong.png": (480, 270, 23),
}


def _chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def png(width, height, seed, band=None):
    """band: (first, end) rows of texture; the lessons' pictures have it from 2/5 to 3/4 of the height."""
    rng = random.Random(seed)
    first, end = band if band is not None else (height * 2 // 5, height * 3 // 4)
    tint = [rng.randrange(40, 200) for _ in range(3)]
    rows = []
    for y in range(height):
        if first <= y < end:
            row = rng.randbytes(width * 3)  # the scene itself: texture the encoder cannot shrink
        else:
            shade = y * 255 // height
            row = bytes(((c + shade) // 2) for c in tint) * width
        rows.append(b"\x00" + row)  # filter type 0 for each row
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)  # 8-bit RGB
    return (b"\x89PNG\r\n\x1a\n" + _chunk(b"IHDR", header) + _chunk(b"IDAT", zlib.compress(b"".join(rows), 6))
            + _chunk(b"IEND", b""))


def lesson_pictures():
    return {path: png(*spec) for path, spec in PICTURES.items()}
