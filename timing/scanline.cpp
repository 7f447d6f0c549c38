// The scanline clock: time is counted in executed instructions. Every 16th
// tick advances the raster by one line and, on a visible line, draws that
// line's background and scroll planes just in time, so that register changes
// between lines take effect from the next line on.
#include "core/machine.h"
#include "timing/timing.h"
#include "video/video.h"

constexpr uint8_t visible_line_bit = 0x40;   // of the video status register
constexpr uint8_t plane2_front_bit = 0x80;   // of the plane order register

uint32_t tick_counter = 0;

// Only the picture's columns: the columns of line_screen to the right of
// them never reach a picture (convert_frame reads columns 0-159, and a
// sprite pixel there writes and compares only its own column), so leaving
// the planes out of them changes no output.
static void draw_plane(int plane) {
    int32_t shown = plane == 1 ? settings.show_plane1 : settings.show_plane2;
    if (shown != 0) render_plane_line(plane, screen_width);
}

// The back plane is drawn first; the priority values let the front plane win
// wherever it has an opaque pixel.
void draw_planes() {
    if (low_memory[plane_order_register] & plane2_front_bit) {
        plane1_priority = priority_back_plane;
        plane2_priority = priority_front_plane;
        draw_plane(1);
        draw_plane(2);
    } else {
        plane1_priority = priority_front_plane;
        plane2_priority = priority_back_plane;
        draw_plane(2);
        draw_plane(1);
    }
}

void advance_line() {
    uint8_t line = low_memory[raster_register];
    if (line >= visible_lines) {
        low_memory[video_status_register] &= static_cast<uint8_t>(~visible_line_bit);
    } else {
        low_memory[video_status_register] |= visible_line_bit;
        clear_line();
        draw_planes();
    }
    low_memory[raster_register] = static_cast<uint8_t>((line + 1) % lines_per_frame);
    // Two counters in the sound processor's memory, which is not emulated:
    // they move once per line for the cartridge program that reads them.
    ++low_memory[sound_counter_a];
    ++low_memory[sound_counter_b];
}
