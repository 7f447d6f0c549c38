// Builds the demo cartridge: a title in the BIOS font over a coloured plane
// that scrolls diagonally, and a frog sprite that the d-pad moves. A cycles
// the frog's colours, B flips it upside down, Option swaps the two planes so
// the bubbles pass in front of the text.
//
// The program is written with the instruction emitter of the tests; each
// section sits at a fixed address of the image so that code can name data
// and routines placed after it.
//
//     make_demo OUTPUT.ngc
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <string>
#include <vector>

#include "cart/cart.h"
#include "core/machine.h"
#include "tests/support/asm_destination.h"
#include "tests/support/asm_first_byte.h"
#include "tests/support/asm_memory.h"
#include "tests/support/asm_registers.h"
#include "timing/timing.h"
#include "video/video.h"

using namespace asm900;

namespace {

// ------------------------------------------------------------ image layout

constexpr uint32_t start_address = 0x200040;
constexpr uint32_t vblank_handler = 0x200200;
constexpr uint32_t print_routine = 0x200300;
constexpr uint32_t data_start = 0x200400;

// Work RAM: the joypad byte of the previous frame, to act on presses only.
constexpr uint32_t last_pad = 0x5000;

// Tiles 0-255 hold the BIOS font; the demo's own tiles follow it.
constexpr uint32_t tile_size = 16;
constexpr unsigned frog_tile = 0x100;
constexpr unsigned bubble_tile = 0x101;
constexpr uint8_t space_glyph = 0x20;

// The frog is sprite 0; its table entry and its palette byte.
constexpr uint32_t frog_entry = sprite_table;
constexpr uint32_t frog_flags = frog_entry + 1;
constexpr uint32_t frog_x = frog_entry + 2;
constexpr uint32_t frog_y = frog_entry + 3;
constexpr uint32_t frog_palette = sprite_palette_table;
constexpr uint8_t sprite_priority_top = 3 << 3;   // in front of both planes
constexpr uint8_t sprite_vertical_flip_bit = 6;
constexpr uint8_t frog_palette_count = 4;
// Right and bottom limits keep the whole 8x8 frog on the 160x152 screen.
constexpr uint8_t frog_max_x = screen_width - 8;
constexpr uint8_t frog_max_y = screen_height - 8;

// Palette memory: 16 palettes of four colour words per layer.
constexpr uint32_t sprite_palettes = palette_memory;
constexpr uint32_t plane1_palettes = palette_memory + 0x80;
constexpr uint32_t plane2_palettes = palette_memory + 0x100;
constexpr uint32_t palette_size = 8;

constexpr uint8_t background_on = 0x80;
constexpr uint8_t plane2_in_front_bit = 7;

// Joypad bits.
constexpr uint8_t pad_up = 0, pad_down = 1, pad_left = 2, pad_right = 3;
constexpr uint8_t pad_a = 4, pad_b = 5, pad_option = 6;

constexpr unsigned map_columns = 32;
constexpr unsigned map_rows = 32;
constexpr uint32_t map_row_bytes = 2 * map_columns;

// The cartridge header: text, start address, catalogue, colour flag, title.
constexpr char header_text[] = "QUILLFROG DEMO CARTRIDGE";
constexpr char header_title[] = "QUILLFROG";
constexpr uint8_t colour_cartridge = 0x10;

// ------------------------------------------------------------- data tables

// 8x8 pictures, one string per row: '.' transparent, '1'-'3' the pixel
// values that pick a palette colour.
using Picture = std::vector<std::string>;

const Picture frog_picture = {
    ".33..33.",
    "3213312.",   // eyes; the right one looks away, so the flip shows
    "11111111",
    "12222221",
    ".111111.",
    "..1..1..",
    ".11..11.",
    "11....11",
};

const Picture bubble_picture = {
    "..1111..",
    ".122221.",
    "12233221",
    "12333321",
    "12333321",
    "12233221",
    ".122221.",
    "..1111..",
};

// A colour word: 4 bits each of red (bits 0-3), green (4-7), blue (8-11).
constexpr uint16_t rgb(unsigned r, unsigned g, unsigned b) { return static_cast<uint16_t>(r | g << 4 | b << 8); }

// Four colours per palette; entry 0 is never shown (pixel value 0 is clear).
using Palette = std::vector<uint16_t>;

const std::vector<Palette> frog_palettes = {
    {0, rgb(2, 12, 2), rgb(10, 15, 4), rgb(15, 15, 15)},   // green
    {0, rgb(14, 2, 2), rgb(15, 10, 4), rgb(15, 15, 15)},   // red
    {0, rgb(3, 6, 15), rgb(8, 12, 15), rgb(15, 15, 15)},   // blue
    {0, rgb(15, 12, 0), rgb(15, 15, 8), rgb(0, 0, 0)},     // gold
};
const std::vector<Palette> title_palettes = {
    {0, 0, 0, rgb(15, 15, 9)},   // the font draws with pixel value 3 only
};
// Dim, so that the text in front stays readable.
const std::vector<Palette> bubble_palettes = {
    {0, rgb(2, 0, 4), rgb(3, 1, 6), rgb(5, 2, 8)},   // violet
    {0, rgb(0, 2, 3), rgb(1, 4, 5), rgb(2, 6, 7)},   // teal
    {0, rgb(3, 1, 1), rgb(5, 2, 2), rgb(7, 3, 3)},   // rose
    {0, rgb(1, 3, 1), rgb(2, 4, 2), rgb(3, 6, 3)},   // moss
};
const Palette background_colours = {rgb(1, 1, 3)};     // deep blue behind the bubbles

struct TextLine {
    unsigned row, column;
    const char* text;
};
const std::vector<TextLine> title_lines = {
    {2, 5, "QUILLFROG DEMO"},
    {14, 2, "D-PAD   MOVE FROG"},
    {15, 2, "A       COLOUR"},
    {16, 2, "B       FLIP"},
    {17, 2, "OPTION  PLANES"},
};

Bytes tile_bytes(const Picture& picture) {
    Bytes out;
    for (const std::string& row : picture) {
        uint16_t word = 0;
        for (char c : row) word = static_cast<uint16_t>(word << 2 | (c == '.' ? 0 : c - '0'));
        out.push_back(static_cast<uint8_t>(word));
        out.push_back(static_cast<uint8_t>(word >> 8));
    }
    return out;
}

Bytes palette_bytes(const std::vector<Palette>& palettes) {
    Bytes out;
    for (const Palette& p : palettes)
        for (uint16_t colour : p) {
            out.push_back(static_cast<uint8_t>(colour));
            out.push_back(static_cast<uint8_t>(colour >> 8));
        }
    return out;
}

// The data section: blocks placed one after the other from data_start.
struct Data {
    Program program{data_start};
    uint32_t add(const Bytes& bytes) {
        uint32_t at = program.here();
        program << bytes;
        return at;
    }
};

// ------------------------------------------------------- program fragments

Code32 reg(R32 r) { return code32(r); }

// `body` runs only when condition cc does not hold: a JR cc jumps over it.
Bytes unless(Cond cc, const Bytes& body) {
    if (body.size() > 127) {
        std::fprintf(stderr, "make_demo: a conditional block of %zu bytes is too long for JR\n", body.size());
        std::exit(1);
    }
    return cat({jr(cc, static_cast<int8_t>(body.size())), body});
}

// The displacement from the end of an instruction of `size` bytes emitted
// at the end of `p` back to `label`.
int8_t back_to(const Program& p, unsigned size, uint32_t label) {
    int32_t d = static_cast<int32_t>(label) - static_cast<int32_t>(p.here() + size);
    if (d < -128) {
        std::fprintf(stderr, "make_demo: a loop of %d bytes is too long for a short jump\n", -d);
        std::exit(1);
    }
    return static_cast<int8_t>(d);
}

// JR cc and DJNZ r back to `label`, emitted at the end of `p`.
Bytes jump_back(const Program& p, Cond cc, uint32_t label) { return jr(cc, back_to(p, 2, label)); }
template <class T> Bytes djnz_back(const Program& p, T r, uint32_t label) { return djnz(r, back_to(p, 3, label)); }

Bytes copy_block(uint32_t from, uint32_t to, uint32_t count) {
    return cat({ld(XHL, from), ld(XDE, to), ld(BC, static_cast<uint16_t>(count)), ldir(ind(XHL))});
}

// Moves the frog one pixel along `coordinate` while pad bit `pad_bit` (in
// register A) is set, stopping at `limit`.
Bytes move_frog(uint8_t pad_bit, uint32_t coordinate, uint8_t limit, bool forward) {
    Bytes step = forward ? inc(1, abs16(static_cast<uint16_t>(coordinate)))
                         : dec(1, abs16(static_cast<uint16_t>(coordinate)));
    Bytes at_limit = alu_imm(Alu::cp, abs16(static_cast<uint16_t>(coordinate)), limit);
    // CP (mem),limit: Z when the frog stands at the limit, and (going
    // forward) NC when it stands at or past it.
    Bytes guarded = cat({at_limit, unless(forward ? Cond::NC : Cond::Z, step)});
    return cat({bit(pad_bit, A), unless(Cond::Z, guarded)});
}

// Start-up: font, tiles, palettes, both tile maps, the frog, the handler.
Bytes start_code(uint32_t demo_tiles, uint32_t sprite_colours, uint32_t title_colours,
                 uint32_t bubble_colours, uint32_t backdrop, const std::vector<uint32_t>& texts) {
    Program p{start_address};

    // Font: VECT_SYSFONTSET through SWI 1, service number in RW3 of bank 3.
    p << ldf(3) << ld(W, 5) << ldf(0) << swi(1);

    // Tiles, palettes and the background colour.
    p << copy_block(demo_tiles, tile_memory + tile_size * frog_tile, 2 * tile_size)
      << copy_block(sprite_colours, sprite_palettes, palette_size * static_cast<uint32_t>(frog_palettes.size()))
      << copy_block(title_colours, plane1_palettes, palette_size * static_cast<uint32_t>(title_palettes.size()))
      << copy_block(bubble_colours, plane2_palettes, palette_size * static_cast<uint32_t>(bubble_palettes.size()))
      << copy_block(backdrop, background_palette_memory, 2 * static_cast<uint32_t>(background_colours.size()))
      << st_imm8(abs16(background_register), background_on | 0);   // colour 0: the backdrop

    // Plane 1: spaces everywhere (tile 0 of the font is a square outline),
    // then the title lines.
    p << ld(XHL, plane1_map) << ld(BC, map_columns * map_rows);
    uint32_t clear_loop = p.here();
    p << st_imm16(post_inc(reg(XHL), 2), space_glyph);
    p << djnz_back(p, BC, clear_loop);
    for (size_t i = 0; i < title_lines.size(); ++i)
        p << ld(XIY, texts[i])
          << ld(XIX, plane1_map + map_row_bytes * title_lines[i].row + 2 * title_lines[i].column)
          << call24(print_routine);

    // Plane 2: bubbles whose palette runs diagonally, (row + column) & 3.
    // D counts rows, B columns, E the palette of the current entry.
    uint8_t bubble_entry_low = static_cast<uint8_t>(bubble_tile);
    uint8_t bubble_entry_high = static_cast<uint8_t>(bubble_tile >> 8);
    p << ld(XHL, plane2_map) << ld(D, 0);
    uint32_t row_loop = p.here();
    p << ld_R(E, D) << ld(B, map_columns);
    uint32_t column_loop = p.here();
    p << ld_R(A, E) << and_imm(A, 3) << sla_imm(1, A) << or_imm(A, bubble_entry_high)   // palette in bits 9-12
      << st_imm8(post_inc(reg(XHL), 1), bubble_entry_low) << st(post_inc(reg(XHL), 1), A)
      << inc(1, E);
    p << djnz_back(p, B, column_loop);
    p << inc(1, D) << cp_imm(D, map_rows);
    p << jump_back(p, Cond::NZ, row_loop);

    // The frog: sprite 0 in the middle of the screen, palette 0.
    p << st_imm8(abs16(frog_entry), static_cast<uint8_t>(frog_tile))
      << st_imm8(abs16(frog_flags), static_cast<uint8_t>(frog_tile >> 8) | sprite_priority_top)
      << st_imm8(abs16(frog_x), (screen_width - 8) / 2)
      << st_imm8(abs16(frog_y), 100)
      << st_imm8(abs16(frog_palette), 0);

    // Vertical-blank handler, then wait for interrupts for ever.
    p << st_imm16(abs16(vbl_vector_address), static_cast<uint16_t>(vblank_handler))
      << st_imm8(abs16(vbl_vector_address + 2), static_cast<uint8_t>(vblank_handler >> 16))
      << ei(0);
    p << jump_back(p, Cond::T, p.here());
    return p.bytes;
}

// Once per frame: scroll plane 2, read the joypad, act on it. The main
// program only waits, so the handler needs to save no register.
Bytes vblank_code() {
    Program p{vblank_handler};
    p << inc(1, abs16(plane2_scroll_x_register)) << inc(1, abs16(plane2_scroll_y_register));

    // A = joypad, C = buttons newly pressed since the last frame.
    p << ld(A, abs16(joypad_address)) << ld(C, abs16(last_pad)) << cpl(C) << and_(C, A)
      << st(abs16(last_pad), A);

    p << move_frog(pad_up, frog_y, 0, false) << move_frog(pad_down, frog_y, frog_max_y, true)
      << move_frog(pad_left, frog_x, 0, false) << move_frog(pad_right, frog_x, frog_max_x, true);

    // A: next colour set. B: upside down. Option: plane 2 to the front.
    p << bit(pad_a, C)
      << unless(Cond::Z, cat({inc(1, abs16(frog_palette)),
                               alu_imm(Alu::and_, abs16(frog_palette), frog_palette_count - 1)}));
    p << bit(pad_b, C) << unless(Cond::Z, chg(sprite_vertical_flip_bit, abs16(frog_flags)));
    p << bit(pad_option, C) << unless(Cond::Z, chg(plane2_in_front_bit, abs16(plane_order_register)));

    // RETI reopens the gate: leave line 151 first so the interrupt is not
    // delivered a second time in the same frame.
    uint32_t wait = p.here();
    p << alu_imm(Alu::cp, abs16(raster_register), vblank_line);
    p << jump_back(p, Cond::Z, wait) << reti();
    return p.bytes;
}

// Writes the NUL-terminated text at XIY as font map entries from XIX on.
Bytes print_code() {
    Program p{print_routine};
    uint32_t next = p.here();
    Bytes store = cat({st(ind(XIX), A), inc(2, XIX)});
    p << ld(A, post_inc(reg(XIY), 1)) << cp_imm(A, 0)
      << jr(Cond::Z, static_cast<int8_t>(store.size() + 2)) << store;   // over the store and the loop jump
    p << jump_back(p, Cond::T, next) << ret();
    return p.bytes;
}

void place(Bytes& image, uint32_t address, const Bytes& bytes, uint32_t limit) {
    uint32_t offset = address - cart_low_start;
    if (address + bytes.size() > limit) {
        std::fprintf(stderr, "make_demo: section at %06X overruns %06X\n", address, limit);
        std::exit(1);
    }
    if (image.size() < offset + bytes.size()) image.resize(offset + bytes.size());
    std::copy(bytes.begin(), bytes.end(), image.begin() + offset);
}

Bytes header() {
    Bytes h(0x40, 0);
    std::copy(std::begin(header_text), std::end(header_text) - 1, h.begin());
    h[header_start_address] = static_cast<uint8_t>(start_address);
    h[header_start_address + 1] = static_cast<uint8_t>(start_address >> 8);
    h[header_start_address + 2] = static_cast<uint8_t>(start_address >> 16);
    h[header_colour_flag] = colour_cartridge;
    std::copy(std::begin(header_title), std::end(header_title) - 1, h.begin() + header_title_offset);
    return h;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_demo OUTPUT.ngc\n");
        return 2;
    }

    Data data;
    uint32_t demo_tiles = data.add(cat({tile_bytes(frog_picture), tile_bytes(bubble_picture)}));
    uint32_t sprite_colours = data.add(palette_bytes(frog_palettes));
    uint32_t title_colours = data.add(palette_bytes(title_palettes));
    uint32_t bubble_colours = data.add(palette_bytes(bubble_palettes));
    uint32_t backdrop = data.add(palette_bytes({background_colours}));
    std::vector<uint32_t> texts;
    for (const TextLine& line : title_lines) {
        std::string s = line.text;
        texts.push_back(data.add(Bytes(s.c_str(), s.c_str() + s.size() + 1)));
    }

    Bytes image;
    place(image, cart_low_start, header(), start_address);
    place(image, start_address,
          start_code(demo_tiles, sprite_colours, title_colours, bubble_colours, backdrop, texts),
          vblank_handler);
    place(image, vblank_handler, vblank_code(), print_routine);
    place(image, print_routine, print_code(), data_start);
    place(image, data_start, data.program.bytes, cart_high_start);

    std::FILE* out = std::fopen(argv[1], "wb");
    if (!out || std::fwrite(image.data(), 1, image.size(), out) != image.size() || std::fclose(out) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
