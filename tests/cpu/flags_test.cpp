// The flag rules per operand size, the decimal adjust and the condition
// table. Every case runs twice, once with bits 0x20 and 0x08 of F set, and
// with a high byte of SR that no rule may touch.
#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <string>

#include "core/machine.h"
#include "cpu/alu.h"
#include "cpu/flags.h"

namespace {

constexpr uint8_t no_flag_bits = 0x28;   // bits 0x20 and 0x08 of F
// The low byte is 0, so F can be ORed in, and the bits set above it reveal a rule that writes SR
// beyond F.
constexpr uint16_t sr_high = 0xA700;

std::string hex(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", v);
    return text;
}

// Calls the flag rules directly, without running instructions. Operations that work on the global
// cpu's SR go through with_flags, which sets it, runs the body and compares; rules that take F as
// an argument are called on their own.
class FlagsTest : public ::testing::Test {
protected:
    // V is the parity of the result in the 8-bit and 16-bit logic and shift rules, so the table
    // has to be filled before they run.
    void SetUp() override { build_parity_table(); }

    // Runs `body` with F = f (plus each setting of the bits 0x20 and 0x08)
    // and checks F = expected with the same bits and the high byte kept.
    template <class Body>
    void with_flags(uint8_t f, uint8_t expected, Body body) {
        // The body runs twice, so it must start from fresh values each time and keep nothing from
        // the first pass.
        for (uint8_t extra : {uint8_t(0), no_flag_bits}) {
            cpu.sr = static_cast<uint16_t>(sr_high | f | extra);
            body();
            EXPECT_EQ(flags(), expected | extra) << "F, with extra bits " << hex(extra);
            EXPECT_EQ(cpu.sr & 0xFF00, sr_high) << "high byte of SR";
        }
    }
};

// ----------------------------------------------- arithmetic and logic

enum class Op { add, adc, sub, sbc, and_, xor_, or_, inc, dec, neg, cpl };

struct ArithmeticCase {
    const char* name;
    // Selects the operand type, 8, 16 or 32; a and b are cut to it before the call.
    unsigned bits;
    Op op;
    uint32_t a, b;   // b is k for INC and DEC, unused for NEG and CPL
    uint8_t f;       // F before (C is the carry in)
    uint32_t r;
    uint8_t expected;
};

// Maps an Op to the function for operand type T and widens the result to 32 bits without sign, so
// expected results are plain hex. The default branch is CPL: a new Op without a case of its own
// would be run as CPL.
template <class T>
uint32_t apply(Op op, T a, T b) {
    switch (op) {
    case Op::add: return alu_add(a, b);
    case Op::adc: return alu_adc(a, b);
    case Op::sub: return alu_sub(a, b);
    case Op::sbc: return alu_sbc(a, b);
    case Op::and_: return alu_and(a, b);
    case Op::xor_: return alu_xor(a, b);
    case Op::or_: return alu_or(a, b);
    case Op::inc: return alu_inc(a, b);
    case Op::dec: return alu_dec(a, b);
    case Op::neg: return alu_neg(a);
    default: return alu_cpl(a);
    }
}

// Picks the operand type, which decides where carry, sign and overflow are taken: 0xFF + 1 carries
// as a byte but gives 0x100 without C as a word.
uint32_t apply_sized(const ArithmeticCase& c) {
    switch (c.bits) {
    case 8: return apply<uint8_t>(c.op, static_cast<uint8_t>(c.a), static_cast<uint8_t>(c.b));
    case 16: return apply<uint16_t>(c.op, static_cast<uint16_t>(c.a), static_cast<uint16_t>(c.b));
    default: return apply<uint32_t>(c.op, c.a, c.b);
    }
}

constexpr uint8_t S = flag_s, Z = flag_z, H = flag_h, V = flag_v, N = flag_n, C = flag_c;

// In the add and subtract rows H is the carry or borrow between bits 3 and 4 at all three sizes.
// In 7F+01 = 80 the low digit carries and two positive operands give a negative result, so S, H
// and V are set. In the ADC rows with b all ones and a carry in, a comes back and C is still set:
// 12+FF+1 is 0x112, a carry that would be lost if b + 1 were formed in 8 bits first. INC and DEC
// leave C alone, and the 32-bit logic rows keep V where the shorter ones put parity in it.
const ArithmeticCase arithmetic_cases[] = {
    // add rule
    {"ADD.B 7F+01 overflows", 8, Op::add, 0x7F, 0x01, 0, 0x80, S | H | V},
    {"ADD.B FF+01 carries", 8, Op::add, 0xFF, 0x01, 0, 0x00, Z | H | C},
    {"ADD.B 80+80", 8, Op::add, 0x80, 0x80, 0, 0x00, Z | V | C},
    {"ADD.B clears N and every old flag", 8, Op::add, 0x01, 0x01, S | Z | H | V | N | C, 0x02, 0},
    {"ADD.W 000F+0001 half carry from bit 3", 16, Op::add, 0x000F, 0x0001, 0, 0x0010, H},
    {"ADD.W 00FF+0001 carries only out of bit 15", 16, Op::add, 0x00FF, 0x0001, 0, 0x0100, H},
    {"ADD.W 7FFF+0001", 16, Op::add, 0x7FFF, 0x0001, 0, 0x8000, S | H | V},
    {"ADD.W FFFF+0001", 16, Op::add, 0xFFFF, 0x0001, 0, 0x0000, Z | H | C},
    {"ADD.L F+1 half carry", 32, Op::add, 0xF, 0x1, 0, 0x10, H},
    {"ADD.L FFFF+1 carries only out of bit 31", 32, Op::add, 0xFFFF, 0x1, 0, 0x10000, H},
    {"ADD.L 7FFFFFFF+1", 32, Op::add, 0x7FFFFFFF, 0x1, 0, 0x80000000, S | H | V},
    {"ADD.L FFFFFFFF+1", 32, Op::add, 0xFFFFFFFF, 0x1, 0, 0, Z | H | C},
    {"ADD.W 8000+8000 overflows and carries", 16, Op::add, 0x8000, 0x8000, 0, 0x0000, Z | V | C},
    {"ADD.L 80000000+80000000 overflows and carries", 32, Op::add, 0x80000000, 0x80000000, 0, 0, Z | V | C},
    // add-with-carry rule
    {"ADC.B cy and b all ones gives a and C", 8, Op::adc, 0x12, 0xFF, C, 0x12, H | C},
    {"ADC.B no cy, b = 0", 8, Op::adc, 0x12, 0x00, 0, 0x12, 0},
    {"ADC.B cy into 7F overflows", 8, Op::adc, 0x7F, 0x00, C, 0x80, S | H | V},
    {"ADC.B cy into FF carries", 8, Op::adc, 0xFF, 0x00, C, 0x00, Z | H | C},
    {"ADC.W cy and b all ones", 16, Op::adc, 0x1234, 0xFFFF, C, 0x1234, H | C},
    {"ADC.L cy and b all ones", 32, Op::adc, 0x12345678, 0xFFFFFFFF, C, 0x12345678, H | C},
    {"ADC.L cy into FFFFFFFF", 32, Op::adc, 0xFFFFFFFF, 0, C, 0, Z | H | C},
    {"ADC.L cy into 7FFFFFFF overflows", 32, Op::adc, 0x7FFFFFFF, 0, C, 0x80000000, S | H | V},
    // subtract rule (CP computes the same flags)
    {"SUB.B 00-01 borrows", 8, Op::sub, 0x00, 0x01, 0, 0xFF, S | H | N | C},
    {"SUB.B 80-01 overflows", 8, Op::sub, 0x80, 0x01, 0, 0x7F, H | V | N},
    {"SUB.B 7F-FF overflows and borrows", 8, Op::sub, 0x7F, 0xFF, 0, 0x80, S | V | N | C},
    {"SUB.B equal operands", 8, Op::sub, 0x42, 0x42, S | C, 0x00, Z | N},
    {"SUB.W 0010-0001 half borrow", 16, Op::sub, 0x0010, 0x0001, 0, 0x000F, H | N},
    {"SUB.W 0100-0001 borrows only below bit 15", 16, Op::sub, 0x0100, 0x0001, 0, 0x00FF, H | N},
    {"SUB.W 8000-0001", 16, Op::sub, 0x8000, 0x0001, 0, 0x7FFF, H | V | N},
    {"SUB.L 0-1", 32, Op::sub, 0, 1, 0, 0xFFFFFFFF, S | H | N | C},
    {"SUB.L equal", 32, Op::sub, 0x12345678, 0x12345678, 0, 0, Z | N},
    {"SUB.L 80000000-1", 32, Op::sub, 0x80000000, 1, 0, 0x7FFFFFFF, H | V | N},
    // subtract-with-borrow rule
    {"SBC.B cy and b all ones gives a and C", 8, Op::sbc, 0x12, 0xFF, C, 0x12, H | N | C},
    {"SBC.B 00-00-1", 8, Op::sbc, 0x00, 0x00, C, 0xFF, S | H | N | C},
    {"SBC.B Z from the result: 05-04-1", 8, Op::sbc, 0x05, 0x04, C, 0x00, Z | N},
    {"SBC.B no cy, equal", 8, Op::sbc, 0x05, 0x05, 0, 0x00, Z | N},
    {"SBC.W cy and b all ones", 16, Op::sbc, 0x1234, 0xFFFF, C, 0x1234, H | N | C},
    {"SBC.W 8000-0-1 overflows", 16, Op::sbc, 0x8000, 0x0000, C, 0x7FFF, H | V | N},
    {"SBC.L 0-0-1", 32, Op::sbc, 0, 0, C, 0xFFFFFFFF, S | H | N | C},
    {"SBC.L 80000000-0-1 overflows", 32, Op::sbc, 0x80000000, 0, C, 0x7FFFFFFF, H | V | N},
    // increment and decrement rules: C unchanged
    {"INC.B 7F by 1", 8, Op::inc, 0x7F, 1, C, 0x80, S | H | V | C},
    {"INC.B FF by 1", 8, Op::inc, 0xFF, 1, N, 0x00, Z | H},
    {"INC.B F8 by 8", 8, Op::inc, 0xF8, 8, C, 0x00, Z | H | C},
    {"INC.W 7FFF by 1", 16, Op::inc, 0x7FFF, 1, 0, 0x8000, S | H | V},
    {"INC.L F by 1", 32, Op::inc, 0xF, 1, 0, 0x10, H},
    {"INC.L 7FFFFFFF by 1", 32, Op::inc, 0x7FFFFFFF, 1, C, 0x80000000, S | H | V | C},
    {"DEC.B 80 by 1", 8, Op::dec, 0x80, 1, C, 0x7F, H | V | N | C},
    {"DEC.B 00 by 8", 8, Op::dec, 0x00, 8, 0, 0xF8, S | H | N},
    {"DEC.B 01 by 1", 8, Op::dec, 0x01, 1, S | V, 0x00, Z | N},
    {"DEC.W 8000 by 1", 16, Op::dec, 0x8000, 1, 0, 0x7FFF, H | V | N},
    {"DEC.L 80000000 by 1", 32, Op::dec, 0x80000000, 1, 0, 0x7FFFFFFF, H | V | N},
    // negate rule
    {"NEG.B 80", 8, Op::neg, 0x80, 0, 0, 0x80, S | V | N | C},
    {"NEG.B 00", 8, Op::neg, 0x00, 0, S | H | V | C, 0x00, Z | N},
    {"NEG.B 01", 8, Op::neg, 0x01, 0, 0, 0xFF, S | H | N | C},
    {"NEG.B 10 no half borrow", 8, Op::neg, 0x10, 0, 0, 0xF0, S | N | C},
    {"NEG.W 8000", 16, Op::neg, 0x8000, 0, 0, 0x8000, S | V | N | C},
    {"NEG.W 0080 is no overflow", 16, Op::neg, 0x0080, 0, 0, 0xFF80, S | N | C},
    // complement rule
    {"CPL.B", 8, Op::cpl, 0x5A, 0, S | Z | V | C, 0xA5, S | Z | H | V | N | C},
    {"CPL.W", 16, Op::cpl, 0x1234, 0, 0, 0xEDCB, H | N},
    // logic rule
    {"AND.B 03 is even", 8, Op::and_, 0x0F, 0x03, N | C, 0x03, H | V},
    {"AND.B 07 is odd", 8, Op::and_, 0x0F, 0x07, V, 0x07, H},
    {"AND.B zero", 8, Op::and_, 0xF0, 0x0F, 0, 0x00, Z | H | V},
    {"OR.B 81", 8, Op::or_, 0x80, 0x01, H | N | C, 0x81, S | V},
    {"XOR.B 80", 8, Op::xor_, 0xFF, 0x7F, V, 0x80, S},
    {"AND.W 0101: two odd bytes make an even word", 16, Op::and_, 0x0101, 0xFFFF, 0, 0x0101, H | V},
    {"OR.W 0100 is odd", 16, Op::or_, 0x0100, 0x0000, V, 0x0100, 0},
    {"XOR.W 8000", 16, Op::xor_, 0x8000, 0x0000, 0, 0x8000, S},
    {"AND.L keeps V set", 32, Op::and_, 0xFF, 0x03, V, 0x03, H | V},
    {"AND.L keeps V clear", 32, Op::and_, 0xFF, 0x03, 0, 0x03, H},
    {"OR.L keeps V", 32, Op::or_, 0x80000000, 0, V | N | C, 0x80000000, S | V},
    {"XOR.L zero", 32, Op::xor_, 0x12345678, 0x12345678, V | C, 0, Z | V},
};

TEST_F(FlagsTest, ArithmeticAndLogicRules) {
    for (const ArithmeticCase& c : arithmetic_cases) {
        SCOPED_TRACE(c.name);
        with_flags(c.f, c.expected, [&] { EXPECT_EQ(apply_sized(c), c.r); });
    }
}

// The operation numbers of the opcode rows: ADD ADC SUB SBC AND XOR OR CP;
// CP computes the subtract flags and stores nothing.
TEST_F(FlagsTest, OperationNumbersOfTheOpcodeRows) {
    struct Row {
        unsigned op;
        bool stores;
        uint8_t r;
        uint8_t expected;
    };
    // The operands are 0x32 and 0x0A with C set, which tells ADC and SBC from ADD and SUB: 0x3D
    // against 0x3C and 0x27 against 0x28. In SUB the low digit borrows, 2 - 10, hence H. AND gives
    // 0x02, one bit set, so V is clear; OR gives 0x3A, four bits set, so V is set.
    const Row rows[] = {
        {0, true, 0x3C, 0},     {1, true, 0x3D, 0},     {2, true, 0x28, H | N}, {3, true, 0x27, H | N},
        {4, true, 0x02, H},     {5, true, 0x38, 0},     {6, true, 0x3A, V},     {7, false, 0x77, H | N},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("operation " + std::to_string(row.op));
        with_flags(C, row.expected, [&] {
            // Starts as a value that none of the seven stored results has, so finding 0x77
            // afterwards in the CP row shows that nothing was stored.
            uint8_t r = 0x77;
            EXPECT_EQ(alu_op<uint8_t>(row.op, 0x32, 0x0A, r), row.stores);
            EXPECT_EQ(r, row.r);
        });
    }
}

// ------------------------------------------------------ shifts

struct ShiftCase {
    const char* name;
    unsigned bits;
    ShiftKind kind;
    uint32_t value;
    unsigned count;   // as the instruction holds it: 0 means 16
    uint8_t f;
    uint32_t r;
    uint8_t expected;
};

// RLC and RRC turn within the operand, so the count matters modulo the width: a byte turned by 255
// is turned by 7. RL and RR turn through C as one more bit, 9 for a byte and 33 for a long, so 10
// acts as 1 and 200 as 2. Shifts past the width leave 0 and no C, or copies of the sign for SRA. C
// is the last bit moved out; V is parity for bytes and words and is kept for longs.
const ShiftCase shift_cases[] = {
    {"RLC.B 81", 8, ShiftKind::rlc, 0x81, 1, 0, 0x03, V | C},
    {"RLC.B by 16 gives the byte back", 8, ShiftKind::rlc, 0x5A, 0, 0, 0x5A, V},
    {"RRC.B 01", 8, ShiftKind::rrc, 0x01, 1, 0, 0x80, S | C},
    {"RL.B 80 with C", 8, ShiftKind::rl, 0x80, 1, C, 0x01, C},
    {"RL.B 01 without C by 2", 8, ShiftKind::rl, 0x01, 2, 0, 0x04, 0},
    {"RR.B 01 without C", 8, ShiftKind::rr, 0x01, 1, 0, 0x00, Z | V | C},
    {"RR.B 00 with C", 8, ShiftKind::rr, 0x00, 1, C, 0x80, S},
    {"SLA.B by 16 gives 0", 8, ShiftKind::sla, 0x5A, 0, 0, 0x00, Z | V},
    {"SLA.B 40 by 2, C from the last step", 8, ShiftKind::sla, 0x40, 2, 0, 0x00, Z | V | C},
    {"SLL.B is SLA", 8, ShiftKind::sll, 0x81, 1, 0, 0x02, C},
    {"SRA.B 80", 8, ShiftKind::sra, 0x80, 1, C, 0xC0, S | V},
    {"SRL.B 81", 8, ShiftKind::srl, 0x81, 1, 0, 0x40, C},
    {"SLA.B 01 by 8, C from bit 0", 8, ShiftKind::sla, 0x01, 8, 0, 0x00, Z | V | C},
    {"SRL.B 81 by 9: the last step moves out a 0", 8, ShiftKind::srl, 0x81, 9, C, 0x00, Z | V},
    {"SRA.B 80 by 12 fills the byte with the sign", 8, ShiftKind::sra, 0x80, 12, 0, 0xFF, S | V | C},
    {"RR.B by 9 gives the byte and C back", 8, ShiftKind::rr, 0x5A, 9, C, 0x5A, V | C},
    {"RL.B 80 by 10 is one turn through C", 8, ShiftKind::rl, 0x80, 10, 0, 0x00, Z | V | C},
    {"shift clears H and N", 8, ShiftKind::srl, 0x02, 1, H | N, 0x01, 0},
    {"RLC.W 8001", 16, ShiftKind::rlc, 0x8001, 1, 0, 0x0003, V | C},
    {"SRA.W 8000 by 4", 16, ShiftKind::sra, 0x8000, 4, 0, 0xF800, S},
    {"SLA.W 00FF by 8", 16, ShiftKind::sla, 0x00FF, 8, 0, 0xFF00, S | V},
    {"RRC.W by 16 gives the word back", 16, ShiftKind::rrc, 0x8001, 0, 0, 0x8001, S | V | C},
    {"SRA.W 8001 by 16 gives all ones and C", 16, ShiftKind::sra, 0x8001, 0, 0, 0xFFFF, S | V | C},
    {"RR.W 0001 by 16 through C", 16, ShiftKind::rr, 0x0001, 0, 0, 0x0002, 0},
    {"RL.L 80000000 keeps V clear", 32, ShiftKind::rl, 0x80000000, 1, 0, 0, Z | C},
    {"RL.L 80000000 keeps V set", 32, ShiftKind::rl, 0x80000000, 1, V, 0, Z | V | C},
    {"SRL.L by 16", 32, ShiftKind::srl, 0x00010000, 0, 0, 0x00000001, 0},
    {"RLC.L by 16", 32, ShiftKind::rlc, 0x00018000, 0, 0, 0x80000001, S | C},
    {"RLC.B by 255 turns by 7", 8, ShiftKind::rlc, 0x01, 255, 0, 0x80, S},
    {"SLA.W 8001 by 69 leaves 0 and no C", 16, ShiftKind::sla, 0x8001, 69, C, 0x0000, Z | V},
    {"SRL.L by 33 leaves 0 and no C", 32, ShiftKind::srl, 0xFFFFFFFF, 33, C, 0, Z},
    {"SRA.L 80000000 by 40 fills with the sign", 32, ShiftKind::sra, 0x80000000, 40, 0, 0xFFFFFFFF, S | C},
    {"RR.L 00000001 by 200 is two turns through C", 32, ShiftKind::rr, 0x00000001, 200, 0, 0x80000000, S},
};

TEST_F(FlagsTest, ShiftRule) {
    for (const ShiftCase& c : shift_cases) {
        SCOPED_TRACE(c.name);
        with_flags(c.f, c.expected, [&] {
            // Turns the encoded count into the number of steps, 0 becoming 16. Larger counts are
            // not cut to four bits: with 69 cut to 5, 0x8001 would give 0x0020 and not the
            // expected 0.
            unsigned steps = shift_steps(c.count);
            uint32_t r = c.bits == 8    ? alu_shift<uint8_t>(c.kind, static_cast<uint8_t>(c.value), steps)
                         : c.bits == 16 ? alu_shift<uint16_t>(c.kind, static_cast<uint16_t>(c.value), steps)
                                        : alu_shift<uint32_t>(c.kind, c.value, steps);
            EXPECT_EQ(r, c.r);
        });
    }
}

// ------------------------------------------- multiply and divide

TEST_F(FlagsTest, MultiplyChangesNoFlag) {
    // 0xD7 is all six flags set, so a flag cleared by a multiply would show. The products are
    // twice as wide as the operands: as signed bytes, 0x80 times 2 is -128 * 2 = -256, stored as
    // 0xFF00.
    with_flags(0xD7, 0xD7, [] {
        EXPECT_EQ(alu_mul<uint8_t>(0xFF, 0xFF), 0xFE01);
        EXPECT_EQ(alu_muls<uint8_t>(0xFF, 0xFF), 0x0001);
        EXPECT_EQ(alu_muls<uint8_t>(0x80, 0x02), 0xFF00);
        EXPECT_EQ(alu_mul<uint16_t>(0xFFFF, 0xFFFF), 0xFFFE0001u);
        EXPECT_EQ(alu_muls<uint16_t>(0xFFFF, 0xFFFF), 0x00000001u);
        EXPECT_EQ(alu_muls<uint16_t>(0x8000, 0x8000), 0x40000000u);
    });
}

struct DivideCase {
    const char* name;
    unsigned bits;   // of the divisor
    bool is_signed;
    uint32_t dividend;
    uint32_t divisor;
    uint8_t f;
    uint32_t result;   // remainder in the high half, quotient in the low half
    uint8_t expected;
};

// 7 / 2 is stored as 0x0103, remainder 1 above quotient 3. Signed division rounds toward zero and
// the remainder takes the sign of the dividend: -7 / 2 is -3 with -1 left, 0xFFFD. A quotient that
// is too large sets V and is still stored, cut to the low half, while division by zero sets V and
// leaves the dividend. -1000 / 1 is cut to 0x18 as well but clears V.
const DivideCase divide_cases[] = {
    {"DIV.B 0007/2", 8, false, 0x0007, 2, V, 0x0103, 0},
    {"DIV.B quotient 0x200 overflows", 8, false, 0x0400, 2, 0, 0x0000, V},
    {"DIV.B quotient 255 fits", 8, false, 0x01FE, 2, S | Z | H | N | C, 0x00FF, S | Z | H | N | C},
    {"DIV.B by zero keeps the dividend", 8, false, 0x1234, 0, 0, 0x1234, V},
    {"DIVS.B -256/2", 8, true, 0xFF00, 2, 0, 0x0080, 0},
    {"DIVS.B -7/2 rounds toward zero", 8, true, 0xFFF9, 2, 0, 0xFFFD, 0},
    {"DIVS.B 7/-2", 8, true, 0x0007, 0xFE, 0, 0x01FD, 0},
    {"DIVS.B 512/1 overflows", 8, true, 0x0200, 1, 0, 0x0000, V},
    {"DIVS.B -1000/1: a negative quotient never overflows", 8, true, 0xFC18, 1, V, 0x0018, 0},
    {"DIVS.B -32768/-1 does not trap", 8, true, 0x8000, 0xFF, 0, 0x0000, V},
    {"DIVS.B by zero keeps the dividend", 8, true, 0xFF00, 0, 0, 0xFF00, V},
    {"DIV.W 10000/2", 16, false, 0x00010000, 2, 0, 0x00008000, 0},
    {"DIV.W 12345/100", 16, false, 12345, 100, 0, (45u << 16) | 123, 0},
    {"DIV.W quotient 0x20000 overflows", 16, false, 0x00020000, 1, 0, 0x00000000, V},
    {"DIV.W by zero", 16, false, 0x12345678, 0, 0, 0x12345678, V},
    {"DIVS.W -7/2", 16, true, 0xFFFFFFF9, 2, 0, 0xFFFFFFFD, 0},
    {"DIVS.W 0x80000000/-1 does not trap", 16, true, 0x80000000, 0xFFFF, 0, 0x00000000, V},
    {"DIVS.W by zero", 16, true, 0x80000000, 0, 0, 0x80000000, V},
};

// The row 0x80000000 / -1 also concerns the host: the quotient does not fit a signed 32-bit type,
// so a plain C++ division would be undefined, and on x86 it traps.
TEST_F(FlagsTest, DivideRule) {
    for (const DivideCase& c : divide_cases) {
        SCOPED_TRACE(c.name);
        with_flags(c.f, c.expected, [&] {
            uint32_t r;
            // The template argument is the divisor's type; the dividend is twice as wide, so it is
            // cut to 16 bits for the byte form and passed whole for the word form.
            if (c.bits == 8) {
                auto dividend = static_cast<uint16_t>(c.dividend);
                auto divisor = static_cast<uint8_t>(c.divisor);
                r = c.is_signed ? alu_divs<uint8_t>(dividend, divisor) : alu_div<uint8_t>(dividend, divisor);
            } else {
                auto divisor = static_cast<uint16_t>(c.divisor);
                r = c.is_signed ? alu_divs<uint16_t>(c.dividend, divisor) : alu_div<uint16_t>(c.dividend, divisor);
            }
            EXPECT_EQ(r, c.result);
        });
    }
}

// ------------------------------------------------- single-flag rules

TEST_F(FlagsTest, BitTestRule) {
    struct Row {
        const char* name;
        unsigned bits;
        uint32_t value;
        unsigned bit;
        uint8_t f, expected;
    };
    // Z is the inverse of the tested bit, H is set, N is cleared and S, V and C are kept: bit 3 of
    // 0x08 is 1, so Z goes. A bit number equal to the width reads as 0, a case that needs care
    // because C++ leaves a 32-bit shift by 32 undefined.
    const Row rows[] = {
        {"BIT 3 of 08 keeps S, V and C", 8, 0x08, 3, S | Z | V | N | C, S | H | V | C},
        {"BIT 2 of 08", 8, 0x08, 2, 0, Z | H},
        {"BIT 8 of a byte reads 0", 8, 0xFF, 8, 0, Z | H},
        {"BIT 15 of a word", 16, 0x8000, 15, Z, H},
        {"BIT 16 of a word reads 0", 16, 0xFFFF, 16, 0, Z | H},
        {"BIT 31 of a long", 32, 0x80000000, 31, Z, H},
        {"BIT 32 of a long reads 0", 32, 0xFFFFFFFF, 32, 0, Z | H},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // This rule takes F as an argument and returns the new one, so the two passes are made
        // here instead of through with_flags and cpu.sr.
        for (uint8_t extra : {uint8_t(0), no_flag_bits}) {
            uint8_t f = static_cast<uint8_t>(row.f | extra);
            uint8_t got = row.bits == 8    ? bit_test_rule<uint8_t>(static_cast<uint8_t>(row.value), row.bit, f)
                          : row.bits == 16 ? bit_test_rule<uint16_t>(static_cast<uint16_t>(row.value), row.bit, f)
                                           : bit_test_rule<uint32_t>(row.value, row.bit, f);
            EXPECT_EQ(got, row.expected | extra);
        }
    }
}

// Each rule gets a flag byte in which its one flag has the opposite value and must return it with
// that flag alone changed. True sets the flag and false clears it: bit 0 for the carry load, V,
// which is 0x04, for the other two.
TEST_F(FlagsTest, CarryLoadBitSearchAndDivideRulesTouchOneFlag) {
    EXPECT_EQ(carry_load_rule(true, 0xFE), 0xFF);
    EXPECT_EQ(carry_load_rule(false, 0xFF), 0xFE);
    EXPECT_EQ(bit_search_rule(true, 0x00), V);
    EXPECT_EQ(bit_search_rule(false, 0xFF), 0xFF & ~V);
    EXPECT_EQ(divide_rule(true, 0xFB), 0xFF);
    EXPECT_EQ(divide_rule(false, 0xFF), 0xFB);
}

// --------------------------------------------------- decimal adjust

TEST_F(FlagsTest, DecimalAdjustEveryRow) {
    struct Row {
        const char* name;
        uint8_t a, f;   // f holds the old N, H and C
        uint8_t r, expected;
    };
    // Each name gives the old flags and the value added. With N set, the correction is subtracted
    // by adding its complement: 0xFA is -6, so 0x0F becomes 0x09, and C is the old C, not the
    // carry of this addition. With N clear, 0x06 corrects the low digit and 0x60 the high one.
    // When the low digit is over 9, the limit for the high correction is 0x90 and not 0xA0,
    // because the low correction carries into the high digit: 0x9A + 0x66 = 0x100, stored as 0x00
    // with C.
    const Row rows[] = {
        {"N C H: 9A", 0x00, N | C | H, 0x9A, S | V | N | C},
        {"N C: A0", 0x55, N | C, 0xF5, S | V | N | C},
        {"N H: FA subtracts 6", 0x0F, N | H, 0x09, H | V | N},
        {"N: nothing", 0x42, N, 0x42, V | N},
        {"C H: 66", 0x00, C | H, 0x66, V | C},
        {"C, low digit over 9: 66", 0x1A, C, 0x80, S | H | C},
        {"C, low digit below 10: 60", 0x12, C, 0x72, V | C},
        {"H, a from A0: 66", 0xA2, H, 0x08, C},
        {"H, a below A0: 06", 0x12, H, 0x18, V},
        {"low digit below 10, a from A0: 60 (50+50)", 0xA0, 0, 0x00, Z | V | C},
        {"low digit below 10, a below A0: nothing", 0x99, 0, 0x99, S | V},
        {"low digit over 9, a from 90: 66", 0x9A, 0, 0x00, Z | H | V | C},
        {"low digit over 9, a below 90: 06", 0x0A, 0, 0x10, H},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        for (uint8_t extra : {uint8_t(0), no_flag_bits}) {
            // decimal_adjust changes f in place, so each pass needs its own copy, and f is
            // compared only after the call.
            uint8_t f = static_cast<uint8_t>(row.f | extra);
            EXPECT_EQ(decimal_adjust(row.a, f), row.r);
            EXPECT_EQ(f, row.expected | extra);
        }
    }
}

// ------------------------------------------------------ conditions

// Each code against flag bytes that tell the formulas apart: none, S, V,
// S+V, Z, C, S+Z, every bit, and H, N and the bits 0x20/0x08 alone (which
// no condition reads).
TEST_F(FlagsTest, ConditionTable) {
    // The number and order of these nine samples fix the layout of the strings in table; a sample
    // added here needs one more character in each string.
    const uint8_t samples[] = {0x00, S, V, S | V, Z, C, S | Z, 0xFF, H | N | no_flag_bits};
    struct Row {
        const char* name;
        const char* holds;   // one character per sample
    };
    // Indexed by the condition code, with rows 8 to 15 the inverse of rows 0 to 7. LT is S
    // differing from V: it holds for S alone and V alone and fails for S with V and for 0xFF.
    const Row table[16] = {
        {"F", "000000000"},   {"LT", "011000100"},  {"LE", "011010110"},  {"ULE", "000011110"},
        {"OV", "001100010"},  {"MI", "010100110"},  {"Z", "000010110"},   {"C", "000001010"},
        {"T", "111111111"},   {"GE", "100111011"},  {"GT", "100101001"},  {"UGT", "111100001"},
        {"NOV", "110011101"}, {"PL", "101011001"},  {"NZ", "111101001"},  {"NC", "111110101"},
    };
    for (unsigned cc = 0; cc < 16; ++cc) {
        for (unsigned i = 0; i < std::size(samples); ++i) {
            EXPECT_EQ(condition_holds(cc, samples[i]), table[cc].holds[i] == '1')
                << table[cc].name << " with F = " << hex(samples[i]);
        }
    }
}

}  // namespace
