// The instructions the full-hardware profile executes beyond the core's
// set, each from a register state to the state it leaves, without a
// not-emulated message and with PC on the next instruction.
#include <gtest/gtest.h>

#include <functional>

#include "tests/hardware/full_machine.h"

using namespace asm900;

namespace {

class ProfileInstructionTest : public FullMachineTest {};

uint16_t low_word(uint32_t r) { return static_cast<uint16_t>(r); }

TEST_F(ProfileInstructionTest, RegisterGroupForms) {
    struct Case {
        const char* name;
        Bytes setup;            // runs first, instruction by instruction
        unsigned setup_steps;
        Bytes instruction;
        std::function<void()> check;
    } cases[] = {
        {"LINK XIZ,-16", cat({ld(XIZ, 0x11223344), ld(XSP, 0x6000)}), 2, reg_op(XIZ, {0x0C, 0xF0, 0xFF}),
         [] {
             EXPECT_EQ(cpu.xiz, 0x5FFCu);
             EXPECT_EQ(cpu.xsp, 0x5FECu);
             EXPECT_EQ(mem_read32(0x5FFC), 0x11223344u);
         }},
        {"UNLK XIZ", cat({ld(XSP, 0x6000), ld(XWA, 0xCAFE), push(XWA), ld(XSP, 0x5F00), ld(XIZ, 0x5FFC)}), 5,
         reg_op(XIZ, {0x0D}),
         [] {
             EXPECT_EQ(cpu.xsp, 0x6000u);
             EXPECT_EQ(cpu.xiz, 0xCAFEu);
         }},
        {"MIRR WA", ld(WA, 0x1234), 1, reg_op(WA, {0x16}), [] { EXPECT_EQ(low_word(cpu.xwa[0]), 0x2C48); }},
        {"PAA BC, odd", ld(BC, 0x1235), 1, reg_op(BC, {0x14}), [] { EXPECT_EQ(low_word(cpu.xbc[0]), 0x1236); }},
        {"PAA BC, even", ld(BC, 0x1234), 1, reg_op(BC, {0x14}), [] { EXPECT_EQ(low_word(cpu.xbc[0]), 0x1234); }},
        {"TSET 3,A on a clear bit", ld(A, 0x00), 1, reg_op(A, {0x34, 3}),
         [] {
             EXPECT_EQ(reg_a(), 0x08);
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
        uint32_t next = cpu.pc + static_cast<uint32_t>(c.instruction.size());
        step(1);
        EXPECT_EQ(status(), "");
        EXPECT_EQ(cpu.pc, next);
        c.check();
    }
}

// Forms the profile does not know stay not emulated, with the core's message.
TEST_F(ProfileInstructionTest, UnknownFormsKeepTheMessage) {
    const Bytes cases[] = {reg_op(A, {0x0C, 0, 0}), reg_op(XWA, {0x16}), reg_op(XWA, {0x34, 1}), Bytes{0x01}};
    for (const Bytes& instruction : cases) {
        Program p;
        p << instruction;
        start(p);
        step(1);
        EXPECT_NE(status().find("NOT EMULATED"), std::string::npos) << int(instruction[0]);
        EXPECT_EQ(cpu.pc, 0x200040u);
    }
}

}  // namespace
