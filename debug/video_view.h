// Pictures of video memory for the viewers, made from a copy of RAM
// (0x000000-0x03FFFF) so that they never touch the running machine: the
// 512 characters as tiles, the two scroll planes with the screen and the
// window marked, the 64 sprites with their attributes, and the palettes.
// Pixels are 0xRRGGBB.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace dbg {

constexpr unsigned character_count = 512;
constexpr unsigned sprite_count = 64;
constexpr unsigned palettes_per_group = 16;

// The colours a character is shown in: one of the 16 palettes of the
// sprites or of a plane, or four greys.
enum class PaletteGroup : uint8_t { sprites, plane1, plane2, greys };

struct Picture {
    unsigned width = 0;
    unsigned height = 0;
    std::vector<uint32_t> pixels;   // rows top to bottom
};

// 0xRRGGBB of a 12-bit palette word (red bits 0-3, green 4-7, blue 8-11).
uint32_t colour_of(uint16_t word);
// The palette word of colour `index` (0-3) of a palette.
uint16_t palette_word(std::span<const uint8_t> ram, PaletteGroup group, unsigned palette, unsigned index);

// All characters, 32 across and 16 down, 8x8 pixels each; colour 0 is
// shown as colour 0 of the palette.
Picture character_sheet(std::span<const uint8_t> ram, PaletteGroup group, unsigned palette);

// Marks drawn over the planes.
constexpr uint32_t screen_mark = 0xFFFF00;   // the 160x152 screen at the scroll position
constexpr uint32_t window_mark = 0x00FFFF;   // the window inside it
// Plane 1 or 2 as its 256x256 map, in its own palettes, with the marks.
Picture plane_picture(std::span<const uint8_t> ram, int plane);

struct SpriteInfo {
    unsigned x, y;        // position on the 256x256 sprite plane, chains resolved
    unsigned character;
    unsigned palette;
    bool flip_x, flip_y;
    bool chain_x, chain_y;
    unsigned priority;    // 0 hidden, 1 behind both planes, 2 between, 3 in front
};
std::vector<SpriteInfo> sprites_of(std::span<const uint8_t> ram);
// One sprite's 8x8 picture in its palette, flips applied.
Picture sprite_picture(std::span<const uint8_t> ram, const SpriteInfo& sprite);

}  // namespace dbg
