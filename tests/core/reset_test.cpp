// The start state written by start_cartridge: registers, video and system
// bytes, the BIOS stub and its vector table, and the register maps.
#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/machine.h"

namespace {

// Runs start_cartridge on a prepared machine and checks what it leaves in the registers, the maps,
// low memory and the BIOS area. Each test builds its image with image_with_start before it plants
// marker bytes, because that call begins by clearing memory. Registers and settings are also set
// ahead of the reset, so that its effect on them shows.
class ResetTest : public MachineTest {
protected:
    // A cleared machine with the header's start address, as the loader
    // leaves it.
    static void image_with_start(uint8_t lo, uint8_t mid, uint8_t hi) {
        clear_memory();
        // The address is stored low byte first: 0x56, 0x34, 0x92 gives 0x923456.
        cart_rom[0x1C] = lo;
        cart_rom[0x1D] = mid;
        cart_rom[0x1E] = hi;
    }
};

struct StartCase {
    const char* name;
    uint8_t header[4];   // bytes 0x1C-0x1F
    uint32_t pc;
};

TEST_F(ResetTest, PcComesFromTheHeader) {
    const StartCase cases[] = {
        {"start in the first half", {0x10, 0x00, 0x20, 0x00}, 0x200010},
        {"byte 0x1F is not part of the address", {0x40, 0x00, 0x20, 0xFF}, 0x200040},
        {"start in the second half", {0xFF, 0xFF, 0x9F, 0x00}, 0x9FFFFF},
        {"all three bytes used", {0x56, 0x34, 0x92, 0x77}, 0x923456},
    };
    for (const StartCase& c : cases) {
        image_with_start(c.header[0], c.header[1], c.header[2]);
        // A nonzero fourth byte must not reach the PC: 0x40, 0x00, 0x20, 0xFF starts at 0x200040,
        // not 0xFF200040.
        cart_rom[0x1F] = c.header[3];
        start_cartridge();
        EXPECT_EQ(cpu.pc, c.pc) << c.name;
    }
}

TEST_F(ResetTest, RegistersTakeTheirStartValues) {
    image_with_start(0x10, 0x00, 0x20);
    // Apart from rfp, these values all differ from the ones expected below, so a field that the
    // reset skipped would show.
    cpu.sr = 0x0713;
    cpu.iff = 2;
    cpu.rfp = 0;
    cpu.xix = 0x11111111;
    cpu.xiy = 0x22222222;
    cpu.xiz = 0x33333333;
    cpu.xsp = 0x44444444;
    cpu.interrupts_enabled = true;
    start_cartridge();
    EXPECT_EQ(cpu.sr, 0xF800);
    EXPECT_EQ(cpu.iff, 7);
    EXPECT_EQ(cpu.rfp, 0);
    EXPECT_EQ(cpu.xsp, 0x6C00u);
    EXPECT_EQ(cpu.xix, 0u);
    EXPECT_EQ(cpu.xiy, 0u);
    EXPECT_EQ(cpu.xiz, 0u);
    EXPECT_FALSE(cpu.interrupts_enabled);
}

TEST_F(ResetTest, OnlyTheBankCurrentBeforeTheResetIsCleared) {
    image_with_start(0x40, 0x00, 0x20);
    for (unsigned b = 0; b < 4; ++b) {
        cpu.xwa[b] = 0xA0 + b;
        cpu.xbc[b] = 0xB0 + b;
        cpu.xde[b] = 0xD0 + b;
        cpu.xhl[b] = 0xE0 + b;
    }
    // The reset has to clear by the old bank number before it switches to bank 0: XWA2 becomes 0
    // while XWA0 keeps 0xA0.
    cpu.rfp = 2;
    cpu.sr = 0x0200;
    start_cartridge();
    for (unsigned b = 0; b < 4; ++b) {
        bool cleared = b == 2;
        EXPECT_EQ(cpu.xwa[b], cleared ? 0 : 0xA0 + b) << "XWA" << b;
        EXPECT_EQ(cpu.xbc[b], cleared ? 0 : 0xB0 + b) << "XBC" << b;
        EXPECT_EQ(cpu.xde[b], cleared ? 0 : 0xD0 + b) << "XDE" << b;
        EXPECT_EQ(cpu.xhl[b], cleared ? 0 : 0xE0 + b) << "XHL" << b;
    }
    // Bank 0 is current now, and the maps follow it.
    EXPECT_EQ(cpu.rfp, 0);
    EXPECT_EQ(maps.r32_map[0], &cpu.xwa[0]);
    EXPECT_EQ(maps.long_map[0xE0 >> 2], &cpu.xwa[0]);
    // With bank 0 current the previous bank wraps to 3, so code 0xD0 reaches XWA3.
    EXPECT_EQ(maps.long_map[0xD0 >> 2], &cpu.xwa[3]);
    EXPECT_EQ(maps.byte_map[0x00], reinterpret_cast<uint8_t*>(&cpu.xwa[0]));
    EXPECT_EQ(maps.r8_map[1], reinterpret_cast<uint8_t*>(&cpu.xwa[0]));
}

TEST_F(ResetTest, VideoAndSystemBytesTakeTheirStartValues) {
    // Every byte the reset writes, and its neighbours that it leaves alone.
    const std::vector<std::pair<uint32_t, uint8_t>> expected = {
        {0x8004, 0xFF}, {0x8005, 0xFF}, {0x8006, 0xC6},
        {0x8100, 0x42}, {0x8101, 7}, {0x8102, 7}, {0x8103, 7},
        {0x8104, 0x42}, {0x8105, 7}, {0x8106, 7}, {0x8107, 7},
        {0x8108, 0x42}, {0x8109, 7}, {0x810A, 7}, {0x810B, 7},
        {0x810C, 0x42}, {0x810D, 7}, {0x810E, 7}, {0x810F, 7},
        {0x8110, 0x42}, {0x8111, 7}, {0x8112, 7}, {0x8113, 7},
        {0x8114, 0x42}, {0x8115, 7}, {0x8116, 7}, {0x8117, 7},
        {0x8118, 7},    {0x8119, 0x42},
        {0x6F80, 0xFF}, {0x6F81, 0x03}, {0x6F82, 0x00}, {0x6F83, 0x42},
        {0x6F84, 0x40}, {0x6F85, 0x00}, {0x6F86, 0x40},
        {0x8002, 0x42}, {0x8003, 0x42}, {0x8009, 0x42},
    };
    image_with_start(0x40, 0x00, 0x20);
    // 0x42 differs from every value the reset is expected to write here. An entry that still
    // expects 0x42 is a byte left alone, such as 0x8104 between two groups of 7, and an expected
    // 0, as at 0x6F82, proves that a zero was written.
    for (auto [a, v] : expected) low_memory[a] = 0x42;
    start_cartridge();
    for (auto [a, v] : expected) EXPECT_EQ(low_memory[a], v) << "byte " << std::hex << a;
}

struct ConsoleCase {
    const char* name;
    int32_t colour_mode;
    int32_t english_language;
    uint8_t colour_byte;     // 0x6F91
    uint8_t language_byte;   // 0x6F87
};

TEST_F(ResetTest, ColourAndLanguageBytesFollowTheSettings) {
    const ConsoleCase cases[] = {
        {"colour, English", 1, 1, 0x10, 1},
        {"monochrome, English", 0, 1, 0x00, 1},
        {"colour, other language", 1, 0, 0x10, 0},
        {"monochrome, other language", 0, 0, 0x00, 0},
    };
    for (const ConsoleCase& c : cases) {
        image_with_start(0x40, 0x00, 0x20);
        // Both settings must be in place before start_cartridge, which derives the two bytes from
        // them. The four combinations show that neither byte follows the other's setting.
        settings.colour_mode = c.colour_mode;
        settings.english_language = c.english_language;
        start_cartridge();
        EXPECT_EQ(low_memory[0x6F91], c.colour_byte) << c.name;
        EXPECT_EQ(low_memory[0x6F87], c.language_byte) << c.name;
    }
}

TEST_F(ResetTest, EveryVectorPointsAtTheBiosReturn) {
    image_with_start(0x40, 0x00, 0x20);
    start_cartridge();
    EXPECT_EQ(mem_read8(0xFF0000), 0x0E) << "RET at the BIOS entry";
    // The 64 entries of four bytes fill 0xFFFE00 to 0xFFFEFF, so the read at 0xFFFF00 below is the
    // first one past the table.
    for (uint32_t n = 0; n < 64; ++n)
        EXPECT_EQ(mem_read32(0xFFFE00 + 4 * n), 0xFF0000u) << "vector " << n;
    EXPECT_EQ(mem_read32(0xFFFF00), 0u) << "nothing written after the table";
    EXPECT_EQ(mem_read8(0xFF0001), 0);
}

TEST_F(ResetTest, ParityTableIsBuilt) {
    // The table is global and may hold good values already. 0xEE is neither 0 nor 1, so the
    // entries checked below can only come from this start.
    std::fill(std::begin(parity_table), std::end(parity_table), 0xEE);
    image_with_start(0x40, 0x00, 0x20);
    start_cartridge();
    EXPECT_EQ(parity_table[0], 1);
    EXPECT_EQ(parity_table[1], 0);
    EXPECT_EQ(parity_table[0xFF], 1);
}

}  // namespace
