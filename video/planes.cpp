// The two tiled scroll planes, drawn one raster line at a time by the
// scanline clock into line_screen and priority_buffer. Both planes go
// through one procedure; they differ only in their registers, map, colour
// codes and priority value.
#include <cstring>

#include "core/machine.h"
#include "timing/timing.h"
#include "video/video.h"

constexpr uint8_t background_on_bit = 0x80;  // of the background register
constexpr uint8_t background_code = 0xC0;    // + colour number 0-7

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

static uint16_t read_word(uint32_t address) {
    return static_cast<uint16_t>(low_memory[address] | low_memory[address + 1] << 8);
}

void clear_line() {
    uint32_t y = low_memory[raster_register];
    uint8_t background = low_memory[background_register];
    uint8_t code = (background & background_on_bit) ? static_cast<uint8_t>(background_code | (background & 7)) : 0;
    std::memset(line_screen + y * line_pitch, code, line_pitch);
    std::memset(priority_buffer + y * line_pitch, priority_background, line_pitch);
}

void render_plane_line(int plane) {
    const PlaneLayout& p = plane == 1 ? plane1_layout : plane2_layout;
    uint32_t y = low_memory[raster_register];
    uint8_t v = static_cast<uint8_t>(low_memory[p.scroll_y_register] + y);   // map line, wraps at 256
    uint32_t map_row = v / 8;
    uint32_t tile_row = v % 8;
    uint8_t scroll_x = low_memory[p.scroll_x_register];
    uint8_t priority = *p.priority;
    uint8_t* screen = line_screen + y * line_pitch;
    uint8_t* depth = priority_buffer + y * line_pitch;

    for (uint32_t col = 0; col < map_columns; ++col) {
        uint16_t entry = read_word(p.map + map_row * map_row_size + 2 * col);
        uint32_t tile = tile_memory + tile_size * (entry & tile_number_mask);
        uint16_t pixels = read_word(tile + ((entry & vertical_flip_bit) ? 14 - 2 * tile_row : 2 * tile_row));
        bool mirrored = (entry & horizontal_flip_bit) != 0;
        uint8_t code = static_cast<uint8_t>(p.code_base + 4 * ((entry >> palette_shift) & palette_mask));
        uint32_t base_x = 8 * col - scroll_x + 256;
        for (unsigned k = 0; k < 8; ++k) {
            // Unflipped, the leftmost pixel is in bits 15-14 of the row word.
            unsigned shift = mirrored ? 2 * k : 14 - 2 * k;
            uint8_t value = (pixels >> shift) & 3;
            if (value == 0) continue;
            uint32_t x = (base_x + k) % line_pitch;
            if (depth[x] < priority) {
                screen[x] = static_cast<uint8_t>(code + value);
                depth[x] = priority;
            }
        }
    }
}
