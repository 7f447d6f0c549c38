// The line cache's entries and its test of a row (video/line_cache.cpp
// tells what an entry holds and why a row written back is the row a new
// drawing gives). The test is inline, since the scanline clock makes it on
// every visible line and most rows are left as they are; the write-back and
// the drawing are out of line.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/machine.h"
#include "timing/timing.h"
#include "video/video.h"

// The inputs of a row: the eight register bytes from the plane order
// register on, of which the plane order bit (bit 7) and the four scroll
// registers 0x8032-0x8035 (bits 16-47) count; the background register in
// bits 48-55; the show settings in bits 56-57 (plane 1, plane 2); and bit
// 63 always set, so that no key equals the zeroed entry of a row never
// drawn. With them goes the generation of the maps and tiles.
static_assert(plane1_scroll_x_register == plane_order_register + 2 &&
              plane2_scroll_y_register == plane_order_register + 5);
constexpr uint64_t plane_order_bits = plane2_front_bit;
constexpr uint64_t scroll_bits = uint64_t{0xFFFFFFFF} << 16;
constexpr unsigned background_shift = 48;
constexpr unsigned shown_shift = 56;
constexpr uint64_t drawn_bit = uint64_t{1} << 63;

struct LineInputs {
    uint64_t registers;
    uint32_t generation;
};

// The inputs each row was last drawn from (registers 0 for a row not drawn
// yet), apart from the codes it was drawn into: every visible line reads
// its key, and the keys of all rows fit in a few cache lines that the
// codes would otherwise spread over their own.
extern LineInputs cached_inputs[visible_lines];
// The codes of the picture's columns of each row as it was drawn.
extern uint8_t cached_codes[visible_lines][screen_width];

// The bits of the inputs that hold for a whole pass: the show settings and
// the drawn bit.
extern uint64_t line_cache_pass_bits;

// Gathered in a register rather than field by field, since the compare
// follows at once: one load of the eight bytes from the plane order
// register on, masked to the bit and bytes the rows depend on. Read by the
// scanline clock, which runs only while the memory is allocated, in
// low_memory_bytes.
inline LineInputs current_line_inputs() {
    uint64_t order_and_scroll;
    std::memcpy(&order_and_scroll, low_memory_bytes + plane_order_register, sizeof order_and_scroll);
    uint64_t registers = line_cache_pass_bits | (order_and_scroll & (plane_order_bits | scroll_bits)) |
                         uint64_t{low_memory_bytes[background_register]} << background_shift;
    return {registers, video_memory_generation};
}

// Writes row y back from its entry, which was drawn from these inputs:
// all of it, or only the groups of columns in row_groups_written.
void restore_cached_line(uint32_t y, LineInputs inputs);
void restore_cached_groups(uint32_t y, LineInputs inputs);
// Draws row y (clear_line and the planes) and keeps it with these inputs.
void draw_and_keep_line(uint32_t y, LineInputs inputs);

// Entries drawn since the start of the process (draw_and_keep_line counts
// them; 64 bits never wrap): while the count stays, no entry changes.
extern uint64_t entries_drawn;

// Whether row y's entry was drawn from these inputs.
inline bool entry_drawn_from(uint32_t y, LineInputs inputs) {
    const LineInputs& c = cached_inputs[y];
    return c.registers == inputs.registers && c.generation == inputs.generation;
}

// A row drawn or written back from the same entry, in this pass or an
// earlier one, with nothing else written over it since (every other writer
// clears the row's mark, video.h), already holds every byte a write-back
// would write: its entry has not changed since, since only
// draw_and_keep_line changes it, and that sets the mark again.
inline bool row_holds_entry(uint32_t y, LineInputs inputs) {
    return entry_drawn_from(y, inputs) && row_states[y] == RowState::holds_entry;
}

// Row y, the raster line, written back from the cache when it was last
// drawn from the same inputs (current_line_inputs()) and does not hold its
// entry already, else drawn (clear_line and the planes) and kept. A row
// that holds its entry but in some groups of columns (the sprites') needs
// only those written back.
inline void draw_cached_line(uint32_t y, LineInputs inputs) {
    if (!entry_drawn_from(y, inputs)) return draw_and_keep_line(y, inputs);
    RowState state = row_states[y];
    if (state == RowState::holds_entry) return;
    if (state == RowState::holds_entry_but_groups)
        restore_cached_groups(y, inputs);
    else
        restore_cached_line(y, inputs);
}

// Rows [first, end) of the picture, each as draw_cached_line draws it with
// the raster on it, for advances made together with nothing run between
// them (so these inputs hold for all of them).
void draw_cached_lines(uint32_t first, uint32_t end, LineInputs inputs);
