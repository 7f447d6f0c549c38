// The line cache of the scanline clock: whatever changes the maps, tiles or
// registers (the program through the bus, the BIOS, or a write straight into
// memory between passes) and whatever writes the buffers between passes,
// the buffers after a pass hold what they hold after a pass without the
// cache, and each conversion gives the picture of the buffer as it is. The reference is the same run with a watcher hook set,
// since a watched pass always draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "tests/support/asm.h"
#include "tests/support/asm_first_byte.h"
#include "tests/support/asm_memory.h"
#include "snapshot/snapshot.h"
#include "tests/support/machine.h"
#include "timing/timing.h"
#include "video/video.h"

using namespace asm900;

namespace {

constexpr uint16_t glyph_a = 0x41;   // the system font's tile for 'A'

struct Rows {
    std::vector<uint8_t> screen, depth;
};

// All 256 rows: the rows below the picture hold sprite pixels and the priority clear's zeros.
Rows buffer_rows() {
    return {std::vector<uint8_t>(line_screen, line_screen + frame_buffer_size),
            std::vector<uint8_t>(priority_buffer, priority_buffer + frame_buffer_size)};
}

void fill_map(uint32_t map, uint16_t entry) {
    for (uint32_t a = map; a < map + 0x800; a += 2) store16(low_memory + a, entry);
}

// A writer outside the video code (here the test) clears the rows' marks itself.
void write_straight(unsigned pass) {
    std::memset(line_screen, 0x5A + pass, frame_buffer_size);
    std::memset(priority_buffer, 7, frame_buffer_size);
    frame_buffers_written();
}

// Row y drawn by `draw` between passes, with the background and plane 2's
// horizontal scroll changed for it alone, so that it differs from the row
// the pass drew; the registers are as they were afterwards.
void draw_row_outside_pass(unsigned y, void (*draw)()) {
    uint8_t saved[] = {low_memory[raster_register], low_memory[background_register],
                       low_memory[plane2_scroll_x_register]};
    low_memory[raster_register] = static_cast<uint8_t>(y);
    low_memory[background_register] = 0x86;
    low_memory[plane2_scroll_x_register] += 3;
    draw();
    low_memory[raster_register] = saved[0];
    low_memory[background_register] = saved[1];
    low_memory[plane2_scroll_x_register] = saved[2];
}

// Sprites write only their own columns of a row; these three share rows,
// cross from one group of 16 columns into the next (x 45-52 in the second
// pass) and wrap from column 255 to 0.
void draw_three_sprites(unsigned pass) {
    const uint8_t sprites[][4] = {
        {1, 3 << 3, static_cast<uint8_t>(40 + 5 * pass), static_cast<uint8_t>(30 + 11 * pass)},
        {1, 3 << 3, 100, static_cast<uint8_t>(33 + 11 * pass)},
        {1, 2 << 3, static_cast<uint8_t>(249 + pass), static_cast<uint8_t>(100 - 3 * pass)},
    };
    std::memcpy(low_memory + sprite_table, sprites, sizeof sprites);
    render_sprites();
}

// The window's edges and the colour outside it.
void set_window(uint8_t left, uint8_t top, uint8_t right, uint8_t bottom, uint8_t colour) {
    low_memory[window_left_register] = left;
    low_memory[window_top_register] = top;
    low_memory[window_right_register] = right;
    low_memory[window_bottom_register] = bottom;
    low_memory[window_colour_register] = colour;
}

std::vector<uint8_t> start_snapshot;

// Whether rgb_frame holds the picture's columns of line_screen through
// rgb_palette: a conversion that left out a row written since the last one
// leaves that row's old pixels.
bool picture_is_converted_screen() {
    for (unsigned y = 0; y < screen_height; ++y)
        for (unsigned x = 0; x < screen_width; ++x) {
            const uint8_t* rgb = rgb_palette + 3 * line_screen[y * line_pitch + x];
            const uint8_t* pixel = rgb_frame + 3 * (y * screen_width + x);
            if (pixel[0] != rgb[2] || pixel[1] != rgb[1] || pixel[2] != rgb[0]) return false;
        }
    return true;
}

struct Scenario {
    const char* name;
    Program program;
    std::function<void()> setup;                // after the load
    std::function<void(unsigned pass)> between; // after each pass but the last
};

class LineCacheTest : public MachineTest {
protected:
    void TearDown() override {
        before_instruction_hook = nullptr;
        after_step_hook = nullptr;
        MachineTest::TearDown();
    }

