#include "debug/video_view.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/machine.h"
#include "video/video.h"

namespace {

// A RAM copy with character 5 drawn as a column of each pixel value (0, 1,
// 2, 3 from the left, twice), and the palettes the pictures use.
class VideoViewTest : public ::testing::Test {
protected:
    VideoViewTest() : ram(low_memory_size, 0) {
        for (unsigned row = 0; row < 8; ++row) {
            // Pixel values 0 1 2 3 0 1 2 3, leftmost in bits 15-14.
            put16(tile_memory + 16 * 5 + 2 * row, 0x1B1B);
        }
        for (unsigned i = 0; i < 4; ++i) {
            put16(palette_memory + 8 * 2 + 2 * i, uint16_t(0x00F * i));            // sprite palette 2: reds
            put16(palette_memory + 0x80 + 8 * 3 + 2 * i, uint16_t(0x0F0 * i));     // plane 1 palette 3: greens
            put16(palette_memory + 0x100 + 8 * 1 + 2 * i, uint16_t(0xF00 * i));    // plane 2 palette 1: blues
        }
    }
    void put16(uint32_t address, uint16_t value) {
        ram[address] = uint8_t(value);
        ram[address + 1] = uint8_t(value >> 8);
    }
    static uint32_t at(const dbg::Picture& p, unsigned x, unsigned y) { return p.pixels[y * p.width + x]; }

    std::vector<uint8_t> ram;
};

TEST_F(VideoViewTest, PaletteWordsAndColours) {
    EXPECT_EQ(dbg::colour_of(0x0F80), 0x0088FFu);   // red 0, green 8, blue 15
    EXPECT_EQ(dbg::palette_word(ram, dbg::PaletteGroup::sprites, 2, 3), 0x02D);
    EXPECT_EQ(dbg::palette_word(ram, dbg::PaletteGroup::plane1, 3, 1), 0x0F0);
    EXPECT_EQ(dbg::palette_word(ram, dbg::PaletteGroup::plane2, 1, 2), 0xE00 & 0xFFF);
}

TEST_F(VideoViewTest, CharacterSheetPlacesEachCharacterInItsCell) {
    dbg::Picture sheet = dbg::character_sheet(ram, dbg::PaletteGroup::plane1, 3);
    ASSERT_EQ(sheet.width, 256u);
    ASSERT_EQ(sheet.height, 128u);
    // Character 5 is the sixth cell of the first row.
    for (unsigned k = 0; k < 8; ++k)
        EXPECT_EQ(at(sheet, 40 + k, 3), dbg::colour_of(uint16_t(0x0F0 * (k % 4)))) << k;
    EXPECT_EQ(at(sheet, 33, 3), dbg::colour_of(0));   // character 4 is empty
}

TEST_F(VideoViewTest, PlaneShowsItsMapWithFlipsAndMarks) {
    // Plane 1, map cell (2, 1): character 5 in palette 3, mirrored left to right.
    put16(plane1_map + 2 * (1 * 32 + 2), uint16_t(5 | 3 << 9 | 0x8000));
    ram[plane1_scroll_x_register] = 100;
    ram[plane1_scroll_y_register] = 200;
    ram[window_left_register] = 10;
    ram[window_top_register] = 20;
    ram[window_right_register] = 30;
    ram[window_bottom_register] = 40;
    dbg::Picture plane = dbg::plane_picture(ram, 1);
    ASSERT_EQ(plane.width, 256u);
    EXPECT_EQ(at(plane, 16 + 0, 8 + 2), dbg::colour_of(0x2D0));   // mirrored: value 3 on the left
    EXPECT_EQ(at(plane, 16 + 3, 8 + 2), dbg::colour_of(0));       // value 0 shows the background
    EXPECT_EQ(at(plane, 100, 200), dbg::screen_mark);
    EXPECT_EQ(at(plane, (100 + 159) % 256, (200 + 151) % 256), dbg::screen_mark);   // wraps
    EXPECT_EQ(at(plane, 110, 220), dbg::window_mark);
    EXPECT_EQ(at(plane, 129, 239), dbg::window_mark);
}

TEST_F(VideoViewTest, SpritesResolveChainsAndAttributes) {
    auto entry = [&](unsigned i, uint8_t character, uint8_t attributes, uint8_t x, uint8_t y, uint8_t palette) {
        ram[sprite_table + 4 * i] = character;
        ram[sprite_table + 4 * i + 1] = attributes;
        ram[sprite_table + 4 * i + 2] = x;
        ram[sprite_table + 4 * i + 3] = y;
        ram[sprite_palette_table + i] = palette;
    };
    entry(0, 5, 0x18 | 0x40 | 0x01, 50, 60, 2);   // priority 3, flipped vertically, character 0x105
    entry(1, 5, 0x08 | 0x04 | 0x02, 8, 250, 2);   // chained both ways
    std::vector<dbg::SpriteInfo> sprites = dbg::sprites_of(ram);
    ASSERT_EQ(sprites.size(), 64u);
    EXPECT_EQ(sprites[0].character, 0x105u);
    EXPECT_EQ(sprites[0].priority, 3u);
    EXPECT_TRUE(sprites[0].flip_y);
    EXPECT_FALSE(sprites[0].flip_x);
    EXPECT_EQ(sprites[1].x, 58u);
    EXPECT_EQ(sprites[1].y, (60u + 250u) % 256u);
    EXPECT_TRUE(sprites[1].chain_x && sprites[1].chain_y);
    EXPECT_EQ(sprites[1].priority, 1u);

    sprites[1].character = 5;
    sprites[1].flip_x = true;
    dbg::Picture picture = dbg::sprite_picture(ram, sprites[1]);
    EXPECT_EQ(at(picture, 0, 0), dbg::colour_of(0x00F * 3));   // mirrored
    EXPECT_EQ(at(picture, 7, 0), dbg::colour_of(0));
}

}  // namespace
