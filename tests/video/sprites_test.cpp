// Sprites: positions and chains, wrap-around, flips, the empty-entry rule,
// and the priority values against the planes and against each other.
#include <cstring>
#include <functional>
#include <vector>

#include "tests/support/machine.h"
#include "video/video.h"

namespace {

// Fills the sprite table and tiles by hand, draws them and probes line_screen and priority_buffer
// at chosen points. A test calls fresh() for empty memory and known buffers, place() for each
// entry, then a render function, and check() compares the probes. A sprite pixel has the colour 4
// * palette + pixel value, so at most 63, and the priority value 2 * priority code. 0xEE lies
// outside that colour range, which lets the tests tell an undrawn pixel from a drawn one.
constexpr uint8_t untouched = 0xEE;   // line_screen code before the sprites

// Tiles of the fixture.
constexpr unsigned solid_tile = 0;     // every pixel value 2
// The three pixels are not symmetric, so each of the four flip combinations puts them in different
// places.
constexpr unsigned marker_tile = 5;    // (0,0) = 1, (1,0) = 2, (7,7) = 3, rest clear
// Its low byte alone names tile 1, which the fixture leaves clear, so losing bit 8 would draw
// nothing.
constexpr unsigned high_tile = 0x101;  // every pixel value 3, needs tile bit 8

// Byte 1 of an entry.
constexpr uint8_t chain_y = 0x02;
// With a chain bit set, the coordinate byte is added to the previous entry's position instead of
// standing for itself.
constexpr uint8_t chain_x = 0x04;
constexpr uint8_t flip_v = 0x40;
constexpr uint8_t flip_h = 0x80;
// The code occupies bits 3-4: code(3) is 0x18. Code 0 hides the sprite, though its position still
// counts for a chain.
constexpr uint8_t code(unsigned priority_code) { return static_cast<uint8_t>(priority_code << 3); }

// One table entry as place() stores it. The tile number is given whole, up to 511, and x and y are
// the raw bytes, so in a chained entry they are distances rather than screen positions.
struct Sprite {
    unsigned index;
    unsigned tile;
    uint8_t attributes;   // byte 1 without the tile bit
    uint8_t x, y;
    uint8_t palette;      // byte at 0x8C00 + index
};

struct Probe {
    unsigned x, y;
    uint8_t colour;       // `untouched` when nothing may be drawn there
    // Ignored for an untouched probe: check() then expects the background priority.
    uint8_t priority;
};

struct SpriteCase {
    const char* name;
    std::vector<Sprite> sprites;
    std::vector<Probe> probes;
    // Does nothing by default, so cases that change no registers leave it out.
    std::function<void()> setup = [] {};
};

class SpritesTest : public MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        fresh();
    }

    // Empty video memory and sprite table, the fixture tiles, and buffers
    // holding the background everywhere.
    static void fresh() {
        // Has to come first, as the tiles below are written into the memory it clears.
        clear_memory();
        std::memset(line_screen, untouched, frame_buffer_size);
        std::memset(priority_buffer, priority_background, frame_buffer_size);
        set_tile(solid_tile, 0xAAAA);
        set_tile(high_tile, 0xFFFF);
        uint32_t marker = tile_memory + 16 * marker_tile;
        // The second byte of a row holds its left four pixels: 0x60 is 01 10 00 00. Row 7's first
        // byte, at offset 14, holds the right four.
        low_memory[marker + 1] = 0x60;    // row 0: pixel 0 = 1, pixel 1 = 2
        low_memory[marker + 14] = 0x03;   // row 7: pixel 7 = 3
    }

    // Gives all eight rows the same word, low byte first; 0xAAAA is the bit pair 10 eight times,
    // pixel value 2 everywhere.
    static void set_tile(unsigned tile, uint16_t row_word) {
        for (unsigned row = 0; row < 8; ++row) {
            low_memory[tile_memory + 16 * tile + 2 * row] = static_cast<uint8_t>(row_word);
            low_memory[tile_memory + 16 * tile + 2 * row + 1] = static_cast<uint8_t>(row_word >> 8);
        }
    }

    // The tile's bit 8 becomes bit 0 of byte 1. A tile number above 511 would spill into the chain
    // bits. Entries that are not placed stay zero after fresh() and count as empty.
    static void place(const Sprite& s) {
        uint8_t* entry = low_memory + sprite_table + 4 * s.index;
        entry[0] = static_cast<uint8_t>(s.tile);
        entry[1] = static_cast<uint8_t>(s.attributes | (s.tile >> 8));
        entry[2] = s.x;
        entry[3] = s.y;
        low_memory[sprite_palette_table + s.index] = s.palette;
    }

    static void check(const char* name, const std::vector<Probe>& probes) {
        for (const Probe& p : probes) {
            unsigned at = p.y * line_pitch + p.x;
            uint8_t priority = p.colour == untouched ? priority_background : p.priority;
            EXPECT_EQ(line_screen[at], p.colour) << name << " colour at (" << p.x << "," << p.y << ")";
            EXPECT_EQ(priority_buffer[at], priority) << name << " priority at (" << p.x << "," << p.y << ")";
        }
    }
};

