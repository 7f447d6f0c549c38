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
// Only the colour codes of the picture's columns are kept. The planes are
// drawn into those columns alone, so the others hold what clear_line puts
// there, which the background register in the key tells. And the priority
// of every column follows from its code: clear_line gives priority 1 with
// code 0 or a background code (192-199), and a plane pixel over it gives
// its plane's priority with an opaque code of that plane (65-127 plane 1,
// 129-191 plane 2), the front plane's over the back plane's.
#include <algorithm>
#include <cstring>

#include "core/machine.h"
#include "timing/timing.h"
#include "video/line_cache.h"

uint32_t video_memory_generation = 0;
bool line_cache_enabled = false;
LineInputs cached_inputs[visible_lines];
uint8_t cached_codes[visible_lines][screen_width];
uint64_t line_cache_pass_bits = 0;
uint64_t entries_drawn = 0;

namespace {

constexpr uint32_t video_memory_size = video_memory_end - video_memory_start;

// 16 columns at a time.
typedef int8_t SignedLanes __attribute__((vector_size(16)));
constexpr unsigned lane_count = sizeof(SignedLanes);
static_assert(screen_width % lane_count == 0);

// The maps and tiles as they were at the last check.
uint8_t seen_video_memory[video_memory_size];

}  // namespace

void note_video_memory_write() { ++video_memory_generation; }

// Writers that bypass the bus between two passes (tests, a debugger's
// edits, a restored snapshot) are found by comparing with the copy.
static void check_video_memory() {
    const uint8_t* now = low_memory + video_memory_start;
    if (std::memcmp(seen_video_memory, now, video_memory_size) == 0) return;
    std::memcpy(seen_video_memory, now, video_memory_size);
    note_video_memory_write();
}

// A pass without the cache leaves the check to the next pass with it: the
// check compares with the copy of the last one, so it finds every change
// made since, in the passes between too, and until then no entry is drawn
// or written back. (Their bus writes also change the generation; the
// check may then change it once more, which costs only redrawn rows.)
void start_line_cache_pass(bool watched) {
    uint64_t shown = (settings.show_plane1 != 0 ? 1 : 0) | (settings.show_plane2 != 0 ? 2 : 0);
    line_cache_pass_bits = drawn_bit | shown << shown_shift;
    line_cache_enabled = !watched && shown != 0;
    if (line_cache_enabled) check_video_memory();
}

namespace {

// The lanes restore_cached_line turns codes into priorities with, by bit 7
// of the plane order register (plane 2 in front): each plane's priority,
// and plane 2's XORed with the background's, so that one XOR of the mask
// of the codes outside plane 2 gives the background's priority there and
// plane 2's inside it. A look-up of the three, rather than selects and
// broadcasts on every row.
struct PriorityLanes {
    SignedLanes plane1, plane2, plane2_to_background;
};

constexpr PriorityLanes make_priority_lanes(int8_t priority1, int8_t priority2) {
    SignedLanes p1 = SignedLanes{} + priority1;
    SignedLanes p2 = SignedLanes{} + priority2;
    return {p1, p2, p2 ^ int8_t{priority_background}};
}

const PriorityLanes priority_lanes[2] = {make_priority_lanes(priority_front_plane, priority_back_plane),
                                         make_priority_lanes(priority_back_plane, priority_front_plane)};
static_assert(plane2_front_bit == 0x80);

}  // namespace

// Both plane priorities hold the background's bit, so that a plane's
// priority ORed over the background's is the plane's.
static_assert((priority_back_plane & priority_background) == priority_background &&
              (priority_front_plane & priority_background) == priority_background);

namespace {

// A write-back of row y from its entry, drawn from `inputs`: the row's
// buffers, the entry's codes, the priorities and the fill of the columns
// outside the picture. Either write-back leaves the row holding its entry.
struct WriteBack {
    const uint8_t* codes;
    uint8_t* screen;
    uint8_t* depth;
    const PriorityLanes& lanes;
    uint8_t fill;

    WriteBack(uint32_t y, LineInputs inputs)
        : codes(cached_codes[y]),
          screen(screen_row(y)),
          depth(priority_row(y)),
          lanes(priority_lanes[(inputs.registers & plane_order_bits) != 0]),
          fill(background_fill_code(static_cast<uint8_t>(inputs.registers >> background_shift))) {
        row_states[y] = RowState::holds_entry;
        row_unwritten_since_conversion[y] = false;
    }

