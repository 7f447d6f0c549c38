/*
 * Renders characters, planes and sprites from a span of RAM into pixel buffers, keeping no state
 * between calls. Tile rows are split into pixel values 0-3, a palette is turned into four RGB
 * colours, and one drawing routine joins the two for the sheet, the planes and single sprites.
 * Memory is read through two small helpers that give 0 past the end of the span, so a short copy
 * yields zeros and not an out-of-range read.
 */
#include "debug/video_view.h"

#include <algorithm>

#include "core/machine.h"
#include "video/video.h"

namespace dbg {
namespace {

constexpr unsigned tile_bytes = 16;
constexpr unsigned sheet_columns = 32;
constexpr unsigned plane_size = 256;
constexpr unsigned map_columns = 32;
constexpr uint32_t palette_group_bytes = 0x80;   // 16 palettes of 4 words

uint8_t byte(std::span<const uint8_t> ram, uint32_t address) { return address < ram.size() ? ram[address] : 0; }
uint16_t word(std::span<const uint8_t> ram, uint32_t address) {
    return static_cast<uint16_t>(byte(ram, address) | byte(ram, address + 1) << 8);
}

// Pixel value 0-3 of row `row`, column `column` of a character; the
// leftmost pixel sits in bits 15-14 of the row word.
unsigned pixel(std::span<const uint8_t> ram, unsigned character, unsigned row, unsigned column) {
    uint16_t bits = word(ram, tile_memory + tile_bytes * (character % character_count) + 2 * row);
    // Column 0 shifts by 14 and column 7 by 0: a row word of 0xC001 gives 3 at the left edge and 1
    // at the right.
    return (bits >> (14 - 2 * column)) & 3;
}

// Flips change only which source pixel is read, not where it lands. Without keep_zero, pixels of
// value 0 leave the picture as it was. Positions wrap at the edges, so the picture's width and
// height must not be 0.
void draw_character(std::span<const uint8_t> ram, Picture& picture, unsigned character, unsigned x0,
                    unsigned y0, const uint32_t colours[4], bool flip_x, bool flip_y, bool keep_zero) {
    for (unsigned j = 0; j < 8; ++j) {
        for (unsigned k = 0; k < 8; ++k) {
            unsigned value = pixel(ram, character, flip_y ? 7 - j : j, flip_x ? 7 - k : k);
            if (value == 0 && !keep_zero) continue;
            unsigned x = (x0 + k) % picture.width;
            unsigned y = (y0 + j) % picture.height;
            picture.pixels[y * picture.width + x] = colours[value];
        }
    }
}

void palette_colours(std::span<const uint8_t> ram, PaletteGroup group, unsigned palette, uint32_t out[4]) {
    for (unsigned i = 0; i < 4; ++i) out[i] = colour_of(palette_word(ram, group, palette, i));
}

// An outline that wraps around the edges of the plane, as the screen does.
void outline(Picture& picture, unsigned x, unsigned y, unsigned width, unsigned height, uint32_t colour) {
    // With a height of 0, y + height - 1 would be the row above y and a line would still be drawn
    // there.
    if (width == 0 || height == 0) return;
    auto put = [&](unsigned px, unsigned py) {
        picture.pixels[(py % picture.height) * picture.width + px % picture.width] = colour;
    };
    for (unsigned i = 0; i < width; ++i) {
        put(x + i, y);
        put(x + i, y + height - 1);
    }
    for (unsigned j = 0; j < height; ++j) {
        put(x, y + j);
        put(x + width - 1, y + j);
    }
}

}  // namespace

uint32_t colour_of(uint16_t w) {
    // Multiplying by 0x11 repeats the four bits in both halves of the byte, so 0xF becomes 0xFF
    // and 0x8 becomes 0x88.
    uint32_t red = (w & 0xF) * 0x11;
    uint32_t green = ((w >> 4) & 0xF) * 0x11;
    uint32_t blue = ((w >> 8) & 0xF) * 0x11;
    return red << 16 | green << 8 | blue;
}

uint16_t palette_word(std::span<const uint8_t> ram, PaletteGroup group, unsigned palette, unsigned index) {
    if (group == PaletteGroup::greys) {
        // Light to dark, as a monochrome screen shows pixel values 0-3.
        static constexpr uint16_t greys[4] = {0xFFF, 0xAAA, 0x555, 0x000};
        return greys[index % 4];
    }
    // The order of the enumerators sets the address: sprites at offset 0, plane1 at 0x80, plane2
    // at 0x100. Greys have returned by now, so their value is not used as an offset.
    uint32_t base = palette_memory + palette_group_bytes * static_cast<uint32_t>(group);
    // A palette takes 8 bytes and a colour 2, so palette 3, index 2 is read at base + 28.
    return static_cast<uint16_t>(word(ram, base + 8 * (palette % palettes_per_group) + 2 * (index % 4)) & 0x0FFF);
}

Picture character_sheet(std::span<const uint8_t> ram, PaletteGroup group, unsigned palette) {
    Picture sheet{8 * sheet_columns, 8 * (character_count / sheet_columns), {}};
    sheet.pixels.assign(size_t(sheet.width) * sheet.height, 0);
    uint32_t colours[4];
    palette_colours(ram, group, palette, colours);
    for (unsigned c = 0; c < character_count; ++c)
        draw_character(ram, sheet, c, 8 * (c % sheet_columns), 8 * (c / sheet_columns), colours, false, false, true);
    return sheet;
}

Picture plane_picture(std::span<const uint8_t> ram, int plane) {
    Picture picture{plane_size, plane_size, {}};
    // Any plane number other than 1 is treated as plane 2, here and in the choices below.
    PaletteGroup group = plane == 1 ? PaletteGroup::plane1 : PaletteGroup::plane2;
    uint32_t map = plane == 1 ? plane1_map : plane2_map;
    uint32_t background = colour_of(word(ram, background_palette_memory));
    picture.pixels.assign(size_t(plane_size) * plane_size, background);
    for (unsigned row = 0; row < map_columns; ++row) {
        for (unsigned col = 0; col < map_columns; ++col) {
            // Bits 0-8 are the character, 9-12 the palette, 14 the vertical and 15 the horizontal
            // flip: 0x8305 is character 0x105 in palette 1, flipped left to right.
            uint16_t entry = word(ram, map + 2 * (row * map_columns + col));
            uint32_t colours[4];
            palette_colours(ram, group, (entry >> 9) & 0x0F, colours);
            draw_character(ram, picture, entry & 0x01FF, 8 * col, 8 * row, colours, (entry & 0x8000) != 0,
                           (entry & 0x4000) != 0, false);
        }
    }
    unsigned scroll_x = byte(ram, plane == 1 ? plane1_scroll_x_register : plane2_scroll_x_register);
    unsigned scroll_y = byte(ram, plane == 1 ? plane1_scroll_y_register : plane2_scroll_y_register);
    // A register can hold up to 255, more than the screen measures, so each edge is cut to the
    // screen.
    unsigned left = std::min<unsigned>(byte(ram, window_left_register), screen_width);
    unsigned top = std::min<unsigned>(byte(ram, window_top_register), screen_height);
    unsigned right = std::min<unsigned>(byte(ram, window_right_register), screen_width);
    unsigned bottom = std::min<unsigned>(byte(ram, window_bottom_register), screen_height);
    outline(picture, scroll_x, scroll_y, screen_width, screen_height, screen_mark);
    // Right and bottom are exclusive edges. The test skips an empty window and keeps the unsigned
    // differences from wrapping; drawn last, the window mark covers the screen mark where they
    // meet.
    if (right > left && bottom > top)
        outline(picture, scroll_x + left, scroll_y + top, right - left, bottom - top, window_mark);
    return picture;
}

std::vector<SpriteInfo> sprites_of(std::span<const uint8_t> ram) {
    std::vector<SpriteInfo> sprites;
    // Both carry over from sprite to sprite, so the table must be walked in order; a chained
    // sprite 0 counts from 0.
    unsigned x = 0;
    unsigned y = 0;
    for (unsigned i = 0; i < sprite_count; ++i) {
        uint32_t entry = sprite_table + 4 * i;
        uint8_t attributes = byte(ram, entry + 1);
        SpriteInfo s{};
        s.chain_x = attributes & 0x04;
        s.chain_y = attributes & 0x02;
        // A chained sprite sits relative to the one before it.
        x = (s.chain_x ? x + byte(ram, entry + 2) : byte(ram, entry + 2)) % plane_size;
        // Wrapping at 256 lets an offset byte move backwards: 100 + 0xFC gives 96.
        y = (s.chain_y ? y + byte(ram, entry + 3) : byte(ram, entry + 3)) % plane_size;
        s.x = x;
        s.y = y;
        s.character = byte(ram, entry) | unsigned(attributes & 0x01) << 8;
        s.palette = byte(ram, sprite_palette_table + i) & 0x0F;
        s.flip_x = attributes & 0x80;
        s.flip_y = attributes & 0x40;
        s.priority = (attributes >> 3) & 3;
        sprites.push_back(s);
    }
    return sprites;
}

Picture sprite_picture(std::span<const uint8_t> ram, const SpriteInfo& sprite) {
    Picture picture{8, 8, std::vector<uint32_t>(64, 0)};
    uint32_t colours[4];
    palette_colours(ram, PaletteGroup::sprites, sprite.palette, colours);
    // Value 0 is drawn too, in colour 0 of the palette; the sprite's position and priority play no
    // part here.
    draw_character(ram, picture, sprite.character, 0, 0, colours, sprite.flip_x, sprite.flip_y, true);
    return picture;
}

}  // namespace dbg