// A chained entry adds to the position of the entry just before it, even when that one is hidden
// or empty. Through four hidden entries of (5, 1) the sum is 10 + 4 * 5 + 8 = 38 across and 20 + 4
// * 1 = 24 down. An empty entry is unchained at (0, 0), so the chain restarts there and a
// following (5, 6) lands at (5, 6), not at (15, 26).
TEST_F(SpritesTest, PlacesChainsWrapsAndFlips) {
    // Probes read x, y, colour, priority. Palette 3 with pixel value 2 gives 4 * 3 + 2 = 14, and
    // code 3 gives priority 6. For the mirrored wrap, the marker's pixel (0,0) moves to the right
    // end at 253 + 7 = 260, which is column 4, while pixel (7,7) lands on column 253.
    const SpriteCase cases[] = {
        {"placed at its position with palette and priority value",
         {{0, solid_tile, code(3), 10, 20, 3}},
         {{10, 20, 14, 6}, {17, 27, 14, 6}, {9, 20, untouched, 0}, {18, 20, untouched, 0},
          {10, 28, untouched, 0}}},
        {"palette byte bits 4-7 ignored", {{0, solid_tile, code(1), 10, 20, 0xF2}}, {{10, 20, 10, 2}}},
        {"tile number bit 8 in byte 1", {{0, high_tile, code(2), 30, 30, 1}}, {{30, 30, 7, 4}, {37, 37, 7, 4}}},
        {"chains add to the previous entry",
         {{0, marker_tile, code(3), 10, 20, 1},
          {1, marker_tile, code(3) | chain_x | chain_y, 8, 0, 1},
          {2, marker_tile, code(3) | chain_x | chain_y, 0, 8, 1}},
         {{10, 20, 5, 6}, {18, 20, 5, 6}, {18, 28, 5, 6}}},
        {"one chain bit keeps the other coordinate",
         {{0, marker_tile, code(3), 10, 20, 1}, {1, marker_tile, code(3) | chain_x, 5, 40, 1}},
         {{15, 40, 5, 6}}},
        {"a chain continues through a hidden entry",
         {{0, marker_tile, code(3), 10, 20, 1},
          {1, marker_tile, code(0) | chain_x | chain_y, 30, 5, 1},
          {2, marker_tile, code(3) | chain_x | chain_y, 8, 0, 1}},
         {{40, 25, untouched, 0}, {48, 25, 5, 6}}},
        // Entries 4-7 lie in one group of four that the drawing may pass
        // over at once.
        {"a chain continues through four hidden chained entries",
         {{3, marker_tile, code(3), 10, 20, 1},
          {4, marker_tile, code(0) | chain_x | chain_y, 5, 1, 1},
          {5, marker_tile, code(0) | chain_x | chain_y, 5, 1, 1},
          {6, marker_tile, code(0) | chain_x | chain_y, 5, 1, 1},
          {7, marker_tile, code(0) | chain_x | chain_y, 5, 1, 1},
          {8, marker_tile, code(3) | chain_x | chain_y, 8, 0, 1}},
         {{38, 24, 5, 6}, {13, 1, untouched, 0}}},
        {"four hidden unchained entries leave the last one's position",
         {{4, marker_tile, code(0), 7, 7, 1},
          {5, marker_tile, code(0), 9, 9, 1},
          {6, marker_tile, code(0), 11, 11, 1},
          {7, marker_tile, code(0), 60, 30, 1},
          {8, marker_tile, code(3) | chain_x | chain_y, 8, 0, 1}},
         {{68, 30, 5, 6}, {8, 30, untouched, 0}}},
        {"a chain continues through an empty entry",
         {{0, marker_tile, code(3), 10, 20, 1}, {2, marker_tile, code(3) | chain_x | chain_y, 5, 6, 1}},
         {{5, 6, 5, 6}, {15, 26, untouched, 0}}},
        {"an all-zero entry is empty even with priority code 3",
         {{0, solid_tile, code(3), 0, 0, 0}},
         {{0, 0, untouched, 0}, {7, 7, untouched, 0}}},
        {"the same entry with palette 1 is drawn, shifted by the offsets",
         {{0, solid_tile, code(3), 0, 0, 1}},
         {{0, 0, untouched, 0}, {3, 4, 6, 6}, {10, 11, 6, 6}, {11, 11, untouched, 0}},
         [] {
             // The offsets move the 8 by 8 sprite from (0, 0) to columns 3-10 and rows 4-11. The
             // next case expects no shift and relies on fresh() to drop them.
             low_memory[sprite_offset_x_register] = 3;
             low_memory[sprite_offset_y_register] = 4;
         }},
        {"a chained position of 256 is not empty and wraps to 0",
         {{0, solid_tile, code(3), 128, 128, 1}, {1, solid_tile, code(3) | chain_x | chain_y, 128, 128, 0}},
         {{0, 0, 2, 6}, {7, 7, 2, 6}}},
        {"right edge: columns 156-163, wrapping at 256 from column 252",
         {{0, solid_tile, code(3), 156, 0, 1}, {1, solid_tile, code(3), 252, 40, 1}},
         {{159, 0, 6, 6}, {163, 0, 6, 6}, {252, 40, 6, 6}, {255, 40, 6, 6}, {0, 40, 6, 6},
          {3, 40, 6, 6}, {4, 40, untouched, 0}}},
        // Wrapping rows of pixels unlike each other: every pixel in its own
        // column on either side of the wrap, and none in the columns next to them.
        {"wrapping at 256 from column 250",
         {{0, marker_tile, code(3), 250, 60, 1}},
         {{249, 60, untouched, 0}, {250, 60, 5, 6}, {251, 60, 6, 6}, {252, 60, untouched, 0},
          {255, 60, untouched, 0}, {0, 60, untouched, 0}, {0, 67, untouched, 0}, {1, 67, 7, 6},
          {2, 67, untouched, 0}, {255, 67, untouched, 0}}},
        {"wrapping at 256 from column 253, mirrored",
         {{0, marker_tile, code(3) | flip_h, 253, 70, 1}},
         {{4, 70, 5, 6}, {3, 70, 6, 6}, {2, 70, untouched, 0}, {5, 70, untouched, 0}, {255, 70, untouched, 0},
          {253, 77, 7, 6}, {252, 77, untouched, 0}, {254, 77, untouched, 0}, {0, 77, untouched, 0}}},
        {"a wrapping row behind a sprite already in front on both sides",
         {{0, solid_tile, code(3), 0, 80, 1}, {1, solid_tile, code(3), 248, 88, 1},
          {2, solid_tile, code(2), 252, 80, 2}, {3, solid_tile, code(2), 252, 88, 2}},
         {{0, 80, 6, 6}, {3, 80, 6, 6}, {252, 80, 10, 4}, {255, 80, 10, 4}, {4, 80, 6, 6},
          {252, 88, 6, 6}, {255, 88, 6, 6}, {0, 88, 10, 4}, {3, 88, 10, 4}, {4, 88, untouched, 0}}},
        {"chained x past 255 wraps",
         {{0, marker_tile, code(3), 200, 10, 1}, {1, marker_tile, code(3) | chain_x | chain_y, 100, 0, 1}},
         {{44, 10, 5, 6}}},
        {"offset registers wrap the position",
         {{0, marker_tile, code(3), 10, 10, 1}},
         {{4, 6, 5, 6}},
         [] {
             // 10 + 250 = 260 wraps to column 4, and 10 + 252 = 262 wraps to row 6.
             low_memory[sprite_offset_x_register] = 250;
             low_memory[sprite_offset_y_register] = 252;
         }},
        {"y = 250 shows its last two rows at the top",
         {{0, solid_tile, code(3), 50, 250, 1}},
         {{50, 250, 6, 6}, {50, 255, 6, 6}, {50, 0, 6, 6}, {50, 1, 6, 6}, {50, 2, untouched, 0}}},
        {"no flip",
         {{0, marker_tile, code(3), 40, 40, 0x01}},
         {{40, 40, 5, 6}, {41, 40, 6, 6}, {47, 47, 7, 6}, {47, 40, untouched, 0}, {40, 47, untouched, 0}}},
        {"horizontal flip",
         {{0, marker_tile, code(3) | flip_h, 40, 40, 0x01}},
         {{47, 40, 5, 6}, {46, 40, 6, 6}, {40, 47, 7, 6}, {40, 40, untouched, 0}}},
        {"vertical flip: sprite row 0 shows tile row 7",
         {{0, marker_tile, code(3) | flip_v, 40, 40, 0x01}},
         {{40, 47, 5, 6}, {41, 47, 6, 6}, {47, 40, 7, 6}, {40, 40, untouched, 0}}},
        {"both flips",
         {{0, marker_tile, code(3) | flip_v | flip_h, 40, 40, 0x01}},
         {{47, 47, 5, 6}, {46, 47, 6, 6}, {40, 40, 7, 6}, {40, 47, untouched, 0}}},
    };
    for (const SpriteCase& c : cases) {
        // Each case starts from clean memory and buffers; a sprite or priority left from the case
        // before could hide or block a pixel of this one.
        fresh();
        c.setup();
        for (const Sprite& s : c.sprites) place(s);
        render_sprites();
        check(c.name, c.probes);
    }
}