    // Columns x to x + 15 (in the picture) from the entry's codes.
    void picture_lanes(unsigned x) const {
        SignedLanes code;
        std::memcpy(&code, codes + x, sizeof code);
        std::memcpy(screen + x, &code, sizeof code);
        // As signed bytes the codes of plane 1 are 64 and above, those of
        // plane 2 below -64, and 0 and the background codes in between.
        // Outside plane 2 the XOR turns its priority into the background's,
        // and plane 1's ORed over that is plane 1's.
        SignedLanes in_plane1 = code >= SignedLanes{} + int8_t{64};
        SignedLanes outside_plane2 = code >= SignedLanes{} + int8_t{-64};
        SignedLanes p = (in_plane1 & lanes.plane1) | (lanes.plane2 ^ (outside_plane2 & lanes.plane2_to_background));
        std::memcpy(depth + x, &p, sizeof p);
    }

    // Columns x to x + count - 1 outside the picture: the fill.
    void outside_columns(unsigned x, unsigned count) const {
        std::memset(screen + x, fill, count);
        std::memset(depth + x, priority_background, count);
    }
};

}  // namespace

void restore_cached_line(uint32_t y, LineInputs inputs) {
    WriteBack w(y, inputs);
    for (unsigned x = 0; x < screen_width; x += lane_count) w.picture_lanes(x);
    w.outside_columns(screen_width, line_pitch - screen_width);
}

// Only the groups written since the row held its entry: the others hold
// their bytes of it already.
void restore_cached_groups(uint32_t y, LineInputs inputs) {
    static_assert(column_group_width == lane_count && screen_width % column_group_width == 0);
    WriteBack w(y, inputs);
    for (unsigned groups = row_groups_written[y]; groups != 0; groups &= groups - 1) {
        unsigned x = column_group_width * static_cast<unsigned>(__builtin_ctz(groups));
        if (x < screen_width)
            w.picture_lanes(x);
        else
            w.outside_columns(x, column_group_width);
    }
}

void draw_and_keep_line(uint32_t y, LineInputs inputs) {
    clear_line();
    draw_planes();
    ++entries_drawn;
    cached_inputs[y] = inputs;
    std::memcpy(cached_codes[y], screen_row(y), screen_width);
    row_states[y] = RowState::holds_entry;
}

namespace {

// Rows [first, end) whose entries were all drawn from these inputs, as the
// last draw_cached_lines left them, true while entries_drawn is still
// `drawn`: the entries change only when one is drawn.
struct EntriesFrom {
    uint64_t drawn;
    LineInputs inputs;
    uint32_t first, end;
};
EntriesFrom entries_from{UINT64_MAX, {}, 0, 0};

bool same_inputs(LineInputs a, LineInputs b) { return a.registers == b.registers && a.generation == b.generation; }

// Whether rows y to y + 15 all hold their entries, by the rows' marks alone.
bool sixteen_hold_entries(uint32_t y) {
    static_assert(sizeof(RowState) == 1);
    SignedLanes states;
    std::memcpy(&states, row_states + y, sizeof states);
    SignedLanes others = states ^ (SignedLanes{} + static_cast<int8_t>(RowState::holds_entry));
    uint64_t halves[2];
    std::memcpy(halves, &others, sizeof halves);
    return (halves[0] | halves[1]) == 0;
}

}  // namespace

// A run inside rows known to hold entries of these inputs tests only each
// row's mark (the idle-loop watch's runs cover much the same rows frame
// after frame), sixteen marks at a time first: a group whose rows all hold
// their entries is passed over at once, and the others are taken row by
// row, in the same order (a row's drawing or write-back changes only its
// own mark). After the run every row of it has an entry of the inputs,
// matched or drawn, so the rows known grow by it.
void draw_cached_lines(uint32_t first, uint32_t end, LineInputs inputs) {
    EntriesFrom& known = entries_from;
    bool valid = known.drawn == entries_drawn && same_inputs(known.inputs, inputs);
    if (valid && first >= known.first && end <= known.end) {
        uint32_t y = first;
        while (y < end) {
            uint32_t group_end = std::min(end, y + lane_count);
            if (group_end - y == lane_count && sixteen_hold_entries(y)) {
                y = group_end;
                continue;
            }
            for (; y < group_end; ++y) {
                if (row_states[y] == RowState::holds_entry) continue;
                low_memory[raster_register] = static_cast<uint8_t>(y);
                draw_cached_line(y, inputs);
            }
        }
        return;
    }
    for (uint32_t y = first; y < end; ++y) {
        if (row_holds_entry(y, inputs)) continue;
        low_memory[raster_register] = static_cast<uint8_t>(y);
        draw_cached_line(y, inputs);
    }
    // The rows known before still hold entries of the inputs if no entry
    // was drawn in between; the union is one range if the two meet.
    if (valid && first <= known.end && end >= known.first) {
        known.first = std::min(known.first, first);
        known.end = std::max(known.end, end);
    } else {
        known.first = first;
        known.end = end;
    }
    known.drawn = entries_drawn;
    known.inputs = inputs;
}
