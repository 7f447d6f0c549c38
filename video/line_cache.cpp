// The rows the scanline clock drew, kept with everything they were drawn
// from, so that a row whose inputs have not changed since is written back
// instead of drawn again. A visible row is clear_line followed by the two
// planes; its bytes (all 256 columns of line_screen and priority_buffer)
// depend on the raster line, the scroll registers, bit 7 of the plane
// order register, the background register, the two show settings, and the
// maps and tiles. The first six are compared byte for byte; the maps and
// tiles are stood for by video_memory_generation, which changes whenever
// they may have changed. So a row written back is byte for byte the row a
// new drawing would give.
//
// Only the picture's columns are kept: the planes are drawn into those
// columns alone, so the others hold what clear_line puts there, which the
// background register in the key tells.
#include <cstring>

#include "core/machine.h"
#include "timing/timing.h"
#include "video/video.h"

uint32_t video_memory_generation = 0;
bool line_cache_enabled = false;

namespace {

constexpr uint32_t video_memory_size = video_memory_end - video_memory_start;

constexpr unsigned scroll_shift = 0;
constexpr unsigned plane_order_shift = 32;
constexpr unsigned background_shift = 40;
constexpr unsigned shown_shift = 48;
constexpr uint64_t drawn_bit = uint64_t{1} << 63;

struct CachedLine {
    uint64_t registers;   // 0 for a row not drawn yet
    uint32_t generation;
    uint8_t screen[screen_width];
    uint8_t depth[screen_width];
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

// Gathered in a register rather than field by field, since the compare
// follows at once.
LineInputs current_line_inputs() {
    uint32_t scroll;
    std::memcpy(&scroll, low_memory + plane1_scroll_x_register, sizeof scroll);
    uint64_t shown = (settings.show_plane1 != 0 ? 1 : 0) | (settings.show_plane2 != 0 ? 2 : 0);
    uint64_t registers = drawn_bit | uint64_t{scroll} << scroll_shift |
                         uint64_t(low_memory[plane_order_register] & plane2_front_bit) << plane_order_shift |
                         uint64_t{low_memory[background_register]} << background_shift | shown << shown_shift;
    return {registers, video_memory_generation};
}

bool restore_cached_line(uint32_t y, LineInputs inputs) {
    const CachedLine& c = cached_lines[y];
    if (c.registers != inputs.registers || c.generation != inputs.generation) return false;
    uint8_t* screen = line_screen + y * line_pitch;
    uint8_t* depth = priority_buffer + y * line_pitch;
    std::memcpy(screen, c.screen, screen_width);
    std::memcpy(depth, c.depth, screen_width);
    uint8_t code = background_fill_code(static_cast<uint8_t>(inputs.registers >> background_shift));
    std::memset(screen + screen_width, code, line_pitch - screen_width);
    std::memset(depth + screen_width, priority_background, line_pitch - screen_width);
    return true;
}

void store_cached_line(uint32_t y, LineInputs inputs) {
    CachedLine& c = cached_lines[y];
    c.registers = inputs.registers;
    c.generation = inputs.generation;
    std::memcpy(c.screen, line_screen + y * line_pitch, screen_width);
    std::memcpy(c.depth, priority_buffer + y * line_pitch, screen_width);
}