// Sprites meet under the same strict comparison as the planes: an equal value does not replace a
// stored one, so among equal codes the lower index stays visible. In the first case the sprites
// cover columns 10-17 and 12-19, so column 12 keeps palette 1 (colour 6) and column 18 shows
// palette 2 (colour 10).
TEST_F(SpritesTest, SpritesAgainstEachOther) {
    const SpriteCase cases[] = {
        {"equal codes: the lower index keeps the pixel",
         {{0, solid_tile, code(2), 10, 10, 1}, {1, solid_tile, code(2), 12, 10, 2}},
         {{11, 10, 6, 4}, {12, 10, 6, 4}, {18, 10, 10, 4}}},
        {"a higher code with a higher index covers both",
         {{0, solid_tile, code(2), 10, 10, 1}, {1, solid_tile, code(2), 12, 10, 2},
          {2, solid_tile, code(3), 11, 10, 3}},
         {{10, 10, 6, 4}, {11, 10, 14, 6}, {18, 10, 14, 6}, {19, 10, 10, 4}}},
        {"a higher code with a lower index is not covered",
         {{0, solid_tile, code(3), 10, 10, 1}, {1, solid_tile, code(1), 12, 10, 2}},
         {{12, 10, 6, 6}, {18, 10, 10, 2}}},
    };
    for (const SpriteCase& c : cases) {
        fresh();
        for (const Sprite& s : c.sprites) place(s);
        render_sprites();
        check(c.name, c.probes);
    }
}

