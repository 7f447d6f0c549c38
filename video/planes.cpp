// The two tiled scroll planes, drawn one raster line at a time by the
// scanline clock into line_screen and priority_buffer. Both planes go
// through one procedure; they differ only in their registers, map, colour
// codes and priority value.
#include <cstring>

#include "core/machine.h"
#include "timing/timing.h"
#include "video/lanes.h"
#include "video/video.h"

// Map entry bits.
constexpr uint16_t tile_number_mask = 0x01FF;
constexpr unsigned palette_shift = 9;
constexpr uint16_t palette_mask = 0x0F;
constexpr uint16_t vertical_flip_bit = 0x4000;
constexpr uint16_t horizontal_flip_bit = 0x8000;

constexpr uint32_t tile_size = 16;
constexpr uint32_t map_row_size = 64;        // 32 entries of 2 bytes
constexpr unsigned map_columns = 32;

uint8_t plane1_priority = priority_front_plane;
uint8_t plane2_priority = priority_back_plane;

struct PlaneLayout {
    uint32_t scroll_x_register;
    uint32_t scroll_y_register;
    uint32_t map;
    uint8_t code_base;
    const uint8_t* priority;
};

static const PlaneLayout plane1_layout = {plane1_scroll_x_register, plane1_scroll_y_register, plane1_map, 64,
                                          &plane1_priority};
static const PlaneLayout plane2_layout = {plane2_scroll_x_register, plane2_scroll_y_register, plane2_map, 128,
                                          &plane2_priority};

static uint16_t read_word(uint32_t address) { return load16(low_memory + address); }

void clear_line() { clear_row(low_memory[raster_register], background_fill_code(low_memory[background_register])); }

void fill_row_with_background(unsigned y, uint8_t code) {
    row_unwritten_since_conversion[y] = false;
    std::memset(screen_row(y), code, line_pitch);
    std::memset(priority_row(y), priority_background, line_pitch);
    row_states[y] = RowState::holds_fill;
    row_fill_codes[y] = code;
}

namespace {

constexpr uint64_t every_byte = 0x0101010101010101;

// The eight colour codes of one map entry on tile row `tile_row`, leftmost
// first, 0 where the pixel is transparent (an opaque code is at least 65).
uint64_t tile_colours(uint16_t entry, uint32_t tile_row, uint8_t code_base) {
    // The flips are masks rather than branches: the bits change from entry
    // to entry. 7 - row is row ^ 7 for rows 0-7, and a mirrored row is the
    // eight pixel bytes in reverse order.
    uint32_t row = tile_row ^ (7 & -uint32_t{(entry & vertical_flip_bit) != 0});
    uint64_t values = tile_row_pixels(read_word(tile_memory + tile_size * (entry & tile_number_mask) + 2 * row));
    uint64_t mirror = -uint64_t{(entry & horizontal_flip_bit) != 0};
    values = (values & ~mirror) | (__builtin_bswap64(values) & mirror);
    uint64_t opaque = ((values | values >> 1) & every_byte) * 0xFF;
    uint8_t code = static_cast<uint8_t>(code_base + 4 * ((entry >> palette_shift) & palette_mask));
    return (values + code * every_byte) & opaque;
}

}  // namespace

// The tiles under the columns are turned into colour codes first (the row
// of tiles from the one under column 0, whose first pixel column is
// `offset`), then blended into the line 16 columns at a time: a pixel goes
// in where it is opaque and the stored priority is smaller.
void render_plane_line(int plane, unsigned columns) {
    const PlaneLayout& p = plane == 1 ? plane1_layout : plane2_layout;
    uint32_t y = low_memory[raster_register];
    uint8_t v = static_cast<uint8_t>(low_memory[p.scroll_y_register] + y);   // map line, wraps at 256
    uint32_t map_row = p.map + (v / 8) * map_row_size;
    uint32_t tile_row = v % 8;
    uint8_t scroll_x = low_memory[p.scroll_x_register];
    uint32_t first_column = scroll_x / 8;
    uint32_t offset = scroll_x % 8;

    uint8_t colours[line_pitch + 8];
    uint32_t tiles = (offset + columns + 7) / 8;
    // Runs of one map entry are common (an empty area, a fill); an entry
    // like the one before has its colours on this tile row already.
    uint32_t last_entry = 0x10000;   // no entry
    uint64_t eight = 0;
    for (uint32_t j = 0; j < tiles; ++j) {
        uint16_t entry = read_word(map_row + 2 * ((first_column + j) % map_columns));
        if (entry != last_entry) eight = tile_colours(entry, tile_row, p.code_base);
        last_entry = entry;
        std::memcpy(colours + 8 * j, &eight, 8);
    }

    row_written(y);
    uint8_t* screen = screen_row(y);
    uint8_t* depth = priority_row(y);
    Lanes priority = Lanes{} + *p.priority;
    for (unsigned x = 0; x < columns; x += lane_count) {
        Lanes colour = load_lanes(colours + offset + x);
        Lanes stored = load_lanes(depth + x);
        Lanes take = (Lanes)((colour != 0) & (stored < priority));
        store_lanes(screen + x, (load_lanes(screen + x) & ~take) | (colour & take));
        store_lanes(depth + x, (stored & ~take) | (priority & take));
    }
}
