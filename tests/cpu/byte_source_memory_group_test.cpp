// The byte source-memory group: both operand orders and the immediate form
// of every arithmetic family, INC/DEC and the one-step shifts on a memory
// byte, MUL/DIV of a register pair, RLD, EX, loads and copies, the block
// transfer and block compare with their extra scanline ticks, the (-R) and
// (R+) steps, and the two reports; and every row of the three groups
// through the slow ways of the bus.
#include <string>
#include <utility>
#include <vector>

#include "cpu/cpu.h"
#include "timing/timing.h"
#include "tests/support/asm_memory.h"
#include "tests/support/register_file.h"
#include "tests/support/source_case.h"

using namespace asm900;
using namespace srctest;

namespace {

// An address in ordinary memory, used as the operand in most cases here, so that a case differs
// from its neighbours in the operation and not in the addressing.
const RegValue hl_6000 = {XHL, 0x6000};
// An immediate byte after the operation byte makes this 3, and a 16-bit target address makes it 4.
const Mem at_hl = ind(XHL);   // 83: one addressing byte, PC ends at origin + 2

// Empty on purpose: the helpers are inherited from SourceMemoryTest, and the class gives the byte
// group its own suite name.
class ByteSourceTest : public SourceMemoryTest {};

TEST_F(ByteSourceTest, ArithmeticFamiliesInBothOperandOrders) {
    // With A = 2 and m = 1, CP A,(XHL) computes 2 - 1 and sets just N, while CP (XHL),A computes 1
    // - 2 and borrows, giving S, H, N and C. A carry on top of 0xFF makes 0x100: ADC leaves B at 5
    // but must set H and C. For AND, OR and XOR, V is parity, so OR giving 0x01 clears it. The
    // last case reads through XHL = 0x6002 and then overwrites L with 0x02 + 0x10, so the address
    // has to be settled before the register is written.
    run_all({
        {.name = "ADD A,(XHL) 0x7F + 0x01", .before = {{XWA, 0x7F}, hl_6000}, .memory = {{0x6000, {0x01}}},
         .program = add(A, at_hl), .pc = 2, .after = {{XWA, 0x80}}, .f_after = sp | s_ | h_ | v_},
        {.name = "ADD (XHL),A 0xFF + 0x01", .before = {{XWA, 0x01}, hl_6000}, .memory = {{0x6000, {0xFF}}},
         .program = add(at_hl, A), .pc = 2, .memory_after = {{0x6000, {0x00}}}, .f_after = sp | z_ | h_ | c_},
        {.name = "ADC B,(XHL) with carry and m = 0xFF leaves B", .before = {{XBC, 0x0500}, hl_6000},
         .memory = {{0x6000, {0xFF}}}, .f = sp | c_, .program = adc(B, at_hl), .pc = 2,
         .after = {{XBC, 0x0500}}, .f_after = sp | h_ | c_},
        {.name = "ADC (XHL),C without carry", .before = {{XBC, 0x10}, hl_6000}, .memory = {{0x6000, {0xF0}}},
         .program = adc(at_hl, C), .pc = 2, .memory_after = {{0x6000, {0x00}}}, .f_after = sp | z_ | c_},
        {.name = "SUB D,(XHL) 1 - 2", .before = {{XDE, 0x0100}, hl_6000}, .memory = {{0x6000, {0x02}}},
         .program = sub(D, at_hl), .pc = 2, .after = {{XDE, 0xFF00}}, .f_after = sp | s_ | h_ | n_ | c_},
        {.name = "SUB (XHL),D 2 - 1", .before = {{XDE, 0x0100}, hl_6000}, .memory = {{0x6000, {0x02}}},
         .program = sub(at_hl, D), .pc = 2, .memory_after = {{0x6000, {0x01}}}, .f_after = sp | n_},
        {.name = "SBC E,(XHL) 0 - 0 - 1", .before = {{XDE, 0}, hl_6000}, .memory = {{0x6000, {0x00}}},
         .f = sp | c_, .program = sbc(E, at_hl), .pc = 2, .after = {{XDE, 0xFF}},
         .f_after = sp | s_ | h_ | n_ | c_},
        {.name = "SBC (XHL),E with carry and E = 0xFF leaves m", .before = {{XDE, 0xFF}, hl_6000},
         .memory = {{0x6000, {0x42}}}, .f = sp | c_, .program = sbc(at_hl, E), .pc = 2,
         .f_after = sp | h_ | n_ | c_},
        {.name = "AND W,(XHL) giving 0x03 sets V", .before = {{XWA, 0x0F00}, hl_6000},
         .memory = {{0x6000, {0x13}}}, .f = sp | n_ | c_, .program = and_(W, at_hl), .pc = 2,
         .after = {{XWA, 0x0300}}, .f_after = sp | h_ | v_},
        {.name = "AND (XHL),W giving 0x07 clears V", .before = {{XWA, 0x0F00}, hl_6000},
         .memory = {{0x6000, {0x37}}}, .f = sp | v_, .program = and_(at_hl, W), .pc = 2,
         .memory_after = {{0x6000, {0x07}}}, .f_after = sp | h_},
        {.name = "XOR A,(XHL) to zero", .before = {{XWA, 0x5A}, hl_6000}, .memory = {{0x6000, {0x5A}}},
         .f = sp | h_ | c_, .program = xor_(A, at_hl), .pc = 2, .after = {{XWA, 0}}, .f_after = sp | z_ | v_},
        {.name = "XOR (XHL),A", .before = {{XWA, 0x0F}, hl_6000}, .memory = {{0x6000, {0xF0}}},
         .program = xor_(at_hl, A), .pc = 2, .memory_after = {{0x6000, {0xFF}}}, .f_after = sp | s_ | v_},
        {.name = "OR C,(XHL)", .before = {{XBC, 0x80}, hl_6000}, .memory = {{0x6000, {0x01}}},
         .program = or_(C, at_hl), .pc = 2, .after = {{XBC, 0x81}}, .f_after = sp | s_ | v_},
        {.name = "OR (XHL),C with odd parity", .before = {{XBC, 0}, hl_6000}, .memory = {{0x6000, {0x01}}},
         .f = sp | v_, .program = or_(at_hl, C), .pc = 2, .f_after = sp},
        {.name = "CP A,(XHL) with A = 2, m = 1 leaves C clear", .before = {{XWA, 2}, hl_6000},
         .memory = {{0x6000, {0x01}}}, .program = cp(A, at_hl), .pc = 2, .f_after = sp | n_},
        {.name = "CP (XHL),A with m = 1, A = 2 sets C, S, N", .before = {{XWA, 2}, hl_6000},
         .memory = {{0x6000, {0x01}}}, .program = cp(at_hl, A), .pc = 2, .f_after = sp | s_ | h_ | n_ | c_},
        {.name = "CP A,(XHL) equal sets Z", .before = {{XWA, 0x33}, hl_6000}, .memory = {{0x6000, {0x33}}},
         .program = cp(A, at_hl), .pc = 2, .f_after = sp | z_ | n_},
        {.name = "L field names L, the pointer's own low byte", .before = {{XHL, 0x6002}},
         .memory = {{0x6002, {0x10}}}, .program = add(L, at_hl), .pc = 2, .after = {{XHL, 0x6012}}},
    });
}

// The immediate comes after the operation byte, so its position depends on the length of the
// addressing. Mixing (XHL), (XIX+d8), (n) and (nn) shows that it is fetched from the right place
// and that PC passes it.
TEST_F(ByteSourceTest, ArithmeticWithImmediate) {
    // The abs16 form takes three addressing bytes, one operation byte and one immediate, hence .pc
    // = 5; (XIX+4) and (0x80) take two addressing bytes, hence 4. XIX = 0x5FFC plus 4 gives
    // 0x6000. XOR turns 0x01 into 0xFE, whose seven one bits leave V clear, and AND turns 0x3C
    // into 0x0C, whose two set it.
    run_all({
        {.name = "ADD (0x6000),0x01 on 0x7F", .memory = {{0x6000, {0x7F}}},
         .program = alu_imm(Alu::add, abs16(0x6000), 0x01), .pc = 5, .memory_after = {{0x6000, {0x80}}},
         .f_after = sp | s_ | h_ | v_},
        {.name = "ADC (XHL),0xFF with carry leaves m", .before = {hl_6000}, .memory = {{0x6000, {0x42}}},
         .f = sp | c_, .program = alu_imm(Alu::adc, at_hl, 0xFF), .pc = 3, .f_after = sp | h_ | c_},
        {.name = "SUB (XIX+4),0x01", .before = {{XIX, 0x5FFC}}, .memory = {{0x6000, {0x10}}},
         .program = alu_imm(Alu::sub, ind(XIX, 4), 0x01), .pc = 4, .memory_after = {{0x6000, {0x0F}}},
         .f_after = sp | h_ | n_},
        {.name = "SBC (0x80),0x00 with carry", .memory = {{0x80, {0x00}}}, .f = sp | c_,
         .program = alu_imm(Alu::sbc, abs8(0x80), 0x00), .pc = 4, .memory_after = {{0x80, {0xFF}}},
         .f_after = sp | s_ | h_ | n_ | c_},
        {.name = "AND (XHL),0x0F", .before = {hl_6000}, .memory = {{0x6000, {0x3C}}},
         .program = alu_imm(Alu::and_, at_hl, 0x0F), .pc = 3, .memory_after = {{0x6000, {0x0C}}},
         .f_after = sp | h_ | v_},
        {.name = "XOR (XHL),0xFF", .before = {hl_6000}, .memory = {{0x6000, {0x01}}},
         .program = alu_imm(Alu::xor_, at_hl, 0xFF), .pc = 3, .memory_after = {{0x6000, {0xFE}}},
         .f_after = sp | s_},
        {.name = "OR (XHL),0x80", .before = {hl_6000}, .memory = {{0x6000, {0x00}}},
         .program = alu_imm(Alu::or_, at_hl, 0x80), .pc = 3, .memory_after = {{0x6000, {0x80}}},
         .f_after = sp | s_},
        {.name = "CP (XHL),2 with m = 1 stores nothing", .before = {hl_6000}, .memory = {{0x6000, {0x01}}},
         .program = alu_imm(Alu::cp, at_hl, 0x02), .pc = 3, .f_after = sp | s_ | h_ | n_ | c_},
    });
}

// (R+) reads at the old register value and steps after the row; (-R) steps
// first and works at the lowered address.
TEST_F(ByteSourceTest, SteppedAddressing) {
    // The step is part of the addressing and need not match the operand size: byte operations here
    // step by 1, 2 and 4. ADD reads 5 at 0x6000 and leaves XIX at 0x6001; SUB lowers XIY from
    // 0x6001 first and works on 0x6000. In the LD case the 0x142434 above the loaded 0x99 is what
    // XBC held before, since the case sets no value for it.
    run_all({
        {.name = "ADD A,(XIX+)", .before = {{XWA, 3}, {XIX, 0x6000}}, .memory = {{0x6000, {0x05}}},
         .program = add(A, post_inc(code32(XIX), 1)), .pc = 3, .after = {{XWA, 8}, {XIX, 0x6001}}},
        {.name = "SUB (-XIY),B", .before = {{XBC, 0x0100}, {XIY, 0x6001}}, .memory = {{0x6000, {0x10}}},
         .program = sub(pre_dec(code32(XIY), 1), B), .pc = 3, .after = {{XIY, 0x6000}},
         .memory_after = {{0x6000, {0x0F}}}, .f_after = sp | h_ | n_},
        {.name = "LD C,(XIZ+) with step 4", .before = {{XIZ, 0x6000}}, .memory = {{0x6000, {0x99}}},
         .program = ld(C, post_inc(code32(XIZ), 4)), .pc = 3,
         .after = {{XBC, 0x14243499}, {XIZ, 0x6004}}},
        {.name = "INC 1,(-XHL) with step 2", .before = {{XHL, 0x6002}}, .memory = {{0x6000, {0x41}}},
         .program = inc(1, pre_dec(code32(XHL), 2)), .pc = 3, .after = {{XHL, 0x6000}},
         .memory_after = {{0x6000, {0x42}}}},
    });
}

// The cartridge address serves as a probe for stores, because a write there is refused and
// reported. ADD must produce the report, and CP on the same address must not, which shows that a
// compare does not even write back the old value.
TEST_F(ByteSourceTest, ReadModifyWriteStoresOnceAndCompareNever) {
    // A bus report does not stop the instruction: .pc is past its end, unlike the reports for
    // operation bytes that cannot run. An unmapped read counts as 0, so LD clears A and ADD leaves
    // 0x80 with S set. abs24 takes four addressing bytes, so the operation byte ends at 5 and an
    // immediate at 6.
    run_all({
        {.name = "ADD (nnn),A in the cartridge is a refused write", .before = {{XWA, 1}},
         .program = add(abs24(0x200010), A), .pc = 5, .status = "FATAL WRITE MEMORY"},
        {.name = "CP (nnn),A in the cartridge writes nothing", .before = {{XWA, 1}},
         .program = cp(abs24(0x200010), A), .pc = 5, .f_after = sp | s_ | h_ | n_ | c_},
        {.name = "CP (nnn),1 in the cartridge writes nothing",
         .program = alu_imm(Alu::cp, abs24(0x200010), 1), .pc = 6, .f_after = sp | s_ | h_ | n_ | c_},
        {.name = "LD A,(unmapped) reads 0 and reports", .program = ld(A, abs24(0x400000)), .pc = 5,
         .after = {{XWA, 0x10203000}}, .status = "FATAL READ MEMORY"},
        {.name = "ADD A,(unmapped) adds 0", .before = {{XWA, 0x80}}, .program = add(A, abs24(0xA00000)),
         .pc = 5, .f_after = sp | s_, .status = "FATAL READ MEMORY"},
    });
}

// C must come out as it went in, so it is set before some cases and clear before others. V marks
// the signed edge, 0x7F to 0x80 and back, and H the step across a digit.
TEST_F(ByteSourceTest, IncrementAndDecrement) {
    // DEC 8 on 0x00 gives 0xF8 with S, H and N, yet C stays clear although the subtraction
    // borrows. INC 8 on 0xF8 wraps to 0 and the C in the result is the one set beforehand. INC 3
    // takes 0x0E to 0x11 and sets H, since 0xE + 3 leaves the low digit.
    run_all({
        {.name = "INC 8 on 0xF8 keeps C", .before = {hl_6000}, .memory = {{0x6000, {0xF8}}}, .f = sp | c_,
         .program = inc(8, at_hl), .pc = 2, .memory_after = {{0x6000, {0x00}}}, .f_after = sp | z_ | h_ | c_},
        {.name = "DEC 8 on 0x00", .before = {hl_6000}, .memory = {{0x6000, {0x00}}},
         .program = dec(8, at_hl), .pc = 2, .memory_after = {{0x6000, {0xF8}}}, .f_after = sp | s_ | h_ | n_},
        {.name = "INC 1 on 0x7F", .before = {hl_6000}, .memory = {{0x6000, {0x7F}}},
         .program = inc(1, at_hl), .pc = 2, .memory_after = {{0x6000, {0x80}}}, .f_after = sp | s_ | h_ | v_},
        {.name = "DEC 1 on 0x80", .before = {hl_6000}, .memory = {{0x6000, {0x80}}}, .f = sp | s_,
         .program = dec(1, at_hl), .pc = 2, .memory_after = {{0x6000, {0x7F}}}, .f_after = sp | h_ | v_ | n_},
        {.name = "INC 3 on 0x0E", .before = {hl_6000}, .memory = {{0x6000, {0x0E}}}, .f = sp | n_,
         .program = inc(3, at_hl), .pc = 2, .memory_after = {{0x6000, {0x11}}}, .f_after = sp | h_},
        {.name = "DEC 7 on 0x07 keeps C", .before = {hl_6000}, .memory = {{0x6000, {0x07}}}, .f = sp | c_,
         .program = dec(7, at_hl), .pc = 2, .memory_after = {{0x6000, {0x00}}}, .f_after = sp | z_ | n_ | c_},
    });
}

// The memory forms have no count and move the byte by one bit. S, Z and V (parity) come from the
// result, C from the bit moved out, and H and N end clear.
TEST_F(ByteSourceTest, OneStepShifts) {
    // Holds what differs between the eight shifts; addressing, length and memory address are
    // filled in once in the loop below.
    struct Shift {
        const char* name;
        uint8_t m;
        uint8_t f;
        uint8_t result;
        uint8_t f_after;
    };
    // The position in this array is the kind number passed to shift_mem, so the rows cannot be
    // reordered. RL and RR bring the old C in: 0x80 with C gives 0x01, while 0x01 without C gives
    // 0x00. SRA repeats the top bit, 0x80 to 0xC0, where SRL would give 0x40. The SLA row starts
    // with H, N and C set so that their clearing is visible.
    const Shift shifts[8] = {
        {"RLC 0x81", 0x81, sp, 0x03, sp | v_ | c_},
        {"RRC 0x01", 0x01, sp, 0x80, sp | s_ | c_},
        {"RL 0x80 with C", 0x80, sp | c_, 0x01, sp | c_},
        {"RR 0x01 without C", 0x01, sp, 0x00, sp | z_ | v_ | c_},
        {"SLA 0x40 clears H and N", 0x40, sp | h_ | n_ | c_, 0x80, sp | s_},
        {"SRA 0x80", 0x80, sp, 0xC0, sp | s_ | v_},
        {"SLL 0xC1", 0xC1, sp, 0x82, sp | s_ | v_ | c_},
        {"SRL 0x81", 0x81, sp, 0x40, sp | c_},
    };
    std::vector<Case> cases;
    for (unsigned kind = 0; kind < 8; ++kind) {
        const Shift& s = shifts[kind];
        // The operand byte and the result share one address, so .memory_after replaces what
        // .memory put there.
        cases.push_back({.name = s.name, .before = {hl_6000}, .memory = {{0x6000, {s.m}}}, .f = s.f,
                         .program = shift_mem(kind, at_hl), .pc = 2, .memory_after = {{0x6000, {s.result}}},
                         .f_after = s.f_after});
    }
    run_all(cases);
}

// The byte from memory works on a register pair, while the upper half of the 32-bit register has
// to stay: 0xABCD in XWA and 0x1234 in XBC watch for that. MUL ignores the old high byte of the
// pair, here the 0x12 in W.
TEST_F(ByteSourceTest, MultiplyAndDivide) {
    // An absolute address keeps XHL free, since HL is itself one of the pairs being multiplied and
    // divided.
    const Mem m = abs16(0x6000);   // C1 00 60: PC ends at origin + 4
    // Quotient goes low and remainder high, and the remainder takes the sign of the dividend: 7 /
    // -2 is -3 rest 1, stored as 0x01FD, and -7 / 2 is -3 rest -1, stored as 0xFFFD. DIV 0x0400 /
    // 2 gives 0x200, so V is set and the cut quotient 0x00 is stored. DIVS -512 / 2 gives -256,
    // also cut to 0x00, but V stays clear. 0x8000 / -1 gives +32768 and sets V. With a zero
    // divisor the pair is kept and V set.
    run_all({
        {.name = "MUL WA: 0xFF x 0xFF keeps QWA", .before = {{XWA, 0xABCD12FF}}, .memory = {{0x6000, {0xFF}}},
         .f = 0xFF, .program = mul(WA, m), .pc = 4, .after = {{XWA, 0xABCDFE01}}, .f_after = 0xFF},
        {.name = "MULS WA: -1 x -1", .before = {{XWA, 0xABCD12FF}}, .memory = {{0x6000, {0xFF}}},
         .program = muls(WA, m), .pc = 4, .after = {{XWA, 0xABCD0001}}},
        {.name = "MUL BC takes C", .before = {{XBC, 0x12345610}}, .memory = {{0x6000, {0x20}}},
         .program = mul(BC, m), .pc = 4, .after = {{XBC, 0x12340200}}},
        {.name = "MULS HL: -128 x 2", .before = {{XHL, 0x00000080}}, .memory = {{0x6000, {0x02}}},
         .program = muls(HL, m), .pc = 4, .after = {{XHL, 0x0000FF00}}},
        {.name = "DIV WA: 0x0400 / 2 overflows and still stores", .before = {{XWA, 0xABCD0400}},
         .memory = {{0x6000, {0x02}}}, .program = div(WA, m), .pc = 4, .after = {{XWA, 0xABCD0000}},
         .f_after = sp | v_},
        {.name = "DIV WA: 0x00FF / 1 fits", .before = {{XWA, 0x00FF}}, .memory = {{0x6000, {0x01}}},
         .f = sp | v_, .program = div(WA, m), .pc = 4, .after = {{XWA, 0x00FF}}, .f_after = sp},
        {.name = "DIV DE: 7 / 2", .before = {{XDE, 0x0007}}, .memory = {{0x6000, {0x02}}},
         .program = div(DE, m), .pc = 4, .after = {{XDE, 0x0103}}},
        {.name = "DIVS WA: -256 / 2", .before = {{XWA, 0xFF00}}, .memory = {{0x6000, {0x02}}}, .f = sp | v_,
         .program = divs(WA, m), .pc = 4, .after = {{XWA, 0x0080}}, .f_after = sp},
        {.name = "DIVS BC: -7 / 2", .before = {{XBC, 0xFFF9}}, .memory = {{0x6000, {0x02}}},
         .program = divs(BC, m), .pc = 4, .after = {{XBC, 0xFFFD}}},
        {.name = "DIVS HL: 7 / -2", .before = {{XHL, 0x0007}}, .memory = {{0x6000, {0xFE}}},
         .program = divs(HL, m), .pc = 4, .after = {{XHL, 0x01FD}}},
        {.name = "DIVS WA: -512 / 2 is negative, no V", .before = {{XWA, 0xFE00}}, .memory = {{0x6000, {0x02}}},
         .program = divs(WA, m), .pc = 4, .after = {{XWA, 0x0000}}},
        {.name = "DIVS WA: 0x8000 / -1 overflows", .before = {{XWA, 0x8000}}, .memory = {{0x6000, {0xFF}}},
         .program = divs(WA, m), .pc = 4, .after = {{XWA, 0x0000}}, .f_after = sp | v_},
        {.name = "DIV HL by zero: V, HL kept", .before = {{XHL, 0x1234}}, .memory = {{0x6000, {0x00}}},
         .f = sp | c_, .program = div(HL, m), .pc = 4, .f_after = sp | v_ | c_},
        {.name = "DIVS BC by zero: V, BC kept", .before = {{XBC, 0x8000}}, .memory = {{0x6000, {0x00}}},
         .program = divs(BC, m), .pc = 4, .f_after = sp | v_},
    });
}

// These operations read the memory byte and send it somewhere other than an accumulator result: to
// another register, a second address, the stack, or split into digits. EX and the loads leave F
// alone; RLD sets it from the new A and keeps C.
TEST_F(ByteSourceTest, LoadsExchangeDigitsAndCopies) {
    // RLD moves three digits round: the high digit of m goes to the low digit of A, the low digit
    // of m moves up, and the old low digit of A fills the gap. With A = 0x12 and m = 0x34 that
    // gives A = 0x13 and m = 0x42. The high digit of A stays, as 0x9C to 0x97 shows. The copy's
    // target address comes after the operation byte, so the copy from (0x6000) has 3 + 1 + 2 = 6
    // bytes; 0xFFF0 must not be sign-extended.
    run_all({
        {.name = "RLD A = 0x12, m = 0x34", .before = {{XWA, 0x12}, hl_6000}, .memory = {{0x6000, {0x34}}},
         .f = 0x3F, .program = rld(at_hl), .pc = 2, .after = {{XWA, 0x13}}, .memory_after = {{0x6000, {0x42}}},
         .f_after = sp | c_},
        {.name = "RLD giving A = 0", .before = {{XWA, 0x05}, hl_6000}, .memory = {{0x6000, {0x0A}}},
         .program = rld(at_hl), .pc = 2, .after = {{XWA, 0x00}}, .memory_after = {{0x6000, {0xA5}}},
         .f_after = sp | z_ | v_},
        {.name = "RLD keeps the high digit of A", .before = {{XWA, 0x9C}, hl_6000}, .memory = {{0x6000, {0x7E}}},
         .program = rld(at_hl), .pc = 2, .after = {{XWA, 0x97}}, .memory_after = {{0x6000, {0xEC}}},
         .f_after = sp | s_},
        {.name = "EX (XHL),B", .before = {{XBC, 0x1100}, hl_6000}, .memory = {{0x6000, {0x22}}}, .f = 0xFF,
         .program = ex(at_hl, B), .pc = 2, .after = {{XBC, 0x2200}}, .memory_after = {{0x6000, {0x11}}},
         .f_after = 0xFF},
        {.name = "LD (0x1234),(XHL)", .before = {hl_6000}, .memory = {{0x6000, {0x5A}}},
         .program = copy_to8(0x1234, at_hl), .pc = 4, .memory_after = {{0x1234, {0x5A}}}},
        {.name = "LD (0xFFF0),(XHL) takes the address unsigned", .before = {hl_6000}, .memory = {{0x6000, {0x5A}}},
         .program = copy_to8(0xFFF0, at_hl), .pc = 4, .memory_after = {{0xFFF0, {0x5A}}}},
        {.name = "LD (0x6100),(0x6000)", .memory = {{0x6000, {0xA5}}},
         .program = copy_to8(0x6100, abs16(0x6000)), .pc = 6, .memory_after = {{0x6100, {0xA5}}}},
        {.name = "PUSH (XHL)", .before = {hl_6000}, .memory = {{0x6000, {0x77}}}, .program = push_mem(at_hl),
         .pc = 2, .after = {{XSP, 0x6BFF}}, .memory_after = {{0x6BFF, {0x77}}}},
        {.name = "LD C,(XIX-2)", .before = {{XIX, 0x6002}}, .memory = {{0x6000, {0xC3}}},
         .program = ld(C, ind(XIX, -2)), .pc = 3, .after = {{XBC, 0x142434C3}}},
        {.name = "LD A,(XHL) in bank 3", .bank = 3, .before = {{XWA, 0}, hl_6000}, .memory = {{0x6000, {0x3C}}},
         .program = ld(A, at_hl), .pc = 2, .after = {{XWA, 0x3C}}},
    });
}

// Each register field of LD r,(mem) writes its own byte of the current bank.
TEST_F(ByteSourceTest, RegisterFieldsOfTheCurrentBank) {
    // The index is the register field itself, so the names stand in encoding order.
    const char* const names[8] = {"LD W", "LD A", "LD B", "LD C", "LD D", "LD E", "LD H", "LD L"};
    std::vector<Case> cases;
    for (unsigned r = 0; r < 8; ++r) {
        // Two neighbouring fields share one 32-bit register: 0 and 1 are W and A of XWA, 6 and 7
        // are H and L of XHL.
        R32 pair = static_cast<R32>(r / 2);
        // Gives each pair its own pattern, from 0x11111111 for XWA to 0x44444444 for XHL, so a
        // value from the wrong pair is recognisable.
        uint32_t value = 0x11111111u * (r / 2 + 1);
        // Even fields are bits 8 to 15 and odd fields bits 0 to 7. Field 2 (B) turns 0x22222222
        // into 0x2222A522, and field 3 (C) turns it into 0x222222A5.
        uint32_t changed = r % 2 == 0 ? (value & 0xFFFF00FFu) | 0xA500 : (value & 0xFFFFFF00u) | 0xA5;
        // The operand is addressed absolutely because for H and L the pattern fills XHL, which
        // then cannot serve as pointer. Bank 1 is used so that a load into bank 0 would fail.
        cases.push_back({.name = names[r], .bank = 1, .before = {{pair, value}}, .memory = {{0x6000, {0xA5}}},
                         .program = ld(static_cast<R8>(r), abs16(0x6000)), .pc = 4, .after = {{pair, changed}}});
    }
    run_all(cases);
}

// The addressing form picks the registers: (XHL) copies from XHL to XDE, (XIY) from XIY to XIX,
// with BC as counter in both. Other forms are reported, even where they would point at the same
// byte.
TEST_F(ByteSourceTest, BlockTransfer) {
    // Four different bytes, so a repeated or skipped one is visible in the copy.
    const std::vector<MemBytes> source = {{0x6000, {0x11, 0x22, 0x33, 0x44}}};
    // LDIR with BC = 3 expects 4 ticks, one more than the bytes copied. Its count is BC alone, so
    // the 0xABCD above it stays. BC = 0 copies nothing in LDIR, but LDI copies one byte and wraps
    // BC to 0xFFFF. LDI sets V while BC is not yet 0. The overlapping copy must go byte by byte:
    // 0x6001 receives 0x11 before it is read as the next source. In the rejected C5 form XIY has
    // already moved, because addressing comes before the operation byte is looked at.
    run_all({
        {.name = "LDIR with BC = 3", .before = {hl_6000, {XDE, 0x6100}, {XBC, 0xABCD0003}}, .memory = source,
         .f = 0xFF, .program = ldir(at_hl), .pc = 2,
         .after = {{XHL, 0x6003}, {XDE, 0x6103}, {XBC, 0xABCD0000}},
         .memory_after = {{0x6100, {0x11, 0x22, 0x33}}}, .f_after = 0xFF & ~(h_ | v_ | n_), .ticks = 4},
        {.name = "LDIR with BC = 1", .before = {hl_6000, {XDE, 0x6100}, {XBC, 1}}, .memory = source,
         .program = ldir(at_hl), .pc = 2, .after = {{XHL, 0x6001}, {XDE, 0x6101}, {XBC, 0}},
         .memory_after = {{0x6100, {0x11}}}, .ticks = 2},
        {.name = "LDIR with BC = 0 copies nothing", .before = {hl_6000, {XDE, 0x6100}, {XBC, 0x55550000}},
         .memory = source, .f = sp | h_ | v_ | n_, .program = ldir(at_hl), .pc = 2, .f_after = sp},
        {.name = "LDIR (XIX+),(XIY+) with BC = 2", .before = {{XIY, 0x6000}, {XIX, 0x6100}, {XBC, 2}},
         .memory = source, .program = ldir(ind(XIY)), .pc = 2,
         .after = {{XIY, 0x6002}, {XIX, 0x6102}, {XBC, 0}}, .memory_after = {{0x6100, {0x11, 0x22}}},
         .ticks = 3},
        {.name = "LDIR in bank 2 uses bank 2's XHL, XDE and BC", .bank = 2,
         .before = {hl_6000, {XDE, 0x6100}, {XBC, 2}}, .memory = source, .program = ldir(at_hl), .pc = 2,
         .after = {{XHL, 0x6002}, {XDE, 0x6102}, {XBC, 0}}, .memory_after = {{0x6100, {0x11, 0x22}}},
         .ticks = 3},
        {.name = "LDIR copying upward over its own source repeats the first byte",
         .before = {hl_6000, {XDE, 0x6001}, {XBC, 3}}, .memory = source, .program = ldir(at_hl), .pc = 2,
         .after = {{XHL, 0x6003}, {XDE, 0x6004}, {XBC, 0}}, .memory_after = {{0x6000, {0x11, 0x11, 0x11, 0x11}}},
         .ticks = 4},
        {.name = "LDI with BC = 1", .before = {hl_6000, {XDE, 0x6100}, {XBC, 1}}, .memory = source,
         .f = sp | h_ | v_ | n_, .program = ldi(at_hl), .pc = 2, .after = {{XHL, 0x6001}, {XDE, 0x6101}, {XBC, 0}},
         .memory_after = {{0x6100, {0x11}}}, .f_after = sp},
        {.name = "LDI with BC = 2", .before = {hl_6000, {XDE, 0x6100}, {XBC, 2}}, .memory = source,
         .program = ldi(at_hl), .pc = 2, .after = {{XHL, 0x6001}, {XDE, 0x6101}, {XBC, 1}},
         .memory_after = {{0x6100, {0x11}}}, .f_after = sp | v_},
        {.name = "LDI with BC = 0 still copies and wraps BC", .before = {hl_6000, {XDE, 0x6100}, {XBC, 0x00070000}},
         .memory = source, .program = ldi(at_hl), .pc = 2,
         .after = {{XHL, 0x6001}, {XDE, 0x6101}, {XBC, 0x0007FFFF}}, .memory_after = {{0x6100, {0x11}}},
         .f_after = sp | v_},
        {.name = "LDI (XIX+),(XIY+)", .before = {{XIY, 0x6001}, {XIX, 0x6100}, {XBC, 5}}, .memory = source,
         .program = ldi(ind(XIY)), .pc = 2, .after = {{XIY, 0x6002}, {XIX, 0x6101}, {XBC, 4}},
         .memory_after = {{0x6100, {0x22}}}, .f_after = sp | v_},
        {.name = "LDIR with first byte 87", .before = {{XBC, 3}}, .f = 0xFF, .program = ldir(ind(XSP)),
         .f_after = 0xFF, .status = wrong_instruction(origin + 1, 0x87, 0x11)},
        {.name = "LDI with first byte 8B (XHL+d8)", .before = {hl_6000, {XDE, 0x6100}, {XBC, 3}},
         .memory = source, .program = ldi(ind(XHL, 0)), .status = wrong_instruction(origin + 2, 0x8B, 0x10)},
        {.name = "LDIR with first byte C3 (r32) on XHL", .before = {hl_6000, {XDE, 0x6100}, {XBC, 3}},
         .memory = source, .program = ldir(ind(code32(XHL))),
         .status = wrong_instruction(origin + 2, 0xC3, 0x11)},
        {.name = "LDI with first byte C5 still steps XIY", .before = {{XIY, 0x6000}, {XIX, 0x6100}, {XBC, 3}},
         .memory = source, .program = ldi(post_inc(code32(XIY), 1)), .after = {{XIY, 0x6001}},
         .status = wrong_instruction(origin + 2, 0xC5, 0x10)},
    });
}

// CPIR and CPDR stop at the first match or when BC reaches 0, and the flags tell which: Z for a
// match, V while BC is not 0. Both are needed, since a match on the last byte gives Z without V. N
// is set and C is kept.
TEST_F(ByteSourceTest, BlockCompare) {
    const std::vector<MemBytes> bytes = {{0x6000, {0x11, 0x22, 0x33}}};
    // Finding 0x22 at the second byte leaves BC = 1 and takes 3 ticks, one more than the compares
    // made. 0x05 - 0x90 borrows, yet C must stay clear. With BC = 0 one compare is made and
    // neither register moves. XHL follows the scan only when it is addressed plainly: (XHL+1)
    // leaves it alone, and (XIX+) moves XIX by its single addressing step however many bytes are
    // compared. CPDR from 0x6002 passes 0x6000 and ends at 0x5FFF.
    run_all({
        {.name = "CPIR finds 0x22 and keeps C", .before = {{XWA, 0x22}, hl_6000, {XBC, 3}}, .memory = bytes,
         .f = sp | c_, .program = cpir(at_hl), .pc = 2, .after = {{XHL, 0x6002}, {XBC, 1}},
         .f_after = sp | z_ | v_ | n_ | c_, .ticks = 3},
        {.name = "CPIR runs out", .before = {{XWA, 0x44}, hl_6000, {XBC, 3}}, .memory = bytes,
         .program = cpir(at_hl), .pc = 2, .after = {{XHL, 0x6003}, {XBC, 0}}, .f_after = sp | n_, .ticks = 4},
        {.name = "CPIR with BC = 0 compares once without moving", .before = {{XWA, 0x11}, hl_6000, {XBC, 0}},
         .memory = bytes, .program = cpir(at_hl), .pc = 2, .f_after = sp | z_ | n_},
        {.name = "CPIR 0x05 against 0x90: S = 0, C kept clear", .before = {{XWA, 0x05}, hl_6000, {XBC, 1}},
         .memory = {{0x6000, {0x90}}}, .program = cpir(at_hl), .pc = 2, .after = {{XHL, 0x6001}, {XBC, 0}},
         .f_after = sp | n_, .ticks = 2},
        {.name = "CPIR stops on the first match of BC", .before = {{XWA, 0x11}, hl_6000, {XBC, 3}},
         .memory = bytes, .program = cpir(at_hl), .pc = 2, .after = {{XHL, 0x6001}, {XBC, 2}},
         .f_after = sp | z_ | v_ | n_, .ticks = 2},
        {.name = "CPDR finds 0x11 as the last byte", .before = {{XWA, 0x11}, {XHL, 0x6002}, {XBC, 3}},
         .memory = bytes, .program = cpdr(at_hl), .pc = 2, .after = {{XHL, 0x5FFF}, {XBC, 0}},
         .f_after = sp | z_ | n_, .ticks = 4},
        {.name = "CPIR through (XHL+1) leaves XHL", .before = {{XWA, 0x22}, {XHL, 0x5FFF}, {XBC, 3}},
         .memory = bytes, .program = cpir(ind(XHL, 1)), .pc = 3, .after = {{XBC, 1}},
         .f_after = sp | z_ | v_ | n_, .ticks = 3},
        {.name = "CPIR through (XIX+) steps XIX once", .before = {{XWA, 0x22}, {XIX, 0x6000}, {XBC, 3}},
         .memory = bytes, .program = cpir(post_inc(code32(XIX), 1)), .pc = 3, .after = {{XIX, 0x6001}, {XBC, 1}},
         .f_after = sp | z_ | v_ | n_, .ticks = 3},
        {.name = "CPIR in bank 1 uses bank 1's A and BC", .bank = 1, .before = {{XWA, 0x33}, hl_6000, {XBC, 5}},
         .memory = bytes, .program = cpir(at_hl), .pc = 2, .after = {{XHL, 0x6003}, {XBC, 2}},
         .f_after = sp | z_ | v_ | n_, .ticks = 4},
    });
}

// A reported instruction stays where it is: the next step runs it again,
// with the same report and another (R+) step.
TEST_F(ByteSourceTest, ReportedInstructionRunsAgainAndStepsAgain) {
    // LDIR does not accept the (R+) form, so the instruction is reported after its addressing has
    // already moved XIY.
    Program p;
    p << ldir(post_inc(code32(XIY), 2));
    load(p);
    cpu.xiy = 0x6000;
    // The second step finds PC still on the same instruction.
    step(2);
    EXPECT_EQ(status(), wrong_instruction(origin + 2, 0xC5, 0x11));
    EXPECT_EQ(cpu.pc, origin);
    // Two runs, each adding the step of 2: 0x6000 + 2 * 2. Undoing the step on a report would
    // leave 0x6000.
    EXPECT_EQ(cpu.xiy, 0x6004u);
}

// Every operation byte without a row: reported with the operation byte's
// address, PC back on the instruction, and the (R+) step still taken.
TEST_F(ByteSourceTest, OperationBytesWithoutARow) {
    // The single bytes are those standing between operations that do run: 0x10 and 0x11 are LDI
    // and LDIR, for instance, while 0x12 and 0x13 have no row. The loops below add the unbroken
    // ranges.
    std::vector<uint8_t> ops = {0x00, 0x01, 0x02, 0x03, 0x05, 0x07, 0x12, 0x13, 0x14, 0x16, 0x18};
    for (unsigned op = 0x08; op <= 0x0F; ++op) ops.push_back(static_cast<uint8_t>(op));
    for (unsigned op = 0x1A; op <= 0x1F; ++op) ops.push_back(static_cast<uint8_t>(op));
    for (unsigned op = 0x28; op <= 0x2F; ++op) ops.push_back(static_cast<uint8_t>(op));
    // Even fields do not name a pair by its low byte, so the multiply and divide range has rows at
    // odd bytes only. The step of 2 must be kept.
    for (unsigned op = 0x40; op <= 0x5E; op += 2) ops.push_back(static_cast<uint8_t>(op));
    for (unsigned op = 0x70; op <= 0x77; ++op) ops.push_back(static_cast<uint8_t>(op));
    std::vector<Case> cases;
    // Each byte is run through (XIX+) with step 2, so a case checks three things: XIX has moved to
    // 0x6002, F is still 0xFF, and the report names the operation byte at origin + 2, after the
    // first byte and the register byte.
    for (uint8_t op : ops)
        cases.push_back({.name = op_byte_name(op), .before = {{XIX, 0x6000}}, .f = 0xFF,
                         .program = mem_op(Group::byte_source, post_inc(code32(XIX), 2), {op}),
                         .after = {{XIX, 0x6002}}, .f_after = 0xFF,
                         .status = not_emulated(origin + 2, 0xC5, op)});
    // The lowered register is kept in the same way: 0x6004 - 4 = 0x6000 stays after the report.
    cases.push_back({.name = "RRD through (-XIY) keeps the lowered XIY", .before = {{XIY, 0x6004}},
                     .program = mem_op(Group::byte_source, pre_dec(code32(XIY), 4), {0x07}),
                     .after = {{XIY, 0x6000}}, .status = not_emulated(origin + 2, 0xC4, 0x07)});
    // With one addressing byte the reported address is origin + 1, so the address follows the real
    // length of the addressing and is not fixed.
    cases.push_back({.name = "LDDR through (XHL)", .before = {hl_6000, {XBC, 2}},
                     .program = mem_op(Group::byte_source, at_hl, {0x13}),
                     .status = not_emulated(origin + 1, 0x83, 0x13)});
    // Runs the generated cases together with the two written by hand.
    run_all(cases);
}

// Every row of the three source-memory groups gives the same registers,
// flags, PC and bytes when its operand lies where the bus reads or writes
// it through the slow handler or byte by byte as where one plain page holds
// it: 0x60FF splits a word or long by a page end, 0x6F10 lies in the
// joypad page (read slowly, written plainly) and 0x00F0 in the I/O page
// (read plainly, written slowly). The stack (for PUSH) and the copy's
// target are compared too, and the PC the row hands back with cpu.pc.
TEST_F(ByteSourceTest, EveryRowGivesTheSameThroughTheSlowWays) {
    // The operand is reached through XHL so that the same program bytes can be run at different
    // addresses by changing one register.
    const Mem m = ind(XHL);
    // The rows mix byte, word and long operands with reads, stores and read-modify-write. None
    // uses H, L or HL as its other operand: XHL holds a different address in each run, so such a
    // row would differ for that reason alone. A new row has to keep to this.
    const std::vector<std::pair<std::string, Bytes>> rows = {
        {"LD A,(XHL)", ld(A, m)}, {"ADD A,(XHL)", add(A, m)}, {"SUB (XHL),A", sub(m, A)},
        {"CP (XHL),A", cp(m, A)}, {"EX (XHL),B", ex(m, B)}, {"ADC (XHL),0x81", alu_imm(Alu::adc, m, 0x81)},
        {"INC 3,(XHL)", inc(3, m)}, {"DEC 8,(XHL)", dec(8, m)}, {"RLC (XHL)", shift_mem(0, m)},
        {"MUL WA,(XHL)", mul(WA, m)}, {"DIVS BC,(XHL)", divs(BC, m)}, {"PUSH (XHL)", push_mem(m)},
        {"RLD A,(XHL)", rld(m)}, {"LD (0x6800),(XHL)", copy_to8(0x6800, m)},
        {"LD WA,(XHL)", ld(WA, m)}, {"ADD (XHL),DE", add(m, DE)}, {"XOR BC,(XHL)", xor_(BC, m)},
        {"EX (XHL),IX", ex(m, IX)}, {"SBC (XHL),0x1234", aluw_imm(Alu::sbc, m, 0x1234)},
        {"INCW 5,(XHL)", incw(5, m)}, {"SRA (XHL) word", shiftw_mem(5, m)}, {"MULS XDE,(XHL)", muls(XDE, m)},
        {"DIV XBC,(XHL)", div(XBC, m)}, {"PUSHW (XHL)", pushw_mem(m)}, {"LDW (0x6800),(XHL)", copy_to16(0x6800, m)},
        {"LD XIY,(XHL)", ld(XIY, m)}, {"OR (XHL),XWA", or_(m, XWA)}, {"SUB XDE,(XHL)", sub(XDE, m)},
        {"CP XBC,(XHL)", cp(XBC, m)},
    };
    // The reference address: four operand bytes from here stay inside one plain page.
    const uint32_t plain = 0x6000;
    // What one run leaves behind, in a form that can be compared with another run. The memory
    // parts are copied out because the next run reuses the same memory.
    struct Outcome {
        std::vector<uint32_t> registers;
        uint32_t pc;
        uint8_t f;
        std::string status;
        std::vector<uint8_t> operand, stack, target;
    };
    // Runs one program from a fresh start with its operand at the given address. Everything but
    // that address is the same from run to run, so a difference between two outcomes comes from
    // the way the bus was used.
    auto run_at = [&](const Bytes& program, uint32_t address) {
        asm900::Program p;
        p << program;
        load(p);
        // Has to come before the two assignments below, which would otherwise be overwritten by
        // the fill.
        regfile::fill_registers(0);
        cpu.xhl[0] = address;
        cpu.xsp = 0x6C00;
        // Enough for a long operand. As a byte it is 0x9C and as a word 0x859C, low byte first;
        // neither is zero, so the divide rows really divide, and both are negative for the signed
        // ones.
        const uint8_t bytes[4] = {0x9C, 0x85, 0x37, 0xE1};
        // Written straight into memory, so that setting up the operand does not itself go through
        // the bus paths under test. At 0x60FF the first byte ends one page and the other three
        // start the next at 0x6100.
        for (uint32_t i = 0; i < 4; ++i) low_memory[address + i] = bytes[i];
        // C is set so that ADC and SBC have a carry to use.
        set_flags(sp | c_);
        // The instruction is called directly below to get at its return value, so the scanline
        // tick is taken by hand first.
        scanline_tick();
        // The row hands PC back as a return value and also leaves it in cpu.pc; the two must agree
        // on the slow ways as well.
        uint32_t returned = execute_ticked_instruction_at(cpu.pc);
        EXPECT_EQ(returned, cpu.pc) << "the PC handed back";
        Outcome o{regfile::snapshot(), cpu.pc, flags(), status(), {}, {}, {}};
        // XHL differs between runs by design, so it is blanked before the snapshots are compared.
        o.registers[regfile::index_of(&cpu.xhl[0])] = 0;   // the operand's address itself
        // Four bytes are kept whatever the operand size, so a byte or word store that spilled into
        // its neighbours would show.
        o.operand.assign(low_memory + address, low_memory + address + 4);
        // The four bytes just below the starting XSP, where PUSH and PUSHW store.
        o.stack.assign(low_memory + 0x6BFC, low_memory + 0x6C00);
        o.target.assign(low_memory + 0x6800, low_memory + 0x6804);
        return o;
    };
    for (const auto& [name, program] : rows) {
        // The plain run is repeated for each row and checked against the slow ones, so this test
        // compares paths with each other; the values themselves are checked by the tests of each
        // family.
        Outcome expected = run_at(program, plain);
        for (uint32_t address : {0x60FFu, 0x6F10u, 0x00F0u}) {
            // Names the row and the address, as the comparisons below are the same for all of
            // them; the address is printed in decimal, 24831 for 0x60FF.
            SCOPED_TRACE(name + " at " + std::to_string(address));
            Outcome o = run_at(program, address);
            EXPECT_EQ(o.registers, expected.registers);
            EXPECT_EQ(o.pc, expected.pc);
            EXPECT_EQ(o.f, expected.f);
            // Also rules out a bus report that appears at one address and not at the plain one.
            EXPECT_EQ(o.status, expected.status);
            EXPECT_EQ(o.operand, expected.operand);
            EXPECT_EQ(o.stack, expected.stack);
            EXPECT_EQ(o.target, expected.target);
        }
    }
}

}  // namespace
