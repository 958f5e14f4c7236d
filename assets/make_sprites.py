#!/usr/bin/env python3
"""Draws the game's seven sprites and writes them as 8-bit palette BMP files into assets/sprites/.

Run it again after changing a design; the BMP files are committed and built into the game.
Palette index 0 is always black, the colour key of the bat and the ball.
"""
import math
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "sprites")

BLACK = (0, 0, 0)


class Picture:
    def __init__(self, width, height, fill=BLACK):
        self.width = width
        self.height = height
        self.px = [[fill] * width for _ in range(height)]

    def put(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.px[y][x] = colour

    def rect(self, x0, y0, x1, y1, colour):
        for y in range(max(0, y0), min(self.height, y1)):
            for x in range(max(0, x0), min(self.width, x1)):
                self.px[y][x] = colour


def visible(colour):
    """Keeps a drawn colour away from the 16-bit colour key (R < 8, G < 4 and B < 8 all map to 0)."""
    r, g, b = (max(0, min(255, int(round(c)))) for c in colour)
    if r < 8 and g < 4 and b < 8:
        g = 4
    return (r, g, b)


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def write_bmp(name, pic):
    colours = [BLACK]
    index = {BLACK: 0}
    rows = []
    for y in range(pic.height):
        row = []
        for x in range(pic.width):
            c = pic.px[y][x]
            if c not in index:
                index[c] = len(colours)
                colours.append(c)
            row.append(index[c])
        rows.append(row)
    if len(colours) > 256:
        raise SystemExit(f"{name}: {len(colours)} colours, at most 256 fit the palette")
    colours += [BLACK] * (256 - len(colours))
    stride = (pic.width + 3) & ~3
    pixels = bytearray()
    for row in reversed(rows):  # bottom-up
        pixels += bytes(row) + bytes(stride - pic.width)
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in colours)
    offset = 14 + 40 + len(palette)
    info = struct.pack("<IiiHHIIiiII", 40, pic.width, pic.height, 1, 8, 0, len(pixels), 2835, 2835, 256, 0)
    head = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(head + info + palette + pixels)


def bat():
    w, h = 90, 15
    pic = Picture(w, h)
    r = h / 2
    for y in range(h):
        for x in range(w):
            # Capsule: a bar with round ends.
            cx = min(max(x + 0.5, r), w - r)
            d = math.hypot(x + 0.5 - cx, y + 0.5 - r)
            if d > r:
                continue
            if y < 3:
                shade = 1.0 - 0.15 * y
                pic.put(x, y, visible((230 * shade, 40 * shade, 30 * shade)))
            else:
                t = (y - 3) / (h - 4)
                light = 1.0 - abs(t - 0.25) * 1.1
                grey = 95 + 120 * max(0.0, light)
                pic.put(x, y, visible((grey, grey, grey + 8)))
    return pic


def ball():
    n = 16
    pic = Picture(n, n)
    c = n / 2
    radius = 7.6
    for y in range(n):
        for x in range(n):
            dx, dy = x + 0.5 - c, y + 0.5 - c
            if dx * dx + dy * dy > radius * radius:
                continue
            nz = math.sqrt(max(0.0, radius * radius - dx * dx - dy * dy)) / radius
            nx, ny = dx / radius, dy / radius
            # Light from the top left, with a small highlight.
            lx, ly, lz = -0.5, -0.6, 0.62
            diffuse = max(0.0, nx * lx + ny * ly + nz * lz)
            shine = max(0.0, diffuse) ** 12
            v = 60 + 150 * diffuse + 60 * shine
            pic.put(x, y, visible((v, v, v + 6)))
    return pic


