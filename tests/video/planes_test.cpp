// One line of a scroll plane drawn by hand-made maps and tiles: scrolling
// and its wrap, flips, tile numbers above 255, palette bits, the background,
// and the priority test between the planes.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "tests/support/machine.h"
#include "timing/timing.h"
#include "video/video.h"

namespace {

// Builds maps and tiles by hand in low_memory, draws single raster lines and compares line_screen
// and priority_buffer column by column with worked-out values. put_entry and put_tile_row lay down
// the picture; the tests then set raster_register and run clear_line before render_plane_line,
// since both take their line from that register and opaque plane pixels have to land on a fresh
// background. A colour code is a base (64 for plane 1, 128 for plane 2) plus 4 * palette plus the
// pixel value 1-3.
constexpr uint8_t background_code5 = 0xC5;

// A map row is 64 bytes: 32 entries of two bytes, low byte first. Bits 0-8 of an entry hold the
// tile number, bits 9-12 the palette, bit 14 the vertical flip and bit 15 the horizontal flip, so
// 0x4001 is tile 1 upside down.
void put_entry(int plane, unsigned map_row, unsigned col, uint16_t entry) {
    uint32_t a = (plane == 1 ? plane1_map : plane2_map) + 64 * map_row + 2 * col;
    low_memory[a] = static_cast<uint8_t>(entry);
    low_memory[a + 1] = static_cast<uint8_t>(entry >> 8);
}

// Eight two-bit pixels fill the word, the leftmost in bits 15-14. With the low byte first, the
// left four pixels lie in the second byte: 0xC000 stores 0xC0 at a + 1 and gives pixel value 3 in
// column 0.
void put_tile_row(unsigned tile, unsigned row, uint16_t word) {
    uint32_t a = tile_memory + 16 * tile + 2 * row;
    low_memory[a] = static_cast<uint8_t>(word);
    low_memory[a + 1] = static_cast<uint8_t>(word >> 8);
}

struct Pixel {
    unsigned column;
    uint8_t code;
    uint8_t priority;
};

class PlanesTest : public MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        load(asm900::Program{});
        // 0x11 is not a code expected on a drawn line, so a column that clear_line leaves out
        // shows up as a mismatch.
        std::memset(line_screen, 0x11, frame_buffer_size);
        std::memset(priority_buffer, 0, frame_buffer_size);
        low_memory[background_register] = 0x85;   // on, colour 5
        plane1_priority = priority_front_plane;
        plane2_priority = priority_back_plane;
    }
    void draw(int plane, uint8_t line) {
        low_memory[raster_register] = line;
        clear_line();
        render_plane_line(plane);
    }
};

struct PlaneCase {
    const char* name;
    int plane;
    uint8_t line;
    uint8_t scroll_x, scroll_y;
    // Runs after the maps and tiles are zeroed and the scroll registers set, so it writes only
    // what differs from an empty plane.
    std::function<void()> setup;
    std::vector<Pixel> expected;   // every other column of the line holds the background
};

