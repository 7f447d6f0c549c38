// Video: the indexed picture and its priority buffer, the scroll planes
// drawn line by line, the sprites and window fill drawn per frame, and the
// conversion through the palettes into the RGB picture.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

constexpr unsigned screen_width = 160;
constexpr unsigned screen_height = 152;
constexpr uint32_t frame_buffer_size = 0x10000;    // 256 rows of 256 bytes
constexpr unsigned line_pitch = 256;               // bytes per row of both buffers

// Video registers and memories in low_memory.
constexpr uint32_t window_left_register = 0x8002;
constexpr uint32_t window_top_register = 0x8003;
constexpr uint32_t window_right_register = 0x8004;
constexpr uint32_t window_bottom_register = 0x8005;
constexpr uint32_t window_colour_register = 0x8012;   // bits 0-2; bit 7 negative
constexpr uint32_t sprite_offset_x_register = 0x8020;
constexpr uint32_t sprite_offset_y_register = 0x8021;
constexpr uint32_t plane1_scroll_x_register = 0x8032;
constexpr uint32_t plane1_scroll_y_register = 0x8033;
constexpr uint32_t plane2_scroll_x_register = 0x8034;
constexpr uint32_t plane2_scroll_y_register = 0x8035;
constexpr uint32_t background_register = 0x8118;      // bit 7 on, bits 0-2 colour
constexpr uint32_t palette_memory = 0x8200;
constexpr uint32_t background_palette_memory = 0x83E0;
constexpr uint32_t sprite_table = 0x8800;
constexpr uint32_t sprite_palette_table = 0x8C00;
constexpr uint32_t plane1_map = 0x9000;
constexpr uint32_t plane2_map = 0x9800;
constexpr uint32_t tile_memory = 0xA000;
// The maps and tiles, which the planes are drawn from.
constexpr uint32_t video_memory_start = plane1_map;
constexpr uint32_t video_memory_end = tile_memory + 0x2000;

// Priority values; a layer writes a pixel only over a smaller value.
constexpr uint8_t priority_cleared = 0;
constexpr uint8_t priority_background = 1;
constexpr uint8_t priority_back_plane = 3;
constexpr uint8_t priority_front_plane = 5;

extern uint8_t* line_screen;
extern uint8_t* priority_buffer;
// Both buffers start on a 64-byte boundary, and so does each of their rows
// (256 bytes): the row loops read 16 bytes of a row as an aligned operand
// rather than by a load of their own.
constexpr size_t frame_buffer_alignment = 64;
static_assert(line_pitch % frame_buffer_alignment == 0);
inline uint8_t* screen_row(unsigned y) {
    return std::assume_aligned<frame_buffer_alignment>(line_screen + y * line_pitch);
}
inline uint8_t* priority_row(unsigned y) {
    return std::assume_aligned<frame_buffer_alignment>(priority_buffer + y * line_pitch);
}
// Rows of both buffers.
constexpr unsigned frame_buffer_rows = frame_buffer_size / line_pitch;

// What row y of both buffers is known to hold, so that work that would
// write the same bytes again may be left out: in all 256 columns of both
// buffers what the line cache would write back there from its entry for
// the row (video/line_cache.h), set by the cache's drawing and write-back
// (rows 0-151 only); the same outside the groups of 16 columns in
// row_groups_written, set by the sprites over such a row; 256 zero
// priorities, set by the priority clears; or what clear_line writes, the
// code row_fill_codes holds in all 256 columns of line_screen and the
// background's priority in all of priority_buffer, set by clear_line.
// Every other writer of the buffers makes the rows it writes unknown, by
// row_written or, for all rows, frame_buffers_written: the plane drawing,
// the window fill, the buffers' allocation and a restored snapshot in
// video/ and snapshot/, and any other code that writes the buffers (a
// test, a bench) itself.
enum class RowState : uint8_t { unknown, holds_entry, priorities_zero, holds_entry_but_groups, holds_fill };
extern RowState row_states[frame_buffer_rows];
// Of a row that holds_fill: its code.
extern uint8_t row_fill_codes[frame_buffer_rows];
// Of a row that holds_entry_but_groups: bit g for columns 16g to 16g + 15.
constexpr unsigned column_group_width = 16;
extern uint16_t row_groups_written[frame_buffer_rows];
// Whether the picture's columns of row y of line_screen are unwritten
// since the conversion (convert_frame) last kept them, so that the next
// one need not compare them with what it kept. Cleared by the same
// writers, and by the line cache's write-back, which writes the codes.
extern bool row_unwritten_since_conversion[frame_buffer_rows];
inline void row_written(unsigned y) {
    row_states[y] = RowState::unknown;
    row_unwritten_since_conversion[y] = false;
}
// The eight columns of row y from `left` on (wrapping at 256), as a sprite
// writes them: a row that holds its line-cache entry (all of it or all but
// some groups) holds it still outside their groups.
inline void row_columns_written(unsigned y, uint8_t left) {
    static_assert(line_pitch / column_group_width == 16);
    row_unwritten_since_conversion[y] = false;
    uint16_t groups = static_cast<uint16_t>(1u << (left / column_group_width) |
                                            1u << (static_cast<uint8_t>(left + 7) / column_group_width));
    RowState state = row_states[y];
    if (state == RowState::holds_entry) {
        row_states[y] = RowState::holds_entry_but_groups;
        row_groups_written[y] = groups;
    } else if (state == RowState::holds_entry_but_groups) {
        row_groups_written[y] |= groups;
    } else {
        row_states[y] = RowState::unknown;
    }
}
void frame_buffers_written();
extern uint8_t plane1_priority;
extern uint8_t plane2_priority;