def brick(face, face2, border, stripes):
    w, h = 40, 20
    pic = Picture(w, h)
    for y in range(h):
        for x in range(w):
            if x == 0 or y == 0 or x == w - 1 or y == h - 1:
                colour = border
            else:
                t = y / (h - 1)
                colour = mix(face, face2, t) if not stripes else (face if ((x + y) // 4) % 2 == 0 else face2)
                if x == 1 or y == 1:
                    colour = mix(colour, (255, 255, 255), 0.35)
                elif x == w - 2 or y == h - 2:
                    colour = mix(colour, border, 0.5)
            pic.put(x, y, visible(colour))
    return pic


def bottom():
    w, h = 640, 50
    pic = Picture(w, h)
    for y in range(h):
        for x in range(w):
            v = 150 + 30 * math.sin(y / h * math.pi) - (x / w) * 25
            if y == 0:
                v = 215
            elif y == 1:
                v = 190
            elif y == h - 1:
                v = 80
            pic.put(x, y, visible((v, v, v + 6)))
    # The black box of the bricks-left counter, with a sunken edge; the text goes at (18, 20).
    x0, y0, x1, y1 = 10, 14, 210, 40
    pic.rect(x0 - 1, y0 - 1, x1 + 1, y0, visible((90, 90, 96)))
    pic.rect(x0 - 1, y0 - 1, x0, y1 + 1, visible((90, 90, 96)))
    pic.rect(x0 - 1, y1, x1 + 1, y1 + 1, visible((225, 225, 230)))
    pic.rect(x1, y0 - 1, x1 + 1, y1 + 1, visible((225, 225, 230)))
    pic.rect(x0, y0, x1, y1, BLACK)
    return pic


# A 5 x 7 pixel alphabet for the logo's title.
GLYPHS = {
    "K": ["X...X", "X..X.", "X.X..", "XX...", "X.X..", "X..X.", "X...X"],
    "l": [".XX..", "..X..", "..X..", "..X..", "..X..", "..X..", ".XXX."],
    "o": [".....", ".....", ".XXX.", "X...X", "X...X", "X...X", ".XXX."],
    "s": [".....", ".....", ".XXXX", "X....", ".XXX.", "....X", "XXXX."],
    "b": ["X....", "X....", "XXXX.", "X...X", "X...X", "X...X", "XXXX."],
    "a": [".....", ".....", ".XXX.", "....X", ".XXXX", "X...X", ".XXXX"],
    "n": [".....", ".....", "XXXX.", "X...X", "X...X", "X...X", "X...X"],
}


def logo():
    w, h = 242, 249
    pic = Picture(w, h)
    # Night-blue background fading down, with a thin frame.
    for y in range(h):
        c = mix((18, 24, 70), (4, 6, 24), (y * 24 // h) / 24)
        pic.rect(0, y, w, y + 1, visible(c))
    frame = (120, 130, 200)
    pic.rect(0, 0, w, 2, frame)
    pic.rect(0, h - 2, w, h, frame)
    pic.rect(0, 0, 2, h, frame)
    pic.rect(w - 2, 0, w, h, frame)
    # Three rows of small bricks.
    rows = [((230, 120, 100), (120, 30, 30)), ((60, 180, 170), (20, 40, 110)), ((70, 190, 70), (20, 70, 20))]
    for r, (face, edge) in enumerate(rows):
        for c in range(10):
            if (r == 2 and c in (3, 6)) or (r == 1 and c == 8):
                continue
            x0, y0 = 12 + c * 22, 14 + r * 12
            pic.rect(x0, y0, x0 + 20, y0 + 10, visible(edge))
            pic.rect(x0 + 1, y0 + 1, x0 + 19, y0 + 9, visible(face))
            pic.rect(x0 + 1, y0 + 1, x0 + 19, y0 + 2, visible(mix(face, (255, 255, 255), 0.4)))
    # The title, with a drop shadow and a warm gradient.
    title = "Klossbana"
    scale = 4
    tw = len(title) * 6 * scale - scale
    tx, ty = (w - tw) // 2, 96
    for layer, (dx, dy) in enumerate(((3, 3), (0, 0))):
        for i, ch in enumerate(title):
            for gy, line in enumerate(GLYPHS[ch]):
                for gx, bit in enumerate(line):
                    if bit != "X":
                        continue
                    for sy in range(scale):
                        for sx in range(scale):
                            x = tx + dx + (i * 6 + gx) * scale + sx
                            y = ty + dy + gy * scale + sy
                            if layer == 0:
                                colour = (10, 10, 30)
                            else:
                                t = (gy * scale + sy) / (7 * scale)
                                colour = mix((255, 230, 90), (240, 110, 40), t)
                                if sx == 0 or sy == 0:
                                    colour = mix(colour, (255, 255, 255), 0.3)
                            pic.put(x, y, visible(colour))
    # A ball flying off a bat.
    bx, by, br = 150, 180, 9
    for y in range(by - br, by + br + 1):
        for x in range(bx - br, bx + br + 1):
            d = math.hypot(x - bx + 3, y - by + 3)
            if math.hypot(x - bx, y - by) <= br:
                v = 235 - int(d) * 11
                pic.put(x, y, visible((v, v, v + 8)))
    for i in range(6):
        pic.put(bx - 14 - i * 5, by + 12 + i * 5, visible((90, 90, 140)))
        pic.put(bx - 13 - i * 5, by + 12 + i * 5, visible((90, 90, 140)))
    bat_top = 222
    pic.rect(76, bat_top, 166, bat_top + 3, visible((230, 40, 30)))
    pic.rect(76, bat_top + 3, 166, bat_top + 12, visible((170, 170, 178)))
    pic.rect(76, bat_top + 10, 166, bat_top + 12, visible((110, 110, 118)))
    return pic


def main():
    os.makedirs(OUT, exist_ok=True)
    write_bmp("TheBat.bmp", bat())
    write_bmp("Bollen.bmp", ball())
    write_bmp("Logo.bmp", logo())
    write_bmp("StandardBrick.bmp", brick((80, 200, 70), (40, 150, 40), (15, 60, 15), False))
    write_bmp("AndraBrick.bmp", brick((70, 190, 180), (30, 140, 150), (15, 30, 100), False))
    write_bmp("TredjeBrick.bmp", brick((240, 140, 115), (140, 140, 50), (110, 20, 20), True))
    write_bmp("Bottom.bmp", bottom())


if __name__ == "__main__":
    main()