TEST_F(PlanesTest, DrawsTheMapLineShownOnTheRasterLine) {
    const uint8_t ink1 = 64 + 3;   // plane 1, palette 0, pixel 3
    const PlaneCase cases[] = {
        {"scroll 0 puts map pixel columns at the same screen columns", 1, 0, 0, 0,
         [] {
             // Map column 2 starts at pixel 16; the zero pixels at columns 19 and 23 stay
             // background.
             put_tile_row(1, 0, 0x6C6C);   // pixels 1 2 3 0 1 2 3 0
             put_entry(1, 0, 2, 1);
         },
         {{16, 65, 5}, {17, 66, 5}, {18, 67, 5}, {20, 65, 5}, {21, 66, 5}, {22, 67, 5}}},
        {"horizontal scroll 250 wraps the map", 1, 0, 250, 0,
         [] {
             // Screen column x shows map pixel (x + 250) mod 256. Column 0 is pixel 250, the third
             // pixel of map column 31 (which starts at 248); column 6 is pixel 0 of map column 0.
             put_tile_row(1, 0, 0xC000);                      // leftmost pixel
             put_tile_row(2, 0, 0x0C00);                      // third pixel
             put_entry(1, 0, 0, 1);
             put_entry(1, 0, 31, static_cast<uint16_t>(2 | 1 << 9));   // palette 1
         },
         {{0, 64 + 4 + 3, 5}, {6, ink1, 5}}},
        {"map columns beyond the screen are drawn too", 2, 0, 0, 0,
         [] {
             put_tile_row(1, 0, 0xC000);
             put_entry(2, 0, 31, 1);
         },
         {{248, 128 + 3, 3}}},
        {"vertical scroll 200 on line 100 shows map row 5, tile row 4", 1, 100, 0, 200,
         [] {
             // (100 + 200) mod 256 = 44, which is map row 5 (5 * 8 = 40) and row 4 inside the
             // tile.
             put_tile_row(1, 4, 0xC000);
             put_tile_row(1, 3, 0x3000);   // the neighbouring rows must not show
             put_tile_row(1, 5, 0x0C00);
             put_entry(1, 5, 0, 1);
             put_entry(1, 4, 1, 1);
             put_entry(1, 6, 2, 1);
         },
         {{0, ink1, 5}}},
        {"vertical flip on tile row 0 reads the tile's last row", 1, 0, 0, 0,
         [] {
             // Without the flip this row would put a pixel in column 7 instead of column 0.
             put_tile_row(1, 0, 0x0003);
             put_tile_row(1, 7, 0xC000);
             put_entry(1, 0, 0, 0x4001);
         },
         {{0, ink1, 5}}},
        {"horizontal flip moves the leftmost pixel to the right", 1, 0, 0, 0,
         [] {
             put_tile_row(1, 0, 0xC000);
             put_entry(1, 0, 0, 0x8001);
         },
         {{7, ink1, 5}}},
        {"horizontal flip reverses all eight pixels", 1, 0, 0, 0,
         [] {
             put_tile_row(1, 0, 0x1B00);   // pixels 0 1 2 3 0 0 0 0
             put_entry(1, 0, 0, 0x8001);
         },
         {{4, 67, 5}, {5, 66, 5}, {6, 65, 5}}},
        {"both flips", 1, 1, 0, 0,
         [] {
             put_tile_row(1, 6, 0xC000);
             put_entry(1, 0, 0, 0xC001);
         },
         {{7, ink1, 5}}},
        {"tile 0x100 is read at 0xB000", 1, 0, 0, 0,
         [] {
             // Tile 0x100 starts 16 * 0x100 = 0x1000 bytes into tile memory. If bit 8 were
             // dropped, the empty tile 0 would be drawn.
             low_memory[0xB001] = 0xC0;
             put_entry(1, 0, 0, 0x0100);
         },
         {{0, ink1, 5}}},
        {"tile 0x1FF is the last of character memory", 1, 7, 0, 0,
         [] {
             // The tile starts at 0xBFF0; its row 7 is the word at 0xBFFE, whose high byte holds
             // the leftmost pixel.
             low_memory[0xBFFF] = 0xC0;
             put_entry(1, 0, 0, 0x01FF);
         },
         {{0, ink1, 5}}},
        {"palette bits 9-12 on plane 1", 1, 0, 0, 0,
         [] {
             put_tile_row(1, 0, 0x8000);
             // 0x1E00 sets all four palette bits: 64 + 4 * 15 + 2 = 126.
             put_entry(1, 0, 0, 0x1E01);
         },
         {{0, 126, 5}}},
        {"palette bits 9-12 on plane 2, bit 13 ignored", 2, 0, 0, 0,
         [] {
             put_tile_row(1, 0, 0x8000);
             // Plane 1 gets the same entry, yet the pixel must carry plane 2's base and priority:
             // 128 + 60 + 2 = 190.
             put_entry(1, 0, 0, 0x3E01);
             put_entry(2, 0, 0, 0x3E01);
         },
         {{0, 190, 3}}},
        {"transparent pixels keep the background", 2, 0, 0, 0,
         [] { put_entry(2, 0, 0, 0x1E00); },
         {}},
    };
    for (const PlaneCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases reuse the same tile numbers and map cells, so anything left from the case
        // before would show.
        std::memset(low_memory + plane1_map, 0, 0x3000);   // both maps and all tiles
        low_memory[c.plane == 1 ? plane1_scroll_x_register : plane2_scroll_x_register] = c.scroll_x;
        low_memory[c.plane == 1 ? plane1_scroll_y_register : plane2_scroll_y_register] = c.scroll_y;
        c.setup();
        draw(c.plane, c.line);
        const uint8_t* row = line_screen + 256 * c.line;
        const uint8_t* depth = priority_buffer + 256 * c.line;
        for (unsigned x = 0; x < 256; ++x) {
            // A column not listed in the case must hold the background, so stray pixels fail as
            // well as missing ones.
            uint8_t code = background_code5, priority = priority_background;
            for (const Pixel& p : c.expected)
                if (p.column == x) code = p.code, priority = p.priority;
            EXPECT_EQ(row[x], code) << "column " << x;
            EXPECT_EQ(depth[x], priority) << "column " << x;
        }
    }
}