bool alloc_frame_buffers();
void clear_frame_buffer();
void free_frame_buffers();
void clear_priority_buffer();
// The plain frame driver's clear at line 0, in two steps: the rows a line
// drawing rewrites whole before anything reads them need no clear of their
// own, so defer_priority_clear only notes every row as owed a clear,
// priority_row_drawn drops a row the clock has just drawn, and
// finish_priority_clear zeroes the rows still owed (before anything but the
// line drawing can read the buffer). A byte per row rather than a bit, so
// that the drop on every drawn line is one store.
extern bool priority_row_owed[frame_buffer_rows];
void defer_priority_clear();
inline void priority_row_drawn(unsigned y) { priority_row_owed[y] = false; }
void finish_priority_clear();
void fill_outside_window();
// Row y (below 152) of the window fill.
void fill_outside_window_row(unsigned y);

// The code clear_line fills a row with for this background register value:
// with bit 7 on, 0xC0 plus the colour in bits 0-2, else 0.
constexpr uint8_t background_on_bit = 0x80;
constexpr uint8_t first_background_code = 0xC0;
inline uint8_t background_fill_code(uint8_t background) {
    return (background & background_on_bit) ? static_cast<uint8_t>(first_background_code | (background & 7)) : 0;
}
// The four 2-bit pixels of a tile-row byte, leftmost (bits 7-6) first, as
// four bytes of a little-endian word.
constexpr std::array<uint32_t, 256> make_pixel_spread() {
    std::array<uint32_t, 256> table{};
    for (unsigned b = 0; b < 256; ++b)
        for (unsigned k = 0; k < 4; ++k) table[b] |= ((b >> (6 - 2 * k)) & 3u) << (8 * k);
    return table;
}
inline constexpr std::array<uint32_t, 256> pixel_spread = make_pixel_spread();

// The eight 2-bit pixel values of a tile row (the little-endian word of its
// two bytes, leftmost pixel in bits 15-14) as eight bytes, leftmost first.
inline uint64_t tile_row_pixels(uint16_t bits) {
    return pixel_spread[bits >> 8] | uint64_t{pixel_spread[bits & 0xFF]} << 32;
}
// Row y filled as clear_line fills it, with `code` (background_fill_code):
// a row that holds that fill already would get the same bytes again, and is
// left as it is (and so is its mark of the conversion, whose bytes stay the
// same). The test is inline, since the scanline clock makes it on every
// visible line while both planes are hidden; the fill is out of line.
void fill_row_with_background(unsigned y, uint8_t code);
inline void clear_row(unsigned y, uint8_t code) {
    if (row_states[y] == RowState::holds_fill && row_fill_codes[y] == code) return;
    fill_row_with_background(y, code);
}
// The row of the raster line, with the background register's code.
void clear_line();
// Draws columns [0, columns) of the raster line, a multiple of 16.
void render_plane_line(int plane, unsigned columns = line_pitch);

// The line cache of the scanline clock. video_memory_generation changes
// whenever the maps or tiles may have changed: the bus notes its writes
// there, the BIOS its copies, and start_line_cache_pass (at the start of a
// pass that uses the cache, by comparing with a copy) any other writer. The cache is used only
// while line_cache_enabled, which start_line_cache_pass sets for a pass that
// no hook watches and that shows a plane (with both hidden a row is
// clear_line alone, which is cheaper than the cache).

extern uint32_t video_memory_generation;
extern bool line_cache_enabled;

void note_video_memory_write();
// At the start of every pass: sets line_cache_enabled and, for a pass that
// uses the cache, notes the writes to the maps and tiles since the last.
void start_line_cache_pass(bool watched);
// The test of a row and its write-back or drawing: video/line_cache.h.

void render_sprites();
// Only the sprite pixels that fall on screen row `row` (0-255).
void render_sprite_row(unsigned row);
void compose_frame();

// rgb_palette: 256 entries of red, green, blue. rgb_frame: 160x152 pixels of
// blue, green, red.
constexpr uint32_t rgb_frame_size = screen_width * screen_height * 3;
extern uint8_t rgb_palette[256 * 3];
extern uint8_t* rgb_frame;

bool alloc_rgb_frame();
void free_rgb_frame();
void init_palette();
void build_palette();
void convert_frame();
// The conversion of every row with today's palettes, also where a profile
// converts line by line (a restored snapshot's picture).
void convert_whole_frame();
// Row y (below 152) of line_screen through the current rgb_palette into rgb_frame.
void convert_row(unsigned y);
