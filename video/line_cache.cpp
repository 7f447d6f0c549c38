// The rows the scanline clock drew, kept with everything they were drawn
// from, so that a row whose inputs have not changed since is copied back
// instead of drawn again. A visible row is clear_line followed by the two
// planes; its bytes (all 256 columns of line_screen and priority_buffer)
// depend on the raster line, the scroll registers, bit 7 of the plane
// order register, the background register, the two show settings, and the
// maps and tiles. The first six are compared byte for byte; the maps and
// tiles are stood for by video_memory_generation, which changes whenever
// they may have changed. So a copied row is byte for byte the row a new
// drawing would give.
#include <cstring>

#include "core/machine.h"
#include "timing/timing.h"
#include "video/video.h"

uint32_t video_memory_generation = 0;
bool line_cache_enabled = false;

namespace {

constexpr uint32_t video_memory_size = video_memory_end - video_memory_start;

struct CachedLine {
    bool valid;
    LineInputs inputs;
    uint8_t screen[line_pitch];
    uint8_t depth[line_pitch];
};

CachedLine cached_lines[visible_lines];

// The maps and tiles as they were at the last check.
uint8_t seen_video_memory[video_memory_size];

}  // namespace

void note_video_memory_write() { ++video_memory_generation; }

// Writers that bypass the bus between two passes (tests, a debugger's
// edits, a restored snapshot) are found by comparing with the copy.
void check_video_memory() {
    const uint8_t* now = low_memory + video_memory_start;
    if (std::memcmp(seen_video_memory, now, video_memory_size) == 0) return;
    std::memcpy(seen_video_memory, now, video_memory_size);
    note_video_memory_write();
}

LineInputs current_line_inputs() {
    LineInputs in{};
    std::memcpy(in.scroll, low_memory + plane1_scroll_x_register, sizeof in.scroll);
    in.plane2_front = low_memory[plane_order_register] & plane2_front_bit;
    in.background = low_memory[background_register];
    in.shown = static_cast<uint8_t>((settings.show_plane1 != 0 ? 1 : 0) | (settings.show_plane2 != 0 ? 2 : 0));
    in.generation = video_memory_generation;
    return in;
}

bool restore_cached_line(uint32_t y, const LineInputs& inputs) {
    const CachedLine& c = cached_lines[y];
    if (!c.valid || !(c.inputs == inputs)) return false;
    std::memcpy(line_screen + y * line_pitch, c.screen, line_pitch);
    std::memcpy(priority_buffer + y * line_pitch, c.depth, line_pitch);
    return true;
}

void store_cached_line(uint32_t y, const LineInputs& inputs) {
    CachedLine& c = cached_lines[y];
    c.valid = true;
    c.inputs = inputs;
    std::memcpy(c.screen, line_screen + y * line_pitch, line_pitch);
    std::memcpy(c.depth, priority_buffer + y * line_pitch, line_pitch);
}
