// The long register group: every family of rows with its flags and its
// length, the long forms of the rules (no parity: V kept), the E7 forms
// naming registers of other banks, and the operation bytes reported as not
// emulated.
#include <set>

#include "cpu/cpu.h"
#include "tests/support/asm_registers.h"
#include "tests/support/register_case.h"

using namespace asm900;
using namespace regtest;

namespace {

class LongRegisterTest : public RegisterTest {};

// Goes into the expected F of the arithmetic, logic and shift cases, so a row that drops the spare
// bits fails even when its flags are right.
constexpr uint8_t base = spare_bits;
// The same value stands as F before and after in the cases that use it: a row that clears one of
// the six flags, or sets a spare bit, shows up.
constexpr uint8_t all_flags = fS | fZ | fH | fV | fN | fC;   // spare bits clear

TEST_F(LongRegisterTest, LoadsStackAndExtensions) {
    // XSP starts at 0x6C00, as the LD XWA,XSP case reads back. PUSH lowers it by 4 to 0x6BFC and
    // stores the low byte first, so 0x12345678 lies in memory as 78 56 34 12; POP undoes both
    // steps. EXTZ and EXTS look at the low 16 bits only: 0x18000 becomes 0x8000 or, with bit 15
    // copied upwards, 0xFFFF8000. PAA adds 1 to an odd value and leaves an even one alone. The E7
    // forms are one byte longer than the E8 ones because the register code follows the prefix.
    run_all({
        {.name = "LD XWA,# (E8 03 78 56 34 12) is six bytes", .program = ld_imm(XWA, 0x12345678), .pc = 6,
         .after = {{XWA, 0x12345678}}},
        {.name = "LD XIZ,#", .program = ld_imm(XIZ, 0xCAFEF00D), .pc = 6, .after = {{XIZ, 0xCAFEF00D}}},
        {.name = "LD XDE2,# (E7 28)", .program = ld_imm(code32(2, XDE), 0x11223344), .pc = 7,
         .after = {{code32(2, XDE), 0x11223344}}},
        {.name = "LD XHL',# (E7 DC) in bank 1 writes bank 0", .bank = 1, .program = ld_imm(Code32{0xDC}, 5),
         .pc = 7, .after = {{code32(0, XHL), 5}}},
        {.name = "LD XBC,XWA (88+R)", .before = {{XWA, 0x12345678}}, .program = ld_R(XBC, XWA), .pc = 2,
         .after = {{XBC, 0x12345678}}},
        {.name = "LD XWA,XSP (98+R)", .program = ld_r(XWA, XSP), .pc = 2, .after = {{XWA, 0x6C00}}},
        {.name = "LD XIX,XBC3 (E7 34 8C)", .before = {{code32(3, XBC), 0xDEADBEEF}},
         .program = ld_R(XIX, code32(3, XBC)), .pc = 3, .after = {{XIX, 0xDEADBEEF}}},
        {.name = "LD XDE,#3 7", .before = {{XDE, 0xFFFFFFFF}}, .program = ld3(XDE, 7), .pc = 2,
         .after = {{XDE, 7}}},
        {.name = "PUSH XHL", .before = {{XHL, 0x12345678}}, .program = push_reg(XHL), .pc = 2,
         .after = {{XSP, 0x6BFC}}, .memory_after = {{0x6BFC, {0x78, 0x56, 0x34, 0x12}}}},
        {.name = "POP XBC", .before = {{XSP, 0x6BFC}}, .memory = {{0x6BFC, {0xEF, 0xBE, 0xAD, 0xDE}}},
         .program = pop_reg(XBC), .pc = 2, .after = {{XBC, 0xDEADBEEF}, {XSP, 0x6C00}}},
        {.name = "LDC cr,XWA (E8 2E) skips its code byte", .f = all_flags, .program = ldc_cr(0x00, XWA), .pc = 3,
         .f_after = all_flags},
        {.name = "EXTZ (E8 12) of 0x18000", .before = {{XWA, 0x18000}}, .program = extz(XWA), .pc = 2,
         .after = {{XWA, 0x8000}}},
        {.name = "EXTS (E8 13) of 0x18000", .before = {{XWA, 0x18000}}, .f = all_flags, .program = exts(XWA),
         .pc = 2, .after = {{XWA, 0xFFFF8000}}, .f_after = all_flags},
        {.name = "EXTS of 0xFFFF7FFF", .before = {{XWA, 0xFFFF7FFF}}, .program = exts(XWA), .pc = 2,
         .after = {{XWA, 0x7FFF}}},
        {.name = "PAA (E8 14) of 0x1001", .before = {{XWA, 0x1001}}, .f = all_flags, .program = paa(XWA), .pc = 2,
         .after = {{XWA, 0x1002}}, .f_after = all_flags},
        {.name = "PAA of 0x1002 changes nothing", .before = {{XWA, 0x1002}}, .program = paa(XWA), .pc = 2},
        {.name = "PAA of 0xFFFFFFFF wraps", .before = {{XIY, 0xFFFFFFFF}}, .program = paa(XIY), .pc = 2,
         .after = {{XIY, 0}}},
    });
}

// Long forms of the rules: S from bit 31, H from bit 4, V kept by logic.
TEST_F(LongRegisterTest, ArithmeticAndLogic) {
    // SBC and ADC with an operand of all ones and C set catch a carry lost in 32 bits: 0x42 -
    // 0xFFFFFFFF - 1 leaves 0x42 but must still borrow, while adding the carry to the operand
    // first would wrap it to 0 and clear C and H. CP of 0 with 0x80000000 gives 0x80000000, hence
    // S, V and C, with H clear because the low digits are 0 - 0. The logic cases start with flags
    // set to show what is cleared: AND sets H and drops N and C, OR drops H.
    run_all({
        {.name = "ADD XWA,1 (E8 C8 01 00 00 00) on 0x7FFFFFFF", .before = {{XWA, 0x7FFFFFFF}},
         .program = add_imm(XWA, 1), .pc = 6, .after = {{XWA, 0x80000000}}, .f_after = base | fS | fH | fV},
        {.name = "ADD XWA,XBC 0xF+1 sets H", .before = {{XWA, 0xF}, {XBC, 1}}, .program = add(XWA, XBC), .pc = 2,
         .after = {{XWA, 0x10}}, .f_after = base | fH},
        {.name = "ADD XWA,XBC 0xFFFFFFFF+1", .before = {{XWA, 0xFFFFFFFF}, {XBC, 1}}, .program = add(XWA, XBC),
         .pc = 2, .after = {{XWA, 0}}, .f_after = base | fZ | fH | fC},
        {.name = "ADD XWA,XWA reads both first", .before = {{XWA, 0x40000000}}, .program = add(XWA, XWA), .pc = 2,
         .after = {{XWA, 0x80000000}}, .f_after = base | fS | fV},
        {.name = "SUB XBC,XWA 3-5", .before = {{XWA, 5}, {XBC, 3}}, .program = sub(XBC, XWA), .pc = 2,
         .after = {{XBC, 0xFFFFFFFE}}, .f_after = base | fS | fH | fN | fC},
        {.name = "SUB XWA,XBC 5-3", .before = {{XWA, 5}, {XBC, 3}}, .program = sub(XWA, XBC), .pc = 2,
         .after = {{XWA, 2}}, .f_after = base | fN},
        {.name = "ADC XIX,XWA with C", .before = {{XWA, 0x20000000}, {XIX, 0x10000000}}, .f = base | fC,
         .program = adc(XIX, XWA), .pc = 2, .after = {{XIX, 0x30000001}}},
        {.name = "SBC XWA,XBC with C and b = all ones", .before = {{XWA, 0x42}, {XBC, 0xFFFFFFFF}}, .f = base | fC,
         .program = sbc(XWA, XBC), .pc = 2, .f_after = base | fH | fN | fC},
        {.name = "CP XWA,XDE2 equal (E7 28 F0)", .before = {{XWA, 0x12345678}, {code32(2, XDE), 0x12345678}},
         .program = cp(XWA, code32(2, XDE)), .pc = 3, .f_after = base | fZ | fN},
        {.name = "SUB XHL,1 on 0x80000000", .before = {{XHL, 0x80000000}}, .program = sub_imm(XHL, 1), .pc = 6,
         .after = {{XHL, 0x7FFFFFFF}}, .f_after = base | fH | fV | fN},
        {.name = "ADC XBC,0xFFFFFFFF with C", .before = {{XBC, 0x42}}, .f = base | fC,
         .program = adc_imm(XBC, 0xFFFFFFFF), .pc = 6, .f_after = base | fH | fC},
        {.name = "SBC XDE,0 with C", .before = {{XDE, 0}}, .f = base | fC, .program = sbc_imm(XDE, 0), .pc = 6,
         .after = {{XDE, 0xFFFFFFFF}}, .f_after = base | fS | fH | fN | fC},
        {.name = "CP XWA,0x80000000", .before = {{XWA, 0}}, .program = cp_imm(XWA, 0x80000000), .pc = 6,
         .f_after = base | fS | fV | fN | fC},
        {.name = "AND XWA,0 (E8 CC) keeps V set", .before = {{XWA, 0x12345678}}, .f = base | fV | fN | fC,
         .program = and_imm(XWA, 0), .pc = 6, .after = {{XWA, 0}}, .f_after = base | fZ | fH | fV},
        {.name = "AND XWA,0 keeps V clear", .before = {{XWA, 0x12345678}}, .f = base | fN | fC,
         .program = and_imm(XWA, 0), .pc = 6, .after = {{XWA, 0}}, .f_after = base | fZ | fH},
        {.name = "AND XWA,XBC", .before = {{XWA, 0xFF00FF00}, {XBC, 0xF0F0F0F0}}, .program = and_(XWA, XBC),
         .pc = 2, .after = {{XWA, 0xF000F000}}, .f_after = base | fS | fH},
        {.name = "OR XWA,XBC", .before = {{XWA, 0x80000000}, {XBC, 1}}, .f = base | fH | fV,
         .program = or_(XWA, XBC), .pc = 2, .after = {{XWA, 0x80000001}}, .f_after = base | fS | fV},
        {.name = "XOR XWA,XWA", .before = {{XWA, 0x12345678}}, .program = xor_(XWA, XWA), .pc = 2,
         .after = {{XWA, 0}}, .f_after = base | fZ},
        {.name = "OR XIX,0x00010000", .before = {{XIX, 0}}, .program = or_imm(XIX, 0x00010000), .pc = 6,
         .after = {{XIX, 0x00010000}}},
        {.name = "XOR XWA,0xFFFFFFFF", .before = {{XWA, 0x0000FFFF}}, .f = base | fV,
         .program = xor_imm(XWA, 0xFFFFFFFF), .pc = 6, .after = {{XWA, 0xFFFF0000}}, .f_after = base | fS | fV},
    });
}

// INC and DEC of a long register change no flag.
TEST_F(LongRegisterTest, Increments) {
    // The wrap from 0xFFFFFFFF to 0 runs twice because one start value of F cannot show both
    // faults: with all flags set a wrongly set Z or H would go unseen, with them clear a wrongly
    // cleared one would. The count sits in the low three bits of the operation byte, where 0
    // stands for 8, so 60 is INC 8 and 68 is DEC 8. The cases 0xFFF8 + 8 and 0x10000 - 3 cross bit
    // 16 and fail if only the low word is stepped.
    run_all({
        {.name = "INC 1,XWA (E8 61) on 0xFFFFFFFF", .before = {{XWA, 0xFFFFFFFF}}, .f = all_flags,
         .program = inc(1, XWA), .pc = 2, .after = {{XWA, 0}}, .f_after = all_flags},
        {.name = "INC 1,XWA without flags set", .before = {{XWA, 0xFFFFFFFF}}, .program = inc(1, XWA), .pc = 2,
         .after = {{XWA, 0}}},
        {.name = "INC 8,XBC (E9 60)", .before = {{XBC, 0x0000FFF8}}, .program = inc(8, XBC), .pc = 2,
         .after = {{XBC, 0x00010000}}},
        {.name = "DEC 1,XDE on 0", .before = {{XDE, 0}}, .program = dec(1, XDE), .pc = 2,
         .after = {{XDE, 0xFFFFFFFF}}},
        {.name = "DEC 8,XSP (EF 68)", .program = dec(8, XSP), .pc = 2, .after = {{XSP, 0x6BF8}}},
        {.name = "DEC 3,XHL1 (E7 1C 6B)", .before = {{code32(1, XHL), 0x10000}}, .program = dec(3, code32(1, XHL)),
         .pc = 3, .after = {{code32(1, XHL), 0xFFFD}}},
    });
}

TEST_F(LongRegisterTest, RotatesAndShifts) {
    // C holds the last bit moved out. A count of 0 means 16 places: 0x12345 becomes 0x23450000 and
    // bit 16, a 1, ends in C. An immediate count is not cut down: after 33 steps of SRL on
    // 0xFFFFFFFF the last bit out is one of the zeros shifted in, so C is clear, where a single
    // step would leave 0x7FFFFFFF and C set. A count in A differs: 0x20 acts as 0 and moves 16
    // places, since 32 would leave 0. RL and RR pass the old C into the free end.
    run_all({
        {.name = "SLA 0,XWA (E8 EC 00) shifts 16 places", .before = {{XWA, 0x12345}}, .f = base | fV | fH,
         .program = sla_imm(0, XWA), .pc = 3, .after = {{XWA, 0x23450000}}, .f_after = base | fV | fC},
        {.name = "RLC 0,XWA moves 16 places", .before = {{XWA, 0x12345678}}, .program = rlc_imm(0, XWA), .pc = 3,
         .after = {{XWA, 0x56781234}}},
        {.name = "RRC 1,XWA", .before = {{XWA, 1}}, .program = rrc_imm(1, XWA), .pc = 3,
         .after = {{XWA, 0x80000000}}, .f_after = base | fS | fC},
        {.name = "SRA 4,XWA of 0x80000000", .before = {{XWA, 0x80000000}}, .program = sra_imm(4, XWA), .pc = 3,
         .after = {{XWA, 0xF8000000}}, .f_after = base | fS},
        {.name = "SRL 1,XWA of 1 keeps V", .before = {{XWA, 1}}, .f = base | fV, .program = srl_imm(1, XWA),
         .pc = 3, .after = {{XWA, 0}}, .f_after = base | fZ | fV | fC},
        {.name = "SRL 0x21,XWA runs 33 steps", .before = {{XWA, 0xFFFFFFFF}}, .program = srl_imm(0x21, XWA),
         .pc = 3, .after = {{XWA, 0}}, .f_after = base | fZ},
        {.name = "RL A,XBC with A = 1 and C", .before = {{XWA, 1}, {XBC, 0x80000000}}, .f = base | fC,
         .program = rl_a(XBC), .pc = 2, .after = {{XBC, 1}}, .f_after = base | fC},
        {.name = "RR 1,XWA of 0 with C", .before = {{XWA, 0}}, .f = base | fC, .program = rr_imm(1, XWA), .pc = 3,
         .after = {{XWA, 0x80000000}}, .f_after = base | fS},
        {.name = "SLL A,XDE with A = 0x20 shifts 16 places", .before = {{XWA, 0x20}, {XDE, 0x0000FFFF}},
         .program = sll_a(XDE), .pc = 2, .after = {{XDE, 0xFFFF0000}}, .f_after = base | fS},
        {.name = "SRA A,XBC3 with A = 2 (E7 34 FD)", .before = {{XWA, 2}, {code32(3, XBC), 0x80000003}},
         .program = sra_a(code32(3, XBC)), .pc = 3, .after = {{code32(3, XBC), 0xE0000000}},
         .f_after = base | fS | fC},
    });
}

// Splits the 256 operation bytes between the two tests below: listed bytes must be reported, the
// others must run. When a row is added or removed, its byte has to change sides here or one of the
// tests fails.
const std::set<uint8_t>& not_emulated_bytes() {
    // Built once, on the first call, and kept until the program ends, so the returned reference
    // stays valid for both tests.
    static const std::set<uint8_t> bytes = [] {
        std::set<uint8_t> s = {0x00, 0x01, 0x02};
        // Both ends of a range belong to it.
        auto add_range = [&s](int from, int to) {
            for (int op = from; op <= to; ++op) s.insert(static_cast<uint8_t>(op));
        };
        // The gaps between the ranges are bytes with rows: 03 to 05, 12 to 14 (EXTZ, EXTS, PAA),
        // 2E (LDC cr,r) and 60 to 6F (INC and DEC).
        add_range(0x06, 0x11);
        add_range(0x15, 0x2D);
        add_range(0x2F, 0x5F);
        add_range(0x70, 0x7F);
        add_range(0xB8, 0xBF);
        add_range(0xD8, 0xDF);
        return s;
    }();
    return bytes;
}

TEST_F(LongRegisterTest, OperationBytesWithoutARowAreNotEmulated) {
    for (uint8_t op : not_emulated_bytes()) {
        // The cast makes the stream print a number; a uint8_t would come out as a character.
        SCOPED_TRACE(testing::Message() << "operation byte " << std::hex << unsigned(op));
        expect_not_emulated({0xE8, op, 0x01, 0x01}, 1);
        // The same byte behind the E7 prefix, where the register code 24 (XBC of bank 2) moves the
        // operation byte from index 1 to index 2.
        expect_not_emulated({0xE7, 0x24, op, 0x01, 0x01}, 2, 1);
    }
}

// Every byte outside the not-emulated list has a row: it runs and moves PC.
TEST_F(LongRegisterTest, EveryOtherOperationByteRuns) {
    // The counter is an int because a uint8_t is always below 256 and the loop would not end.
    for (int op = 0; op < 256; ++op) {
        if (not_emulated_bytes().count(static_cast<uint8_t>(op))) continue;
        SCOPED_TRACE(testing::Message() << "operation byte " << std::hex << op);
        // Four bytes follow the operation byte, enough for the longest E8 form in the tables
        // above, the six-byte immediate. Rows that take a one-byte count read 1 from them, and the
        // shifts by A find 3 in the low byte of XWA.
        prepare({0xE8, static_cast<uint8_t>(op), 0x01, 0x00, 0x00, 0x00}, 0, {{XWA, 0x03}}, spare_bits);
        step();
        EXPECT_EQ(status(), "");
        // Asks only that PC has moved; the exact lengths are checked by the .pc values of the
        // tables above. The EXPECT macros do not stop the test, so one run names every failing
        // byte.
        EXPECT_NE(cpu.pc, origin);
        EXPECT_TRUE(cpu.interrupts_enabled);
    }
}

}  // namespace
