// The colour table and the RGB picture: colour codes index one flat table
// of red, green, blue bytes, rebuilt from palette memory once per presented
// frame, so the conversion is a single look-up per pixel.
#include <cstring>
#include <new>

#include "core/machine.h"
#include "core/profile_hooks.h"
#include "video/lanes.h"
#include "video/video.h"

uint8_t rgb_palette[256 * 3];
uint8_t* rgb_frame = nullptr;

namespace {

constexpr unsigned layer_colour_count = 192;       // codes 0-191: sprites and planes
constexpr unsigned background_code = 192;          // codes 192-199: background/window
constexpr unsigned background_colour_count = 8;
constexpr unsigned fixed_grey_code = 200;          // codes 200-203
constexpr uint8_t fixed_greys[] = {0, 80, 160, 240};
constexpr uint8_t negative_display_bit = 0x80;

void set_entry(unsigned n, uint8_t red, uint8_t green, uint8_t blue) {
    rgb_palette[3 * n] = red;
    rgb_palette[3 * n + 1] = green;
    rgb_palette[3 * n + 2] = blue;
}

// A palette word holds red in bits 0-3, green in bits 4-7 and blue in bits
// 8-11; bits 12-15 are ignored. Each 4-bit component c becomes c * 16, or
// 255 - c * 16 in negative display.
void set_from_word(unsigned n, uint32_t word_address, uint8_t invert) {
    uint8_t lo = low_memory[word_address];
    uint8_t hi = low_memory[word_address + 1];
    set_entry(n, static_cast<uint8_t>((lo << 4) ^ invert), static_cast<uint8_t>((lo & 0xF0) ^ invert),
              static_cast<uint8_t>((hi << 4) ^ invert));
}

}  // namespace

void free_rgb_frame() {
    delete[] rgb_frame;
    rgb_frame = nullptr;
}

void init_palette() {
    for (unsigned i = 0; i < 4; ++i)
        set_entry(fixed_grey_code + i, fixed_greys[i], fixed_greys[i], fixed_greys[i]);
}

namespace {

// What build_palette last wrote into rgb_palette and what from. A build
// reads only the colour mode, the negative bit and palette memory
// (0x8200-0x83FF), and writes the same bytes for the same values of them;
// so while these and the table itself are as they were after the last
// build, a new one would write the bytes the table holds already.
constexpr uint32_t palette_memory_size = 0x200;

struct Built {
    bool valid;
    int32_t colour_mode;
    uint8_t invert;
    uint8_t memory[palette_memory_size];
    uint8_t table[sizeof rgb_palette];
};
Built built;

}  // namespace

void build_palette() {
    // 255 - v equals v ^ 0xFF for a byte, which turns every component negative.
    uint8_t invert = (low_memory[window_colour_register] & negative_display_bit) ? 0xFF : 0x00;
    const uint8_t* memory = low_memory + palette_memory;
    if (built.valid && built.colour_mode == settings.colour_mode && built.invert == invert &&
        std::memcmp(built.memory, memory, palette_memory_size) == 0 &&
        std::memcmp(built.table, rgb_palette, sizeof rgb_palette) == 0)
        return;
    if (settings.colour_mode == 0) {
        // Monochrome: a grey ramp by pixel value; palette memory, the negative
        // bit and entries 192-255 are left alone.
        for (unsigned n = 0; n < layer_colour_count; ++n) {
            uint8_t grey = static_cast<uint8_t>((n % 4) * 64);
            set_entry(n, grey, grey, grey);
        }
    } else {
        for (unsigned n = 0; n < layer_colour_count; ++n) set_from_word(n, palette_memory + 2 * n, invert);
        for (unsigned n = 0; n < background_colour_count; ++n)
            set_from_word(background_code + n, background_palette_memory + 2 * n, invert);
    }
    built.valid = true;
    built.colour_mode = settings.colour_mode;
    built.invert = invert;
    std::memcpy(built.memory, memory, palette_memory_size);
    std::memcpy(built.table, rgb_palette, sizeof rgb_palette);
}

namespace {

// What the picture in rgb_frame was converted from: the shown part of
// line_screen and rgb_palette, with the pixel table made from it. Only convert_frame and convert_row write
// rgb_frame, and convert_row forgets the note, so while it is valid a row
// whose codes and table are unchanged already holds its pixels there.
struct Converted {
    bool valid;
    uint8_t palette[sizeof rgb_palette];   // rgb_palette then
    uint32_t pixel_of[256];
    alignas(lane_count) uint8_t rows[screen_height][screen_width];
};
Converted converted;

}  // namespace

