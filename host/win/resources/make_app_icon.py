#!/usr/bin/env python3
"""Draws the program icon (a white "K" on a rounded teal square) and writes it as
app_icon.ico: one 256 x 256 image stored as PNG, the form Windows expects at that size.
Standard library only, so it runs anywhere: python3 make_app_icon.py
"""
import math
import os
import struct
import zlib

SIZE = 256
RADIUS = 48
TOP = (0x1E, 0x9E, 0x8C)  # gradient, top to bottom
BOTTOM = (0x0F, 0x5F, 0x6E)
STROKE = 30  # half-width of the letter's strokes
# The letter as line segments: stem, upper arm, lower leg.
SEGMENTS = [((84, 60), (84, 196)), ((176, 60), (96, 132)), ((112, 118), (180, 196))]
SAMPLES = 4  # per axis, for smooth edges


def inside_rounded_square(x, y):
    cx = min(max(x, RADIUS), SIZE - RADIUS)
    cy = min(max(y, RADIUS), SIZE - RADIUS)
    return (x - cx) ** 2 + (y - cy) ** 2 <= RADIUS ** 2


def distance_to_segment(px, py, a, b):
    (ax, ay), (bx, by) = a, b
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def in_letter(x, y):
    return any(distance_to_segment(x, y, a, b) <= STROKE / 2 for a, b in SEGMENTS)


def pixel(x, y):
    shape = letter = 0
    for i in range(SAMPLES):
        for j in range(SAMPLES):
            sx = x + (i + 0.5) / SAMPLES
            sy = y + (j + 0.5) / SAMPLES
            if inside_rounded_square(sx, sy):
                shape += 1
                letter += in_letter(sx, sy)
    total = SAMPLES * SAMPLES
    if shape == 0:
        return (0, 0, 0, 0)
    t = y / (SIZE - 1)
    background = [round(TOP[k] + (BOTTOM[k] - TOP[k]) * t) for k in range(3)]
    mix = letter / shape
    rgb = [round(background[k] * (1 - mix) + 255 * mix) for k in range(3)]
    return (*rgb, round(255 * shape / total))


def png(width, height, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    raw = b"".join(b"\x00" + bytes(row) for row in rows)
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def ico(image):
    # ICONDIR, one ICONDIRENTRY (0 means 256 for width and height), then the PNG.
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", 0, 0, 0, 0, 1, 32, len(image), 6 + 16)
    return directory + entry + image


def main():
    rows = [[c for x in range(SIZE) for c in pixel(x, y)] for y in range(SIZE)]
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "app_icon.ico")
    with open(path, "wb") as out:
        out.write(ico(png(SIZE, SIZE, rows)))
    print(f"wrote {path}")


if __name__ == "__main__":
    main()
