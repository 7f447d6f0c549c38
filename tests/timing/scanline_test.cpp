// The scanline clock called directly: which tick advances the raster, what
// the advancing tick renders and sets, the per-line counters, the order and
// priority of the two planes, and advances made in a row.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include "tests/support/machine.h"
#include "timing/timing.h"
#include "video/line_cache.h"
#include "video/video.h"

namespace {

constexpr uint8_t stale = 0x11;              // a code no layer writes here
constexpr uint8_t background_colour5 = 0x85; // background on, colour 5
constexpr uint8_t background_code5 = 0xC5;

class ScanlineTest : public MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        load(asm900::Program{});
        tick_counter = 0;
        low_memory[background_register] = background_colour5;
        std::memset(line_screen, stale, frame_buffer_size);
        std::memset(priority_buffer, 0, frame_buffer_size);
    }
    // Brings the counter to the tick before an advance, then makes that advance.
    void advancing_tick() {
        tick_counter = ticks_per_line - 1;
        scanline_tick();
    }
    bool rendered(unsigned line) const {
        return line_screen[256 * line] == background_code5 && line_screen[256 * line + 255] == background_code5 &&
               priority_buffer[256 * line + 100] == priority_background;
    }
};

TEST_F(ScanlineTest, OnlyTheSixteenthTickAdvancesAndRendersLineZero) {
    low_memory[video_status_register] = 0x00;
    low_memory[sound_counter_a] = 0x50;
    for (unsigned i = 1; i < ticks_per_line; ++i) {
        scanline_tick();
        ASSERT_EQ(tick_counter, i);
        ASSERT_EQ(low_memory[raster_register], 0) << "tick " << i;
        ASSERT_EQ(low_memory[video_status_register], 0) << "tick " << i;
        ASSERT_EQ(low_memory[sound_counter_a], 0x50) << "tick " << i;
        ASSERT_FALSE(rendered(0)) << "tick " << i;
    }
    scanline_tick();
    EXPECT_EQ(low_memory[raster_register], 1);
    EXPECT_EQ(low_memory[video_status_register], 0x40);
    EXPECT_EQ(low_memory[sound_counter_a], 0x51);
    EXPECT_TRUE(rendered(0));
    EXPECT_FALSE(rendered(1));
}

TEST_F(ScanlineTest, AdvancingTickSetsRasterAndStatusBitSix) {
    struct Case {
        const char* name;
        uint8_t raster;
        uint8_t status;
        uint8_t raster_after;
        uint8_t status_after;
        bool renders;   // the line the raster showed before the tick
    };
    const Case cases[] = {
        {"line 0 is visible", 0, 0x00, 1, 0x40, true},
        {"line 150 leads to the vertical-blank line", 150, 0x81, 151, 0xC1, true},
        {"line 151 is the last visible line", 151, 0x40, 152, 0x40, true},
        {"line 152 is blank", 152, 0xFF, 153, 0xBF, false},
        {"line 197 wraps to 0", 197, 0x40, 0, 0x00, false},
        {"a raster above 197 counts as blank", 200, 0x40, 3, 0x00, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::memset(line_screen, stale, frame_buffer_size);
        low_memory[raster_register] = c.raster;
        low_memory[video_status_register] = c.status;
        advancing_tick();
        EXPECT_EQ(low_memory[raster_register], c.raster_after);
        EXPECT_EQ(low_memory[video_status_register], c.status_after);
        EXPECT_EQ(rendered(c.raster), c.renders);
        EXPECT_FALSE(rendered(c.raster_after));
    }
}

TEST_F(ScanlineTest, AFrameRendersTheVisibleLinesAndAdvancesTheSoundCounters) {
    low_memory[sound_counter_a] = 0x50;
    low_memory[sound_counter_b] = 0xF0;
    for (unsigned i = 0; i < ticks_per_line * lines_per_frame; ++i) scanline_tick();
    EXPECT_EQ(low_memory[raster_register], 0);
    EXPECT_EQ(low_memory[sound_counter_a], (0x50 + 198) % 256);
    EXPECT_EQ(low_memory[sound_counter_b], (0xF0 + 198) % 256);
    for (unsigned line = 0; line < 256; ++line) EXPECT_EQ(rendered(line), line < visible_lines) << "line " << line;
}

// Both planes have an opaque pixel at column 0; at column 8 only plane 2 has one.
TEST_F(ScanlineTest, PlaneOrderRegisterChoosesTheFrontPlane) {
    struct Case {
        const char* name;
        uint8_t order;
        int32_t show_plane1;
        int32_t show_plane2;
        uint8_t code0, priority0;   // column 0
        uint8_t code8, priority8;   // column 8
    };
    const uint8_t p1 = 64 + 3, p2 = 128 + 3;
    const Case cases[] = {
        {"plane 2 in front", 0x80, 1, 1, p2, 5, p2, 5},
        {"plane 1 in front", 0x00, 1, 1, p1, 5, p2, 3},
        {"bits 0-6 of the order register are ignored", 0x7F, 1, 1, p1, 5, p2, 3},
        {"plane 1 hidden", 0x00, 0, 1, p2, 3, p2, 3},
        {"plane 2 hidden, plane 2 in front", 0x80, 1, 0, p1, 3, background_code5, 1},
        {"both hidden", 0x80, 0, 0, background_code5, 1, background_code5, 1},
    };
    low_memory[tile_memory + 16] = 0x00;   // tile 1, row 0: leftmost pixel 3
    low_memory[tile_memory + 17] = 0xC0;
    low_memory[plane1_map] = 1;            // plane 1: tile 1 at map column 0
    low_memory[plane2_map] = 1;            // plane 2: tile 1 at map columns 0 and 1
    low_memory[plane2_map + 2] = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        low_memory[raster_register] = 0;
        low_memory[plane_order_register] = c.order;
        settings.show_plane1 = c.show_plane1;
        settings.show_plane2 = c.show_plane2;
        advancing_tick();
        EXPECT_EQ(line_screen[0], c.code0);
        EXPECT_EQ(priority_buffer[0], c.priority0);
        EXPECT_EQ(line_screen[8], c.code8);
        EXPECT_EQ(priority_buffer[8], c.priority8);
        EXPECT_EQ(line_screen[1], background_code5);
    }
}

