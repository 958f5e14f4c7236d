#!/usr/bin/env python3
"""Draws the game's icon, the ball over the bat on a night-blue tile, as RGBA PNG files into assets/icon/.

Run it again after changing the drawing; the PNG files are committed, the game builds the
48 x 48 one into its program and the package installs them for the desktop's menu.
Standard library only: the PNG is written here with zlib.
"""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "icon")
SIZES = (256, 48)
SAMPLES = 4  # per axis, per pixel: smooth edges at both sizes

# The game's colours, as in make_sprites.py.
NIGHT_TOP = (18, 24, 70)
NIGHT_BOTTOM = (4, 6, 24)
FRAME = (120, 130, 200)
BAT_TOP = (230, 40, 30)
BRICKS = (((80, 200, 70), (15, 60, 15)), ((70, 190, 180), (15, 30, 100)), ((240, 140, 115), (110, 20, 20)))


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def rounded_box(u, v, x0, y0, x1, y1, r):
    """Signed distance from (u, v) to a box with round corners: negative inside."""
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    hx, hy = (x1 - x0) / 2 - r, (y1 - y0) / 2 - r
    qx, qy = abs(u - cx) - hx, abs(v - cy) - hy
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - r


def sample(u, v):
    """Colour and coverage (0 or 1) of one point of the unit square, y down."""
    tile = rounded_box(u, v, 0.02, 0.02, 0.98, 0.98, 0.18)
    if tile > 0:
        return None
    # Ball: shaded like the sprite, light from the top left.
    bx, by, br = 0.5, 0.43, 0.15
    dx, dy = (u - bx) / br, (v - by) / br
    if dx * dx + dy * dy <= 1.0:
        nz = math.sqrt(1.0 - dx * dx - dy * dy)
        diffuse = max(0.0, -0.5 * dx - 0.6 * dy + 0.62 * nz)
        g = 60 + 150 * diffuse + 60 * diffuse ** 12
        return (g, g, g + 6)
    # Bat: a capsule with the red top of the sprite over a grey body.
    bat = rounded_box(u, v, 0.17, 0.70, 0.83, 0.80, 0.05)
    if bat <= 0:
        t = (v - 0.70) / 0.10
        if t < 0.28:
            return mix(BAT_TOP, (255, 255, 255), 0.25 * (1 - t / 0.28))
        light = 1.0 - abs((t - 0.28) / 0.72 - 0.25) * 1.1
        g = 95 + 120 * max(0.0, light)
        return (g, g, g + 8)
    # A row of three bricks along the top.
    for i, (face, edge) in enumerate(BRICKS):
        x0 = 0.14 + i * 0.25
        if x0 <= u < x0 + 0.22 and 0.12 <= v < 0.22:
            inner = x0 + 0.02 <= u < x0 + 0.20 and 0.14 <= v < 0.20
            return face if inner else edge
    # The ball's path down to the bat, as a few faint dots.
    for i in range(3):
        if math.hypot(u - (0.33 - i * 0.06), v - (0.54 + i * 0.04)) < 0.018:
            return (90, 90, 140)
    if tile > -0.025:
        return FRAME
    return mix(NIGHT_TOP, NIGHT_BOTTOM, v)


def render(size):
    rows = []
    n = SAMPLES
    for y in range(size):
        row = bytearray()
        for x in range(size):
            r = g = b = 0.0
            hits = 0
            for sy in range(n):
                for sx in range(n):
                    c = sample((x + (sx + 0.5) / n) / size, (y + (sy + 0.5) / n) / size)
                    if c is not None:
                        r, g, b = r + c[0], g + c[1], b + c[2]
                        hits += 1
            if hits == 0:
                row += bytes(4)
                continue
            # Straight (not premultiplied) alpha: the colour is the mean of the covered samples.
            row += bytes((round(min(255, r / hits)), round(min(255, g / hits)), round(min(255, b / hits)),
                          round(255 * hits / (n * n))))
        rows.append(bytes(row))
    return rows


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def write_png(path, size, rows):
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA, no interlace
    raw = b"".join(b"\x00" + row for row in rows)  # filter type 0 on every row
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) +
                chunk(b"IEND", b""))


def main():
    os.makedirs(OUT, exist_ok=True)
    for size in SIZES:
        write_png(os.path.join(OUT, f"klossbana-{size}.png"), size, render(size))


if __name__ == "__main__":
    main()
