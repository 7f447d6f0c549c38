// The word register group: every family of rows with its flags and its
// length, word results that leave the upper half alone and 32-bit results
// that fill it, the D7 forms naming registers of other banks and halves,
// and the operation bytes reported as not emulated.
#include <set>

#include "cpu/cpu.h"
#include "tests/support/asm_registers.h"
#include "tests/support/register_case.h"

using namespace asm900;
using namespace regtest;

namespace {

// Adds nothing to RegisterTest. Deriving gives these tests a suite name of their own, and any
// setup that only word registers need could go here without touching the other register suites.
class WordRegisterTest : public RegisterTest {};

// Most expected flag values are written as base | flags, so a case names just the flags that must
// be set, and any flag left out must end clear. Starting and ending with the spare bits set also
// shows that an instruction which rewrites the flags keeps those bits.
constexpr uint8_t base = spare_bits;
// The counterpart of base: the six flags set and the spare bits clear. A case that has it as both
// .f and .f_after catches an instruction that clears a flag as well as one that sets a spare bit,
// so it suits operations that must leave the flags alone.
constexpr uint8_t all_flags = fS | fZ | fH | fV | fN | fC;   // spare bits clear

// Pins down which half of which register a word load reaches. A D8 to DF first byte names a
// register of the current bank, while D7 is followed by a code byte that can also name an upper
// half (E2 is QWA), a register of a fixed bank (24 is RBC2) or one of the previous bank (D0). That
// extra byte is why the D7 cases end one byte further on.
TEST_F(WordRegisterTest, LoadsExchangesAndStack) {
    // In these tables .pc counts from the start of the program, so for an instruction that does
    // not jump it is the length. The stack cases rely on XSP starting at 0x6C00: PUSH HL moves it
    // to 0x6BFE and stores 0x1234 low byte first, as 34 12. POP SP must let the popped word win:
    // the pointer would step from 0x6BFE to 0x6C00, but the result is 0x5000.
    run_all({
        {.name = "LD WA,# (D8 03 34 12) keeps QWA", .before = {{XWA, 0xAABBCCDD}}, .program = ld_imm(WA, 0x1234),
         .pc = 4, .after = {{XWA, 0xAABB1234}}},
        {.name = "LD IX,#", .before = {{XIX, 0x11223344}}, .program = ld_imm(IX, 0xBEEF), .pc = 4,
         .after = {{XIX, 0x1122BEEF}}},
        {.name = "LD QWA,# (D7 E2)", .before = {{XWA, 0xAABBCCDD}}, .program = ld_imm(Code16{0xE2}, 0x1234),
         .pc = 5, .after = {{XWA, 0x1234CCDD}}},
        {.name = "LD RBC2,# (D7 24)", .before = {{code32(2, XBC), 0x11223344}},
         .program = ld_imm(code16(2, BC), 0x5678), .pc = 5, .after = {{code32(2, XBC), 0x11225678}}},
        {.name = "LD QSP,# (D7 FE)", .program = ld_imm(Code16{0xFE}, 0x1234), .pc = 5,
         .after = {{XSP, 0x12346C00}}},
        {.name = "LD WA',# (D7 D0) in bank 1 writes bank 0", .bank = 1, .before = {{code32(0, XWA), 0}},
         .program = ld_imm(Code16{0xD0}, 0x1234), .pc = 5, .after = {{code32(0, XWA), 0x1234}}},
        {.name = "LD BC,WA (88+R)", .before = {{XWA, 0x1111AAAA}, {XBC, 0x22223333}}, .program = ld_R(BC, WA),
         .pc = 2, .after = {{XBC, 0x2222AAAA}}},
        {.name = "LD WA,IY (98+R)", .before = {{XWA, 0}, {XIY, 0x1234ABCD}}, .program = ld_r(WA, IY), .pc = 2,
         .after = {{XWA, 0x0000ABCD}}},
        {.name = "LD HL,RDE3 (D7 38 8B)", .before = {{XHL, 0}, {code32(3, XDE), 0x55667788}},
         .program = ld_R(HL, code16(3, DE)), .pc = 3, .after = {{XHL, 0x7788}}},
        {.name = "LD DE,#3 7", .before = {{XDE, 0x12345678}}, .program = ld3(DE, 7), .pc = 2,
         .after = {{XDE, 0x12340007}}},
        {.name = "EX BC,WA swaps the low halves", .before = {{XWA, 0x1111AAAA}, {XBC, 0x2222BBBB}},
         .program = ex(BC, WA), .pc = 2, .after = {{XWA, 0x1111BBBB}, {XBC, 0x2222AAAA}}},
        {.name = "PUSH HL", .before = {{XHL, 0xFFFF1234}}, .program = push_reg(HL), .pc = 2,
         .after = {{XSP, 0x6BFE}}, .memory_after = {{0x6BFE, {0x34, 0x12}}}},
        {.name = "POP BC keeps QBC", .before = {{XBC, 0x12345678}, {XSP, 0x6BFE}},
         .memory = {{0x6BFE, {0xEF, 0xBE}}}, .program = pop_reg(BC), .pc = 2,
         .after = {{XBC, 0x1234BEEF}, {XSP, 0x6C00}}},
        {.name = "POP SP loads the popped word", .before = {{XSP, 0x6BFE}}, .memory = {{0x6BFE, {0x00, 0x50}}},
         .program = pop_reg(SP), .pc = 2, .after = {{XSP, 0x5000}}},
        {.name = "LDC cr,WA (D8 2E) skips its code byte", .f = all_flags, .program = ldc_cr(0x10, WA), .pc = 3,
         .f_after = all_flags},
    });
}

// Word forms of the rules: S from bit 15, H from bit 4, parity over 16 bits.
TEST_F(WordRegisterTest, ArithmeticAndLogic) {
    // Two cases guard the carry. SBC with b = 0xFFFF and C set takes away 0x10000, so 0x4242 stays
    // 0x4242 yet C must be set; adding the carry to b in 16 bits first would give 0 and lose the
    // borrow. ADC BC,0xFFFF is the same trap for addition. For parity, 0x0101 has two bits set and
    // gives V, while 0x0100 has one and clears it; the low byte alone would give the opposite
    // answer both times.
    run_all({
        {.name = "ADD WA,0x7FFF (D8 C8 FF 7F) on 1", .before = {{XWA, 0xAAAA0001}},
         .program = add_imm(WA, 0x7FFF), .pc = 4, .after = {{XWA, 0xAAAA8000}},
         .f_after = base | fS | fH | fV},
        {.name = "ADD WA,BC 0x000F+1 sets H", .before = {{XWA, 0x000F}, {XBC, 0x0001}}, .program = add(WA, BC),
         .pc = 2, .after = {{XWA, 0x0010}}, .f_after = base | fH},
        {.name = "ADD WA,BC 0xFFFF+1 carries out, not into QWA", .before = {{XWA, 0x1234FFFF}, {XBC, 1}},
         .program = add(WA, BC), .pc = 2, .after = {{XWA, 0x12340000}}, .f_after = base | fZ | fH | fC},
        {.name = "SUB BC,WA 3-5", .before = {{XWA, 5}, {XBC, 3}}, .program = sub(BC, WA), .pc = 2,
         .after = {{XBC, 0xFFFE}}, .f_after = base | fS | fH | fN | fC},
        {.name = "SUB WA,BC 5-3", .before = {{XWA, 5}, {XBC, 3}}, .program = sub(WA, BC), .pc = 2,
         .after = {{XWA, 2}}, .f_after = base | fN},
        {.name = "ADC IX,WA with C", .before = {{XWA, 0x2000}, {XIX, 0x1000}}, .f = base | fC,
         .program = adc(IX, WA), .pc = 2, .after = {{XIX, 0x3001}}},
        {.name = "SBC WA,BC with C and b = 0xFFFF", .before = {{XWA, 0x4242}, {XBC, 0xFFFF}}, .f = base | fC,
         .program = sbc(WA, BC), .pc = 2, .f_after = base | fH | fN | fC},
        {.name = "CP WA,BC equal", .before = {{XWA, 0x1234}, {XBC, 0xFFFF1234}}, .program = cp(WA, BC), .pc = 2,
         .f_after = base | fZ | fN},
        {.name = "SUB HL,1 on 0x8000", .before = {{XHL, 0x8000}}, .program = sub_imm(HL, 1), .pc = 4,
         .after = {{XHL, 0x7FFF}}, .f_after = base | fH | fV | fN},
        {.name = "ADC BC,0xFFFF with C", .before = {{XBC, 0x4242}}, .f = base | fC, .program = adc_imm(BC, 0xFFFF),
         .pc = 4, .f_after = base | fH | fC},
        {.name = "SBC DE,0 with C", .before = {{XDE, 0}}, .f = base | fC, .program = sbc_imm(DE, 0), .pc = 4,
         .after = {{XDE, 0xFFFF}}, .f_after = base | fS | fH | fN | fC},
        {.name = "CP WA,0x8000", .before = {{XWA, 0}}, .program = cp_imm(WA, 0x8000), .pc = 4,
         .f_after = base | fS | fV | fN | fC},
        {.name = "CP WA,#3 0 (D8 D8)", .before = {{XWA, 0}}, .f = base | fC, .program = cp3(WA, 0), .pc = 2,
         .f_after = base | fZ | fN},
        {.name = "CP WA,#3 7", .before = {{XWA, 0xFFFF0007}}, .program = cp3(WA, 7), .pc = 2,
         .f_after = base | fZ | fN},
        {.name = "NEG 0x8000", .before = {{XWA, 0x8000}}, .program = neg(WA), .pc = 2,
         .f_after = base | fS | fV | fN | fC},
        {.name = "NEG 1", .before = {{XWA, 1}}, .program = neg(WA), .pc = 2, .after = {{XWA, 0xFFFF}},
         .f_after = base | fS | fH | fN | fC},
        {.name = "CPL", .before = {{XWA, 0x123400FF}}, .program = cpl(WA), .pc = 2, .after = {{XWA, 0x1234FF00}},
         .f_after = base | fH | fN},
        {.name = "AND WA,DE (DA C0) giving 0x0101 sets V", .before = {{XWA, 0x0101}, {XDE, 0xFFFF}},
         .program = and_(WA, DE), .pc = 2, .f_after = base | fH | fV},
        {.name = "AND WA,0x0100 clears V", .before = {{XWA, 0xFFFF}}, .f = base | fV, .program = and_imm(WA, 0x0100),
         .pc = 4, .after = {{XWA, 0x0100}}, .f_after = base | fH},
        {.name = "OR WA,BC", .before = {{XWA, 0x8000}, {XBC, 1}}, .f = base | fC, .program = or_(WA, BC), .pc = 2,
         .after = {{XWA, 0x8001}}, .f_after = base | fS | fV},
        {.name = "OR BC,0x8000", .before = {{XBC, 0}}, .program = or_imm(BC, 0x8000), .pc = 4,
         .after = {{XBC, 0x8000}}, .f_after = base | fS},
        {.name = "XOR WA,WA", .before = {{XWA, 0x12345678}}, .program = xor_(WA, WA), .pc = 2,
         .after = {{XWA, 0x12340000}}, .f_after = base | fZ | fV},
        {.name = "XOR WA,0x00FF", .before = {{XWA, 0x0F0F}}, .program = xor_imm(WA, 0x00FF), .pc = 4,
         .after = {{XWA, 0x0FF0}}, .f_after = base | fV},
    });
}

// INC and DEC of a word register change no flag.
TEST_F(WordRegisterTest, IncrementsAndScc) {
    // The count field holds 8 as 0, which is why INC 8 is D8 60 and INC 1 is D8 61. DJNZ
    // decrements before it tests, so 1 becomes 0 and falls through, while 0 becomes 0xFFFF and
    // jumps without borrowing from the upper half. The displacement counts from the end of the
    // instruction: 3 - 3 lands on 0, and the four-byte D7 form with 2 lands on 6.
    run_all({
        {.name = "INC 1,WA (D8 61) on 0xFFFF", .before = {{XWA, 0x1234FFFF}}, .f = base | fS, .program = inc(1, WA),
         .pc = 2, .after = {{XWA, 0x12340000}}, .f_after = base | fS},
        {.name = "INC 8,WA (D8 60)", .before = {{XWA, 0x10}}, .f = all_flags, .program = inc(8, WA), .pc = 2,
         .after = {{XWA, 0x18}}, .f_after = all_flags},
        {.name = "DEC 1,WA on 0", .before = {{XWA, 0x12340000}}, .program = dec(1, WA), .pc = 2,
         .after = {{XWA, 0x1234FFFF}}},
        {.name = "DEC 8,IZ", .before = {{XIZ, 0x8}}, .program = dec(8, IZ), .pc = 2, .after = {{XIZ, 0}}},
        {.name = "SCC NZ,WA writes the whole word", .before = {{XWA, 0x12345678}}, .program = scc(Cond::NZ, WA),
         .pc = 2, .after = {{XWA, 0x12340001}}},
        {.name = "SCC C,BC without C", .before = {{XBC, 0xFFFFFFFF}}, .program = scc(Cond::C, BC), .pc = 2,
         .after = {{XBC, 0xFFFF0000}}},
        {.name = "DJNZ BC with BC = 1 falls through", .before = {{XBC, 1}}, .program = djnz(BC, -3), .pc = 3,
         .after = {{XBC, 0}}},
        {.name = "DJNZ BC with BC = 0 wraps within the word and jumps", .before = {{XBC, 0x12340000}},
         .f = all_flags, .program = djnz(BC, -3), .pc = 0, .after = {{XBC, 0x1234FFFF}}, .f_after = all_flags},
        {.name = "DJNZ QBC (D7 E6 1C 02)", .before = {{XBC, 0x00020000}}, .program = djnz(Code16{0xE6}, 2),
         .pc = 6, .after = {{XBC, 0x00010000}}},
    });
}

// The word operand names a 32-bit register: a product fills it, and a division takes all of it as
// the dividend, then leaves the quotient in the low half and the remainder in the high half. So
// 0x12345 / 0x10 gives 0x1234 remainder 5, stored as 0x00051234. After D7 the named half may be
// the upper one, as with QWA, but the result still covers the whole register: 3 * 5 replaces
// 0x0003FFFF with 0x0000000F.
TEST_F(WordRegisterTest, MultiplyAndDivide) {
    // A quotient too large for 16 bits is cut to its low word and sets V: 0xFFFFFFFF / 0x10 is
    // 0x0FFFFFFF remainder 15, stored as 0x000FFFFF. Signed remainders take the sign of the
    // dividend, so -100 / 7 is -14 remainder -2, or 0xFFFEFFF2. 0x80000000 / -1 needs care in C++,
    // because the quotient does not fit int32_t and a plain 32-bit division is undefined. In DIV
    // XWA,WA the divisor is part of the dividend, so it must be read before the result is written.
    run_all({
        {.name = "MUL WA,0x1234 (D8 08) fills XWA", .before = {{XWA, 0xFFFF0002}}, .f = all_flags,
         .program = mul_imm(WA, 0x1234), .pc = 4, .after = {{XWA, 0x00002468}}, .f_after = all_flags},
        {.name = "MUL WA,0xFFFF is unsigned", .before = {{XWA, 0xFFFF}}, .program = mul_imm(WA, 0xFFFF), .pc = 4,
         .after = {{XWA, 0xFFFE0001}}},
        {.name = "MULS WA,-1 is signed", .before = {{XWA, 2}}, .program = muls_imm(WA, 0xFFFF), .pc = 4,
         .after = {{XWA, 0xFFFFFFFE}}},
        {.name = "MUL IX,3", .before = {{XIX, 0x12340005}}, .program = mul_imm(IX, 3), .pc = 4,
         .after = {{XIX, 0x0000000F}}},
        {.name = "DIV XBC,0x10 (D9 0A 10 00) of 0x12345", .before = {{XBC, 0x12345}}, .f = base | fV,
         .program = div_imm(BC, 0x10), .pc = 4, .after = {{XBC, 0x00051234}}},
        {.name = "DIV XBC,0x10 of 0x10000000 overflows", .before = {{XBC, 0x10000000}},
         .program = div_imm(BC, 0x10), .pc = 4, .after = {{XBC, 0}}, .f_after = base | fV},
        {.name = "DIV XWA,0x10 of 0xFFFFFFFF is unsigned", .before = {{XWA, 0xFFFFFFFF}},
         .program = div_imm(WA, 0x10), .pc = 4, .after = {{XWA, 0x000FFFFF}}, .f_after = base | fV},
        {.name = "DIVS XWA,0x10 of -1", .before = {{XWA, 0xFFFFFFFF}}, .f = base | fV,
         .program = divs_imm(WA, 0x10), .pc = 4, .after = {{XWA, 0xFFFF0000}}},
        {.name = "DIVS XWA,-1 of 0x80000000", .before = {{XWA, 0x80000000}}, .program = divs_imm(WA, 0xFFFF),
         .pc = 4, .after = {{XWA, 0}}, .f_after = base | fV},
        {.name = "DIVS XWA,2 of 0x80000000: quotient below -32768, no V", .before = {{XWA, 0x80000000}},
         .f = base | fV, .program = divs_imm(WA, 2), .pc = 4, .after = {{XWA, 0}}},
        {.name = "DIV XBC,0 keeps XBC, sets V", .before = {{XBC, 0x12345678}}, .f = base | fC,
         .program = div_imm(BC, 0), .pc = 4, .f_after = base | fV | fC},
        {.name = "DIVS XBC,0 keeps XBC, sets V", .before = {{XBC, 0x12345678}}, .program = divs_imm(BC, 0), .pc = 4,
         .f_after = base | fV},
        {.name = "MUL QWA,5 after D7 (D7 E2 08) fills XWA", .before = {{XWA, 0x0003FFFF}},
         .program = mul_imm(Code16{0xE2}, 5), .pc = 5, .after = {{XWA, 0x0000000F}}},
        {.name = "MULS QIY,3 after D7 (D7 F6 09) fills XIY", .before = {{XIY, 0xFFFE0000}},
         .program = muls_imm(Code16{0xF6}, 3), .pc = 5, .after = {{XIY, 0xFFFFFFFA}}},
        {.name = "DIV RDE1,0x10 after D7 (D7 18 0A) divides XDE1", .before = {{code32(1, XDE), 0x12345}},
         .program = div_imm(code16(1, DE), 0x10), .pc = 5, .after = {{code32(1, XDE), 0x00051234}}},
        {.name = "DIVS QIX,3 after D7 (D7 F2 0B) divides XIX", .before = {{XIX, 0xFFFFFFF6}},
         .program = divs_imm(Code16{0xF2}, 3), .pc = 5, .after = {{XIX, 0xFFFFFFFD}}},
        {.name = "MUL XBC,WA", .before = {{XWA, 0x10}, {XBC, 0xAAAA0010}}, .program = mul(XBC, WA), .pc = 2,
         .after = {{XBC, 0x100}}},
        {.name = "MULS XWA,BC", .before = {{XWA, 0xFFFF}, {XBC, 2}}, .program = muls(XWA, BC), .pc = 2,
         .after = {{XWA, 0xFFFFFFFE}}},
        {.name = "DIV XWA,WA (D8 50) by its own low word", .before = {{XWA, 0x00010010}}, .program = div(XWA, WA),
         .pc = 2, .after = {{XWA, 0x00001001}}},
        {.name = "DIVS XIX,BC", .before = {{XIX, 0xFFFFFF9C}, {XBC, 7}}, .program = divs(XIX, BC), .pc = 2,
         .after = {{XIX, 0xFFFEFFF2}}},
        {.name = "DIVS XBC,WA 0x80000000/-1", .before = {{XWA, 0xFFFF}, {XBC, 0x80000000}}, .program = divs(XBC, WA),
         .pc = 2, .after = {{XBC, 0}}, .f_after = base | fV},
        {.name = "DIV XHL,RWA2 (D7 20 53)", .before = {{XHL, 100}, {code32(2, XWA), 7}},
         .program = div(XHL, code16(2, WA)), .pc = 3, .after = {{XHL, 0x0002000E}}},
        {.name = "DIV XDE,BC by 0", .before = {{XDE, 0x1234}, {XBC, 0}}, .program = div(XDE, BC), .pc = 2,
         .f_after = base | fV},
    });
}

// BS1F searches up from bit 0 and BS1B down from bit 15, so 0x8000 gives 15 for the first and
// 0x0101 gives 8 for the second. The bit number goes to A alone: 0x12345678 becomes 0x12345608. V
// tells the two outcomes apart, since a source of 0 sets it and keeps A, and a hit clears it.
TEST_F(WordRegisterTest, SearchAndExtend) {
    // The bank 2 case separates the source from the target: the word comes from bank 3 through its
    // D7 code, but the bit number still goes to A of the current bank. EXTZ and EXTS look at the
    // low byte only, so 0x1280 extends to 0x0080 or 0xFF80 by bit 7, and the old high byte 0x12
    // has no influence.
    run_all({
        {.name = "BS1F A,DE (DA 0E) of 0x0100", .before = {{XWA, 0x12345678}, {XDE, 0x0100}}, .f = base | fV,
         .program = bs1f(DE), .pc = 2, .after = {{XWA, 0x12345608}}},
        {.name = "BS1F A,DE of 0 keeps A", .before = {{XWA, 0x12345678}, {XDE, 0}}, .program = bs1f(DE), .pc = 2,
         .f_after = base | fV},
        {.name = "BS1F of 0x8000", .before = {{XWA, 0}, {XDE, 0x8000}}, .program = bs1f(DE), .pc = 2,
         .after = {{XWA, 15}}},
        {.name = "BS1B of 0x0101", .before = {{XWA, 0}, {XDE, 0x0101}}, .program = bs1b(DE), .pc = 2,
         .after = {{XWA, 8}}},
        {.name = "BS1B of 0x0001", .before = {{XWA, 0xFF}, {XDE, 0x0001}}, .program = bs1b(DE), .pc = 2,
         .after = {{XWA, 0}}},
        {.name = "BS1B of 0 keeps A", .before = {{XWA, 0x77}, {XDE, 0}}, .program = bs1b(DE), .pc = 2,
         .f_after = base | fV},
        {.name = "BS1F A,RHL3 in bank 2 writes A of bank 2", .bank = 2,
         .before = {{XWA, 0xFF}, {code32(3, XHL), 0x0010}}, .program = bs1f(code16(3, HL)), .pc = 3,
         .after = {{XWA, 4}}},
        {.name = "EXTZ (D8 12) of 0x1280", .before = {{XWA, 0xAAAA1280}}, .program = extz(WA), .pc = 2,
         .after = {{XWA, 0xAAAA0080}}},
        {.name = "EXTS (D8 13) of 0x1280", .before = {{XWA, 0xAAAA1280}}, .program = exts(WA), .pc = 2,
         .after = {{XWA, 0xAAAAFF80}}},
        {.name = "EXTS of 0xFF7F", .before = {{XWA, 0xFF7F}}, .f = all_flags, .program = exts(WA), .pc = 2,
         .after = {{XWA, 0x007F}}, .f_after = all_flags},
    });
}

// An immediate bit number of 16 lies outside the word. It must not reach bit 0 of the upper half,
// nor wrap round to bit 0 of the word: writes change nothing and reads give 0.
TEST_F(WordRegisterTest, BitOperations) {
    // BIT 16 and LDCF 16 run on 0xFFFFFFFF, where a read of the wrong bit would return 1 and show
    // up in the flags. A bit number taken from A behaves differently from an immediate one, as
    // just its low four bits count: 0x1F selects bit 15. BIT leaves C as it was, sets H and clears
    // N, which is why the first BIT case starts with Z, N and C set.
    run_all({
        {.name = "CHG 15,WA (D8 32 0F)", .before = {{XWA, 0}}, .program = chg(15, WA), .pc = 3,
         .after = {{XWA, 0x8000}}},
        {.name = "CHG 16,WA (D8 32 10) leaves WA and QWA", .before = {{XWA, 0}}, .program = chg(16, WA), .pc = 3},
        {.name = "SET 15,BC", .before = {{XBC, 0}}, .program = set(15, BC), .pc = 3, .after = {{XBC, 0x8000}}},
        {.name = "SET 16,BC leaves BC", .before = {{XBC, 0}}, .program = set(16, BC), .pc = 3},
        {.name = "RES 8,BC", .before = {{XBC, 0xFFFF}}, .program = res(8, BC), .pc = 3, .after = {{XBC, 0xFEFF}}},
        {.name = "BIT 15 of 0x8000", .before = {{XWA, 0x8000}}, .f = base | fZ | fN | fC, .program = bit(15, WA),
         .pc = 3, .f_after = base | fH | fC},
        {.name = "BIT 16 reads 0", .before = {{XWA, 0xFFFFFFFF}}, .program = bit(16, WA), .pc = 3,
         .f_after = base | fZ | fH},
        {.name = "LDCF 15,WA", .before = {{XWA, 0x8000}}, .program = ldcf(15, WA), .pc = 3, .f_after = base | fC},
        {.name = "LDCF 16,WA loads 0", .before = {{XWA, 0xFFFFFFFF}}, .f = base | fC, .program = ldcf(16, WA),
         .pc = 3},
        {.name = "STCF 12,WA", .before = {{XWA, 0}}, .f = base | fC, .program = stcf(12, WA), .pc = 3,
         .after = {{XWA, 0x1000}}, .f_after = base | fC},
        {.name = "STCF 16,WA leaves WA", .before = {{XWA, 0}}, .f = base | fC, .program = stcf(16, WA), .pc = 3,
         .f_after = base | fC},
        {.name = "STCF A,BC with A = 0x1F sets bit 15", .before = {{XWA, 0x1F}, {XBC, 0}}, .f = base | fC,
         .program = stcf_a(BC), .pc = 2, .after = {{XBC, 0x8000}}, .f_after = base | fC},
    });
}

// MINC/MDEC num,r: the instruction holds num - 1.
TEST_F(WordRegisterTest, ModuloSteps) {
    // The step wraps inside a block of num values, and the bits above the block stay put. Going
    // up, the wrap happens at num minus the step: with num 8, MINC2 takes 0x1006 to 0x1000, not to
    // 0x1008. Going down, it happens at the bottom of the block, where 0x2000 becomes 0x200C for
    // MDEC4 16. A num of 0x10000 is held as 0xFFFF and leaves the register alone, even for 0xFFFC
    // and 0, where a step would otherwise wrap.
    run_all({
        {.name = "MINC1 8 (D8 38 07 00): 0x1006 to 0x1007", .before = {{XWA, 0xAAAA1006}}, .f = all_flags,
         .program = minc1(8, WA), .pc = 4, .after = {{XWA, 0xAAAA1007}}, .f_after = all_flags},
        {.name = "MINC1 8: 0x1007 wraps to 0x1000", .before = {{XWA, 0xAAAA1007}}, .program = minc1(8, WA),
         .pc = 4, .after = {{XWA, 0xAAAA1000}}},
        {.name = "MINC2 8: 0x1004 to 0x1006", .before = {{XWA, 0x1004}}, .program = minc2(8, WA), .pc = 4,
         .after = {{XWA, 0x1006}}},
        {.name = "MINC2 8: 0x1006 wraps to 0x1000", .before = {{XWA, 0x1006}}, .program = minc2(8, WA), .pc = 4,
         .after = {{XWA, 0x1000}}},
        {.name = "MINC4 16: 0x2008 to 0x200C", .before = {{XIX, 0x2008}}, .program = minc4(16, IX), .pc = 4,
         .after = {{XIX, 0x200C}}},
        {.name = "MINC4 16: 0x200C wraps to 0x2000", .before = {{XIX, 0x200C}}, .program = minc4(16, IX), .pc = 4,
         .after = {{XIX, 0x2000}}},
        {.name = "MDEC1 8 (D8 3C 07 00): 0x1000 wraps to 0x1007", .before = {{XWA, 0x1000}}, .program = mdec1(8, WA),
         .pc = 4, .after = {{XWA, 0x1007}}},
        {.name = "MDEC1 8: 0x1007 to 0x1006", .before = {{XWA, 0x1007}}, .program = mdec1(8, WA), .pc = 4,
         .after = {{XWA, 0x1006}}},
        {.name = "MDEC2 8: 0x1000 wraps to 0x1006", .before = {{XWA, 0x1000}}, .program = mdec2(8, WA), .pc = 4,
         .after = {{XWA, 0x1006}}},
        {.name = "MDEC2 8: 0x1006 to 0x1004", .before = {{XWA, 0x1006}}, .program = mdec2(8, WA), .pc = 4,
         .after = {{XWA, 0x1004}}},
        {.name = "MDEC4 16: 0x2000 wraps to 0x200C", .before = {{XIY, 0x2000}}, .program = mdec4(16, IY), .pc = 4,
         .after = {{XIY, 0x200C}}},
        {.name = "MDEC4 16: 0x200C to 0x2008", .before = {{XIY, 0x200C}}, .program = mdec4(16, IY), .pc = 4,
         .after = {{XIY, 0x2008}}},
        {.name = "MINC1 with 0xFFFF leaves r", .before = {{XWA, 0x1234}}, .program = minc1(0x10000, WA), .pc = 4},
        {.name = "MINC4 with 0xFFFF leaves r", .before = {{XWA, 0xFFFC}}, .program = minc4(0x10000, WA), .pc = 4},
        {.name = "MDEC1 with 0xFFFF leaves r", .before = {{XWA, 0}}, .program = mdec1(0x10000, WA), .pc = 4},
        {.name = "MDEC4 with 0xFFFF leaves r", .before = {{XWA, 0x1234}}, .program = mdec4(0x10000, WA), .pc = 4},
    });
}

// A count of 0 means 16 places, both as an immediate and in the low four bits of A, so A = 0x10
// shifts 16 places as well. The immediate forms are three bytes long because the count has a byte
// of its own; the A forms are two.
TEST_F(WordRegisterTest, RotatesAndShifts) {
    // C takes the last bit shifted out: SRL 4 of 0x1238 drops 8, whose top bit leaves last, so C
    // is set. For SLA by 16 that last bit is bit 0 of 0x1235, giving C together with a zero
    // result; a C++ shift of a 16-bit value that keeps no wider copy would lose it. RL goes
    // through the carry: 0x8000 with C set becomes 0x0001, and the old bit 15 becomes the new C.
    run_all({
        {.name = "SLA 0,WA shifts 16 places", .before = {{XWA, 0xAAAA1235}}, .program = sla_imm(0, WA), .pc = 3,
         .after = {{XWA, 0xAAAA0000}}, .f_after = base | fZ | fV | fC},
        {.name = "RLC 0,WA gives the word back", .before = {{XWA, 0x8001}}, .f = base | fH | fN,
         .program = rlc_imm(0, WA), .pc = 3, .f_after = base | fS | fV | fC},
        {.name = "RRC 1,WA", .before = {{XWA, 1}}, .program = rrc_imm(1, WA), .pc = 3, .after = {{XWA, 0x8000}},
         .f_after = base | fS | fC},
        {.name = "SRA 1,WA of 0x8000", .before = {{XWA, 0x8000}}, .program = sra_imm(1, WA), .pc = 3,
         .after = {{XWA, 0xC000}}, .f_after = base | fS | fV},
        {.name = "SRL 4,WA", .before = {{XWA, 0x1238}}, .program = srl_imm(4, WA), .pc = 3, .after = {{XWA, 0x0123}},
         .f_after = base | fV | fC},
        {.name = "SRL 1,WA giving 0x0101 has even word parity", .before = {{XWA, 0x0202}},
         .program = srl_imm(1, WA), .pc = 3, .after = {{XWA, 0x0101}}, .f_after = base | fV},
        {.name = "RL A,BC with A = 1 and C", .before = {{XWA, 1}, {XBC, 0x8000}}, .f = base | fC,
         .program = rl_a(BC), .pc = 2, .after = {{XBC, 0x0001}}, .f_after = base | fC},
        {.name = "SLL A,DE with A = 0x10 shifts 16 places", .before = {{XWA, 0x10}, {XDE, 0xFFFF}},
         .program = sll_a(DE), .pc = 2, .after = {{XDE, 0}}, .f_after = base | fZ | fV | fC},
        {.name = "SRL A,IX with A = 4", .before = {{XWA, 4}, {XIX, 0xF000}}, .program = srl_a(IX), .pc = 2,
         .after = {{XIX, 0x0F00}}, .f_after = base | fV},
        {.name = "RR A,RBC1 with A = 1", .before = {{XWA, 1}, {code32(1, XBC), 0x0002}},
         .program = rr_a(code16(1, BC)), .pc = 3, .after = {{code32(1, XBC), 0x0001}}},
    });
}

// The single list behind the two tests below, which makes them complementary: its 36 bytes must be
// reported and the other 220 must run. When an operation gains a row, taking its byte out here
// moves it from one test to the other.
const std::set<uint8_t>& not_emulated_bytes() {
    // Built once, on the first call, by a lambda that is called in place, so the set can be const.
    // It lives until the program ends, which keeps the returned reference valid.
    static const std::set<uint8_t> bytes = [] {
        std::set<uint8_t> s = {0x00, 0x01, 0x02, 0x0C, 0x0D, 0x10, 0x11, 0x2D, 0x2F, 0x3B, 0x3F};
        for (int op = 0x14; op <= 0x1B; ++op) s.insert(static_cast<uint8_t>(op));
        // The range starts after 0x1C because that byte has a row: it is DJNZ, as in the D7 E6 1C
        // 02 case above.
        for (int op = 0x1D; op <= 0x22; ++op) s.insert(static_cast<uint8_t>(op));
        for (int op = 0x25; op <= 0x2B; ++op) s.insert(static_cast<uint8_t>(op));
        // Stops before 0x38, where the modulo steps begin with MINC1.
        for (int op = 0x34; op <= 0x37; ++op) s.insert(static_cast<uint8_t>(op));
        return s;
    }();
    return bytes;
}

// Checks each byte after D8 and again after D7, since the longer form has to find the operation
// byte one place later and must refuse the same bytes.
TEST_F(WordRegisterTest, OperationBytesWithoutARowAreNotEmulated) {
    for (uint8_t op : not_emulated_bytes()) {
        // The byte is widened to unsigned because a uint8_t would be streamed as a character, not
        // as a hexadecimal number.
        SCOPED_TRACE(testing::Message() << "operation byte " << std::hex << unsigned(op));
        expect_not_emulated({0xD8, op, 0x01, 0x01}, 1);
        // 0x24 is the code byte for RBC2 and not an operation, so op moves from index 1 to index
        // 2, which is also how the second argument changes between the two calls.
        expect_not_emulated({0xD7, 0x24, op, 0x01, 0x01}, 2, 1);
    }
}

// Every byte outside the not-emulated list has a row: it runs and moves PC.
TEST_F(WordRegisterTest, EveryOtherOperationByteRuns) {
    // op is an int because a uint8_t would go from 255 back to 0 and the loop would never end.
    for (int op = 0; op < 256; ++op) {
        if (not_emulated_bytes().count(static_cast<uint8_t>(op))) continue;
        SCOPED_TRACE(testing::Message() << "operation byte " << std::hex << op);
        // The operand values keep the outcome clear for rows of very different kinds. The trailing
        // bytes 01 00 read as the immediate word 1, so no immediate division is by zero, and WA =
        // 3 does the same for divisions by the register. As a DJNZ displacement, 1 jumps forward
        // to offset 4; a value of -3 would land back on the origin and fail the PC check below.
        prepare({0xD8, static_cast<uint8_t>(op), 0x01, 0x00}, 0, {{XWA, 0x03}}, spare_bits);
        step();
        // Reports of instructions that could not run go into the status text, so an empty one
        // means the byte was accepted.
        EXPECT_EQ(status(), "");
        // A reported instruction parks the program on itself, so a PC still at the origin would
        // mean that nothing ran.
        EXPECT_NE(cpu.pc, origin);
        // None of these operations may switch interrupts off as a side effect.
        EXPECT_TRUE(cpu.interrupts_enabled);
    }
}

}  // namespace