TEST_F(PlanesTest, ClearLineFillsOneRowWithTheBackground) {
    struct Case {
        const char* name;
        uint8_t background;
        uint8_t code;
    };
    const Case cases[] = {
        {"enabled, colour 5", 0x85, 0xC5},
        {"enabled, colour bits 3-6 ignored", 0xFA, 0xC2},
        {"disabled", 0x07, 0x00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::memset(line_screen, 0x11, frame_buffer_size);
        low_memory[background_register] = c.background;
        low_memory[raster_register] = 37;
        clear_line();
        for (unsigned x = 0; x < 256; ++x) {
            ASSERT_EQ(line_screen[256 * 37 + x], c.code) << "column " << x;
            ASSERT_EQ(priority_buffer[256 * 37 + x], priority_background) << "column " << x;
        }
        // The last byte of the row above and the first byte of the row below catch a fill that
        // starts early or runs long.
        EXPECT_EQ(line_screen[256 * 36 + 255], 0x11);
        EXPECT_EQ(line_screen[256 * 38], 0x11);
    }
}

// Whatever the drawing order, a pixel is written only over a smaller priority
// value, so the front plane wins where it is opaque.
TEST_F(PlanesTest, FrontPlaneWinsInEitherDrawingOrder) {
    put_tile_row(1, 3, 0xFFFF);   // opaque everywhere
    put_tile_row(2, 3, 0xC000);   // opaque only in its leftmost column
    for (unsigned col = 0; col < 32; ++col) put_entry(1, 0, col, 1);
    put_entry(2, 0, 0, 2);
    struct Case {
        const char* name;
        uint8_t order;
        int first;
    };
    const Case cases[] = {
        {"plane 2 in front, back plane first", 0x80, 1},
        {"plane 2 in front, front plane first", 0x80, 2},
        {"plane 1 in front, back plane first", 0x00, 2},
        {"plane 1 in front, front plane first", 0x00, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The order byte is not written to memory; its top bit only selects here which plane gets
        // the front value.
        bool plane2_front = c.order & 0x80;
        plane1_priority = plane2_front ? priority_back_plane : priority_front_plane;
        plane2_priority = plane2_front ? priority_front_plane : priority_back_plane;
        low_memory[raster_register] = 3;
        clear_line();
        render_plane_line(c.first);
        // 3 - first is the other plane: 1 gives 2 and 2 gives 1.
        render_plane_line(3 - c.first);
        const uint8_t* row = line_screen + 256 * 3;
        EXPECT_EQ(row[0], plane2_front ? 128 + 3 : 64 + 3);
        EXPECT_EQ(priority_buffer[256 * 3], priority_front_plane);
        EXPECT_EQ(row[1], 64 + 3) << "plane 2 is transparent there";
        EXPECT_EQ(priority_buffer[256 * 3 + 1], plane1_priority);
    }
}

TEST_F(PlanesTest, EqualPriorityIsNotOverwritten) {
    put_tile_row(1, 0, 0xC000);
    put_entry(1, 0, 0, 1);
    low_memory[raster_register] = 0;
    clear_line();
    // Set after clear_line, which would overwrite it. Plane 1 has the front priority from SetUp,
    // so its pixel meets an equal value and must lose; 0x42 differs from the 67 it would write.
    line_screen[0] = 0x42;
    priority_buffer[0] = priority_front_plane;
    render_plane_line(1);
    EXPECT_EQ(line_screen[0], 0x42);
}

}  // namespace