    Rows run(const Scenario& s, bool watched, unsigned passes) {
        void (*no_op)() = [] {};
        return run_with_hooks(s, nullptr, watched ? no_op : nullptr, passes);
    }

    void start(const Scenario& s) {
        load(s.program);
        tick_counter = 0;   // the same clock phase in both runs
        // A colour of its own for every code, so that a pixel converted from
        // another code shows.
        for (uint32_t n = 0; n < 192; ++n) store16(low_memory + palette_memory + 2 * n, static_cast<uint16_t>(n + 1));
        for (uint32_t n = 0; n < 8; ++n) store16(low_memory + background_palette_memory + 2 * n, static_cast<uint16_t>(0x800 + n));
        s.setup();
    }

    Rows run_with_hooks(const Scenario& s, void (*before_instruction)(), void (*after_step)(), unsigned passes) {
        start(s);
        before_instruction_hook = before_instruction;
        after_step_hook = after_step;
        for (unsigned pass = 0; pass < passes; ++pass) {
            run_frame();
            convert_frame();
            EXPECT_TRUE(picture_is_converted_screen()) << "after pass " << pass;
            if (pass + 1 == passes) break;
            s.between(pass);
            convert_frame();
            EXPECT_TRUE(picture_is_converted_screen()) << "after the writes that follow pass " << pass;
        }
        before_instruction_hook = nullptr;
        after_step_hook = nullptr;
        return buffer_rows();
    }

