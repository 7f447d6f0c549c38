#!/usr/bin/env python3
"""Writes bios/system_font.cpp: the 8x8 code page 437 character set in the
console's tile format.

The glyphs come from the 8x8 font of the SDL2_gfx library (zlib licence,
Copyright (C) 2012-2014 Andreas Schiffler), a drawing of the 256 code page 437
characters in code order with one byte per row, bit 7 leftmost. Glyph 0x00,
empty there, is replaced by the outline of a square.

To re-make (the header comes in Debian's package libsdl2-gfx-dev):
    apt-get download libsdl2-gfx-dev
    dpkg -x libsdl2-gfx-dev_*.deb pkg
    python3 bios/make_font.py pkg/usr/include/SDL2/SDL2_gfxPrimitives_font.h > bios/system_font.cpp
"""
import re
import sys

SQUARE_OUTLINE = [0xFF, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0xFF]

ZLIB_NOTICE = """\
Copyright (C) 2012-2014  Andreas Schiffler

This software is provided 'as-is', without any express or implied
warranty. In no event will the authors be held liable for any damages
arising from the use of this software.

Permission is granted to anyone to use this software for any purpose,
including commercial applications, and to alter it and redistribute it
freely, subject to the following restrictions:

1. The origin of this software must not be misrepresented; you must not
claim that you wrote the original software. If you use this software
in a product, an acknowledgment in the product documentation would be
appreciated but is not required.

2. Altered source versions must be plainly marked as such, and must not be
misrepresented as being the original software.

3. This notice may not be removed or altered from any source
distribution."""


def load_rows(path):
    """The 2048 row bytes of the font header's array."""
    text = open(path, encoding="latin-1").read()
    body = text.split("gfxPrimitivesFontdata[GFX_FONTDATAMAX] = {", 1)[1].split("};", 1)[0]
    body = re.sub(r"/\*.*?\*/", "", body, flags=re.S)
    rows = [int(v, 16) for v in re.findall(r"0x([0-9a-fA-F]{2})", body)]
    if len(rows) != 256 * 8:
        sys.exit(f"{path}: expected 2048 row bytes, found {len(rows)}")
    return rows


def tile_bytes(rows):
    """One little-endian word per row, 2 bits per pixel, leftmost pixel in bits
    15-14, ink 3."""
    out = []
    for row in rows:
        word = 0
        for k in range(8):
            if row & (0x80 >> k):
                word |= 3 << (14 - 2 * k)
        out += [word & 0xFF, word >> 8]
    return out


def main():
    rows = load_rows(sys.argv[1])
    rows[0:8] = SQUARE_OUTLINE
    for code in (0x20, 0xFF):
        if any(rows[8 * code:8 * code + 8]):
            sys.exit(f"glyph 0x{code:02X} must be empty")

    print("// The built-in 8x8 character set: the 256 characters of code page 437 in")
    print("// the console's tile format, 16 bytes per glyph (8 rows of one little-endian")
    print("// word, leftmost pixel in bits 15-14, ink 3, background 0).")
    print("//")
    print("// Made by bios/make_font.py, do not edit by hand. Altered from the 8x8 font")
    print("// of the SDL2_gfx library: converted to the tile format, and glyph 0x00")
    print("// drawn as the outline of a square. Its licence:")
    print("//")
    for line in ZLIB_NOTICE.splitlines():
        print(f"// {line}".rstrip())
    print('#include "bios/bios.h"')
    print()
    print("const uint8_t system_font[system_font_size] = {")
    for code in range(256):
        values = ", ".join(f"0x{b:02X}" for b in tile_bytes(rows[8 * code:8 * code + 8]))
        print(f"    {values},  // {code:02X}")
    print("};")


if __name__ == "__main__":
    main()
