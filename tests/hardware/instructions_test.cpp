// The instructions the full-hardware profile executes beyond the core's
// set, each from a register state to the state it leaves, without a
// not-emulated message and with PC on the next instruction.
#include <gtest/gtest.h>

#include <functional>

#include "tests/hardware/full_machine.h"

using namespace asm900;

namespace {

class ProfileInstructionTest : public FullMachineTest {};

// The register fields hold 32 bits, while a word load such as ld(BC, 0x1234) sets just the low
// half. Comparing that half alone keeps leftovers in the upper half out of the result.
uint16_t low_word(uint32_t r) { return static_cast<uint16_t>(r); }

// Each case runs as its own small program. For MIRR, 0x1234 is 0001 0010 0011 0100, which reads
// backwards as 0010 1100 0100 1000, or 0x2C48. PAA adds 1 to an odd value and leaves an even one
// alone. In the carry cases SCF or RCF fixes the carry first, so the result depends on known
// inputs: ORCF with A = 0x11 picks bit 1 of C = 0x02 and turns a clear carry into a set one.
TEST_F(ProfileInstructionTest, RegisterGroupForms) {
    struct Case {
        const char* name;
        Bytes setup;            // runs first, instruction by instruction
        // Must equal the number of instructions in setup, not its bytes; otherwise the step under
        // test would land on the wrong instruction.
        unsigned setup_steps;
        Bytes instruction;
        std::function<void()> check;
    } cases[] = {
        {"LINK XIZ,-16", cat({ld(XIZ, 0x11223344), ld(XSP, 0x6000)}), 2, reg_op(XIZ, {0x0C, 0xF0, 0xFF}),
         [] {
             // LINK pushes the old XIZ at 0x6000 - 4 = 0x5FFC, copies that address to XIZ, then
             // adds the displacement 0xFFF0, which is -16, to XSP: 0x5FEC.
             EXPECT_EQ(cpu.xiz, 0x5FFCu);
             EXPECT_EQ(cpu.xsp, 0x5FECu);
             EXPECT_EQ(mem_read32(0x5FFC), 0x11223344u);
         }},
        {"UNLK XIZ", cat({ld(XSP, 0x6000), ld(XWA, 0xCAFE), push(XWA), ld(XSP, 0x5F00), ld(XIZ, 0x5FFC)}), 5,
         reg_op(XIZ, {0x0D}),
         [] {
             // Setup moved XSP away to 0x5F00, so 0x6000 can only come from XIZ: XSP takes 0x5FFC,
             // and popping the four bytes there restores XIZ and adds 4.
             EXPECT_EQ(cpu.xsp, 0x6000u);
             EXPECT_EQ(cpu.xiz, 0xCAFEu);
         }},
        {"MIRR WA", ld(WA, 0x1234), 1, reg_op(WA, {0x16}), [] { EXPECT_EQ(low_word(cpu.xwa[0]), 0x2C48); }},
        {"PAA BC, odd", ld(BC, 0x1235), 1, reg_op(BC, {0x14}), [] { EXPECT_EQ(low_word(cpu.xbc[0]), 0x1236); }},
        {"PAA BC, even", ld(BC, 0x1234), 1, reg_op(BC, {0x14}), [] { EXPECT_EQ(low_word(cpu.xbc[0]), 0x1234); }},
        {"TSET 3,A on a clear bit", ld(A, 0x00), 1, reg_op(A, {0x34, 3}),
         [] {
             EXPECT_EQ(reg_a(), 0x08);
             // Z is the inverse of the bit as it was before being set, so a clear bit gives Z = 1.
             EXPECT_EQ(flags() & (flag_z | flag_h | flag_n), flag_z | flag_h);
         }},
        {"TSET 11,DE on a set bit", ld(DE, 0x0800), 1, reg_op(DE, {0x34, 11}),
         [] {
             EXPECT_EQ(low_word(cpu.xde[0]), 0x0800);
             EXPECT_EQ(flags() & flag_z, 0);
         }},
        {"ANDCF 2,B: carry and a clear bit", cat({ld(B, 0xFB), scf()}), 2, reg_op(B, {0x20, 2}),
         [] { EXPECT_EQ(flags() & flag_c, 0); }},
        {"ORCF 2,B: no carry, a set bit", cat({ld(B, 0x04), rcf()}), 2, reg_op(B, {0x21, 2}),
         [] { EXPECT_EQ(flags() & flag_c, flag_c); }},
        {"XORCF 9,HL: carry and a set bit", cat({ld(HL, 0x0200), scf()}), 2, reg_op(HL, {0x22, 9}),
         [] { EXPECT_EQ(flags() & flag_c, 0); }},
        {"ORCF A,C: bit A & 15 = 1", cat({ld(A, 0x11), ld(C, 0x02), rcf()}), 3, reg_op(C, {0x29}),
         [] { EXPECT_EQ(flags() & flag_c, flag_c); }},
        {"LDCF A,DE: bit 9", cat({ld(A, 9), ld(DE, 0x0200), rcf()}), 3, reg_op(DE, {0x2B}),
         [] { EXPECT_EQ(flags() & flag_c, flag_c); }},
        {"ANDCF 8,B: no such bit reads 0", cat({ld(B, 0xFF), scf()}), 2, reg_op(B, {0x20, 8}),
         [] { EXPECT_EQ(flags() & flag_c, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Program p;
        p << c.setup << c.instruction << nop();
        start(p);
        step(c.setup_steps);
        // Taken after the setup steps, when PC stands on the instruction under test; its length
        // then gives the address of the NOP behind it.
        uint32_t next = cpu.pc + static_cast<uint32_t>(c.instruction.size());
        step(1);
        EXPECT_EQ(status(), "");
        EXPECT_EQ(cpu.pc, next);
        c.check();
    }
}

// The memory-group forms and the late register forms, with the operands
// at 0x3000 in RAM; the pointers point into it.
TEST_F(ProfileInstructionTest, MemoryGroupAndMultiplyForms) {
    // Static, so that the captureless lambdas below can use it even where EXPECT_EQ binds it to a
    // reference.
    static constexpr uint32_t data = 0x3000;
    struct Case {
        const char* name;
        Bytes memory;           // at data
        Bytes setup;
        unsigned setup_steps;
        Bytes instruction;
        // Runs after the single step and reads the global processor state and memory. Some results
        // are packed: DIVS of 100 by 7 leaves 0x020E, the remainder 2 in B and the quotient 14 in
        // C.
        std::function<void()> check;
    } cases[] = {
        {"RRD A,(XHL)", {0x34}, cat({ld(A, 0x12), ld(XHL, data)}), 2, mem_op(Group::byte_source, ind(XHL), {0x07}),
         [] {
             // The nibbles rotate through A's low half: memory's low 4 goes to A, A's 2 becomes
             // memory's high nibble, and memory's 3 moves down. A keeps its high nibble 1.
             EXPECT_EQ(reg_a(), 0x14);
             EXPECT_EQ(low_memory[data], 0x23);
         }},
        {"LDD (XDE-),(XHL-)", {0x00, 0x5A}, cat({ld(XHL, data + 1), ld(XDE, data + 0x101), ld(BC, 2)}), 3,
         mem_op(Group::byte_source, ind(XHL), {0x12}),
         [] {
             EXPECT_EQ(low_memory[data + 0x101], 0x5A);
             EXPECT_EQ(cpu.xhl[0], data);
             EXPECT_EQ(cpu.xde[0], data + 0x100);
             EXPECT_EQ(low_word(cpu.xbc[0]), 1);
             // V says whether BC is still nonzero after the decrement: here 2 - 1 = 1, so it is
             // set.
             EXPECT_EQ(flags() & flag_v, flag_v);
         }},
        {"LDDW (XIX-),(XIY-)", {0x11, 0x22}, cat({ld(XIY, data), ld(XIX, data + 0x100), ld(BC, 1)}), 3,
         mem_op(Group::word_source, ind(XIY), {0x12}),
         [] {
             EXPECT_EQ(uint16_t(low_memory[data + 0x100] | low_memory[data + 0x101] << 8), 0x2211);
             // The word form moves both pointers by 2, while BC counts words and drops by 1.
             EXPECT_EQ(cpu.xiy, data - 2);
             EXPECT_EQ(cpu.xix, data + 0xFE);
             EXPECT_EQ(flags() & flag_v, 0);
         }},
        {"LDDR (XDE-),(XHL-)", {0x01, 0x02, 0x03}, cat({ld(XHL, data + 2), ld(XDE, data + 0x102), ld(BC, 3)}), 3,
         mem_op(Group::byte_source, ind(XHL), {0x13}),
         [] {
             EXPECT_EQ(low_memory[data + 0x100], 0x01);
             EXPECT_EQ(low_memory[data + 0x102], 0x03);
             // Three bytes were copied downwards from data + 2, so the pointer ends one below the
             // first byte. The whole repeat has to finish within the one step the loop allows.
             EXPECT_EQ(cpu.xhl[0], data - 1);
             EXPECT_EQ(low_word(cpu.xbc[0]), 0);
         }},
        {"CPI A,(XHL+): equal, BC runs out", {0x34}, cat({ld(A, 0x34), ld(XHL, data), ld(BC, 1)}), 3,
         mem_op(Group::byte_source, ind(XHL), {0x14}),
         [] {
             EXPECT_EQ(cpu.xhl[0], data + 1);
             EXPECT_EQ(low_word(cpu.xbc[0]), 0);
             // Z reports the match and V the remaining count, so an equal byte on the last pass
             // gives Z set and V clear.
             EXPECT_EQ(flags() & (flag_z | flag_v | flag_n), flag_z | flag_n);
         }},
        {"CPDW WA,(XIX-): different, BC left", {0x00, 0x00, 0x03, 0x01}, cat({ld(WA, 0x0102), ld(XIX, data + 2), ld(BC, 2), scf()}), 4,
         mem_op(Group::word_source, ind(XIX), {0x16}),
         [] {
             // The word at data + 2 is 0x0103 against WA = 0x0102, so Z stays clear; the pointer
             // still moves down by 2.
             EXPECT_EQ(cpu.xix, data);
             EXPECT_EQ(low_word(cpu.xbc[0]), 1);
             EXPECT_EQ(flags() & (flag_z | flag_v | flag_c), flag_v | flag_c);
         }},
        {"MULA XBC: -3 * 5 added", {0xFD, 0xFF, 0x05, 0x00}, cat({ld(XBC, 0x100), ld(XDE, data), ld(XHL, data + 2)}), 3,
         reg_op(BC, {0x19}),
         [] {
             // The words are signed: 0xFFFD is -3, times 5 is -15, and 0x100 - 15 = 0xF1. XHL then
             // steps down one word, from data + 2 to data.
             EXPECT_EQ(cpu.xbc[0], 0x100u - 15);
             EXPECT_EQ(cpu.xhl[0], data);
             EXPECT_EQ(flags() & (flag_s | flag_z | flag_v), 0);
         }},
        {"MULA XBC: the sum overflows", {0x01, 0x00, 0x01, 0x00}, cat({ld(XBC, 0x7FFFFFFF), ld(XDE, data), ld(XHL, data + 2)}), 3,
         reg_op(BC, {0x19}),
         [] {
             // 0x7FFFFFFF + 1 * 1 wraps to 0x80000000, which is negative as a signed number, hence
             // both S and V.
             EXPECT_EQ(cpu.xbc[0], 0x80000000u);
             EXPECT_EQ(flags() & (flag_s | flag_v), flag_s | flag_v);
         }},
        {"ANDCF A,(XHL): carry and a clear bit", {0xF7}, cat({ld(A, 3), ld(XHL, data), scf()}), 3,
         mem_op(Group::destination, ind(XHL), {0x28}), [] { EXPECT_EQ(flags() & flag_c, 0); }},
        {"ORCF A,(XHL): bit 9 of a byte reads 0", {0xFF}, cat({ld(A, 9), ld(XHL, data), rcf()}), 3,
         mem_op(Group::destination, ind(XHL), {0x29}), [] { EXPECT_EQ(flags() & flag_c, 0); }},
        {"XORCF A,(XHL): no carry, a set bit", {0x01}, cat({ld(A, 0), ld(XHL, data), rcf()}), 3,
         mem_op(Group::destination, ind(XHL), {0x2A}),
         [] { EXPECT_EQ(flags() & flag_c, flag_c); }},
        {"XORCF 5,(0x3000): carry and a set bit", {0x20}, scf(), 1, mem_op(Group::destination, abs16(data), {0x95}),
         [] { EXPECT_EQ(flags() & flag_c, 0); }},
        {"TSET 6,(XHL) on a clear bit", {0x01}, ld(XHL, data), 1, mem_op(Group::destination, ind(XHL), {0xAE}),
         [] {
             EXPECT_EQ(low_memory[data], 0x41);
             EXPECT_EQ(flags() & (flag_z | flag_h | flag_n), flag_z | flag_h);
         }},
        {"MUL BC,6 by the code of C", {}, ld(C, 7), 1, reg_op(code8(C), {0x08, 6}),
         [] { EXPECT_EQ(low_word(cpu.xbc[0]), 42); }},
        {"MULS BC,-2 by the code of C", {}, ld(C, 0xFD), 1, reg_op(code8(C), {0x09, 0xFE}),
         [] { EXPECT_EQ(low_word(cpu.xbc[0]), 6); }},
        {"DIVS BC,7 by the code of C", {}, ld(BC, 100), 1, reg_op(code8(C), {0x0B, 7}),
         [] { EXPECT_EQ(low_word(cpu.xbc[0]), 0x020E); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Program p;
        p << c.setup << c.instruction << nop();
        start(p);
        // The operands must be in place before the instruction under test reads them; the setup
        // only loads registers and flags.
        poke(data, c.memory);
        step(c.setup_steps);
        uint32_t next = cpu.pc + static_cast<uint32_t>(c.instruction.size());
        step(1);
        EXPECT_EQ(status(), "");
        EXPECT_EQ(cpu.pc, next);
        c.check();
    }
}

// Forms the profile does not know stay not emulated, with the core's message.
TEST_F(ProfileInstructionTest, UnknownFormsKeepTheMessage) {
    // The first three reuse operation bytes that work above, but with a register of a size those
    // forms do not take: 0x0C on a byte register, 0x16 and 0x34 on a long one.
    const Bytes cases[] = {reg_op(A, {0x0C, 0, 0}), reg_op(XWA, {0x16}), reg_op(XWA, {0x34, 1}), Bytes{0x01}};
    for (const Bytes& instruction : cases) {
        Program p;
        p << instruction;
        start(p);
        step(1);
        // Cast to int because a uint8_t would print as a character.
        EXPECT_NE(status().find("NOT EMULATED"), std::string::npos) << int(instruction[0]);
        // PC stays on the unknown instruction instead of moving past it.
        EXPECT_EQ(cpu.pc, 0x200040u);
    }
}

}  // namespace
