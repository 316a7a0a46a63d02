#!/usr/bin/env python3
"""Draws the program's icon, the red/green/blue triangle on black, at the usual sizes: PNGs for
the Linux icon theme (dist/linux/icons/hicolor/<N>x<N>/apps/quorvel.png) and one .ico for the
Windows executable (dist/windows/quorvel.ico). The outputs are committed; run this again only to
change the icon: python3 tools/make_icons.py (plain Python 3, no other packages)."""
import pathlib
import struct
import zlib

ROOT = pathlib.Path(__file__).resolve().parent.parent
PNG_SIZES = [16, 24, 32, 48, 64, 128, 256]
ICO_SIZES = [16, 24, 32, 48, 256]
SAMPLES = 4  # per axis, for smooth edges

# Corners in the unit square (y down) with their colours: red apex, green left, blue right.
CORNERS = [((0.5, 0.09), (255, 0, 0)), ((0.06, 0.9), (0, 255, 0)), ((0.94, 0.9), (0, 0, 255))]


def draw(size):
    """Returns size*size RGBA tuples, top row first: the triangle with colours blended between
    its corners, coverage-weighted at the edges, on opaque black."""
    (ax, ay), (bx, by), (cx, cy) = (c[0] for c in CORNERS)
    area = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax)
    pixels = []
    for py in range(size):
        for px in range(size):
            acc = [0.0, 0.0, 0.0]
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = (px + (sx + 0.5) / SAMPLES) / size
                    y = (py + (sy + 0.5) / SAMPLES) / size
                    wa = ((bx - x) * (cy - y) - (by - y) * (cx - x)) / area
                    wb = ((cx - x) * (ay - y) - (cy - y) * (ax - x)) / area
                    wc = 1.0 - wa - wb
                    if wa < 0 or wb < 0 or wc < 0:
                        continue
                    for k, w in enumerate((wa, wb, wc)):
                        for ch in range(3):
                            acc[ch] += w * CORNERS[k][1][ch]
            n = SAMPLES * SAMPLES
            pixels.append((round(acc[0] / n), round(acc[1] / n), round(acc[2] / n), 255))
    return pixels


def png(size, pixels):
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    rows = b"".join(b"\0" + bytes(v for p in pixels[y * size:(y + 1) * size] for v in p)
                    for y in range(size))
    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def dib(size, pixels):
    """An icon image as Windows stores it: a 32-bit BGRA bitmap, bottom row first, with double
    height in its header for the (all-opaque) AND mask that follows."""
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    xor = b"".join(bytes((b, g, r, a)) for y in reversed(range(size))
                   for (r, g, b, a) in pixels[y * size:(y + 1) * size])
    mask = bytes(((size + 31) // 32) * 4 * size)
    return header + xor + mask


def main():
    images = {}
    for size in PNG_SIZES:
        pixels = draw(size)
        data = png(size, pixels)
        images[size] = (pixels, data)
        out = ROOT / f"dist/linux/icons/hicolor/{size}x{size}/apps/quorvel.png"
        out.parent.mkdir(parents=True, exist_ok=True)
        out.write_bytes(data)
    # Small sizes as bitmaps, which every Windows version reads; 256 as PNG, as Windows does.
    entries = [(s, images[s][1] if s == 256 else dib(s, images[s][0])) for s in ICO_SIZES]
    directory = struct.pack("<HHH", 0, 1, len(entries))
    offset = 6 + 16 * len(entries)
    body = b""
    for size, data in entries:
        directory += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data),
                                 offset + len(body))
        body += data
    out = ROOT / "dist/windows/quorvel.ico"
    out.parent.mkdir(parents=True, exist_ok=True)
    out.write_bytes(directory + body)


if __name__ == "__main__":
    main()
