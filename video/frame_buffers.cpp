// The indexed picture and its priority buffer, 256 rows of 256 bytes each,
// and the window fill that paints everything outside the window rectangle.
#include <algorithm>
#include <iterator>
#include <cstring>
#include <new>

#include "core/machine.h"
#include "video/lanes.h"
#include "video/video.h"

uint8_t* line_screen = nullptr;
uint8_t* priority_buffer = nullptr;
RowState row_states[frame_buffer_rows];
uint8_t row_fill_codes[frame_buffer_rows];
uint16_t row_groups_written[frame_buffer_rows];
bool row_unwritten_since_conversion[frame_buffer_rows];

void frame_buffers_written() {
    std::fill(std::begin(row_states), std::end(row_states), RowState::unknown);
    std::fill(std::begin(row_unwritten_since_conversion), std::end(row_unwritten_since_conversion), false);
}

// Both buffers start zeroed, so nothing ever reads undefined bytes.
static uint8_t* alloc_frame_buffer() {
    return new (std::align_val_t{frame_buffer_alignment}, std::nothrow) uint8_t[frame_buffer_size]();
}

static void free_frame_buffer(uint8_t* buffer) {
    ::operator delete[](buffer, std::align_val_t{frame_buffer_alignment});
}

bool alloc_frame_buffers() {
    free_frame_buffers();
    frame_buffers_written();
    line_screen = alloc_frame_buffer();
    if (!line_screen) return false;
    priority_buffer = alloc_frame_buffer();
    return priority_buffer != nullptr;
}

void clear_frame_buffer() {
    frame_buffers_written();
    std::memset(line_screen, 0, frame_buffer_size);
}

void free_frame_buffers() {
    free_frame_buffer(line_screen);
    free_frame_buffer(priority_buffer);
    line_screen = priority_buffer = nullptr;
}

void clear_priority_buffer() {
    std::memset(priority_buffer, 0, frame_buffer_size);
    std::fill(std::begin(row_states), std::end(row_states), RowState::priorities_zero);
}

// None outside a plain pass.
bool priority_row_owed[frame_buffer_rows] = {};

void defer_priority_clear() { std::fill(std::begin(priority_row_owed), std::end(priority_row_owed), true); }

// The owed rows (after a whole frame, rows 151-255) not known to be 0
// already: most of them were cleared at the end of the last pass and
// nothing has written them since (each writer makes its rows unknown), so
// the zeros written are the same either way. Sixteen rows are looked at
// together first: a group with no such row (most of 152-255) is passed
// over at once.
void finish_priority_clear() {
    static_assert(sizeof(bool) == 1 && sizeof(RowState) == 1 && frame_buffer_rows % lane_count == 0);
    const Lanes zero_state = Lanes{} + static_cast<uint8_t>(RowState::priorities_zero);
    for (unsigned first = 0; first < frame_buffer_rows; first += lane_count) {
        Lanes owed, states;
        std::memcpy(&owed, priority_row_owed + first, sizeof owed);
        std::memcpy(&states, row_states + first, sizeof states);
        if (lanes_zero(owed & ~(states == zero_state))) continue;
        for (unsigned y = first; y < first + lane_count; ++y)
            if (priority_row_owed[y] && row_states[y] != RowState::priorities_zero) {
                std::memset(priority_row(y), 0, line_pitch);
                row_states[y] = RowState::priorities_zero;
            }
    }
    std::fill(std::begin(priority_row_owed), std::end(priority_row_owed), false);
}

// Columns [from, to) of row y. Row and columns stay below 256, inside the
// 256-byte row.
static void fill_row(unsigned y, unsigned from, unsigned to, uint8_t code) {
    if (from >= to) return;
    row_written(y);
    std::memset(screen_row(y) + from, code, to - from);
}

// The window registers are edges: left and top are the first column and
// line inside, right and bottom the first column and line after it.
// Priorities are ignored and the priority buffer is left alone.
struct WindowFill {
    unsigned left, top, right, bottom;
    uint8_t code;
};

static WindowFill window_fill() {
    return {low_memory[window_left_register], low_memory[window_top_register], low_memory[window_right_register],
            low_memory[window_bottom_register],
            static_cast<uint8_t>(0xC0 | (low_memory[window_colour_register] & 7))};
}

void fill_outside_window() {
    WindowFill w = window_fill();
    for (unsigned y = 0; y < w.top; ++y) fill_row(y, 0, screen_width, w.code);
    for (unsigned y = w.top; y < w.bottom; ++y) {
        fill_row(y, 0, w.left, w.code);
        fill_row(y, w.right, screen_width, w.code);
    }
    for (unsigned y = w.bottom; y < screen_height; ++y) fill_row(y, 0, screen_width, w.code);
}

// The same fill for one row only, as the whole fill leaves it.
void fill_outside_window_row(unsigned y) {
    WindowFill w = window_fill();
    if (y < w.top || y >= w.bottom) {
        fill_row(y, 0, screen_width, w.code);
    } else {
        fill_row(y, 0, w.left, w.code);
        fill_row(y, w.right, screen_width, w.code);
    }
}
