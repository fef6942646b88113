#!/usr/bin/env python3
"""Draws the station's icon (a recorder's chart: a trend over a grid) as PNG files of the sizes
desktops ask for, without any image library: resources/icons/kro-SIZE.png. The scalable icon,
resources/icons/kro.svg, shows the same drawing. Run by hand when the icon changes."""
import math, os, struct, zlib

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "resources", "icons")
# The drawing on a 64 x 64 canvas: rounded panel, grid, trend, in the SVG's colours.
PANEL = (0x1F, 0x4E, 0x79)
GRID = (0x6F, 0x9C, 0xC8)
TREND = (0xFF, 0xA0, 0x1C)
TREND_PTS = [(10, 44), (18, 36), (26, 40), (34, 22), (42, 28), (50, 16), (56, 20)]


def inside_panel(x, y):
    r, lo, hi = 10.0, 4.0, 60.0
    if x < lo or x > hi or y < lo or y > hi:
        return False
    cx = min(max(x, lo + r), hi - r)
    cy = min(max(y, lo + r), hi - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def seg_dist(px, py, a, b):
    (ax, ay), (bx, by) = a, b
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def colour_at(x, y):
    if not inside_panel(x, y):
        return None
    if min(seg_dist(x, y, TREND_PTS[i], TREND_PTS[i + 1]) for i in range(len(TREND_PTS) - 1)) <= 2.6:
        return TREND
    if 8 <= x <= 56 and 8 <= y <= 56 and (abs((x - 8) % 12) < 0.9 or abs((y - 8) % 12) < 0.9):
        return GRID
    return PANEL


def render(size, ss=4):
    rows = []
    for j in range(size):
        row = bytearray([0])
        for i in range(size):
            acc = [0, 0, 0, 0]
            for sj in range(ss):
                for si in range(ss):
                    x = (i + (si + 0.5) / ss) * 64.0 / size
                    y = (j + (sj + 0.5) / ss) * 64.0 / size
                    c = colour_at(x, y)
                    if c:
                        acc[0] += c[0]; acc[1] += c[1]; acc[2] += c[2]; acc[3] += 255
            n = ss * ss
            a = acc[3] // n
            if a:
                row += bytes([acc[0] * 255 // acc[3], acc[1] * 255 // acc[3], acc[2] * 255 // acc[3], a])
            else:
                row += bytes(4)
        rows.append(bytes(row))
    raw = zlib.compress(b"".join(rows), 9)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", raw) + chunk(b"IEND", b""))


for size in (16, 24, 32, 48, 64, 128, 256):
    with open(os.path.join(OUT, "kro-%d.png" % size), "wb") as f:
        f.write(render(size))
