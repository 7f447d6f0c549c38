// Sprites, drawn once per composed frame over the finished scroll planes,
// and the per-frame composition: sprites, then the window fill.
#include <cstring>

#include "core/machine.h"
#include "core/profile_hooks.h"
#include "video/line_cache.h"
#include "video/video.h"

namespace {

constexpr unsigned sprite_count = 64;
constexpr unsigned tile_bytes = 16;

// Bits of an entry's byte 1.
constexpr uint8_t tile_high_bit = 0x01;
constexpr uint8_t vertical_chain_bit = 0x02;
constexpr uint8_t horizontal_chain_bit = 0x04;
constexpr unsigned priority_shift = 3;
constexpr uint8_t vertical_flip_bit = 0x40;
constexpr uint8_t horizontal_flip_bit = 0x80;

// Screen rows [first, end) of 0-256 that sprites are drawn into.
struct RowRange {
    unsigned first;
    unsigned end;
};

// The rows the sprites have written since the last whole drawing began,
// bit y % 64 of word y / 64.
uint64_t rows_drawn[frame_buffer_rows / 64];
// The tiles the sprites drawn by the last render_sprite_rows read, in the
// order drawn; a call draws each entry at most once.
unsigned tiles_read[sprite_count];
unsigned tiles_read_count;

const uint8_t* tile_at(unsigned tile) { return low_memory + tile_memory + tile_bytes * tile; }

// Eight pixels at a time: a byte vector and its lane-wise comparisons.
typedef uint8_t Pixels __attribute__((vector_size(8)));

Pixels load_pixels(const uint8_t* p) {
    Pixels v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void store_pixels(uint8_t* p, Pixels v) { std::memcpy(p, &v, sizeof v); }

// Eight columns of one row: a pixel goes in where it is opaque (its code is
// not 0) and the stored priority is smaller than its own.
void blend_eight(uint8_t* screen, uint8_t* depth, Pixels colour, Pixels priority) {
    Pixels stored = load_pixels(depth);
    Pixels take = (Pixels)((colour != 0) & (stored < priority));
    store_pixels(screen, (load_pixels(screen) & ~take) | (colour & take));
    store_pixels(depth, (stored & ~take) | (priority & take));
}

// The lanes of v moved up by `lanes` (1-7), 0 moving in at the bottom, and
// down by `lanes`, 0 moving in at the top (lane k is byte k of the
// little-endian word).
Pixels lanes_up(Pixels v, unsigned lanes) {
    uint64_t word;
    std::memcpy(&word, &v, sizeof word);
    word <<= 8 * lanes;
    std::memcpy(&v, &word, sizeof v);
    return v;
}

Pixels lanes_down(Pixels v, unsigned lanes) {
    uint64_t word;
    std::memcpy(&word, &v, sizeof word);
    word >>= 8 * lanes;
    std::memcpy(&v, &word, sizeof v);
    return v;
}

// Draws the rows of one 8x8 sprite at (x, y) mod 256 that fall in `rows`,
// with colour base 4 * palette and priority value p; a pixel goes in only
// over a smaller stored priority. The eight columns of a sprite row are
// eight different bytes and each pixel reads and writes only its own, so
// taking them together leaves what taking them one by one does. They are
// consecutive bytes unless they wrap at column 256: then the pixels up to
// column 255 are the top lanes of the eight columns from 248 and the others
// the bottom lanes of the eight from column 0, and the lanes moved in
// there are transparent, which write nothing.
void draw_sprite(unsigned tile, uint8_t attributes, unsigned x, unsigned y, uint8_t colour_base,
                 uint8_t p, RowRange rows) {
    tiles_read[tiles_read_count++] = tile;
    const uint8_t* tile_rows = tile_at(tile);
    uint8_t left = static_cast<uint8_t>(x);
    Pixels base = Pixels{} + colour_base;
    Pixels priority = Pixels{} + p;
    // 7 - j is j ^ 7 for rows 0-7.
    unsigned flip = (attributes & vertical_flip_bit) ? 7 : 0;
    for (unsigned j = 0; j < 8; ++j) {
        uint8_t screen_row = static_cast<uint8_t>(y + j);
        // One compare: below rows.first the difference wraps past the range.
        if (screen_row - rows.first >= rows.end - rows.first) continue;
        uint16_t bits = load16(tile_rows + 2 * (j ^ flip));
        // A row whose eight pixels are all transparent writes nothing.
        if (bits == 0) continue;
        uint64_t values = tile_row_pixels(bits);
        if (attributes & horizontal_flip_bit) values = __builtin_bswap64(values);
        Pixels colour;
        std::memcpy(&colour, &values, sizeof colour);
        colour = (Pixels)(colour != 0) & (colour + base);
        row_columns_written(screen_row, left);
        rows_drawn[screen_row / 64] |= uint64_t{1} << (screen_row % 64);
        uint8_t* screen = line_screen + screen_row * line_pitch;
        uint8_t* depth = priority_buffer + screen_row * line_pitch;
        constexpr unsigned last_eight = line_pitch - 8;
        if (left <= last_eight) {
            blend_eight(screen + left, depth + left, colour, priority);
            continue;
        }
        unsigned before_the_wrap = line_pitch - left;   // 1-7 columns
        blend_eight(screen + last_eight, depth + last_eight, lanes_up(colour, 8 - before_the_wrap), priority);
        blend_eight(screen, depth, lanes_down(colour, before_the_wrap), priority);
    }
}

// Whether any of the eight screen rows of a sprite at row y (mod 256) falls
// in `rows`; always so for the whole screen. Both are runs of rows on the
// circle of 256 (`rows` one that does not wrap), and two such runs meet
// where one of them holds the other's first row.
bool touches(RowRange rows, unsigned y) {
    return static_cast<uint8_t>(y - rows.first) < rows.end - rows.first || static_cast<uint8_t>(rows.first - y) < 8;
}

// Entries looked at together first.
constexpr unsigned group_entries = 4;
static_assert(sprite_count % group_entries == 0);

// Whether none of the entries of a group from `entries` is shown (priority
// code 0) or chained.
bool all_hidden_and_unchained(const uint8_t* entries) {
    constexpr uint8_t shown_or_chained = 3 << priority_shift | vertical_chain_bit | horizontal_chain_bit;
    static_assert(group_entries == 4);
    return ((entries[1] | entries[5] | entries[9] | entries[13]) & shown_or_chained) == 0;
}

void render_sprite_rows(RowRange rows) {
    uint8_t offset_x = low_memory[sprite_offset_x_register];
    uint8_t offset_y = low_memory[sprite_offset_y_register];
    // Running position: chained entries add to it, others set it. It keeps
    // counting through hidden and empty entries so a chain continues past them.
    unsigned x = 0;
    unsigned y = 0;
    tiles_read_count = 0;
    for (unsigned i = 0; i < sprite_count; ++i) {
        const uint8_t* entry = low_memory + sprite_table + 4 * i;
        // Most unused entries are all zeros. A group of them that are all
        // hidden and unchained draws nothing and leaves the position the
        // last one's.
        if (i % group_entries == 0 && all_hidden_and_unchained(entry)) {
            i += group_entries - 1;
            x = entry[4 * (group_entries - 1) + 2];
            y = entry[4 * (group_entries - 1) + 3];
            continue;
        }
        uint8_t attributes = entry[1];
        x = (attributes & horizontal_chain_bit) ? x + entry[2] : entry[2];
        y = (attributes & vertical_chain_bit) ? y + entry[3] : entry[3];
        // Hidden first: priority code 0.
        unsigned priority_code = (attributes >> priority_shift) & 3;
        if (priority_code == 0) continue;

        unsigned tile = entry[0] | (unsigned(attributes & tile_high_bit) << 8);
        uint8_t palette = low_memory[sprite_palette_table + i] & 0x0F;
        // An entry whose tile, position and palette are all 0 counts as empty
        // (a chained position of 256 is not 0: it wraps only when drawn).
        if (tile == 0 && x == 0 && y == 0 && palette == 0) continue;
        if (!touches(rows, y + offset_y)) continue;

        draw_sprite(tile, attributes, x + offset_x, y + offset_y, static_cast<uint8_t>(4 * palette),
                    static_cast<uint8_t>(2 * priority_code), rows);
    }
}

// The last whole drawing of the sprites, reusable when every row it wrote
// held all of its line-cache entry before: what the sprites read (the
// entries, their palettes, the offsets, and the tiles of the sprites drawn,
// since the same entries, palettes and offsets draw the same sprites), the
// rows written and, of each, the entry under it and the groups of columns
// written in both buffers as the drawing left them. Outside those groups
// the sprites wrote nothing.
constexpr uint32_t sprite_table_size = 4 * sprite_count;
struct SpriteLayer {
    bool reusable;
    uint8_t table[sprite_table_size];
    uint8_t palettes[sprite_count];
    uint8_t offsets[2];
    unsigned tile_count;
    unsigned tile_numbers[sprite_count];
    uint8_t tiles[sprite_count][tile_bytes];
    uint64_t rows[frame_buffer_rows / 64];
    LineInputs entries[visible_lines];
    uint16_t groups[visible_lines];
    uint8_t screen[visible_lines][line_pitch];
    uint8_t depth[visible_lines][line_pitch];
};
SpriteLayer layer;
static_assert(sprite_offset_y_register == sprite_offset_x_register + 1);

bool same_sprite_inputs() {
    if (std::memcmp(layer.table, low_memory + sprite_table, sprite_table_size) != 0 ||
        std::memcmp(layer.palettes, low_memory + sprite_palette_table, sprite_count) != 0 ||
        std::memcmp(layer.offsets, low_memory + sprite_offset_x_register, 2) != 0)
        return false;
    for (unsigned k = 0; k < layer.tile_count; ++k)
        if (std::memcmp(layer.tiles[k], tile_at(layer.tile_numbers[k]), tile_bytes) != 0) return false;
    return true;
}

// Calls visit(y) for every row the layer wrote, in order, while it returns true.
template <typename Visit>
bool all_layer_rows(Visit visit) {
    for (unsigned word = 0; word < frame_buffer_rows / 64; ++word)
        for (uint64_t bits = layer.rows[word]; bits != 0; bits &= bits - 1)
            if (!visit(64 * word + static_cast<unsigned>(__builtin_ctzll(bits)))) return false;
    return true;
}

template <typename Copy>
void each_group(uint16_t groups, Copy copy) {
    for (unsigned g = groups; g != 0; g &= g - 1) copy(column_group_width * static_cast<unsigned>(__builtin_ctz(g)));
}

// The sprites' drawing is the same as the layer's when they read the same
// bytes and write over the same rows: each row the layer wrote holds all
// of the same entry again (written back or drawn from the same inputs, which
// give the same bytes), and the drawing over it gives what the layer kept.
// Every other row the sprites leave as it is, as they did then.
bool draw_layer_again() {
    if (!layer.reusable || !same_sprite_inputs()) return false;
    bool same_rows = all_layer_rows([](unsigned y) {
        return row_states[y] == RowState::holds_entry && entry_drawn_from(y, layer.entries[y]);
    });
    if (!same_rows) return false;
    all_layer_rows([](unsigned y) {
        uint8_t* screen = screen_row(y);
        uint8_t* depth = priority_row(y);
        each_group(layer.groups[y], [&](unsigned x) {
            std::memcpy(screen + x, layer.screen[y] + x, column_group_width);
            std::memcpy(depth + x, layer.depth[y] + x, column_group_width);
        });
        row_states[y] = RowState::holds_entry_but_groups;
        row_groups_written[y] = layer.groups[y];
        row_unwritten_since_conversion[y] = false;
        return true;
    });
    return true;
}

// Keeps the drawing just made. A row written over all of its entry holds
// it now but in the groups written; render_sprites makes a row that held
// its entry but in some groups before unknown first, so that only the
// first kind are marked so.
void keep_layer() {
    std::memcpy(layer.table, low_memory + sprite_table, sprite_table_size);
    std::memcpy(layer.palettes, low_memory + sprite_palette_table, sprite_count);
    std::memcpy(layer.offsets, low_memory + sprite_offset_x_register, 2);
    layer.tile_count = tiles_read_count;
    for (unsigned k = 0; k < tiles_read_count; ++k) {
        layer.tile_numbers[k] = tiles_read[k];
        std::memcpy(layer.tiles[k], tile_at(tiles_read[k]), tile_bytes);
    }
    std::memcpy(layer.rows, rows_drawn, sizeof layer.rows);
    layer.reusable = all_layer_rows([](unsigned y) {
        if (y >= visible_lines || row_states[y] != RowState::holds_entry_but_groups) return false;
        layer.entries[y] = cached_inputs[y];
        layer.groups[y] = row_groups_written[y];
        const uint8_t* screen = screen_row(y);
        const uint8_t* depth = priority_row(y);
        each_group(layer.groups[y], [&](unsigned x) {
            std::memcpy(layer.screen[y] + x, screen + x, column_group_width);
            std::memcpy(layer.depth[y] + x, depth + x, column_group_width);
        });
        return true;
    });
}

}  // namespace

// The drawing of the last whole one again where it can be, else drawn and kept.
void render_sprites() {
    if (draw_layer_again()) return;
    for (unsigned y = 0; y < visible_lines; ++y)
        if (row_states[y] == RowState::holds_entry_but_groups) row_states[y] = RowState::unknown;
    std::memset(rows_drawn, 0, sizeof rows_drawn);
    render_sprite_rows({0, 256});
    keep_layer();
}

// A drawing of one row is not kept. The layer stays true: it is used only
// over rows that hold all of their entries again.
void render_sprite_row(unsigned row) { render_sprite_rows({row, row + 1}); }

void compose_frame() {
    if (profile_hooks.run_frame) return;   // the profile composes each line as it draws it
    if (settings.show_sprites != 0) render_sprites();
    fill_outside_window();
}