static_assert(screen_width % lane_count == 0);

// Whether the picture's columns of a row are the codes kept for it: their
// differences ORed together. Inline, as every row of every conversion is
// compared.
static bool same_codes(const uint8_t* kept, const uint8_t* row) {
    Lanes differ{};
    for (unsigned x = 0; x < screen_width; x += lane_count) differ |= load_lanes(kept + x) ^ load_lanes(row + x);
    return lanes_zero(differ);
}

// Whether the 16 columns from x on are the codes kept for them.
static bool same_lanes(const uint8_t* kept, const uint8_t* row, unsigned x) {
    return lanes_zero(load_lanes(kept + x) ^ load_lanes(row + x));
}

// Columns [from, to) of a row through the pixel table into its pixels
// `out`: 4-byte stores that the next column's store overlaps, and the last
// column's three bytes alone, so that no byte outside the columns' pixels
// is written.
static void convert_columns(const uint32_t* pixel_of, const uint8_t* row, uint8_t* out, unsigned from,
                            unsigned to) {
    unsigned last = to - 1;
    for (unsigned x = from; x < last; ++x) std::memcpy(out + 3 * x, &pixel_of[row[x]], 4);
    std::memcpy(out + 3 * last, &pixel_of[row[last]], 3);
}

bool alloc_rgb_frame() {
    converted.valid = false;
    rgb_frame = new (std::nothrow) uint8_t[rgb_frame_size]();
    return rgb_frame != nullptr;
}

// The picture through a table of whole pixels: each entry is the blue,
// green and red bytes of one code in the order of rgb_frame plus a fourth
// byte (convert_columns). Rows that are the same as at the last conversion
// are left as they are; of a row that changed with the same table only the
// columns from the first to the last group of 16 that changed are
// converted, since the others hold the pixels of their kept codes already.
// A row unwritten since it was kept (video.h) is the same without a compare.
void convert_frame() {
    if (profile_hooks.run_frame) return;   // the profile converts each line as it draws it
    convert_whole_frame();
}

void convert_whole_frame() {
    build_palette();
    // The pixel table follows from rgb_palette alone.
    bool same_table = converted.valid && std::memcmp(converted.palette, rgb_palette, sizeof rgb_palette) == 0;
    if (!same_table) {
        for (unsigned n = 0; n < 256; ++n) {
            const uint8_t* entry = rgb_palette + 3 * n;
            converted.pixel_of[n] = entry[2] | uint32_t{entry[1]} << 8 | uint32_t{entry[0]} << 16;
        }
        std::memcpy(converted.palette, rgb_palette, sizeof rgb_palette);
    }
    converted.valid = true;
    const uint32_t* pixel_of = converted.pixel_of;
    // Eight rows' notes at a time, as one word: mostly all eight are unwritten.
    constexpr unsigned rows_at_once = 8;
    constexpr uint64_t all_unwritten = 0x0101010101010101;
    static_assert(screen_height % rows_at_once == 0 && sizeof(bool) == 1);
    for (unsigned first = 0; first < screen_height; first += rows_at_once) {
        uint64_t unwritten;
        std::memcpy(&unwritten, row_unwritten_since_conversion + first, sizeof unwritten);
        if (same_table && unwritten == all_unwritten) continue;
        for (unsigned y = first; y < first + rows_at_once; ++y) {
            if (same_table && row_unwritten_since_conversion[y]) continue;
            row_unwritten_since_conversion[y] = true;   // kept holds the row's codes from here on
            const uint8_t* row = screen_row(y);
            uint8_t* kept = converted.rows[y];
            unsigned from = 0, to = screen_width;
            if (same_table) {
                if (same_codes(kept, row)) continue;
                // Some group differs, so both scans stop at one.
                while (same_lanes(kept, row, from)) from += lane_count;
                while (same_lanes(kept, row, to - lane_count)) to -= lane_count;
            }
            std::memcpy(kept + from, row + from, to - from);
            convert_columns(pixel_of, row, rgb_frame + 3 * screen_width * y, from, to);
        }
    }
}

// One row through rgb_palette, for a profile that converts each line with
// the palette of its own time.
void convert_row(unsigned y) {
    converted.valid = false;   // rgb_frame no longer holds what convert_frame noted
    const uint8_t* row = screen_row(y);
    uint8_t* out = rgb_frame + y * screen_width * 3;
    for (unsigned x = 0; x < screen_width; ++x) {
        const uint8_t* entry = rgb_palette + 3 * row[x];
        *out++ = entry[2];
        *out++ = entry[1];
        *out++ = entry[0];
    }
}
