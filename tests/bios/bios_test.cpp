// The BIOS services called directly through bios_call, the block copy's
// clipping and wrapping, and the system font's format.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "bios/bios.h"
#include "tests/support/asm_destination.h"
#include "tests/support/asm_first_byte.h"
#include "tests/support/machine.h"

namespace {

// No font byte can equal it either: the font's pixels are 0 or 3, while 0xEE holds pairs of 3 and
// 2. An untouched byte in character RAM therefore proves that no font was written there.
constexpr uint8_t untouched = 0xEE;   // never produced by the cartridge pattern

// A cartridge byte that tells its offset apart from its neighbours and from
// both halves of the image.
uint8_t pattern(uint32_t i) { return static_cast<uint8_t>((i ^ (i >> 8) ^ (i >> 15)) % 0x7F); }

// A glyph takes 16 bytes, two for each of its 8 rows, low byte first. Row 1 of glyph 0x41 is read
// from offsets 0x412 and 0x413.
uint16_t glyph_row(unsigned glyph, unsigned row) {
    return static_cast<uint16_t>(system_font[16 * glyph + 2 * row] | system_font[16 * glyph + 2 * row + 1] << 8);
}

class BiosTest : public MachineTest {
protected:
    // Both fills come after load, so nothing it put in low memory or the image is left. Tests that
    // want a real program call load again.
    void SetUp() override {
        MachineTest::SetUp();
        load(asm900::Program{});
        std::memset(low_memory, untouched, low_memory_size);
        for (uint32_t i = 0; i < cart_rom_size; ++i) cart_rom[i] = pattern(i);
    }
    void set_rw3(uint8_t selector) { cpu.xwa[3] = (cpu.xwa[3] & 0xFFFF00FF) | uint32_t{selector} << 8; }
};

// ------------------------------------------------------------- services

struct ServiceCase {
    const char* name;
    // Four times the vector number: vector 7 is 0x1C.
    uint8_t selector;
    uint32_t xwa3;   // expected; XWA3 starts as 0x1234'ss77 (RW3 = ss, RA3 = 0x77)
    uint32_t xbc3;   // expected; XBC3 starts as 0x5678'9ABC (RB3 = 0x9A)
};

TEST_F(BiosTest, EachServiceChangesOnlyItsBank3Registers) {
    const ServiceCase cases[] = {
        {"vector 7 clears RA3", 0x1C, 0x12341C00, 0x56789ABC},
        {"vector 8 clears RA3", 0x20, 0x12342000, 0x56789ABC},
        {"vector 0x13 clears RA3", 0x4C, 0x12344C00, 0x56789ABC},
        {"VECT_COMGETDATA sets RA3 to 1", 0x50, 0x12345001, 0x56789ABC},
        {"vector 0x17 clears WA3", 0x5C, 0x12340000, 0x56789ABC},
        {"vector 0x18 clears WA3 and RB3", 0x60, 0x12340000, 0x567800BC},
        {"vector 0x19 clears RB3", 0x64, 0x12346477, 0x567800BC},
        {"vector 0x1A clears RB3", 0x68, 0x12346877, 0x567800BC},
        {"selector 0 does nothing", 0x00, 0x12340077, 0x56789ABC},
        {"vector 2 (selector 8) does nothing", 0x08, 0x12340877, 0x56789ABC},
        {"selector 0x15 (not a multiple of 4) does nothing", 0x15, 0x12341577, 0x56789ABC},
        {"selector 0xFC does nothing", 0xFC, 0x1234FC77, 0x56789ABC},
    };
    for (const ServiceCase& c : cases) {
        SCOPED_TRACE(c.name);
        cpu.rfp = 0;   // bank 3 is used whatever bank is current
        // Banks 0 to 2 hold a marker, so a service that wrote to the current bank instead of bank
        // 3 would show.
        for (unsigned b = 0; b < 3; ++b) cpu.xwa[b] = cpu.xbc[b] = 0xCAFEF00D;
        cpu.xwa[3] = 0x12340077 | uint32_t{c.selector} << 8;
        cpu.xbc[3] = 0x56789ABC;
        // XDE3 and XHL3 are usable block copy arguments. A selector that ended up in the block
        // copy by mistake would write cartridge bytes at 0x6000, which is checked below.
        cpu.xde[3] = 0x00000100;
        cpu.xhl[3] = 0x00006000;
        cpu.sr = 0xF8D5;
        cpu.pc = 0x200123;
        cpu.xsp = 0x6BF0;
        bios_call(bios_entry);
        EXPECT_EQ(cpu.xwa[3], c.xwa3);
        EXPECT_EQ(cpu.xbc[3], c.xbc3);
        EXPECT_EQ(cpu.xde[3], 0x00000100u);
        EXPECT_EQ(cpu.xhl[3], 0x00006000u);
        for (unsigned b = 0; b < 3; ++b) {
            EXPECT_EQ(cpu.xwa[b], 0xCAFEF00Du);
            EXPECT_EQ(cpu.xbc[b], 0xCAFEF00Du);
        }
        // bios_call performs the service alone. The return to the caller is left to the RET at the
        // entry, so PC and XSP must not move here.
        EXPECT_EQ(cpu.sr, 0xF8D5);
        EXPECT_EQ(cpu.pc, 0x200123u);
        EXPECT_EQ(cpu.xsp, 0x6BF0u);
        EXPECT_EQ(low_memory[0x6000], untouched);
        EXPECT_EQ(low_memory[character_ram], untouched);
    }
}

TEST_F(BiosTest, FontServiceFillsCharacterRamAndNothingElse) {
    // Selector 0x14 in RW3, with 0x77 in RA3 to show that this service, unlike its neighbours,
    // leaves RA3 as it was.
    cpu.xwa[3] = 0x00001477;
    cpu.xbc[3] = 0x00000002;
    bios_call(bios_entry);
    EXPECT_EQ(std::memcmp(low_memory + character_ram, system_font, system_font_size), 0);
    // One byte on each side of the font catches a copy that starts too early or runs too long.
    EXPECT_EQ(low_memory[character_ram - 1], untouched);
    EXPECT_EQ(low_memory[character_ram + system_font_size], untouched);
    EXPECT_EQ(cpu.xwa[3], 0x00001477u);
    EXPECT_EQ(cpu.xbc[3], 0x00000002u);
}

TEST_F(BiosTest, TargetsOtherThanTheEntryHaveNoEffect) {
    // 0xFF0001 and 0xFEFFFF are the entry's direct neighbours. 0x01FF0000 matches it in the low 24
    // bits, so the target has to be compared whole, not masked.
    for (uint32_t target : {0x201000u, 0xFF0001u, 0xFEFFFFu, 0xFFFE00u, 0x01FF0000u, 0u}) {
        SCOPED_TRACE(target);
        cpu.xwa[3] = 0x00001477;   // the font service, had the target been the entry
        bios_call(target);
        EXPECT_EQ(low_memory[character_ram], untouched);
        EXPECT_EQ(cpu.xwa[3], 0x00001477u);
    }
}

// ------------------------------------------------------------ block copy

struct Segment {
    uint32_t destination;
    uint32_t length;
    uint32_t source;   // offset in cart_rom
};

struct BlockCopyCase {
    const char* name;
    // The count in pages of 256 bytes: 2 copies 0x200 bytes.
    uint16_t bc3;
    // Picks the half of the image: 1 adds 0x200000 to the source, so offset 0x100 reads from
    // 0x200100.
    uint8_t ra3;
    uint32_t xde3;
    uint32_t xhl3;
    // The ranges that must arrive; a clipped copy lists just the part inside both arrays.
    std::vector<Segment> copied;
    // Mostly the bytes next to the copied range, and where a clipped copy would land if it wrapped
    // round.
    std::vector<uint32_t> not_written;   // addresses in low_memory
};

TEST_F(BiosTest, BlockCopyCopiesPagesAndSkipsBytesOutsideTheArrays) {
    // A byte outside either array is skipped, but both indexes still move on, modulo 2^32. With
    // destination 0xFFFFFF80 and source 0x10, the first 0x80 bytes are lost and address 0 receives
    // source 0x90. With source 0xFFFFFF80, the copy resumes from source 0 at destination 0x5080.
    // In the second half, 0xFFE00080 + 0x200000 wraps to 0x80.
    const BlockCopyCase cases[] = {
        {"second half of the image", 2, 1, 0x100, 0x6000, {{0x6000, 0x200, 0x200100}}, {0x5FFF, 0x6200}},
        {"first half of the image", 1, 0, 0x1234, 0x4000, {{0x4000, 0x100, 0x1234}}, {0x3FFF, 0x4100}},
        {"a count of 0 copies nothing", 0, 1, 0x100, 0x6000, {}, {0x6000}},
        {"destination clipped at the end of low memory", 1, 0, 0x0, 0x3FF80, {{0x3FF80, 0x80, 0x0}},
         {0x3FF7F, 0x0000, 0x007F}},
        {"source clipped at the end of the image", 1, 1, 0x1FFF80, 0x5000, {{0x5000, 0x80, 0x3FFF80}},
         {0x5080, 0x50FF}},
        {"destination index wraps to 0", 1, 0, 0x10, 0xFFFFFF80, {{0x0000, 0x80, 0x90}}, {0x0080}},
        {"source index wraps past 2^32", 1, 1, 0xFFE00080, 0x5000, {{0x5000, 0x100, 0x80}}, {0x5100}},
        {"source starts beyond 2^32 - 0x80", 1, 0, 0xFFFFFF80, 0x5000, {{0x5080, 0x80, 0x0}},
         {0x5000, 0x507F, 0x5100}},
        {"largest count fills low memory", 0xFFFF, 0, 0x0, 0x0, {{0x0, low_memory_size, 0x0}}, {}},
    };
    for (const BlockCopyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Filled again for each case, as bytes copied by the case before would spoil the checks
        // for unwritten addresses.
        std::memset(low_memory, untouched, low_memory_size);
        cpu.xwa[3] = 0x00001800 | c.ra3;
        // The top byte 0xAB must stay out of the count and survive the call.
        cpu.xbc[3] = 0xAB000000 | c.bc3;
        cpu.xde[3] = c.xde3;
        cpu.xhl[3] = c.xhl3;
        bios_call(bios_entry);
        // ASSERT ends the whole test at the first wrong byte; the largest case would otherwise
        // report one failure for each byte of low memory.
        for (const Segment& s : c.copied)
            for (uint32_t k = 0; k < s.length; ++k)
                ASSERT_EQ(low_memory[s.destination + k], pattern(s.source + k)) << "at " << s.destination + k;
        for (uint32_t a : c.not_written) EXPECT_EQ(low_memory[a], untouched) << "at " << a;
        EXPECT_EQ(cpu.xwa[3], 0x00001800u) << "RA3 cleared, RW3 kept";
        EXPECT_EQ(cpu.xbc[3], 0xAB000000u | c.bc3);
        EXPECT_EQ(cpu.xde[3], c.xde3);
        EXPECT_EQ(cpu.xhl[3], c.xhl3);
    }
}

// ------------------------------------------------ reaching the services

// Programs that reach (or pass by) the BIOS entry through SWI 1, CALL and
// CALL cc,mem; the RET at the entry brings them back after the service.
struct EntryCase {
    const char* name;
    uint16_t wa3;                // bank 3's WA at the start (RW3 high, RA3 low)
    asm900::Bytes program;       // placed at 0x200040
    // The RET at the entry counts as a step: SWI 1 or a taken CALL needs 2, a call that does not
    // reach the entry 1, and the three loads before SWI 1 make it 5.
    unsigned steps;
    // SWI 1 multiplies RW3 by 4 to form the selector, kept to 8 bits: 5 gives 0x14, and 0x40 gives
    // 0x100, which leaves 0. CALL takes RW3 as the selector unchanged.
    uint16_t wa3_after;
    bool font_loaded;
    uint32_t pc_after;           // 0: the end of the program
    // 0x6C00 means the return address was popped again. After CALL 0x201000 its 4 bytes are still
    // on the stack, hence 0x6BFC.
    uint32_t xsp_after;
};

TEST_F(BiosTest, ProgramsReachTheServicesThroughTheEntry) {
    using namespace asm900;
    // W names the current bank's register, so bank 3 is selected for the load and bank 0 put back
    // afterwards.
    const Bytes set_rw3_5 = cat({ldf(3), ld(W, 5), ldf(0)});
    const EntryCase cases[] = {
        {"LD RW3,5 then SWI 1 loads the font", 0x0077, cat({set_rw3_5, swi(1)}), 5, 0x1477, true, 0, 0x6C00},
        {"SWI 1 with RW3 = 2 only multiplies RW3", 0x0277, swi(1), 2, 0x0877, false, 0, 0x6C00},
        {"SWI 1 with RW3 = 0x40 leaves selector 0", 0x4077, swi(1), 2, 0x0077, false, 0, 0x6C00},
        {"SWI 1 with RW3 = 0x14 gives VECT_COMGETDATA", 0x1477, swi(1), 2, 0x5001, false, 0, 0x6C00},
        {"CALL 0xFF0000 with RW3 = 0x50 sets RA3", 0x5077, call24(bios_entry), 2, 0x5001, false, 0, 0x6C00},
        {"CALL 0xFF0000 with RW3 = 0x14 loads the font", 0x1477, call24(bios_entry), 2, 0x1477, true, 0,
         0x6C00},
        {"CALL 0x201000 passes by without effect", 0x1477, call24(0x201000), 1, 0x1477, false, 0x201000,
         0x6BFC},
        {"CALL T,(0xFF0000) reaches the service", 0x5077, call(Cond::T, abs24(bios_entry)), 2, 0x5001, false, 0,
         0x6C00},
        {"CALL F,(0xFF0000) does not", 0x5077, call(Cond::F, abs24(bios_entry)), 1, 0x5077, false, 0, 0x6C00},
    };
    for (const EntryCase& c : cases) {
        SCOPED_TRACE(c.name);
        Program p;
        p << c.program;
        load(p);
        // An earlier case may have loaded the font, which would make this one appear to load it
        // too.
        std::memset(low_memory + character_ram, untouched, system_font_size);
        cpu.xwa[3] = 0xABCD0000 | c.wa3;
        uint16_t sr = cpu.sr;
        step(c.steps);
        EXPECT_EQ(status(), "");
        EXPECT_EQ(cpu.xwa[3], 0xABCD0000 | c.wa3_after);
        // Comparing the two truths checks both directions: the font must be there when expected
        // and must not be otherwise.
        EXPECT_EQ(std::memcmp(low_memory + character_ram, system_font, system_font_size) == 0, c.font_loaded);
        EXPECT_EQ(cpu.pc, c.pc_after != 0 ? c.pc_after : p.here());
        EXPECT_EQ(cpu.xsp, c.xsp_after);
        EXPECT_EQ(cpu.sr, sr);
    }
}

// ------------------------------------------------------------------ font

TEST(SystemFont, GlyphZeroIsTheOutlineOfASquare) {
    for (unsigned row = 0; row < 8; ++row) {
        // Two bits make a pixel, so 0xC003 is ink in the leftmost and rightmost pixels alone, and
        // 0xFFFF is a full row.
        uint16_t expected = (row == 0 || row == 7) ? 0xFFFF : 0xC003;
        EXPECT_EQ(glyph_row(0, row), expected) << "row " << row;
    }
}

TEST(SystemFont, OnlySpaceAndCodeFFAreEmpty) {
    for (unsigned g = 0; g < 256; ++g) {
        bool ink = false;
        for (unsigned row = 0; row < 8; ++row) ink = ink || glyph_row(g, row) != 0;
        // Checked both ways: the two empty codes must have no ink, and each other glyph, control
        // codes included, must have some.
        EXPECT_EQ(ink, g != 0x20 && g != 0xFF) << "glyph " << g;
    }
}

TEST(SystemFont, EveryPixelIsInkOrBackground) {
    for (unsigned i = 0; i < system_font_size; ++i)
        for (unsigned shift = 0; shift < 8; shift += 2) {
            // Four pixels of two bits share a byte; the in-between values 1 and 2 are refused.
            unsigned pixel = (system_font[i] >> shift) & 3;
            ASSERT_TRUE(pixel == 0 || pixel == 3) << "byte " << i << " bits " << shift;
        }
}

// The block glyphs fix the orientation: rows top first, the left four pixels
// in the high byte of each row word.
TEST(SystemFont, BlockGlyphsShowRowAndPixelOrder) {
    struct BlockCase {
        const char* name;
        unsigned glyph;
        // As glyph_row returns them: 0xFF00, the left half, is stored as the bytes 0x00, 0xFF.
        uint16_t rows[8];
    };
    const BlockCase cases[] = {
        {"full block", 0xDB, {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}},
        {"lower half block", 0xDC, {0, 0, 0, 0, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}},
        {"left half block", 0xDD, {0xFF00, 0xFF00, 0xFF00, 0xFF00, 0xFF00, 0xFF00, 0xFF00, 0xFF00}},
        {"right half block", 0xDE, {0x00FF, 0x00FF, 0x00FF, 0x00FF, 0x00FF, 0x00FF, 0x00FF, 0x00FF}},
        {"upper half block", 0xDF, {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0, 0, 0, 0}},
    };
    for (const BlockCase& c : cases)
        for (unsigned row = 0; row < 8; ++row)
            EXPECT_EQ(glyph_row(c.glyph, row), c.rows[row]) << c.name << ", row " << row;
}

TEST(SystemFont, PrintableAsciiGlyphsDiffer) {
    // Starts after the space and stops before 0x7F. Taking b from a + 1 compares each pair once
    // and no glyph with itself.
    for (unsigned a = 0x21; a < 0x7F; ++a)
        for (unsigned b = a + 1; b < 0x7F; ++b)
            EXPECT_NE(std::memcmp(system_font + 16 * a, system_font + 16 * b, 16), 0)
                << "glyphs " << a << " and " << b;
}

TEST(SystemFont, LetterAHasItsApexAndBar) {
    // The top row has ink only in the middle; a full-width bar crosses the letter.
    uint16_t top = glyph_row('A', 0);
    EXPECT_NE(top, 0);
    EXPECT_EQ(top & 0xC000, 0) << "leftmost pixel of the apex row";
    bool bar = false;
    // The mask leaves out the rightmost pixel, so a bar across the other seven is enough. One such
    // row among 1 to 6 will do, which leaves the bar's height free.
    for (unsigned row = 1; row < 7; ++row) bar = bar || (glyph_row('A', row) & 0xFFFC) == 0xFFFC;
    EXPECT_TRUE(bar);
}

}  // namespace
