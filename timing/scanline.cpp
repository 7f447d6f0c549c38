// The scanline clock: time is counted in executed instructions. Every 16th
// tick advances the raster by one line and, on a visible line, draws that
// line's background and scroll planes just in time, so that register changes
// between lines take effect from the next line on.
#include <algorithm>

#include "core/machine.h"
#include "timing/timing.h"
#include "video/line_cache.h"
#include "video/video.h"

constexpr uint8_t visible_line_bit = 0x40;   // of the video status register

uint32_t tick_counter = 0;
uint32_t block_elements = 0;

// Only the picture's columns: the columns of line_screen to the right of
// them never reach a picture (convert_frame reads columns 0-159, and a
// sprite pixel there writes and compares only its own column), so leaving
// the planes out of them changes no output.
static void draw_plane(int plane) {
    int32_t shown = plane == 1 ? settings.show_plane1 : settings.show_plane2;
    if (shown != 0) render_plane_line(plane, screen_width);
}

// Both priorities by bit 7 of the plane order register (plane 2 in front):
// one look-up each rather than a test and two selects.
struct PlanePriorities {
    uint8_t plane1, plane2;
};
constexpr PlanePriorities plane_priorities[2] = {{priority_front_plane, priority_back_plane},
                                                 {priority_back_plane, priority_front_plane}};
static_assert(plane2_front_bit == 0x80);

// The plane order register as the last visible line of this clock found
// it. The plane priorities follow from it; they are set where the planes
// are drawn rather than on every visible line, which leaves them, at every
// drawing, what a setting on every visible line would (also for a profile
// that draws the planes with a clock of its own).
static uint8_t plane_order_seen = 0;

static void set_plane_priorities() {
    const PlanePriorities& p = plane_priorities[plane_order_seen >> 7];
    plane1_priority = p.plane1;
    plane2_priority = p.plane2;
}

// The back plane is drawn first; the priority values let the front plane win
// wherever it has an opaque pixel. Out of line, so that the test of
// draw_planes is all its callers hold.
[[gnu::noinline]] static void draw_shown_planes() {
    set_plane_priorities();
    if (low_memory[plane_order_register] & plane2_front_bit) {
        draw_plane(1);
        draw_plane(2);
    } else {
        draw_plane(2);
        draw_plane(1);
    }
}

// With both planes hidden nothing is drawn, and the priorities, which only
// the plane drawing reads, are set by the next call that draws.
void draw_planes() {
    if (settings.show_plane1 != 0 || settings.show_plane2 != 0) draw_shown_planes();
}

// The clock runs only while the memory is allocated, when low_memory is
// low_memory_bytes, which it reaches with no load of a pointer.
static uint8_t* const clock_memory = low_memory_bytes;

// Row y, the raster line, without the line cache and with it. Either way
// the row's 256 priorities end as a drawing writes them (written, or held
// already), so a clear the row still owes (video.h) is done by the drawing.
static void draw_line_uncached(uint32_t y) {
    priority_row_drawn(y);
    clear_row(y, background_fill_code(clock_memory[background_register]));
    draw_planes();
}

static void draw_line_cached(uint32_t y, LineInputs inputs) {
    priority_row_drawn(y);
    draw_cached_line(y, inputs);
}

// The visible lines [first, end), for advances made together (below). The
// cache's inputs are read once, since the drawing changes none of them.
static void draw_lines(uint32_t first, uint32_t end) {
    if (!line_cache_enabled) {
        for (uint32_t y = first; y < end; ++y) {
            clock_memory[raster_register] = static_cast<uint8_t>(y);
            draw_line_uncached(y);
        }
        return;
    }
    std::fill(priority_row_owed + first, priority_row_owed + end, false);
    draw_cached_lines(first, end, current_line_inputs());
}

// (line + lines) % lines_per_frame for any byte a program may have written
// there (up to 255) and steps that end at line 0 at the latest, so that one
// subtraction is enough, without a division: the raster byte is the chain
// from one line to the next.
static uint8_t line_after(unsigned line, uint32_t lines) {
    unsigned next = line + lines;
    static_assert(256 - lines_per_frame < lines_per_frame);
    if (next >= lines_per_frame) next -= lines_per_frame;
    return static_cast<uint8_t>(next);
}

// Two counters in the sound processor's memory, which is not emulated: they
// move once per line for the cartridge program that reads them.
static void step_sound_counters(uint32_t lines) {
    clock_memory[sound_counter_a] = static_cast<uint8_t>(clock_memory[sound_counter_a] + lines);
    clock_memory[sound_counter_b] = static_cast<uint8_t>(clock_memory[sound_counter_b] + lines);
}

void advance_line() {
    uint8_t line = clock_memory[raster_register];
    if (line >= visible_lines) {
        clock_memory[video_status_register] &= static_cast<uint8_t>(~visible_line_bit);
    } else {
        clock_memory[video_status_register] |= visible_line_bit;
        plane_order_seen = clock_memory[plane_order_register];
        if (!line_cache_enabled)
            draw_line_uncached(line);
        else
            draw_line_cached(line, current_line_inputs());
    }
    uint8_t next = line_after(line, 1);
    clock_memory[raster_register] = next;
    step_sound_counters(1);
    if (next == 0 || next == vblank_line) look_at_instruction_end();
}

// Between two of the advances nothing runs that reads the raster byte, the
// status bit or the counters, so a run of advances from the blank lines, or
// from visible ones, steps them once by the run's length, leaving the bytes
// the advances one by one leave. Nor does anything change what the visible
// lines are drawn from (the drawing writes only the buffers and the raster
// byte, which the line cache's inputs leave out), so the plane order and
// the cache's inputs are read once for a run.
void advance_lines(uint32_t count) {
    while (count > 0) {
        uint8_t line = clock_memory[raster_register];
        uint32_t run;
        if (line >= visible_lines) {
            // Up to line 0, from a line the clock reaches; a raster above
            // 197 (a program's) leads to a visible line at once.
            run = line < lines_per_frame ? std::min(count, uint32_t{lines_per_frame - line}) : 1;
            clock_memory[video_status_register] &= static_cast<uint8_t>(~visible_line_bit);
        } else {
            run = std::min(count, uint32_t{visible_lines - line});
            clock_memory[video_status_register] |= visible_line_bit;
            plane_order_seen = clock_memory[plane_order_register];
            draw_lines(line, line + run);
        }
        clock_memory[raster_register] = line_after(line, run);
        step_sound_counters(run);
        count -= run;
    }
}