// Every priority code against every value a plane pass can leave, and
// against bytes with the top bit set (which a snapshot may hold): a sprite
// pixel goes in only over a strictly smaller value, compared unsigned.
TEST_F(SpritesTest, PriorityCodesAgainstThePlanes) {
    // Besides the named values the list holds 6, which equals the highest sprite value, and bytes
    // from 0x80 up, which a signed comparison would take for negative and wrongly draw over.
    const uint8_t stored_values[] = {priority_cleared, priority_background, priority_back_plane,
                                     priority_front_plane, 6, 0x80, 0x81, 0xFF};
    for (unsigned priority_code = 1; priority_code <= 3; ++priority_code) {
        for (uint8_t stored : stored_values) {
            // Only the buffers are refilled; the tiles stay from SetUp, and place() overwrites
            // entry 0 each time.
            std::memset(line_screen, untouched, frame_buffer_size);
            std::memset(priority_buffer, stored, frame_buffer_size);
            place({0, solid_tile, code(priority_code), 20, 20, 1});
            render_sprites();
            // Codes 1, 2 and 3 give 2, 4 and 6.
            uint8_t value = static_cast<uint8_t>(2 * priority_code);
            bool shown = stored < value;
            unsigned at = 20 * line_pitch + 20;
            // The colour 6 is palette 1 with pixel value 2. The cast to int makes the message
            // print the stored byte as a number rather than a character.
            EXPECT_EQ(line_screen[at], shown ? 6 : untouched) << "code " << priority_code << " over " << int(stored);
            EXPECT_EQ(priority_buffer[at], shown ? value : stored) << "code " << priority_code << " over " << int(stored);
        }
    }
}

