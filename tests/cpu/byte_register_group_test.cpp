// The byte register group: every family of rows with its flags and its
// length, the C7 forms naming registers of other banks, the excluded
// multiply and divide forms, and the operation bytes reported as not
// emulated.
#include <set>
#include <string>

#include "cpu/cpu.h"
#include "tests/support/asm_registers.h"
#include "tests/support/register_case.h"

using namespace asm900;
using namespace regtest;

namespace {

// Adds nothing to RegisterTest. TEST_F uses the fixture class name as the suite name too, so a
// class of its own is what puts these tests in a suite of their own.
class ByteRegisterTest : public RegisterTest {};

// The flag byte with no flag set. Expected values are written as base plus the flags that must be
// on, so a missing flag and an extra one both show up as a mismatch. Where a flag has to survive,
// it stands in both .f and .f_after, as C does in the INC case on 0x7F.
constexpr uint8_t base = spare_bits;
// Start value and expected value for instructions that must leave F alone, such as LDC, MUL, SCC
// and DJNZ. The spare bits are clear here but set in base, so an instruction that rebuilt F with
// the spare bits set would fail even if it got the six flags right.
constexpr uint8_t all_flags = fS | fZ | fH | fV | fN | fC;   // spare bits clear

// Many registers start with 0x11223344, whose four bytes all differ, so the expected value shows
// both that the right byte changed and that its three neighbours did not. LD A,A and EX A,A give
// no .after because the value read goes back where it came from.
TEST_F(ByteRegisterTest, LoadsExchangesAndStack) {
    // The code byte after C7 is bank * 16 + register * 4 + byte, with XWA, XBC, XDE and XHL as
    // registers 0 to 3: 2D is 2 * 16 + 3 * 4 + 1, byte 1 of XHL in bank 2. E6 is 0xE0 + 1 * 4 + 2,
    // byte 2 of XBC in the current bank, and D0 is byte 0 of XWA in the bank before it. The code
    // byte makes the instruction one longer, hence .pc 4 instead of 3. PUSH lowers XSP to 0x6BFF
    // first and stores there, and POP undoes it.
    run_all({
        {.name = "LD A,# writes byte 0 only", .before = {{XWA, 0x11223344}},
         .program = ld_imm(A, 0x5A), .pc = 3, .after = {{XWA, 0x1122335A}}},
        {.name = "LD W,# writes byte 1 only", .before = {{XWA, 0x11223344}},
         .program = ld_imm(W, 0x5A), .pc = 3, .after = {{XWA, 0x11225A44}}},
        {.name = "LD RH2,# (C7 2D) writes bank 2", .before = {{code32(2, XHL), 0x11223344}},
         .program = ld_imm(code8(2, H), 0x77), .pc = 4, .after = {{code32(2, XHL), 0x11227744}}},
        {.name = "LD QC,# (C7 E6) writes byte 2 of XBC", .before = {{XBC, 0x11223344}},
         .program = ld_imm(Code8{0xE6}, 0x77), .pc = 4, .after = {{XBC, 0x11773344}}},
        {.name = "LD A',# (C7 D0) in bank 1 writes bank 0", .bank = 1,
         .before = {{code32(0, XWA), 0x11223344}}, .program = ld_imm(Code8{0xD0}, 0x99), .pc = 4,
         .after = {{code32(0, XWA), 0x11223399}}},
        {.name = "LD E,# in bank 3 writes bank 3", .bank = 3, .before = {{XDE, 0xAABBCCDD}},
         .program = ld_imm(E, 0x42), .pc = 3, .after = {{XDE, 0xAABBCC42}}},
        {.name = "LD B,A (88+R)", .before = {{XWA, 0x77}, {XBC, 0x11223344}},
         .program = ld_R(B, A), .pc = 2, .after = {{XBC, 0x11227744}}},
        {.name = "LD A,B (98+R)", .before = {{XWA, 0x11223344}, {XBC, 0x5500}},
         .program = ld_r(A, B), .pc = 2, .after = {{XWA, 0x11223355}}},
        {.name = "LD L,RA2 reads bank 2", .before = {{code32(2, XWA), 0x66}, {XHL, 0x11223344}},
         .program = ld_R(L, code8(2, A)), .pc = 3, .after = {{XHL, 0x11223366}}},
        {.name = "LD A,A (C9 89) leaves A", .before = {{XWA, 0x5A}}, .program = ld_R(A, A), .pc = 2},
        {.name = "LD A,#3 (C9 AD)", .before = {{XWA, 0x11223344}}, .program = ld3(A, 5), .pc = 2,
         .after = {{XWA, 0x11223305}}},
        {.name = "LD H,#3 0 (CE A8)", .before = {{XHL, 0xFF00}}, .program = ld3(H, 0), .pc = 2,
         .after = {{XHL, 0x0000}}},
        {.name = "EX B,A", .before = {{XWA, 0x11}, {XBC, 0x2200}}, .program = ex(B, A), .pc = 2,
         .after = {{XWA, 0x22}, {XBC, 0x1100}}},
        {.name = "EX A,A (C9 B9) leaves A", .before = {{XWA, 0x5A}}, .program = ex(A, A), .pc = 2},
        {.name = "PUSH B", .before = {{XBC, 0x5600}}, .program = push_reg(B), .pc = 2,
         .after = {{XSP, 0x6BFF}}, .memory_after = {{0x6BFF, {0x56}}}},
        {.name = "POP L", .before = {{XHL, 0x11223344}, {XSP, 0x6BFF}}, .memory = {{0x6BFF, {0xA5}}},
         .program = pop_reg(L), .pc = 2, .after = {{XHL, 0x112233A5}, {XSP, 0x6C00}}},
        {.name = "LDC cr,A (C9 2E) skips its code byte and writes nothing", .f = all_flags,
         .program = ldc_cr(0x21, A), .pc = 3, .f_after = all_flags},
    });
}

// Flags of the arithmetic rules; R is the destination, in both orders.
TEST_F(ByteRegisterTest, Arithmetic) {
    // W, B, D and H sit in bits 8 to 15, so XBC = 0x0100 means B = 1. H is the carry or borrow
    // between the two digits and V is signed overflow: 0x7F + 1 = 0x80 sets S, H and V. With C set
    // and b = 0xFF the operand is 0x100 in total, so A keeps 0x42 while C and H must still be set;
    // adding C to b in eight bits would lose both. INC and DEC leave C as it was, and their count
    // field 0 stands for 8 (C9 60, C9 68).
    run_all({
        {.name = "ADD A,B 0x7F+1 overflows", .before = {{XWA, 0x7F}, {XBC, 0x0100}},
         .program = add(A, B), .pc = 2, .after = {{XWA, 0x80}}, .f_after = base | fS | fH | fV},
        {.name = "ADD A,B 0xFF+1 carries", .before = {{XWA, 0xFF}, {XBC, 0x0100}},
         .program = add(A, B), .pc = 2, .after = {{XWA, 0x00}}, .f_after = base | fZ | fH | fC},
        {.name = "ADD A,RB1 (C7 15 81)", .before = {{XWA, 0x10}, {code32(1, XBC), 0x2000}},
         .program = add(A, code8(1, B)), .pc = 3, .after = {{XWA, 0x30}}},
        {.name = "ADD H,B in bank 2", .bank = 2, .before = {{XHL, 0x0100}, {XBC, 0x0200}},
         .program = add(H, B), .pc = 2, .after = {{XHL, 0x0300}}},
        {.name = "SUB A,B 5-3", .before = {{XWA, 5}, {XBC, 0x0300}}, .program = sub(A, B), .pc = 2,
         .after = {{XWA, 2}}, .f_after = base | fN},
        {.name = "SUB B,A 3-5 borrows", .before = {{XWA, 5}, {XBC, 0x0300}}, .program = sub(B, A), .pc = 2,
         .after = {{XBC, 0xFE00}}, .f_after = base | fS | fH | fN | fC},
        {.name = "ADC A,B with C", .before = {{XWA, 0x10}, {XBC, 0x2000}}, .f = base | fC,
         .program = adc(A, B), .pc = 2, .after = {{XWA, 0x31}}},
        {.name = "ADC A,B with C and b = 0xFF keeps A and sets C", .before = {{XWA, 0x42}, {XBC, 0xFF00}},
         .f = base | fC, .program = adc(A, B), .pc = 2, .f_after = base | fH | fC},
        {.name = "SBC A,B with C and b = 0xFF keeps A and sets C", .before = {{XWA, 0x42}, {XBC, 0xFF00}},
         .f = base | fC, .program = sbc(A, B), .pc = 2, .f_after = base | fH | fN | fC},
        {.name = "SBC A,B 0-0-1", .before = {{XWA, 0}, {XBC, 0}}, .f = base | fC, .program = sbc(A, B),
         .pc = 2, .after = {{XWA, 0xFF}}, .f_after = base | fS | fH | fN | fC},
        {.name = "CP A,B equal", .before = {{XWA, 0x42}, {XBC, 0x4200}}, .program = cp(A, B), .pc = 2,
         .f_after = base | fZ | fN},
        {.name = "CP B,A 3 with 5", .before = {{XWA, 5}, {XBC, 0x0300}}, .program = cp(B, A), .pc = 2,
         .f_after = base | fS | fH | fN | fC},
        {.name = "ADD A,0x01", .before = {{XWA, 0x7F}}, .program = add_imm(A, 0x01), .pc = 3,
         .after = {{XWA, 0x80}}, .f_after = base | fS | fH | fV},
        {.name = "ADC C,0x01 with C", .before = {{XBC, 0xFE}}, .f = base | fC, .program = adc_imm(C, 0x01),
         .pc = 3, .after = {{XBC, 0x00}}, .f_after = base | fZ | fH | fC},
        {.name = "SUB E,0x10", .before = {{XDE, 0x10}}, .program = sub_imm(E, 0x10), .pc = 3,
         .after = {{XDE, 0}}, .f_after = base | fZ | fN},
        {.name = "SBC L,0 with C", .before = {{XHL, 0}}, .f = base | fC, .program = sbc_imm(L, 0), .pc = 3,
         .after = {{XHL, 0xFF}}, .f_after = base | fS | fH | fN | fC},
        {.name = "CP A,0x43 stores nothing", .before = {{XWA, 0x42}}, .program = cp_imm(A, 0x43), .pc = 3,
         .f_after = base | fS | fH | fN | fC},
        {.name = "CP A,#3 0 (C9 D8)", .before = {{XWA, 0}}, .f = base | fC | fV | fH, .program = cp3(A, 0),
         .pc = 2, .f_after = base | fZ | fN},
        {.name = "CP A,#3 5 on 3", .before = {{XWA, 3}}, .program = cp3(A, 5), .pc = 2,
         .f_after = base | fS | fH | fN | fC},
        {.name = "NEG 0x80", .before = {{XWA, 0x80}}, .program = neg(A), .pc = 2, .after = {{XWA, 0x80}},
         .f_after = base | fS | fV | fN | fC},
        {.name = "NEG 0", .before = {{XWA, 0}}, .f = base | fC | fH, .program = neg(A), .pc = 2,
         .f_after = base | fZ | fN},
        {.name = "CPL sets H and N only", .before = {{XWA, 0x5A}}, .f = base | fC, .program = cpl(A), .pc = 2,
         .after = {{XWA, 0xA5}}, .f_after = base | fH | fN | fC},
        {.name = "INC 1,A on 0x7F keeps C", .before = {{XWA, 0x7F}}, .f = base | fC, .program = inc(1, A),
         .pc = 2, .after = {{XWA, 0x80}}, .f_after = base | fS | fH | fV | fC},
        {.name = "INC 8,A (C9 60) adds 8", .before = {{XWA, 0x10}}, .program = inc(8, A), .pc = 2,
         .after = {{XWA, 0x18}}},
        {.name = "DEC 1,A on 0x80", .before = {{XWA, 0x80}}, .program = dec(1, A), .pc = 2,
         .after = {{XWA, 0x7F}}, .f_after = base | fH | fV | fN},
        {.name = "DEC 8,A (C9 68) keeps C", .before = {{XWA, 0x08}}, .f = base | fC, .program = dec(8, A),
         .pc = 2, .after = {{XWA, 0}}, .f_after = base | fZ | fN | fC},
        {.name = "INC 1,RD3 (C7 39)", .before = {{code32(3, XDE), 0xFF00}}, .program = inc(1, code8(3, D)),
         .pc = 3, .after = {{code32(3, XDE), 0x0000}}, .f_after = base | fZ | fH},
    });
}

// AND, OR and XOR share the S and Z rules but not H: AND sets it, while OR and XOR leave it clear.
// The first cases start with N, C or H set, so that a flag which is merely left over would be
// noticed.
TEST_F(ByteRegisterTest, Logic) {
    // V is parity here, on when the result has an even number of one bits: 0x03 has two and sets
    // V, 0x07 has three and clears it. Zero has none, which counts as even, so a zero result sets
    // Z and V together.
    run_all({
        {.name = "AND A,B giving 0x03 sets V", .before = {{XWA, 0x0F}, {XBC, 0x3300}}, .f = base | fN | fC,
         .program = and_(A, B), .pc = 2, .after = {{XWA, 0x03}}, .f_after = base | fH | fV},
        {.name = "AND A,B giving 0x07 clears V", .before = {{XWA, 0x07}, {XBC, 0xFF00}}, .f = base | fV,
         .program = and_(A, B), .pc = 2, .f_after = base | fH},
        {.name = "OR A,B", .before = {{XWA, 0x80}, {XBC, 0x0100}}, .f = base | fH | fC, .program = or_(A, B),
         .pc = 2, .after = {{XWA, 0x81}}, .f_after = base | fS | fV},
        {.name = "XOR A,A", .before = {{XWA, 0x5A}}, .program = xor_(A, A), .pc = 2, .after = {{XWA, 0}},
         .f_after = base | fZ | fV},
        {.name = "AND A,0xF0", .before = {{XWA, 0x0F}}, .program = and_imm(A, 0xF0), .pc = 3,
         .after = {{XWA, 0}}, .f_after = base | fZ | fH | fV},
        {.name = "XOR A,0xFF", .before = {{XWA, 0x0F}}, .program = xor_imm(A, 0xFF), .pc = 3,
         .after = {{XWA, 0xF0}}, .f_after = base | fS | fV},
        {.name = "OR D,0x01", .before = {{XDE, 0x0200}}, .program = or_imm(D, 0x01), .pc = 3,
         .after = {{XDE, 0x0300}}, .f_after = base | fV},
    });
}

// The byte register in the immediate forms names a 16-bit pair by its low byte: A stands for WA, C
// for BC, E for DE and L for HL. The upper half of the 32-bit register must survive, which the
// 0xAABB and 0x1234 patterns check. Multiplying changes no flag; dividing touches V and keeps C.
TEST_F(ByteRegisterTest, MultiplyAndDivide) {
    // A divide leaves the quotient in the low byte and the remainder in the high byte: 100 / 7 is
    // 14 rest 2, so DE becomes 0x020E. A quotient too large is cut but still stored: 0x1234 / 0x10
    // is 0x123 rest 4, giving 0x0423 with V. The signed divide does not set V for a quotient below
    // -128: -32768 / 2 is 0xC000, stored as 0x00 with V clear. A zero divisor keeps the pair and
    // sets V. MUL HL,L and DIV WA,A need the operand read before the pair is overwritten.
    run_all({
        {.name = "MUL WA,5 (C9 08 05) changes no flag", .before = {{XWA, 0xAABB0010}}, .f = all_flags,
         .program = mul_imm(A, 5), .pc = 3, .after = {{XWA, 0xAABB0050}}, .f_after = all_flags},
        {.name = "MUL BC,5 is unsigned", .before = {{XBC, 0xFE}}, .program = mul_imm(C, 5), .pc = 3,
         .after = {{XBC, 0x04F6}}},
        {.name = "MULS WA,5 is signed", .before = {{XWA, 0xAABB00FE}}, .program = muls_imm(A, 5), .pc = 3,
         .after = {{XWA, 0xAABBFFF6}}},
        {.name = "MULS HL,-1", .before = {{XHL, 0x80}}, .program = muls_imm(L, 0xFF), .pc = 3,
         .after = {{XHL, 0x0080}}},
        {.name = "DIV WA,0x10 quotient over 255", .before = {{XWA, 0x1234}}, .program = div_imm(A, 0x10),
         .pc = 3, .after = {{XWA, 0x0423}}, .f_after = base | fV},
        {.name = "DIV DE,7", .before = {{XDE, 100}}, .f = base | fV, .program = div_imm(E, 7), .pc = 3,
         .after = {{XDE, 0x020E}}},
        {.name = "DIVS WA,3 of -10", .before = {{XWA, 0xFFF6}}, .f = base | fV, .program = divs_imm(A, 3),
         .pc = 3, .after = {{XWA, 0xFFFD}}},
        {.name = "DIVS WA,-1 of 0x8000", .before = {{XWA, 0x8000}}, .program = divs_imm(A, 0xFF), .pc = 3,
         .after = {{XWA, 0x0000}}, .f_after = base | fV},
        {.name = "DIVS WA,2 of -32768: quotient below -128, no V", .before = {{XWA, 0x8000}}, .f = base | fV,
         .program = divs_imm(A, 2), .pc = 3, .after = {{XWA, 0x0000}}},
        {.name = "DIV WA,0 keeps WA, sets V", .before = {{XWA, 0x1234}}, .f = base | fC,
         .program = div_imm(A, 0), .pc = 3, .f_after = base | fV | fC},
        {.name = "DIVS BC,0 keeps BC, sets V", .before = {{XBC, 0xFFF6}}, .program = divs_imm(C, 0), .pc = 3,
         .f_after = base | fV},
        {.name = "DIV RC2,0x10 (C7 24) divides BC of bank 2", .before = {{code32(2, XBC), 0xAAAA1234}},
         .program = div_imm(code8(2, C), 0x10), .pc = 4, .after = {{code32(2, XBC), 0xAAAA0423}},
         .f_after = base | fV},
        {.name = "DIV QB1,0x10 (C7 17) divides QBC of bank 1", .before = {{code32(1, XBC), 0x12345678}},
         .program = div_imm(Code8{0x17}, 0x10), .pc = 4, .after = {{code32(1, XBC), 0x04235678}},
         .f_after = base | fV},
        {.name = "MUL WA,B", .before = {{XWA, 0xFE}, {XBC, 0x0200}}, .program = mul(WA, B), .pc = 2,
         .after = {{XWA, 0x01FC}}},
        {.name = "MULS WA,B", .before = {{XWA, 0xFE}, {XBC, 0x0200}}, .program = muls(WA, B), .pc = 2,
         .after = {{XWA, 0xFFFC}}},
        {.name = "MUL BC,A", .before = {{XWA, 0xFF}, {XBC, 0x123400FF}}, .program = mul(BC, A), .pc = 2,
         .after = {{XBC, 0x1234FE01}}},
        {.name = "MUL HL,L squares L", .before = {{XHL, 0x10}}, .program = mul(HL, L), .pc = 2,
         .after = {{XHL, 0x0100}}},
        {.name = "MULS DE,A -128*-128", .before = {{XWA, 0x80}, {XDE, 0x80}}, .program = muls(DE, A), .pc = 2,
         .after = {{XDE, 0x4000}}},
        {.name = "DIV WA,B", .before = {{XWA, 100}, {XBC, 0x0700}}, .program = div(WA, B), .pc = 2,
         .after = {{XWA, 0x020E}}},
        {.name = "DIV WA,A by its own low byte", .before = {{XWA, 0x0010}}, .program = div(WA, A), .pc = 2,
         .after = {{XWA, 0x0001}}},
        {.name = "DIV DE,RC1 (C7 14 55)", .before = {{XDE, 100}, {code32(1, XBC), 7}},
         .program = div(DE, code8(1, C)), .pc = 3, .after = {{XDE, 0x020E}}},
        {.name = "DIVS BC,A -10/3", .before = {{XWA, 3}, {XBC, 0xFFF6}}, .program = divs(BC, A), .pc = 2,
         .after = {{XBC, 0xFFFD}}},
        {.name = "DIVS WA,B 0x8000/-1", .before = {{XWA, 0x8000}, {XBC, 0xFF00}}, .program = divs(WA, B),
         .pc = 2, .after = {{XWA, 0x0000}}, .f_after = base | fV},
        {.name = "DIV HL,B by 0", .before = {{XHL, 0x1234}, {XBC, 0}}, .program = div(HL, B), .pc = 2,
         .f_after = base | fV},
    });
}

// Two ways of giving the count are tested. The immediate forms carry it in a third byte, and the
// forms with A as count take the low four bits of A. S, Z and V (parity) follow the result, H and
// N end clear, and C is the last bit moved out.
TEST_F(ByteRegisterTest, RotatesAndShifts) {
    // Count 0 means 16 steps, so RLC 0 turns 0x81 twice around and leaves it. The immediate is not
    // cut to four bits: SRA 0x11 runs 17 steps and fills 0x80 to 0xFF, where one step would give
    // 0xC0. With A as count, 0x12 means 2, 0x31 means 1 and 0x10 means 16. RLC A,A has to take its
    // count before changing A: 0x12 goes to 0x24 and then 0x48. SLL 3 takes 0x21 through 0x42 and
    // 0x84 to 0x08, and the last bit out sets C.
    run_all({
        {.name = "RLC 0,A rotates 16 times", .before = {{XWA, 0x81}}, .f = base | fH | fN, .program = rlc_imm(0, A),
         .pc = 3, .f_after = base | fS | fV | fC},
        {.name = "SLA 0,A shifts 16 times", .before = {{XWA, 0xFF}}, .program = sla_imm(0, A), .pc = 3,
         .after = {{XWA, 0}}, .f_after = base | fZ | fV},
        {.name = "SLA 1,A", .before = {{XWA, 0x81}}, .program = sla_imm(1, A), .pc = 3, .after = {{XWA, 0x02}},
         .f_after = base | fC},
        {.name = "RL 1,A of 0x80 with C", .before = {{XWA, 0x80}}, .f = base | fC, .program = rl_imm(1, A),
         .pc = 3, .after = {{XWA, 0x01}}, .f_after = base | fC},
        {.name = "SRA 1,A of 0x80", .before = {{XWA, 0x80}}, .program = sra_imm(1, A), .pc = 3,
         .after = {{XWA, 0xC0}}, .f_after = base | fS | fV},
        {.name = "SRA 0x11,A runs 17 steps", .before = {{XWA, 0x80}}, .program = sra_imm(0x11, A), .pc = 3,
         .after = {{XWA, 0xFF}}, .f_after = base | fS | fV | fC},
        {.name = "RRC 1,B", .before = {{XBC, 0x0100}}, .program = rrc_imm(1, B), .pc = 3,
         .after = {{XBC, 0x8000}}, .f_after = base | fS | fC},
        {.name = "RR 1,A of 1 without C", .before = {{XWA, 0x01}}, .program = rr_imm(1, A), .pc = 3,
         .after = {{XWA, 0}}, .f_after = base | fZ | fV | fC},
        {.name = "SLL 3,A", .before = {{XWA, 0x21}}, .program = sll_imm(3, A), .pc = 3, .after = {{XWA, 0x08}},
         .f_after = base | fC},
        {.name = "SRL 2,A", .before = {{XWA, 0x03}}, .program = srl_imm(2, A), .pc = 3, .after = {{XWA, 0}},
         .f_after = base | fZ | fV | fC},
        {.name = "RLC A,A with A = 0x12 rotates twice", .before = {{XWA, 0x12}}, .program = rlc_a(A), .pc = 2,
         .after = {{XWA, 0x48}}, .f_after = base | fV},
        {.name = "SRL A,B with A = 0x10 shifts 16 times", .before = {{XWA, 0x10}, {XBC, 0xFF00}},
         .program = srl_a(B), .pc = 2, .after = {{XBC, 0}}, .f_after = base | fZ | fV},
        {.name = "RR A,C with A = 0x31 and C set", .before = {{XWA, 0x31}, {XBC, 0x02}}, .f = base | fC,
         .program = rr_a(C), .pc = 2, .after = {{XBC, 0x81}}, .f_after = base | fS | fV},
        {.name = "SLA A,RE2 with A = 1", .before = {{XWA, 1}, {code32(2, XDE), 0x40}},
         .program = sla_a(code8(2, E)), .pc = 3, .after = {{code32(2, XDE), 0x80}}, .f_after = base | fS},
    });
}

// Bit numbers past 7 are the edge here. They are not wrapped into the byte: BIT and LDCF read 0
// there, and SET, RES, CHG and STCF change nothing. SET 9,A must therefore not act as SET 1,A.
TEST_F(ByteRegisterTest, BitOperations) {
    // Every flag but H is on, so one case shows the whole rule of BIT: for a bit that is 1, Z goes
    // off, H comes on, N goes off, and S, V and C stay.
    const uint8_t kept = base | fS | fZ | fV | fN | fC;
    // XWA = 0x1FF puts a one in bit 8, the lowest bit of W, so RES 8,A and LDCF 8,A would give
    // themselves away if they worked on 16 bits. The forms with A as bit number use its low four
    // bits: 0x13 tests bit 3, while 0x0A is bit 10 and loads 0 into C even though B is 0xFF. STCF
    // writes C into the bit both ways, so with C clear STCF 0 turns 0xFF into 0xFE.
    run_all({
        {.name = "BIT 3 of 0x08", .before = {{XWA, 0x08}}, .f = kept, .program = bit(3, A), .pc = 3,
         .f_after = base | fS | fH | fV | fC},
        {.name = "BIT 7 of 0x7F", .before = {{XWA, 0x7F}}, .program = bit(7, A), .pc = 3,
         .f_after = base | fZ | fH},
        {.name = "BIT 9,A (C9 33 09) reads 0", .before = {{XWA, 0xFF}}, .program = bit(9, A), .pc = 3,
         .f_after = base | fZ | fH},
        {.name = "SET 7,A", .before = {{XWA, 0}}, .program = set(7, A), .pc = 3, .after = {{XWA, 0x80}}},
        {.name = "SET 9,A (C9 31 09) leaves A", .before = {{XWA, 0}}, .program = set(9, A), .pc = 3},
        {.name = "SET 8,A leaves A and W", .before = {{XWA, 0}}, .program = set(8, A), .pc = 3},
        {.name = "RES 0,A", .before = {{XWA, 0xFF}}, .program = res(0, A), .pc = 3, .after = {{XWA, 0xFE}}},
        {.name = "RES 8,A leaves A", .before = {{XWA, 0x1FF}}, .program = res(8, A), .pc = 3},
        {.name = "CHG 7,H", .before = {{XHL, 0x8000}}, .program = chg(7, H), .pc = 3, .after = {{XHL, 0}}},
        {.name = "CHG 0xFF,A leaves A", .before = {{XWA, 0x80}}, .program = chg(0xFF, A), .pc = 3},
        {.name = "LDCF 3,A", .before = {{XWA, 0x08}}, .program = ldcf(3, A), .pc = 3, .f_after = base | fC},
        {.name = "LDCF 8,A loads 0", .before = {{XWA, 0x1FF}}, .f = base | fC, .program = ldcf(8, A), .pc = 3},
        {.name = "STCF 2,A", .before = {{XWA, 0}}, .f = base | fC, .program = stcf(2, A), .pc = 3,
         .after = {{XWA, 0x04}}, .f_after = base | fC},
        {.name = "STCF 0,A clears", .before = {{XWA, 0xFF}}, .program = stcf(0, A), .pc = 3,
         .after = {{XWA, 0xFE}}},
        {.name = "STCF 8,A leaves A", .before = {{XWA, 0}}, .f = base | fC, .program = stcf(8, A), .pc = 3,
         .f_after = base | fC},
        {.name = "LDCF A,B with A = 0x13 tests bit 3", .before = {{XWA, 0x13}, {XBC, 0x0800}},
         .program = ldcf_a(B), .pc = 2, .f_after = base | fC},
        {.name = "LDCF A,B with A = 0x0A loads 0", .before = {{XWA, 0x0A}, {XBC, 0xFF00}}, .f = base | fC,
         .program = ldcf_a(B), .pc = 2},
        {.name = "STCF A,B with A = 0x05", .before = {{XWA, 0x05}, {XBC, 0}}, .f = base | fC,
         .program = stcf_a(B), .pc = 2, .after = {{XBC, 0x2000}}, .f_after = base | fC},
        {.name = "STCF A,B with A = 0x0C leaves B", .before = {{XWA, 0x0C}, {XBC, 0}}, .f = base | fC,
         .program = stcf_a(B), .pc = 2, .f_after = base | fC},
        {.name = "STCF A,RL3 (C7 3C 2C)", .before = {{XWA, 0x07}, {code32(3, XHL), 0}}, .f = base | fC,
         .program = stcf_a(code8(3, L)), .pc = 3, .after = {{code32(3, XHL), 0x80}}, .f_after = base | fC},
    });
}

// SCC replaces the whole byte with 1 or 0 and leaves the flags alone, as DJNZ does. DAA is the one
// instruction here that reads flags to choose its correction and then sets new ones.
TEST_F(ByteRegisterTest, SccDjnzAndDaa) {
    // LT holds when S and V differ, and UGT fails as soon as C is set. DJNZ counts its
    // displacement from the end of the instruction: 3 - 3 = 0 and 3 + 5 = 8, or 4 + 4 = 8 after
    // C7. It tests the value after the decrement, so B = 0 wraps to 0xFF and jumps. DAA adds, or
    // with N subtracts, 6 for the low digit and 0x60 for the high one: 0xA0 + 0x60 gives 0 with C,
    // and 0xEF - 0x66 gives 0x89.
    run_all({
        {.name = "SCC Z,A with Z", .before = {{XWA, 0x5A}}, .f = base | fZ, .program = scc(Cond::Z, A), .pc = 2,
         .after = {{XWA, 1}}, .f_after = base | fZ},
        {.name = "SCC Z,A without Z", .before = {{XWA, 0x5A}}, .program = scc(Cond::Z, A), .pc = 2,
         .after = {{XWA, 0}}},
        {.name = "SCC T,W", .before = {{XWA, 0x5A5A}}, .program = scc(Cond::T, W), .pc = 2,
         .after = {{XWA, 0x015A}}},
        {.name = "SCC F,A", .before = {{XWA, 0x5A}}, .f = all_flags, .program = scc(Cond::F, A), .pc = 2,
         .after = {{XWA, 0}}, .f_after = all_flags},
        {.name = "SCC LT,A with S and no V", .before = {{XWA, 0x5A}}, .f = base | fS, .program = scc(Cond::LT, A),
         .pc = 2, .after = {{XWA, 1}}, .f_after = base | fS},
        {.name = "SCC UGT,A with C", .before = {{XWA, 0x5A}}, .f = base | fC, .program = scc(Cond::UGT, A),
         .pc = 2, .after = {{XWA, 0}}, .f_after = base | fC},
        {.name = "DJNZ B with B = 1 falls through", .before = {{XBC, 0x0100}}, .f = all_flags,
         .program = djnz(B, -3), .pc = 3, .after = {{XBC, 0}}, .f_after = all_flags},
        {.name = "DJNZ B with B = 0 wraps and jumps back", .before = {{XBC, 0}}, .program = djnz(B, -3), .pc = 0,
         .after = {{XBC, 0xFF00}}},
        {.name = "DJNZ A jumps forward from the end", .before = {{XWA, 5}}, .program = djnz(A, 5), .pc = 8,
         .after = {{XWA, 4}}},
        {.name = "DJNZ RC1 (C7 14 1C 04)", .before = {{code32(1, XBC), 2}}, .program = djnz(code8(1, C), 4),
         .pc = 8, .after = {{code32(1, XBC), 1}}},
        {.name = "DAA after 0x50+0x50", .before = {{XWA, 0xA0}}, .program = daa(A), .pc = 2, .after = {{XWA, 0}},
         .f_after = base | fZ | fV | fC},
        {.name = "DAA after a borrow from the low digit", .before = {{XWA, 0x0F}}, .f = base | fN | fH,
         .program = daa(A), .pc = 2, .after = {{XWA, 0x09}}, .f_after = base | fH | fV | fN},
        {.name = "DAA of 0x0A", .before = {{XWA, 0x0A}}, .program = daa(A), .pc = 2, .after = {{XWA, 0x10}},
         .f_after = base | fH},
        {.name = "DAA with C and a low digit below 10", .before = {{XWA, 0x12}}, .f = base | fC,
         .program = daa(A), .pc = 2, .after = {{XWA, 0x72}}, .f_after = base | fV | fC},
        {.name = "DAA after 0x00-0x11", .before = {{XWA, 0xEF}}, .f = base | fN | fH | fC, .program = daa(A),
         .pc = 2, .after = {{XWA, 0x89}}, .f_after = base | fS | fH | fN | fC},
        {.name = "DAA RA2 (C7 20 10)", .before = {{code32(2, XWA), 0x0A}}, .program = daa(code8(2, A)), .pc = 3,
         .after = {{code32(2, XWA), 0x10}}, .f_after = base | fH},
    });
}

// A countdown loop: the taken DJNZ lands back on the ADD, the last one falls
// through onto the byte after the loop.
TEST_F(ByteRegisterTest, DjnzLoopSumsACountdown) {
    // The displacement -5 covers the 2 bytes of ADD and the 3 of DJNZ. An instruction added inside
    // the loop has to be counted here and in the number of steps below.
    Bytes program = cat({ld_imm(B, 5), ld_imm(A, 0), add(A, B), djnz(B, -5)});
    // The loads write one byte each, so both registers start at zero; otherwise leftover upper
    // bytes would spoil the 32-bit comparisons below.
    prepare(program, 0, {{XWA, 0}, {XBC, 0}}, spare_bits);
    // Two loads, then five rounds of ADD and DJNZ: 12 instructions.
    step(2 + 2 * 5);
    EXPECT_EQ(status(), "");
    // The rounds add 5 + 4 + 3 + 2 + 1.
    EXPECT_EQ(cpu.xwa[0], 15u);
    EXPECT_EQ(cpu.xbc[0], 0u);
    EXPECT_EQ(cpu.pc, origin + program.size());
}

// The operation bytes without a row, and the multiply and divide forms with
// an immediate that are excluded.
const std::set<uint8_t>& not_emulated_bytes() {
    // Built once and shared by two tests: one expects a report for the bytes in the set, the other
    // runs the rest. A byte that gains or loses its row is moved between them by changing this set
    // alone. The set holds 60 bytes, which leaves 196 to run.
    static const std::set<uint8_t> bytes = [] {
        // 0x2D and 0x2F stand alone because 0x2E between them is LDC. The bytes 0x08 to 0x0B are
        // absent since they do run after C9; the register forms that refuse them have their own
        // test.
        std::set<uint8_t> s = {0x00, 0x01, 0x02, 0x2D, 0x2F};
        for (int op = 0x0C; op <= 0x0F; ++op) s.insert(static_cast<uint8_t>(op));
        // Starts after 0x10, which is DAA, and stops before 0x1C, which is DJNZ.
        for (int op = 0x11; op <= 0x1B; ++op) s.insert(static_cast<uint8_t>(op));
        for (int op = 0x1D; op <= 0x22; ++op) s.insert(static_cast<uint8_t>(op));
        for (int op = 0x25; op <= 0x2A; ++op) s.insert(static_cast<uint8_t>(op));
        for (int op = 0x34; op <= 0x40; ++op) s.insert(static_cast<uint8_t>(op));
        // The pair is named by the odd code of its low byte, as in 55 for DIV DE, so the even
        // codes from 0x40 on have no row. 0x40 itself is already in the range above.
        for (int op = 0x42; op <= 0x5E; op += 2) s.insert(static_cast<uint8_t>(op));
        return s;
    }();
    return bytes;
}

TEST_F(ByteRegisterTest, OperationBytesWithoutARowAreNotEmulated) {
    for (uint8_t op : not_emulated_bytes()) {
        // The cast matters: a uint8_t would be printed as a character instead of a number.
        SCOPED_TRACE(testing::Message() << "operation byte " << std::hex << unsigned(op));
        // The second argument is the offset of the operation byte, 1 after C9 and 2 after C7 with
        // its code byte. Both encodings are tried for each byte, and the trailing 0x01 bytes are
        // there for an operand to be read from.
        expect_not_emulated({0xC9, op, 0x01, 0x01}, 1);
        expect_not_emulated({0xC7, 0x25, op, 0x01, 0x01}, 2, 1);
    }
}

TEST_F(ByteRegisterTest, ExcludedMultiplyAndDivideFormsAreNotEmulated) {
    // The offset is kept with each program because the operation byte moves from 1 to 2 when C7
    // and a code byte come first.
    struct Excluded {
        const char* name;
        Bytes program;
        uint32_t op_offset;
    };
    // Two separate grounds for exclusion. W, B, D and H are not the low byte of a pair, so the
    // short form has no pair to work on. After C7 the multiply forms and DIVS are out even for a
    // low byte: MUL on A runs as C9 08 and is reported as C7 E0 08. DIV after C7 is not in this
    // list, as it does run there.
    const Excluded cases[] = {
        {"MUL with r = W (C8 08)", mul_imm(W, 5), 1},
        {"MULS with r = B (CA 09)", muls_imm(B, 5), 1},
        {"DIV with r = D (CC 0A)", div_imm(D, 5), 1},
        {"DIVS with r = H (CE 0B)", divs_imm(H, 5), 1},
        {"DIV with r = W (C8 0A)", div_imm(W, 5), 1},
        {"MUL after C7 (C7 E0 08)", mul_imm(code8(A), 5), 2},
        {"MULS after C7 (C7 14 09)", muls_imm(code8(1, C), 5), 2},
        {"DIVS after C7 (C7 20 0B)", divs_imm(code8(2, A), 5), 2},
    };
    for (const Excluded& c : cases) {
        SCOPED_TRACE(c.name);
        expect_not_emulated(c.program, c.op_offset);
    }
}

// Every byte outside the not-emulated list has a row: it runs and moves PC.
TEST_F(ByteRegisterTest, EveryOtherOperationByteRuns) {
    // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end.
    for (int op = 0; op < 256; ++op) {
        if (not_emulated_bytes().count(static_cast<uint8_t>(op))) continue;
        SCOPED_TRACE(testing::Message() << "operation byte " << std::hex << op);
        // The 0x01 serves as immediate, count, displacement or control register code, whichever
        // the operation takes. A = 3 makes DJNZ jump, and it lands at origin + 4, clear of the
        // start.
        prepare({0xC9, static_cast<uint8_t>(op), 0x01}, 0, {{XWA, 0x03}}, spare_bits);
        step();
        EXPECT_EQ(status(), "");
        // An empty status alone would not show that the instruction was consumed; a reported one
        // leaves PC on its first byte.
        EXPECT_NE(cpu.pc, origin);
        EXPECT_TRUE(cpu.interrupts_enabled);
    }
}

}  // namespace
