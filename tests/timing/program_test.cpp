// A small cartridge program run frame by frame: it loads the system font
// through SWI 1, writes one map entry, installs a vertical-blank handler
// that scrolls plane 1 by one pixel per frame, opens the gate with EI 0 and
// waits in a loop. The test checks what a player would see: the font in
// character memory, the scroll moving once per delivered interrupt, a stack
// that does not grow, and the shifted plane in line_screen.
#include <gtest/gtest.h>

#include <cstring>

#include "bios/bios.h"
#include "tests/support/asm_destination.h"
#include "tests/support/asm_first_byte.h"
#include "tests/support/machine.h"
#include "timing/timing.h"
#include "video/video.h"

namespace {

using namespace asm900;

constexpr uint32_t handler = 0x200100;
constexpr uint16_t letter_a_entry = 'A';   // tile 0x41, palette 0, no flips
constexpr uint32_t map_entry_col1 = plane1_map + 2;

Program scrolling_program() {
    Program p;
    p << ldf(3) << ld(W, 5) << ldf(0) << swi(1)                       // VECT_SYSFONTSET
      << st_imm16(abs16(vbl_vector_address), static_cast<uint16_t>(handler))
      << st_imm8(abs16(vbl_vector_address + 2), static_cast<uint8_t>(handler >> 16))
      << st_imm16(abs16(map_entry_col1), letter_a_entry)
      << ei(0)
      << jr(Cond::T, -2);                                             // wait here for ever
    p << Bytes(handler - p.here(), 0x00);
    // The handler: scroll, wait for the raster to leave line 151 so that the
    // reopened gate does not deliver again in the same line, return.
    p << mem_op(Group::byte_source, abs16(plane1_scroll_x_register), {0x61})   // INC 1,(0x8032)
      << mem_op(Group::byte_source, abs16(raster_register), {0x3F, vblank_line})   // CP (0x8009),151
      << jr(Cond::Z, -7)
      << reti();
    return p;
}

// The glyph pixel (0-3) of a tile's row at a column.
unsigned glyph_pixel(unsigned tile, unsigned row, unsigned col) {
    unsigned word = system_font[16 * tile + 2 * row] | system_font[16 * tile + 2 * row + 1] << 8;
    return (word >> (14 - 2 * col)) & 3;
}

class ProgramTest : public MachineTest {
protected:
    void TearDown() override {
        after_step_hook = nullptr;
        MachineTest::TearDown();
    }
};

TEST_F(ProgramTest, VerticalBlankHandlerScrollsTheFontPlane) {
    Program p = scrolling_program();
    load(p);
    static unsigned deliveries;
    deliveries = 0;
    after_step_hook = [] {
        if (cpu.pc == handler) ++deliveries;
    };

    for (unsigned call = 1; call <= 5; ++call) {
        SCOPED_TRACE(call);
        run_frame();
        ASSERT_EQ(status(), "");
        // Each call ends at line 151 just after a delivery, with the handler
        // waiting: only that delivery's 6 bytes are on the stack.
        EXPECT_EQ(cpu.xsp, 0x6C00u - 6);
        EXPECT_EQ(low_memory[plane1_scroll_x_register], deliveries);
    }
    EXPECT_GE(deliveries, 9u) << "about two per call";
    EXPECT_EQ(std::memcmp(low_memory + character_ram, system_font, system_font_size), 0);
    EXPECT_EQ(low_memory[map_entry_col1], letter_a_entry);

    // Lines 0-7 of this frame were drawn before the latest delivery, with the
    // scroll one smaller. Map column 1 holds 'A'; every other entry is 0, the
    // square outline, on both planes; plane 1 is in front.
    unsigned scroll = (low_memory[plane1_scroll_x_register] - 1) & 0xFF;
    for (unsigned row = 0; row < 8; ++row)
        for (unsigned x = 0; x < screen_width; ++x) {
            unsigned m = (x + scroll) & 0xFF;
            unsigned front = glyph_pixel(m / 8 == 1 ? 'A' : 0, row, m % 8);
            unsigned back = glyph_pixel(0, row, x % 8);
            uint8_t expected = front ? 64 + front : back ? 128 + back : 0;
            ASSERT_EQ(line_screen[256 * row + x], expected) << "line " << row << ", column " << x;
        }
}

}  // namespace