TEST_F(SpritesTest, TransparentPixelsWriteNothing) {
    place({0, marker_tile, code(3), 40, 40, 1});
    render_sprites();
    unsigned written = 0;
    // Scans both buffers whole, so a transparent pixel that changed only the priority is counted
    // too.
    for (unsigned at = 0; at < frame_buffer_size; ++at)
        if (line_screen[at] != untouched || priority_buffer[at] != priority_background) ++written;
    // The marker tile has exactly three opaque pixels.
    EXPECT_EQ(written, 3u);
}

TEST_F(SpritesTest, ComposeFrameDrawsSpritesOnlyWhenShown) {
    place({0, solid_tile, code(3), 10, 10, 1});
    low_memory[window_right_register] = 0xFF;   // a window over the whole screen
    low_memory[window_bottom_register] = 0xFF;
    // The hidden case runs first because line_screen is not refilled between the two calls: a
    // sprite drawn earlier would still be there.
    settings.show_sprites = 0;
    compose_frame();
    EXPECT_EQ(line_screen[10 * line_pitch + 10], untouched);
    settings.show_sprites = 1;
    compose_frame();
    EXPECT_EQ(line_screen[10 * line_pitch + 10], 6);
}

// One screen row alone (the hardware profile draws the sprites line by
// line): that row as the whole drawing leaves it, and no other row touched.
// The sprites overlap, wrap below row 255 to the top, and one is flipped.
TEST_F(SpritesTest, OneRowDrawsThatRowOfTheWholeDrawingAlone) {
    // Entry 0 covers rows 40-47 and entry 1 rows 43-50. Entry 2 starts at row 252, so its last
    // four rows wrap to rows 0-3.
    const std::vector<Sprite> sprites = {{0, marker_tile, code(3) | flip_v, 40, 40, 1},
                                         {1, solid_tile, code(2), 44, 43, 2},
                                         {2, solid_tile, code(1), 100, 252, 3}};
    // Chosen at the edges: 0 and 3 lie in the wrapped part and 4 just past it, 43 and 47 bound the
    // overlap, 48 has entry 1 alone, and 251 lies just above entry 2.
    const unsigned rows[] = {0, 3, 4, 40, 43, 47, 48, 251, 252, 255};
    fresh();
    for (const Sprite& s : sprites) place(s);
    render_sprites();
    // Copied out because fresh() resets both buffers before each single row is drawn.
    std::vector<uint8_t> whole_screen(line_screen, line_screen + frame_buffer_size);
    std::vector<uint8_t> whole_depth(priority_buffer, priority_buffer + frame_buffer_size);
    for (unsigned row : rows) {
        fresh();
        for (const Sprite& s : sprites) place(s);
        render_sprite_row(row);
        unsigned wrong = 0, first = 0;
        for (unsigned at = 0; at < frame_buffer_size; ++at) {
            bool in_row = at / line_pitch == row;
            uint8_t colour = in_row ? whole_screen[at] : untouched;
            uint8_t priority = in_row ? whole_depth[at] : priority_background;
            // The increment runs only on a mismatch, so first keeps the position of the earliest
            // wrong byte while the scan goes on counting.
            if ((line_screen[at] != colour || priority_buffer[at] != priority) && wrong++ == 0) first = at;
        }
        // One check per row, after the scan, keeps a failure to a single message instead of one
        // for each wrong byte.
        EXPECT_EQ(wrong, 0u) << "row " << row << ": first wrong byte at row " << first / line_pitch << ", column "
                             << first % line_pitch;
    }
}

// A table of all-ones bytes: tile 511, every flip and chain, palette 15,
// offsets 255. Drawing must stay inside the buffers.
TEST_F(SpritesTest, SaturatedTableStaysInsideTheBuffers) {
    // 0x100 bytes are 64 entries of four bytes, matched by 0x40 palette bytes; 0x2000 bytes are
    // 512 tiles of 16.
    std::memset(low_memory + sprite_table, 0xFF, 0x100);
    std::memset(low_memory + sprite_palette_table, 0xFF, 0x40);
    std::memset(low_memory + tile_memory, 0xFF, 0x2000);
    low_memory[sprite_offset_x_register] = 0xFF;
    low_memory[sprite_offset_y_register] = 0xFF;
    render_sprites();
    // Entry 0 sits at (255 + 255, 255 + 255) mod 256 = (254, 254).
    EXPECT_EQ(line_screen[254 * line_pitch + 254], 63);
}

}  // namespace