    // The buffers after each pass's composition; `between` runs after the
    // pass and before its composition.
    std::vector<Rows> run_composed(const Scenario& s, bool watched, unsigned passes) {
        start(s);
        settings.show_sprites = 1;
        if (watched) after_step_hook = [] {};
        std::vector<Rows> composed;
        for (unsigned pass = 0; pass < passes; ++pass) {
            run_frame();
            s.between(pass);
            compose_frame();
            composed.push_back(buffer_rows());
        }
        after_step_hook = nullptr;
        settings.show_sprites = 1;
        return composed;
    }
};

// The first row in which two runs' buffers differ, if any, of the first `rows`.
void expect_same_rows(const Rows& a, const Rows& b, unsigned rows = frame_buffer_rows) {
    for (size_t i = 0; i < size_t{rows} * line_pitch; ++i)
        if (a.screen[i] != b.screen[i] || a.depth[i] != b.depth[i]) {
            ADD_FAILURE() << "first difference at row " << i / line_pitch << ", column " << i % line_pitch;
            return;
        }
}

TEST_F(LineCacheTest, RowsEqualThoseOfAPassWithoutTheCache) {
    Program counting;   // a tile byte counts up all the time
    counting << inc(1, abs16(tile_memory + 16 * 1)) << jr(Cond::T, -6);
    Program scrolling;  // plane 1's horizontal scroll counts up all the time
    scrolling << inc(1, abs16(plane1_scroll_x_register)) << jr(Cond::T, -6);
    Program idle;
    idle << jr(Cond::T, -2);
    Program font;       // the idle loop, then the BIOS writes the system font
    font << jr(Cond::T, -2) << swi(1) << jr(Cond::T, -2);

    auto tiles_of_one = [] {
        fill_map(plane1_map, 1);
        fill_map(plane2_map, 0x8201);   // mirrored, palette 1
        std::memset(low_memory + tile_memory + 16, 0x1B, 16);
    };
    // Stripes of five tiles on both planes; a scroll by 3 pixels a pass
    // changes the rows of every pass.
    auto stripes = [&] {
        tiles_of_one();
        for (uint32_t i = 0; i < 0x400; ++i) {
            store16(low_memory + plane1_map + 2 * i, i % 5 == 0 ? 1 : 0);
            store16(low_memory + plane2_map + 2 * i, i % 5 == 1 ? 0x8201 : 0);
        }
    };
    auto scroll_by_3 = [](uint32_t scroll_register) {
        return [scroll_register](unsigned) { low_memory[scroll_register] += 3; };
    };
    const Scenario scenarios[] = {
        {"the program changes a tile between lines", counting, tiles_of_one, [](unsigned) {}},
        {"the program scrolls a plane between lines", scrolling,
         [&] {
             tiles_of_one();
             // Stripes of five tiles, so that a scroll by a multiple of 8 changes the rows.
             for (uint32_t i = 0; i < 0x400; ++i) store16(low_memory + plane1_map + 2 * i, i % 5 == 0 ? 1 : 0);
         },
         [](unsigned) {}},
        {"a tile written straight into memory between passes", idle, tiles_of_one,
         [](unsigned pass) { low_memory[tile_memory + 16 + 2 * (pass % 8)] ^= 0xC3; }},
        {"a map entry written straight into memory between passes", idle, tiles_of_one,
         [](unsigned pass) { store16(low_memory + plane1_map + 64 * (pass % 19), 0x4000); }},
        {"scroll, order and background registers between passes", idle, tiles_of_one,
         [](unsigned pass) {
             low_memory[plane1_scroll_x_register] = static_cast<uint8_t>(3 * pass);
             low_memory[plane2_scroll_y_register] = static_cast<uint8_t>(5 * pass);
             low_memory[plane_order_register] ^= plane2_front_bit;
             low_memory[background_register] = static_cast<uint8_t>(0x80 | pass);
         }},
        {"plane 1's horizontal scroll alone between passes", idle, stripes, scroll_by_3(plane1_scroll_x_register)},
        {"plane 1's vertical scroll alone between passes", idle, stripes, scroll_by_3(plane1_scroll_y_register)},
        {"plane 2's horizontal scroll alone between passes", idle, stripes, scroll_by_3(plane2_scroll_x_register)},
        {"plane 2's vertical scroll alone between passes", idle, stripes, scroll_by_3(plane2_scroll_y_register)},
        {"the plane order alone between passes", idle, tiles_of_one,
         [](unsigned) { low_memory[plane_order_register] ^= plane2_front_bit; }},
        {"the background register alone between passes", idle, tiles_of_one,
         [](unsigned pass) { low_memory[background_register] = static_cast<uint8_t>(0x80 | pass); }},
        {"sprites and the window fill composed between passes", idle, tiles_of_one,
         [](unsigned pass) {
             uint8_t* entry = low_memory + sprite_table;
             entry[0] = 1;                               // the tile of ones
             entry[1] = 3 << 3;                          // in front of both planes
             entry[2] = static_cast<uint8_t>(150 + 7 * pass);   // also past column 160
             entry[3] = static_cast<uint8_t>(20 + 9 * pass);
             set_window(8, static_cast<uint8_t>(pass), 152, 144, 5);
             compose_frame();
         }},
        {"the picture and priorities written straight between passes", idle, tiles_of_one, write_straight},
        {"the picture and priorities written straight between passes, plane 2 in front", idle,
         [&] {
             tiles_of_one();
             low_memory[plane_order_register] = plane2_front_bit;
         },
         write_straight},
        // Each writer of the buffers on its own, over rows that hold what
        // the cache would write back: a writer that left the rows' marks
        // set would leave its own bytes in the next pass's rows.
        {"the sprites alone between passes", idle, tiles_of_one, draw_three_sprites},
        // Rows some other writer has written before the sprites.
        {"the priorities cleared, then the sprites, between passes", idle, tiles_of_one,
         [](unsigned pass) {
             clear_priority_buffer();
             draw_three_sprites(pass);
         }},
        {"the window fill, then the sprites, between passes", idle, tiles_of_one,
         [](unsigned pass) {
             set_window(20, 0, screen_width, screen_height, 2);
             fill_outside_window();
             draw_three_sprites(pass);
         }},
        // Rows the sprites have written, then another writer over them.
        {"the sprites, then the window fill, between passes", idle, tiles_of_one,
         [](unsigned pass) {
             draw_three_sprites(pass);
             set_window(0, 0, 44, screen_height, 6);
             fill_outside_window();
         }},
        {"the sprites, then a row cleared, between passes", idle, tiles_of_one,
         [](unsigned pass) {
             draw_three_sprites(pass);
             draw_row_outside_pass(30 + 11 * pass, clear_line);
         }},
        {"a sprite below the picture between passes", idle, tiles_of_one,
         [](unsigned pass) {
             uint8_t* entry = low_memory + sprite_table;
             entry[0] = 1;
             entry[1] = 1 << 3;
             entry[2] = static_cast<uint8_t>(40 + 5 * pass);
             entry[3] = static_cast<uint8_t>(160 + 11 * pass);
             render_sprites();
         }},
        {"the window fill alone between passes", idle, tiles_of_one,
         [](unsigned pass) {
             set_window(0, static_cast<uint8_t>(10 + 20 * pass), screen_width, screen_height, 3);
             fill_outside_window();
         }},
        {"a row cleared outside a pass with another background", idle, tiles_of_one,
         [](unsigned pass) { draw_row_outside_pass(20 + 13 * pass, clear_line); }},
        {"a plane line drawn outside a pass with another scroll", idle, tiles_of_one,
         [](unsigned pass) { draw_row_outside_pass(20 + 13 * pass, [] { render_plane_line(2); }); }},
        {"the priority buffer cleared between passes", idle, tiles_of_one, [](unsigned) { clear_priority_buffer(); }},
        {"the deferred priority clear finished between passes", idle, tiles_of_one,
         [](unsigned) {
             defer_priority_clear();
             finish_priority_clear();
         }},
        {"the picture cleared between passes", idle, tiles_of_one, [](unsigned) { clear_frame_buffer(); }},
        {"the buffers allocated again between passes", idle, tiles_of_one,
         [](unsigned) { ASSERT_TRUE(alloc_frame_buffers()); }},
        {"a snapshot of the start restored between passes", idle,
         [&] {
             tiles_of_one();
             write_straight(0);   // the snapshot's picture and priorities, unlike any row a pass draws
             start_snapshot = save_state();
         },
         [](unsigned) {
             std::string reason;
             ASSERT_TRUE(load_state(start_snapshot, reason)) << reason;
         }},
        {"a plane hidden between passes", idle, tiles_of_one,
         [](unsigned pass) { settings.show_plane2 = pass % 2; }},
        // A pass with both hidden uses no cache; a write before it must
        // still be seen by the next pass that uses it.
        {"both planes hidden for a pass, a tile written straight before it", idle, tiles_of_one,
         [](unsigned pass) {
             bool hidden = pass % 2 == 0 && pass < 4;
             settings.show_plane1 = settings.show_plane2 = hidden ? 0 : 1;
             if (hidden) low_memory[tile_memory + 16 + 2 * pass] ^= 0xC3;
         }},
        {"the BIOS sets the font in the middle of a pass", font,
         [] { fill_map(plane1_map, glyph_a); },
         [](unsigned pass) {
             if (pass != 4) return;                 // so that it happens in the last pass
             cpu.pc = 0x200042;                     // the SWI 1
             cpu.xwa[3] = 0x0500;                   // RW3 = 5: the font service
         }},
    };
    for (const Scenario& s : scenarios) {
        SCOPED_TRACE(s.name);
        settings.show_plane1 = settings.show_plane2 = 1;
        Rows cached = run(s, false, 6);
        settings.show_plane1 = settings.show_plane2 = 1;
        Rows drawn = run(s, true, 6);
        expect_same_rows(cached, drawn);
        EXPECT_NE(std::count(drawn.screen.begin(), drawn.screen.end(), 0), ptrdiff_t(drawn.screen.size()))
            << "the scenario draws something";
    }
}

// Four sprites over planes of tile 1: in front of both planes, behind both,
// between them and mirrored across column 255, and one chained to that
// one; tile 2, which no map shows, and four palettes.
constexpr uint32_t sprite_tile = tile_memory + 16 * 2;
void four_sprites() {
    const uint8_t sprites[][4] = {
        {2, 3 << 3, 40, 30},
        {2, 1 << 3, 100, 33},
        {2, 2 << 3 | 0x80, 250, 60},
        {2, 2 << 3 | 0x06, 8, 3},
    };
    std::memcpy(low_memory + sprite_table, sprites, sizeof sprites);
    for (uint32_t i = 0; i < 4; ++i) low_memory[sprite_palette_table + i] = static_cast<uint8_t>(i);
    for (uint32_t j = 0; j < 16; ++j) low_memory[sprite_tile + j] = static_cast<uint8_t>(0x1B ^ 17 * j);
}

// Sprites composed over the rows after every pass, where most passes change
// nothing they draw from: a composition that writes the last one's sprite
// pixels back rather than drawing them must write what a drawing writes,
// whatever the sprites read or the rows under them changed, before the
// pass (seen by the line cache) or after it (by the composition alone).
// The reference is the same run watched, which draws every row and every
// sprite. Only the picture's rows are compared: a watched pass clears all
// the priorities at line 0 where a plain pass clears the rows it owes, and
// the sprites drawn below the picture then meet other priorities.
TEST_F(LineCacheTest, ComposedRowsEqualThoseOfPassesThatDrawTheSprites) {
    Program idle;
    idle << jr(Cond::T, -2);
    Program tile_counting;   // a byte of the sprites' tile counts up all the time
    tile_counting << inc(1, abs16(sprite_tile + 5)) << jr(Cond::T, -6);
    Program palette_counting;   // the first sprite's palette counts up all the time
    palette_counting << inc(1, abs16(sprite_palette_table)) << jr(Cond::T, -6);
    auto sprites_over_ones = [] {
        fill_map(plane1_map, 1);
        fill_map(plane2_map, 0x8201);
        std::memset(low_memory + tile_memory + 16, 0x1B, 16);
        four_sprites();
    };
    const Scenario scenarios[] = {
        {"nothing changes", idle, sprites_over_ones, [](unsigned) {}},
        {"a sprite moves in some passes", idle, sprites_over_ones,
         [](unsigned pass) { low_memory[sprite_table + 2] = static_cast<uint8_t>(40 + pass / 2); }},
        {"a sprite's attributes in some passes", idle, sprites_over_ones,
         [](unsigned pass) {
             uint8_t flip = pass & 2 ? 0x40 : 0;   // vertical
             low_memory[sprite_table + 5] = static_cast<uint8_t>((pass / 2 % 3 + 1) << 3 | flip);
         }},
        {"the sprites' tile written straight in some passes", idle, sprites_over_ones,
         [](unsigned pass) { low_memory[sprite_tile + pass % 16] ^= static_cast<uint8_t>(pass & 2 ? 0xC3 : 0); }},
        {"the program writes the sprites' tile", tile_counting, sprites_over_ones, [](unsigned) {}},
        {"a sprite's palette written straight in some passes", idle, sprites_over_ones,
         [](unsigned pass) { low_memory[sprite_palette_table] = static_cast<uint8_t>(pass / 2); }},
        {"the program writes a sprite's palette", palette_counting, sprites_over_ones, [](unsigned) {}},
        {"the sprite offsets in some passes", idle, sprites_over_ones,
         [](unsigned pass) {
             low_memory[sprite_offset_x_register] = static_cast<uint8_t>(pass / 2 * 3);
             low_memory[sprite_offset_y_register] = static_cast<uint8_t>(pass / 3 * 5);
         }},
        {"the plane order in some passes", idle, sprites_over_ones,
         [](unsigned pass) {
             if (pass % 3 == 1) low_memory[plane_order_register] ^= plane2_front_bit;
         }},
        {"the rows' entries change under still sprites", idle, sprites_over_ones,
         [](unsigned pass) {
             low_memory[plane1_scroll_x_register] = static_cast<uint8_t>(pass / 2 * 3);
             low_memory[background_register] = static_cast<uint8_t>(0x80 | pass / 3);
         }},
        {"a sprite below the picture in some passes", idle, sprites_over_ones,
         [](unsigned pass) { low_memory[sprite_table + 7] = static_cast<uint8_t>(pass / 2 % 2 ? 150 : 33); }},
        // The second composition draws over the first one's sprites.
        {"composed twice in some passes, a sprite moved in between", idle, sprites_over_ones,
         [](unsigned pass) {
             if (pass % 3 != 1) return;
             compose_frame();
             low_memory[sprite_table + 2] = static_cast<uint8_t>(40 + 5 * pass);
         }},
        {"the sprites hidden in every other pass", idle, sprites_over_ones,
         [](unsigned pass) { settings.show_sprites = pass % 2; }},
        {"the window narrower than the picture in some passes", idle, sprites_over_ones,
         [](unsigned pass) {
             if (pass / 2 % 2) set_window(30, 20, 120, 90, 4);
             else set_window(0, 0, screen_width, screen_height, 4);
         }},
        {"the picture and priorities written straight in some passes", idle, sprites_over_ones,
         [](unsigned pass) {
             if (pass % 3 == 1) write_straight(pass);
         }},
        {"the priorities cleared in some passes", idle, sprites_over_ones,
         [](unsigned pass) {
             if (pass % 3 == 1) clear_priority_buffer();
         }},
        {"a sprite's row cleared outside the pass in some passes", idle, sprites_over_ones,
         [](unsigned pass) {
             if (pass % 3 == 1) draw_row_outside_pass(33, clear_line);
         }},
    };
    for (const Scenario& s : scenarios) {
        SCOPED_TRACE(s.name);
        std::vector<Rows> cached = run_composed(s, false, 8);
        std::vector<Rows> drawn = run_composed(s, true, 8);
        for (unsigned pass = 0; pass < drawn.size(); ++pass) {
            SCOPED_TRACE(pass);
            expect_same_rows(cached[pass], drawn[pass], visible_lines);
        }
        auto sprite_code = [](uint8_t c) { return c > 0 && c < 64; };
        EXPECT_TRUE(std::any_of(drawn[0].screen.begin(), drawn[0].screen.end(), sprite_code))
            << "the scenario draws sprites";
    }
}

// With both planes hidden a visible row is the background fill alone, and a
// row that holds the fill of the line's code already is left as it is. The
// reference forgets what every row holds before every instruction, so that
// each line fills its row in full: a writer of the buffers that left a
// row's mark of the fill set would leave its own bytes in the next pass's
// rows, and a fill of another code would show where the background changed.
TEST_F(LineCacheTest, RowsOfHiddenPlanesEqualThoseOfPassesThatFillEveryRow) {
    Program idle;
    idle << jr(Cond::T, -2);
    Program background_counting;   // the background register counts up all the time, its on bit too
    background_counting << inc(1, abs16(background_register)) << jr(Cond::T, -6);
    // The sprites' tile of ones, and the background on.
    auto background_5 = [] {
        low_memory[background_register] = 0x85;
        std::memset(low_memory + tile_memory + 16, 0x1B, 16);
    };
    const Scenario scenarios[] = {
        {"the program changes the background register between lines", background_counting, background_5,
         [](unsigned) {}},
        {"the background register between passes", idle, background_5,
         [](unsigned pass) { low_memory[background_register] = static_cast<uint8_t>(pass % 2 ? pass : 0x80 | pass); }},
        {"the sprites alone between passes", idle, background_5, draw_three_sprites},
        {"the window fill alone between passes", idle, background_5,
         [&](unsigned pass) {
             set_window(static_cast<uint8_t>(10 + pass), 20, 150, static_cast<uint8_t>(100 + pass), 2);
             fill_outside_window();
         }},
        {"sprites and the window fill composed between passes", idle, background_5,
         [&](unsigned pass) {
             draw_three_sprites(pass);
             set_window(8, static_cast<uint8_t>(pass), 152, 144, 2);
             compose_frame();
         }},
        {"the picture and priorities written straight between passes", idle, background_5, write_straight},
        {"a row cleared outside a pass with another background", idle, background_5,
         [](unsigned pass) { draw_row_outside_pass(20 + 13 * pass, clear_line); }},
        {"a plane line drawn outside a pass", idle, background_5,
         [](unsigned pass) {
             fill_map(plane2_map, 1);
             draw_row_outside_pass(20 + 13 * pass, [] { render_plane_line(2); });
         }},
        // The line cache's drawing and write-backs in the passes with a plane shown.
        {"a plane shown in every other pass", idle,
         [&] {
             background_5();
             fill_map(plane1_map, 1);
         },
         [](unsigned pass) { settings.show_plane1 = pass % 2 == 0 ? 1 : 0; }},
        {"the priority buffer cleared between passes", idle, background_5, [](unsigned) { clear_priority_buffer(); }},
        {"the picture cleared between passes", idle, background_5, [](unsigned) { clear_frame_buffer(); }},
        {"the buffers allocated again between passes", idle, background_5,
         [](unsigned) { ASSERT_TRUE(alloc_frame_buffers()); }},
        {"a snapshot of the start restored between passes", idle,
         [&] {
             background_5();
             write_straight(0);
             start_snapshot = save_state();
         },
         [](unsigned) {
             std::string reason;
             ASSERT_TRUE(load_state(start_snapshot, reason)) << reason;
         }},
    };
    void (*forget_rows)() = frame_buffers_written;
    for (const Scenario& s : scenarios) {
        SCOPED_TRACE(s.name);
        settings.show_plane1 = settings.show_plane2 = 0;
        Rows kept = run_with_hooks(s, nullptr, nullptr, 6);
        settings.show_plane1 = settings.show_plane2 = 0;
        Rows filled = run_with_hooks(s, forget_rows, nullptr, 6);
        expect_same_rows(kept, filled);
        EXPECT_NE(std::count(filled.screen.begin(), filled.screen.end(), 0), ptrdiff_t(filled.screen.size()))
            << "the scenario draws something";
    }
    settings.show_plane1 = settings.show_plane2 = 1;
}

}  // namespace