// Everything a line advance writes: memory (raster, status, counters), both
// buffers, the rows still owed a priority clear and what the rows are known
// to hold.
struct AdvanceOutcome {
    std::vector<uint8_t> memory, screen, depth;
    std::vector<bool> owed;
    std::vector<RowState> states;
    bool operator==(const AdvanceOutcome&) const = default;
};

AdvanceOutcome advance_outcome() {
    return {std::vector<uint8_t>(low_memory, low_memory + low_memory_size),
            std::vector<uint8_t>(line_screen, line_screen + frame_buffer_size),
            std::vector<uint8_t>(priority_buffer, priority_buffer + frame_buffer_size),
            std::vector<bool>(std::begin(priority_row_owed), std::end(priority_row_owed)),
            std::vector<RowState>(std::begin(row_states), std::end(row_states))};
}

// The rows around line 100 written over, as sprites are (the rows' marks cleared).
void write_over_rows() {
    for (unsigned y = 95; y < 105; ++y) {
        std::memset(screen_row(y) + 20, 0x77, 30);
        row_written(y);
    }
}

void scroll_plane1() { ++low_memory[plane1_scroll_x_register]; }

// Lines 40-139 advanced together (so that the rows are known to hold
// entries of the inputs), then rows written over, each alone in its group
// of sixteen rows from line 40 on: one in either half of a group, the first
// and the last of a group, and one in the short group at the end.
void write_over_rows_known_to_hold_entries() {
    low_memory[raster_register] = 40;
    advance_lines(100);
    for (unsigned y : {41u, 70u, 88u, 119u, 139u}) {
        std::memset(screen_row(y) + 3, 0x66, 10);
        row_written(y);
    }
}

void write_the_tiles() {
    low_memory[tile_memory + 3] ^= 0xFF;
    note_video_memory_write();
}

// Lines 40-139 advanced together, then line 60 alone with plane 1
// scrolled, the scroll back as it was: row 60's entry is no longer of the
// inputs the rows around it were drawn from.
void draw_one_row_from_other_inputs() {
    low_memory[raster_register] = 40;
    advance_lines(100);
    scroll_plane1();
    low_memory[raster_register] = 60;
    advance_line();
    --low_memory[plane1_scroll_x_register];
}

TEST_F(ScanlineTest, AdvancesInARowLeaveWhatTheyLeaveOneByOne) {
    struct Case {
        const char* name;
        uint8_t raster;
        uint32_t count;
        bool cached;
        void (*after_the_first_frame)();
    };
    const Case cases[] = {
        {"the blank lines into line 0 and on", 152, 50, true, nullptr},
        {"line 197 into line 0", 197, 1, true, nullptr},
        {"from a raster above the last line", 230, 5, true, nullptr},
        {"two frames and more", 0, 2 * lines_per_frame + 7, true, nullptr},
        {"visible lines, rows written over since the first frame", 40, 100, true, write_over_rows},
        {"visible lines known to hold entries, some rows written over since", 40, 100, true,
         write_over_rows_known_to_hold_entries},
        {"visible lines after a scroll", 40, 100, true, scroll_plane1},
        {"visible lines after a tile write", 40, 100, true, write_the_tiles},
        {"visible lines over a row drawn from other inputs since", 40, 100, true, draw_one_row_from_other_inputs},
        {"visible and blank lines without the cache", 140, 80, false, scroll_plane1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same start for both: a first frame drawn line by line (which
        // fills the cache), then the case's change.
        auto start = [&] {
            std::memset(line_screen, stale, frame_buffer_size);
            std::memset(priority_buffer, 0, frame_buffer_size);
            frame_buffers_written();
            for (uint32_t i = 0; i < 32; ++i) low_memory[tile_memory + i] = static_cast<uint8_t>(0x1B * (i + 1));
            for (uint32_t i = 0; i < 0x800; i += 2) low_memory[plane1_map + i] = low_memory[plane2_map + i] = (i / 2) % 3;
            low_memory[plane1_scroll_x_register] = 3;
            low_memory[plane2_scroll_y_register] = 5;
            settings.show_plane1 = settings.show_plane2 = 1;
            note_video_memory_write();
            start_line_cache_pass(!c.cached);
            defer_priority_clear();
            low_memory[raster_register] = 0;
            for (unsigned i = 0; i < lines_per_frame; ++i) advance_line();
            if (c.after_the_first_frame) c.after_the_first_frame();
            low_memory[raster_register] = c.raster;
            low_memory[sound_counter_a] = 0x50;
            low_memory[sound_counter_b] = 0xF0;
        };
        start();
        for (uint32_t i = 0; i < c.count; ++i) advance_line();
        AdvanceOutcome one_by_one = advance_outcome();
        start();
        advance_lines(c.count);
        EXPECT_TRUE(advance_outcome() == one_by_one);
    }
    line_cache_enabled = false;
}

}  // namespace
