// The code page: instructions read through it see the bytes, the fault
// texts and the bus counts that reads through the page table give: after a
// store into code ahead of them, after a change of the table, at a jump
// into a page that is not plain or a read across a page's end into one,
// and at jumps between pages near and far.
#include <functional>
#include <string>
#include <vector>

#include "cpu/cpu.h"
#include "input/input.h"
#include "tests/support/asm_destination.h"
#include "tests/support/asm_first_byte.h"
#include "tests/support/machine.h"
#include "timing/timing.h"

using namespace asm900;

namespace {

struct Piece {
    uint32_t at;
    std::vector<Bytes> instructions;
};

struct CodePageCase {
    const char* name;
    std::vector<Piece> code;          // the program starts at the first piece
    unsigned steps;
    unsigned change_after;            // steps before `change` runs (when set)
    std::function<void()> change;
    uint32_t xwa;                     // XWA of bank 0 after the steps
    uint32_t pc;
    std::string status;
    uint32_t clocked_reads;           // counted during the steps
    uint32_t volatile_reads;
};

// A page of the cartridge taken out of the table, as a profile that routes
// the page elsewhere does.
void clear_cartridge_page(uint32_t address) {
    bus_pages.read[address >> bus_page_shift] = nullptr;
    forget_cached_pages();
}

std::vector<CodePageCase> cases() {
    const uint8_t pad = read_joypad();
    return {
        {"a store into code ahead, through a plain page",
         {{0x4000, {jp24(0x4200)}},
          {0x4200, {ld(A, 0x11), jp24(0x4010)}},
          {0x4010, {st_imm8(abs16(0x4201), 0x77), jp24(0x4200)}}},
         6, 0, {}, 0x77, 0x4202, "", 0, 0},
        {"a store into code in the I/O page, through the slow handler",
         {{0x00F0, {ld(A, 0x11), jp24(0x0100)}}, {0x0100, {st_imm8(abs16(0x00F1), 0x77), jp24(0x00F0)}}},
         5, 0, {}, 0x77, 0x00F2, "", 0, 0},
        {"the page of the code taken out of the table",
         {{0x200100, {jp24(0x200180)}}, {0x200180, {ld(A, 0x77)}}},
         2, 1, [] { clear_cartridge_page(0x200100); }, 0, 0x200181, "FATAL READ MEMORY", 0, 1},
        {"a page between two of the code taken out of the table",
         {{0x200000, {jp24(0x200200)}}, {0x200200, {jp24(0x200100)}}, {0x200100, {ld(A, 0x77)}}},
         3, 2, [] { clear_cartridge_page(0x200100); }, 0, 0x200101, "FATAL READ MEMORY", 0, 1},
        {"the joypad page between two pages of code",
         {{0x6E80, {jp24(0x7100)}}, {0x7100, {jp24(0x6F81)}}, {0x6F81, {ld(A, 0x5A)}}},
         3, 0, {}, pad, 0x6F83, "", 0, 1},
        {"an immediate across a page's end into a clocked page",
         {{0x7E80, {jp24(0x7FFD)}}, {0x7FFD, {ld(XWA, 0x12345678)}}},
         2, 0, {}, 0x12345678, 0x8002, "", 2, 0},
        {"jumps down and up a few pages",
         {{0x204080, {jp24(0x203F80)}},
          {0x203F80, {jp24(0x204280)}},
          {0x204280, {jp24(0x202080)}},
          {0x202080, {jp24(0x204180)}},
          {0x204180, {ld(A, 0x5A)}}},
         5, 0, {}, 0x5A, 0x204182, "", 0, 0},
        {"a jump to a far page and back",
         {{0x200080, {jp24(0x280080)}}, {0x280080, {jp24(0x2000C0)}}, {0x2000C0, {ld(A, 0x33)}}},
         3, 0, {}, 0x33, 0x2000C2, "", 0, 0},
        {"a return to an address with bits above the bus's 24, read masked",
         {{0x200080, {ret()}}, {0x200100, {ld(A, 0x11), ld(A, 0x77)}}},
         3, 0, [] { push32(0x01200100); }, 0x77, 0x01200104, "", 0, 0},
    };
}

class CodePageTest : public MachineTest {
protected:
    void place(const Piece& piece) {
        uint32_t a = piece.at;
        for (const Bytes& instruction : piece.instructions)
            for (uint8_t byte : instruction) {
                if (a < low_memory_size) low_memory[a] = byte;
                else cart_rom[a - cart_low_start] = byte;
                ++a;
            }
    }
};

TEST_F(CodePageTest, InstructionsReadWhatTheTableReads) {
    // Buttons held, so that the joypad byte reads otherwise than the byte
    // stored under it.
    press_button(NGPKEY_A);
    press_button(NGPKEY_RIGHT);
    ASSERT_NE(read_joypad(), 0x5A);
    for (const CodePageCase& c : cases()) {
        load(Program(c.code[0].at));
        for (const Piece& piece : c.code) place(piece);
        cpu.xwa[0] = 0;
        BusCounts before = bus_counts;
        for (unsigned i = 0; i < c.steps; ++i) {
            if (c.change && i == c.change_after) c.change();
            step();
        }
        EXPECT_EQ(cpu.xwa[0], c.xwa) << c.name;
        EXPECT_EQ(cpu.pc, c.pc) << c.name;
        EXPECT_EQ(status(), c.status) << c.name;
        EXPECT_EQ(bus_counts.clocked_reads - before.clocked_reads, c.clocked_reads) << c.name;
        EXPECT_EQ(bus_counts.volatile_reads - before.volatile_reads, c.volatile_reads) << c.name;
        build_bus_pages();
    }
    release_button(NGPKEY_A);
    release_button(NGPKEY_RIGHT);
}

}  // namespace
