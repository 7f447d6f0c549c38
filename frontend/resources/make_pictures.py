#!/usr/bin/env python3
"""Draws the program's pictures and writes them as 256-colour PNG files.

    python3 make_pictures.py [output-folder]

icon.png (60x64), splash.png (240x176), about_logo.png (240x55) and
skin.png (240x320, a console-shaped frame whose 160x152 screen hole is at
(40, 50), where the console picture is drawn). Standard library only.
"""
import os
import struct
import sys
import zlib

# 5x7 capitals and digits, one string of five columns' bits per row.
FONT = {
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "B": ["11110", "10001", "10001", "11110", "10001", "10001", "11110"],
    "C": ["01110", "10001", "10000", "10000", "10000", "10001", "01110"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "F": ["11111", "10000", "10000", "11110", "10000", "10000", "10000"],
    "G": ["01110", "10001", "10000", "10111", "10001", "10001", "01111"],
    "I": ["01110", "00100", "00100", "00100", "00100", "00100", "01110"],
    "K": ["10001", "10010", "10100", "11000", "10100", "10010", "10001"],
    "L": ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    "M": ["10001", "11011", "10101", "10101", "10001", "10001", "10001"],
    "N": ["10001", "11001", "10101", "10011", "10001", "10001", "10001"],
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    "P": ["11110", "10001", "10001", "11110", "10000", "10000", "10000"],
    "Q": ["01110", "10001", "10001", "10001", "10101", "10010", "01101"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "S": ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
    "T": ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    "U": ["10001", "10001", "10001", "10001", "10001", "10001", "01110"],
    " ": ["00000"] * 7,
}


class Picture:
    def __init__(self, width, height, colour):
        self.width, self.height = width, height
        self.pixels = [[colour] * width for _ in range(height)]

    def put(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y][x] = colour

    def box(self, left, top, right, bottom, colour):
        for y in range(top, bottom):
            for x in range(left, right):
                self.put(x, y, colour)

    def rounded_box(self, left, top, right, bottom, radius, colour):
        for y in range(top, bottom):
            for x in range(left, right):
                dx = max(left + radius - x, 0, x - (right - 1 - radius))
                dy = max(top + radius - y, 0, y - (bottom - 1 - radius))
                if dx * dx + dy * dy <= radius * radius:
                    self.put(x, y, colour)

    def disc(self, cx, cy, r, colour):
        for y in range(cy - r, cy + r + 1):
            for x in range(cx - r, cx + r + 1):
                if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                    self.put(x, y, colour)

    def ellipse(self, cx, cy, rx, ry, colour):
        for y in range(cy - ry, cy + ry + 1):
            for x in range(cx - rx, cx + rx + 1):
                if ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0:
                    self.put(x, y, colour)

    def text(self, x, y, string, scale, colour):
        for ch in string:
            for row, bits in enumerate(FONT[ch]):
                for col, bit in enumerate(bits):
                    if bit == "1":
                        self.box(x + col * scale, y + row * scale,
                                 x + (col + 1) * scale, y + (row + 1) * scale, colour)
            x += 6 * scale

    def centred_text(self, y, string, scale, colour):
        width = len(string) * 6 * scale - scale
        self.text((self.width - width) // 2, y, string, scale, colour)

    def paste(self, other, x, y, transparent=None):
        for j in range(other.height):
            for i in range(other.width):
                c = other.pixels[j][i]
                if c != transparent:
                    self.put(x + i, y + j, c)

    def write_png(self, path):
        colours = sorted({c for row in self.pixels for c in row})
        assert len(colours) <= 256, path
        index = {c: i for i, c in enumerate(colours)}
        raw = b"".join(b"\0" + bytes(index[c] for c in row) for row in self.pixels)

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

        png = b"\x89PNG\r\n\x1a\n"
        png += chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, 3, 0, 0, 0))
        png += chunk(b"PLTE", b"".join(bytes(c) for c in colours))
        png += chunk(b"IDAT", zlib.compress(raw, 9))
        png += chunk(b"IEND", b"")
        with open(path, "wb") as f:
            f.write(png)


WHITE = (255, 255, 255)
BLACK = (0, 0, 0)
FROG = (70, 160, 60)
FROG_DARK = (40, 105, 40)
FROG_LIGHT = (150, 210, 110)
QUILL = (235, 225, 200)
INK = (30, 40, 80)
BODY = (44, 58, 86)
BODY_EDGE = (26, 34, 52)
BEZEL = (20, 22, 28)
HOLE = (139, 149, 109)   # an unlit screen
KEY = (200, 204, 212)
BUTTON = (170, 40, 50)
LABEL = (225, 228, 235)


def frog(size):
    """A frog's face seen from the front, with a quill behind its ear."""
    p = Picture(size, size, WHITE)
    s = size / 60.0

    def n(v):
        return int(round(v * s))

    for k in range(n(26)):   # the quill, a diagonal feather
        p.ellipse(n(44) + k // 2, n(30) - k, n(3), n(2), QUILL)
    p.ellipse(n(30), n(38), n(26), n(18), FROG)
    p.ellipse(n(30), n(44), n(18), n(9), FROG_LIGHT)
    for ex in (n(16), n(44)):
        p.disc(ex, n(20), n(10), FROG)
        p.disc(ex, n(20), n(7), WHITE)
        p.disc(ex, n(21), n(4), BLACK)
    for x in range(n(16), n(45)):   # the smile
        y = n(40) + int(((x - n(30)) / max(n(14), 1)) ** 2 * -n(4)) + n(4)
        p.put(x, y, FROG_DARK)
        p.put(x, y + 1, FROG_DARK)
    return p


def icon():
    p = Picture(60, 64, WHITE)
    p.paste(frog(60), 0, 2)
    return p


def splash():
    p = Picture(240, 176, WHITE)
    p.box(0, 0, 240, 150, INK)
    p.rounded_box(78, 14, 162, 98, 18, WHITE)
    p.paste(frog(76), 82, 18)
    p.centred_text(108, "QUILLFROG", 4, WHITE)
    p.centred_text(158, "NEO GEO POCKET", 1, INK)
    return p


def about_logo():
    p = Picture(240, 55, WHITE)
    p.paste(frog(50), 8, 2)
    p.text(68, 10, "QUILLFROG", 3, INK)
    p.text(70, 38, "POCKET EMULATOR", 1, FROG_DARK)
    return p


def skin():
    p = Picture(240, 320, WHITE)
    p.rounded_box(2, 2, 238, 318, 30, BODY_EDGE)
    p.rounded_box(5, 5, 235, 315, 28, BODY)
    p.rounded_box(26, 34, 214, 222, 10, BEZEL)
    p.box(40, 50, 200, 202, HOLE)
    p.text(32, 40, "QUILLFROG", 1, LABEL)
    p.box(48, 248, 86, 260, KEY)   # the joystick's cross
    p.box(61, 235, 73, 273, KEY)
    p.disc(67, 254, 4, BODY_EDGE)
    p.disc(176, 262, 13, BUTTON)
    p.disc(204, 242, 13, BUTTON)
    p.text(174, 280, "A", 1, LABEL)
    p.text(202, 260, "B", 1, LABEL)
    p.rounded_box(104, 290, 136, 298, 4, KEY)
    p.text(102, 302, "OPTION", 1, LABEL)
    for k in range(4):   # speaker slots
        p.box(150 + 8 * k, 292, 154 + 8 * k, 308, BODY_EDGE)
    return p


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    for name, make in (("icon", icon), ("splash", splash), ("about_logo", about_logo),
                       ("skin", skin)):
        make().write_png(os.path.join(folder, name + ".png"))


if __name__ == "__main__":
    main()
