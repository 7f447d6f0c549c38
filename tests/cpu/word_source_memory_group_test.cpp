// The word source-memory group: the arithmetic families on 16 bits in both
// operand orders and with an immediate, INC/DEC with flags, the one-step
// shifts, MUL/DIV of a 32-bit register, loads, exchange and copies, the
// word block transfers up and down and the word block compares, and the
// two reports.
#include <string>
#include <vector>

#include "tests/support/asm_memory.h"
#include "tests/support/source_case.h"

using namespace asm900;
using namespace srctest;

namespace {

// Points XHL at the word at 0x6000 that many cases work on. Memory bytes stand in address order,
// low byte first, so {0xFF, 0x7F} is the word 0x7FFF.
const RegValue hl_6000 = {XHL, 0x6000};
const Mem at_hl = ind(XHL);   // 93: one addressing byte, PC ends at origin + 2

class WordSourceTest : public SourceMemoryTest {};

// ADC with C set and m = 0xFFFF adds 0x10000 in full: 0x1234 + 0xFFFF + 1 = 0x11234, so BC is
// unchanged while C and H are set. Adding the carry to m first in 16 bits would wrap to 0 and lose
// both flags. The SBC row mirrors this with a borrow.
TEST_F(WordSourceTest, ArithmeticFamiliesInBothOperandOrders) {
    // After AND, OR and XOR, V is even parity over 16 bits. 0x0101 has two one bits and sets V
    // though its low byte alone is odd; 0x0100 has one and clears V though its low byte alone is
    // even.
    run_all({
        {.name = "ADD WA,(XHL) 0x000F + 1 sets H, keeps QWA", .before = {{XWA, 0xABCD000F}, hl_6000},
         .memory = {{0x6000, {0x01, 0x00}}}, .program = add(WA, at_hl), .pc = 2, .after = {{XWA, 0xABCD0010}},
         .f_after = sp | h_},
        {.name = "ADD (XHL),WA 0xFFFF + 1", .before = {{XWA, 1}, hl_6000}, .memory = {{0x6000, {0xFF, 0xFF}}},
         .program = add(at_hl, WA), .pc = 2, .memory_after = {{0x6000, {0x00, 0x00}}},
         .f_after = sp | z_ | h_ | c_},
        {.name = "ADC BC,(XHL) with carry and m = 0xFFFF leaves BC", .before = {{XBC, 0x1234}, hl_6000},
         .memory = {{0x6000, {0xFF, 0xFF}}}, .f = sp | c_, .program = adc(BC, at_hl), .pc = 2,
         .after = {{XBC, 0x1234}}, .f_after = sp | h_ | c_},
        {.name = "ADC (XHL),DE 0x7FFF + 1", .before = {{XDE, 1}, hl_6000}, .memory = {{0x6000, {0xFF, 0x7F}}},
         .program = adc(at_hl, DE), .pc = 2, .memory_after = {{0x6000, {0x00, 0x80}}},
         .f_after = sp | s_ | h_ | v_},
        {.name = "SUB IX,(XHL) 1 - 2 keeps the high half", .before = {{XIX, 0x55550001}, hl_6000},
         .memory = {{0x6000, {0x02, 0x00}}}, .program = sub(IX, at_hl), .pc = 2, .after = {{XIX, 0x5555FFFF}},
         .f_after = sp | s_ | h_ | n_ | c_},
        {.name = "SUB (XHL),IY 0x8000 - 1", .before = {{XIY, 1}, hl_6000}, .memory = {{0x6000, {0x00, 0x80}}},
         .program = sub(at_hl, IY), .pc = 2, .memory_after = {{0x6000, {0xFF, 0x7F}}},
         .f_after = sp | h_ | v_ | n_},
        {.name = "SBC IZ,(XHL) with carry and m = 0xFFFF leaves IZ", .before = {{XIZ, 0x4242}, hl_6000},
         .memory = {{0x6000, {0xFF, 0xFF}}}, .f = sp | c_, .program = sbc(IZ, at_hl), .pc = 2,
         .after = {{XIZ, 0x4242}}, .f_after = sp | h_ | n_ | c_},
        {.name = "SBC (XHL),WA 0 - 0 - 1", .before = {{XWA, 0xAAAA0000}, hl_6000},
         .memory = {{0x6000, {0x00, 0x00}}}, .f = sp | c_, .program = sbc(at_hl, WA), .pc = 2,
         .memory_after = {{0x6000, {0xFF, 0xFF}}}, .f_after = sp | s_ | h_ | n_ | c_},
        {.name = "AND WA,(XHL) giving 0x0101 sets V", .before = {{XWA, 0x0F0F}, hl_6000},
         .memory = {{0x6000, {0x01, 0x01}}}, .program = and_(WA, at_hl), .pc = 2, .after = {{XWA, 0x0101}},
         .f_after = sp | h_ | v_},
        {.name = "AND (XHL),BC giving 0x0100 clears V", .before = {{XBC, 0xFF00}, hl_6000},
         .memory = {{0x6000, {0xFF, 0x01}}}, .f = sp | v_, .program = and_(at_hl, BC), .pc = 2,
         .memory_after = {{0x6000, {0x00, 0x01}}}, .f_after = sp | h_},
        {.name = "XOR DE,(XHL) to zero", .before = {{XDE, 0x1234}, hl_6000}, .memory = {{0x6000, {0x34, 0x12}}},
         .program = xor_(DE, at_hl), .pc = 2, .after = {{XDE, 0}}, .f_after = sp | z_ | v_},
        {.name = "OR (XHL),SP", .before = {hl_6000}, .memory = {{0x6000, {0x01, 0x00}}}, .f = sp | v_,
         .program = or_(at_hl, SP), .pc = 2, .memory_after = {{0x6000, {0x01, 0x6C}}}, .f_after = sp},
        {.name = "CP WA,(XHL) with WA = 2, m = 1", .before = {{XWA, 2}, hl_6000}, .memory = {{0x6000, {0x01, 0x00}}},
         .program = cp(WA, at_hl), .pc = 2, .f_after = sp | n_},
        {.name = "CP (XHL),WA with m = 1, WA = 2", .before = {{XWA, 2}, hl_6000}, .memory = {{0x6000, {0x01, 0x00}}},
         .program = cp(at_hl, WA), .pc = 2, .f_after = sp | s_ | h_ | n_ | c_},
        {.name = "CP IX,(XHL) compares the low half only", .before = {{XIX, 0x12345678}, hl_6000},
         .memory = {{0x6000, {0x78, 0x56}}}, .program = cp(IX, at_hl), .pc = 2, .f_after = sp | z_ | n_},
    });
}

// The end offset is addressing bytes, one operation byte and a two-byte immediate, even for a
// small value: 1 + 1 + 2 = 4 through (XHL), 3 + 1 + 2 = 6 for a 16-bit address, 4 + 1 + 2 = 7 for
// a 24-bit one.
TEST_F(WordSourceTest, ArithmeticWithImmediate) {
    // The two cartridge rows are a pair: CP at 0x200010 has no status to report because it does
    // not write its operand back, while ADD at the same address is refused and PC still ends
    // behind the whole instruction.
    run_all({
        {.name = "ADD (0x6000),1 on 0x7FFF", .memory = {{0x6000, {0xFF, 0x7F}}},
         .program = aluw_imm(Alu::add, abs16(0x6000), 1), .pc = 6, .memory_after = {{0x6000, {0x00, 0x80}}},
         .f_after = sp | s_ | h_ | v_},
        {.name = "SUB (XHL),0x0100", .before = {hl_6000}, .memory = {{0x6000, {0x00, 0x01}}},
         .program = aluw_imm(Alu::sub, at_hl, 0x0100), .pc = 4, .memory_after = {{0x6000, {0x00, 0x00}}},
         .f_after = sp | z_ | n_},
        {.name = "AND (XHL),0x0F0F giving 0x0101 sets V", .before = {hl_6000}, .memory = {{0x6000, {0x01, 0xF1}}},
         .program = aluw_imm(Alu::and_, at_hl, 0x0F0F), .pc = 4, .memory_after = {{0x6000, {0x01, 0x01}}},
         .f_after = sp | h_ | v_},
        {.name = "OR (XHL),0x8000", .before = {hl_6000}, .memory = {{0x6000, {0x00, 0x00}}},
         .program = aluw_imm(Alu::or_, at_hl, 0x8000), .pc = 4, .memory_after = {{0x6000, {0x00, 0x80}}},
         .f_after = sp | s_},
        {.name = "CP (XHL),2 with m = 1 stores nothing", .before = {hl_6000}, .memory = {{0x6000, {0x01, 0x00}}},
         .program = aluw_imm(Alu::cp, at_hl, 2), .pc = 4, .f_after = sp | s_ | h_ | n_ | c_},
        {.name = "CP (nnn),1 in the cartridge writes nothing", .program = aluw_imm(Alu::cp, abs24(0x200010), 1),
         .pc = 7, .f_after = sp | s_ | h_ | n_ | c_},
        {.name = "ADD (nnn),1 in the cartridge is a refused write",
         .program = aluw_imm(Alu::add, abs24(0x200010), 1), .pc = 7, .status = "FATAL WRITE MEMORY"},
    });
}

// Unlike the word register forms, the memory forms of INC and DEC set flags.
TEST_F(WordSourceTest, IncrementAndDecrement) {
    // C passes through unchanged: 0xFFF8 + 8 wraps to 0 and sets Z and H but not C. Z looks at the
    // whole word, so 0x0105 - 5 = 0x0100 leaves it clear although the low byte is 0.
    run_all({
        {.name = "INC 1 on 0x7FFF", .before = {hl_6000}, .memory = {{0x6000, {0xFF, 0x7F}}},
         .program = incw(1, at_hl), .pc = 2, .memory_after = {{0x6000, {0x00, 0x80}}},
         .f_after = sp | s_ | h_ | v_},
        {.name = "DEC 1 on 0x0000 keeps C", .before = {hl_6000}, .memory = {{0x6000, {0x00, 0x00}}}, .f = sp | c_,
         .program = decw(1, at_hl), .pc = 2, .memory_after = {{0x6000, {0xFF, 0xFF}}},
         .f_after = sp | s_ | h_ | n_ | c_},
        {.name = "INC 8 on 0xFFF8", .before = {hl_6000}, .memory = {{0x6000, {0xF8, 0xFF}}},
         .program = incw(8, at_hl), .pc = 2, .memory_after = {{0x6000, {0x00, 0x00}}}, .f_after = sp | z_ | h_},
        {.name = "DEC 5 on 0x0105", .before = {hl_6000}, .memory = {{0x6000, {0x05, 0x01}}},
         .program = decw(5, at_hl), .pc = 2, .memory_after = {{0x6000, {0x00, 0x01}}}, .f_after = sp | n_},
    });
}

TEST_F(WordSourceTest, OneStepShifts) {
    struct Shift {
        const char* name;
        uint16_t m;
        // Flags going in: RL and RR rotate C into the word, and the SLA row starts with H, N and C
        // set to show that they get cleared.
        uint8_t f;
        uint16_t result;
        uint8_t f_after;
    };
    // A row's index is the operation kind passed to shiftw_mem, so the order must stay. C takes
    // the bit shifted out and V the even parity of the word: 0x8101 >> 1 = 0x4080 drops a 1 and
    // has two one bits, one in each byte, so both are set.
    const Shift shifts[8] = {
        {"RLC 0x8001", 0x8001, sp, 0x0003, sp | v_ | c_},
        {"RRC 0x0001", 0x0001, sp, 0x8000, sp | s_ | c_},
        {"RL 0x8000 with C", 0x8000, sp | c_, 0x0001, sp | c_},
        {"RR 0x0001 without C", 0x0001, sp, 0x0000, sp | z_ | v_ | c_},
        {"SLA 0x4000", 0x4000, sp | h_ | n_ | c_, 0x8000, sp | s_},
        {"SRA 0x8000", 0x8000, sp, 0xC000, sp | s_ | v_},
        {"SLL 0xC001", 0xC001, sp, 0x8002, sp | s_ | v_ | c_},
        {"SRL 0x8101 (odd parity in both bytes, even word)", 0x8101, sp, 0x4080, sp | v_ | c_},
    };
    std::vector<Case> cases;
    for (unsigned kind = 0; kind < 8; ++kind) {
        const Shift& s = shifts[kind];
        // Memory order is low byte first: 0x8001 becomes {0x01, 0x80}.
        Bytes m = {static_cast<uint8_t>(s.m), static_cast<uint8_t>(s.m >> 8)};
        Bytes r = {static_cast<uint8_t>(s.result), static_cast<uint8_t>(s.result >> 8)};
        cases.push_back({.name = s.name, .before = {hl_6000}, .memory = {{0x6000, m}}, .f = s.f,
                         .program = shiftw_mem(kind, at_hl), .pc = 2, .memory_after = {{0x6000, r}},
                         .f_after = s.f_after});
    }
    run_all(cases);
}

// Division puts the quotient in the low half and the remainder in the high half. 0xFFFFFFFF / 0x10
// is 0x0FFFFFFF rest 0xF, so XWA becomes 0x000FFFFF with the quotient cut to 16 bits and V set. A
// signed remainder takes the dividend's sign: -7 / 2 is -3 (0xFFFD) rest -1 (0xFFFF).
TEST_F(WordSourceTest, MultiplyAndDivide) {
    // An absolute address leaves the 32-bit registers, XHL among them, free to be the operand.
    const Mem m = abs16(0x6000);   // D1 00 60: PC ends at origin + 4
    // Places v low byte first where m points; the address is written out again here, so the two
    // must change together.
    auto word = [](uint16_t v) { return std::vector<MemBytes>{{0x6000, {uint8_t(v), uint8_t(v >> 8)}}}; };
    // 100000 / -1 is 0xFFFE7960, and its low half is stored with V clear; 0x80000000 / -1 has no
    // signed 32-bit quotient, sets V and stores 0. In C++ that last division is undefined on
    // int32_t, so it cannot simply be done on the host in 32 bits. Division by zero sets V, keeps
    // C and leaves the register as it was.
    run_all({
        {.name = "MUL XWA: 0xFFFF x 0xFFFF, QWA not used", .before = {{XWA, 0x1234FFFF}}, .memory = word(0xFFFF),
         .f = 0xFF, .program = mul(XWA, m), .pc = 4, .after = {{XWA, 0xFFFE0001}}, .f_after = 0xFF},
        {.name = "MULS XWA: -1 x -1", .before = {{XWA, 0x1234FFFF}}, .memory = word(0xFFFF),
         .program = muls(XWA, m), .pc = 4, .after = {{XWA, 0x00000001}}},
        {.name = "MUL XIY: 0x100 x 0x100", .before = {{XIY, 0xFFFF0100}}, .memory = word(0x0100),
         .program = mul(XIY, m), .pc = 4, .after = {{XIY, 0x00010000}}},
        {.name = "MULS XBC: -32768 x 2", .before = {{XBC, 0x8000}}, .memory = word(0x0002),
         .program = muls(XBC, m), .pc = 4, .after = {{XBC, 0xFFFF0000}}},
        {.name = "DIV XBC: 0x10000 / 2", .before = {{XBC, 0x00010000}}, .memory = word(2), .f = sp | v_,
         .program = div(XBC, m), .pc = 4, .after = {{XBC, 0x00008000}}, .f_after = sp},
        {.name = "DIV XBC: 0x10000 / 1 overflows and still stores", .before = {{XBC, 0x00010000}},
         .memory = word(1), .program = div(XBC, m), .pc = 4, .after = {{XBC, 0x00000000}}, .f_after = sp | v_},
        {.name = "DIV XWA: 0xFFFFFFFF / 0x10", .before = {{XWA, 0xFFFFFFFF}}, .memory = word(0x10),
         .program = div(XWA, m), .pc = 4, .after = {{XWA, 0x000FFFFF}}, .f_after = sp | v_},
        {.name = "DIVS XWA: -7 / 2", .before = {{XWA, 0xFFFFFFF9}}, .memory = word(2),
         .program = divs(XWA, m), .pc = 4, .after = {{XWA, 0xFFFFFFFD}}},
        {.name = "DIVS XDE: 100000 / -1 is negative, no V", .before = {{XDE, 100000}}, .memory = word(0xFFFF),
         .program = divs(XDE, m), .pc = 4, .after = {{XDE, 0x00007960}}},
        {.name = "DIVS XHL: 0x80000000 / -1 overflows", .before = {{XHL, 0x80000000}}, .memory = word(0xFFFF),
         .program = divs(XHL, m), .pc = 4, .after = {{XHL, 0x00000000}}, .f_after = sp | v_},
        {.name = "DIV XIZ by zero: V, XIZ kept", .before = {{XIZ, 0x12345678}}, .memory = word(0), .f = sp | c_,
         .program = div(XIZ, m), .pc = 4, .f_after = sp | v_ | c_},
        {.name = "DIVS XWA by zero: V, XWA kept", .before = {{XWA, 0x80000000}}, .memory = word(0),
         .program = divs(XWA, m), .pc = 4, .f_after = sp | v_},
    });
}

// A word load keeps the upper half of its register, so 0x2030 in XIX and 0x1121 in bank 1's XWA
// are start values showing through. (XIY+) and (-XIX) carry a register code byte, hence an end
// offset of 3 instead of 2.
TEST_F(WordSourceTest, LoadsExchangeAndCopies) {
    // At 0x3FFFF just the low byte of the word lies in RAM. The load takes 0 for the other and
    // reports the read. ADD computes 0x0010 + 0x0101 = 0x0111, stores the 0x11 that fits, and the
    // status left at the end is that of the write.
    run_all({
        {.name = "LD SP,(XHL) changes only the low half of XSP", .before = {hl_6000, {XSP, 0x12346C00}},
         .memory = {{0x6000, {0xEF, 0xBE}}}, .program = ld(SP, at_hl), .pc = 2, .after = {{XSP, 0x1234BEEF}}},
        {.name = "LD IX,(XIY+) steps XIY by 2", .before = {{XIY, 0x6000}}, .memory = {{0x6000, {0x34, 0x12}}},
         .program = ld(IX, post_inc(code32(XIY), 2)), .pc = 3, .after = {{XIX, 0x20301234}, {XIY, 0x6002}}},
        {.name = "LD WA,(-XIX) in bank 1", .bank = 1, .before = {{XIX, 0x6002}}, .memory = {{0x6000, {0x22, 0x11}}},
         .program = ld(WA, pre_dec(code32(XIX), 2)), .pc = 3, .after = {{XWA, 0x11211122}, {XIX, 0x6000}}},
        {.name = "EX (XHL),DE", .before = {{XDE, 0xAAAA1111}, hl_6000}, .memory = {{0x6000, {0x22, 0x22}}},
         .f = 0xFF, .program = ex(at_hl, DE), .pc = 2, .after = {{XDE, 0xAAAA2222}},
         .memory_after = {{0x6000, {0x11, 0x11}}}, .f_after = 0xFF},
        {.name = "LD (0x1234),(XHL)", .before = {hl_6000}, .memory = {{0x6000, {0x5A, 0xA5}}},
         .program = copy_to16(0x1234, at_hl), .pc = 4, .memory_after = {{0x1234, {0x5A, 0xA5}}}},
        {.name = "PUSH (XHL)", .before = {hl_6000}, .memory = {{0x6000, {0x34, 0x12}}}, .program = pushw_mem(at_hl),
         .pc = 2, .after = {{XSP, 0x6BFE}}, .memory_after = {{0x6BFE, {0x34, 0x12}}}},
        {.name = "LD WA across the end of RAM reads the missing byte as 0", .before = {{XWA, 0}},
         .memory = {{0x3FFFF, {0x5A}}}, .program = ld(WA, abs24(0x3FFFF)), .pc = 5, .after = {{XWA, 0x005A}},
         .status = "FATAL READ MEMORY"},
        {.name = "ADD across the end of RAM writes the low byte only", .before = {{XWA, 0x0101}},
         .memory = {{0x3FFFF, {0x10}}}, .program = add(abs24(0x3FFFF), WA), .pc = 5,
         .memory_after = {{0x3FFFF, {0x11}}}, .status = "FATAL WRITE MEMORY"},
    });
}

// The count is BC alone: 0x77770003 copies three words and keeps its upper half, and 0 copies
// nothing rather than 65536 words. The single-step LDIW sets V while BC is nonzero afterwards, so
// 2 to 1 sets it and 1 to 0 clears it; the repeating forms end with V clear.
TEST_F(WordSourceTest, BlockTransfer) {
    const std::vector<MemBytes> source = {{0x6000, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66}}};
    // Copying down starts at the addressed word: CC DD goes from 0x1000 to 0x2000, then AA BB from
    // 0x0FFE to 0x1FFE, and the pointers end one word lower still. The listed ticks are the words
    // copied plus one. A rejected form is reported behind its addressing bytes, origin + 1 for 92
    // and origin + 2 for D3 and D5, and D5 has stepped XIY by then.
    run_all({
        {.name = "LDDRW with BC = 2 copies the addressed word first",
         .before = {{XHL, 0x1000}, {XDE, 0x2000}, {XBC, 2}}, .memory = {{0x0FFE, {0xAA, 0xBB, 0xCC, 0xDD}}},
         .f = 0xFF, .program = lddrw(at_hl), .pc = 2, .after = {{XHL, 0x0FFC}, {XDE, 0x1FFC}, {XBC, 0}},
         .memory_after = {{0x1FFE, {0xAA, 0xBB, 0xCC, 0xDD}}}, .f_after = 0xFF & ~(h_ | v_ | n_), .ticks = 3},
        {.name = "LDDRW (XIX-),(XIY-) with BC = 1", .before = {{XIY, 0x6004}, {XIX, 0x6104}, {XBC, 1}},
         .memory = source, .program = lddrw(ind(XIY)), .pc = 2, .after = {{XIY, 0x6002}, {XIX, 0x6102}, {XBC, 0}},
         .memory_after = {{0x6104, {0x55, 0x66}}}, .ticks = 2},
        {.name = "LDIRW with BC = 3", .before = {hl_6000, {XDE, 0x6100}, {XBC, 0x77770003}}, .memory = source,
         .program = ldirw(at_hl), .pc = 2, .after = {{XHL, 0x6006}, {XDE, 0x6106}, {XBC, 0x77770000}},
         .memory_after = {{0x6100, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66}}}, .ticks = 4},
        {.name = "LDIRW with BC = 0 copies nothing", .before = {hl_6000, {XDE, 0x6100}, {XBC, 0}}, .memory = source,
         .f = sp | h_ | v_ | n_, .program = ldirw(at_hl), .pc = 2, .f_after = sp},
        {.name = "LDIW (XIX+),(XIY+) with BC = 1", .before = {{XIY, 0x6000}, {XIX, 0x6100}, {XBC, 1}},
         .memory = source, .f = sp | v_, .program = ldiw(ind(XIY)), .pc = 2,
         .after = {{XIY, 0x6002}, {XIX, 0x6102}, {XBC, 0}}, .memory_after = {{0x6100, {0x11, 0x22}}}, .f_after = sp},
        {.name = "LDIW with BC = 2 from an odd address", .before = {{XHL, 0x6001}, {XDE, 0x6100}, {XBC, 2}},
         .memory = source, .program = ldiw(at_hl), .pc = 2, .after = {{XHL, 0x6003}, {XDE, 0x6102}, {XBC, 1}},
         .memory_after = {{0x6100, {0x22, 0x33}}}, .f_after = sp | v_},
        {.name = "LDIRW with first byte 92", .before = {{XBC, 2}}, .program = ldirw(ind(XDE)),
         .status = wrong_instruction(origin + 1, 0x92, 0x11)},
        {.name = "LDDRW with first byte D3", .before = {hl_6000, {XDE, 0x6100}, {XBC, 2}}, .memory = source,
         .program = lddrw(ind(code32(XHL))), .status = wrong_instruction(origin + 2, 0xD3, 0x13)},
        {.name = "LDIW with first byte D5 still steps XIY", .before = {{XIY, 0x6000}, {XIX, 0x6100}, {XBC, 2}},
         .memory = source, .program = ldiw(post_inc(code32(XIY), 2)), .after = {{XIY, 0x6002}},
         .status = wrong_instruction(origin + 2, 0xD5, 0x10)},
    });
}

// With BC nonzero, a comparison steps the pointer and the count before the search ends: 0x1234 is
// the second word, so XHL ends at 0x6004 and BC at 5 - 2 = 3. Z means a match, V a count not yet
// 0, and C keeps its value. BC = 0 still compares once but moves neither pointer nor count.
TEST_F(WordSourceTest, BlockCompare) {
    const std::vector<MemBytes> words = {{0x6000, {0x00, 0x00, 0x34, 0x12, 0x78, 0x56}}};
    // S is bit 15 of the wrapped difference: 0x0005 - 0x9000 = 0x7005 leaves it clear despite the
    // borrow. Through (XHL+2) the address walks 0x6000, 0x6002, 0x6004 while XHL keeps 0x5FFE; the
    // match comes with the last count, so Z is set and V clear.
    run_all({
        {.name = "CPIRW finds 0x1234", .before = {{XWA, 0xFFFF1234}, hl_6000, {XBC, 5}}, .memory = words,
         .f = sp | c_, .program = cpirw(at_hl), .pc = 2, .after = {{XHL, 0x6004}, {XBC, 3}},
         .f_after = sp | z_ | v_ | n_ | c_, .ticks = 3},
        {.name = "CPIRW runs out", .before = {{XWA, 0x5555}, hl_6000, {XBC, 3}}, .memory = words,
         .program = cpirw(at_hl), .pc = 2, .after = {{XHL, 0x6006}, {XBC, 0}}, .f_after = sp | s_ | h_ | n_,
         .ticks = 4},
        {.name = "CPIRW 0x0005 against 0x9000: S = 0", .before = {{XWA, 0x0005}, hl_6000, {XBC, 1}},
         .memory = {{0x6000, {0x00, 0x90}}}, .program = cpirw(at_hl), .pc = 2,
         .after = {{XHL, 0x6002}, {XBC, 0}}, .f_after = sp | n_, .ticks = 2},
        {.name = "CPIRW with BC = 0 compares once", .before = {{XWA, 0x1234}, {XHL, 0x6002}, {XBC, 0}},
         .memory = words, .program = cpirw(at_hl), .pc = 2, .f_after = sp | z_ | n_},
        {.name = "CPDRW finds the word below", .before = {{XWA, 0x0000}, {XHL, 0x6002}, {XBC, 4}},
         .memory = words, .program = cpdrw(at_hl), .pc = 2, .after = {{XHL, 0x5FFE}, {XBC, 2}},
         .f_after = sp | z_ | v_ | n_, .ticks = 3},
        {.name = "CPIRW through (XHL+2) leaves XHL", .before = {{XWA, 0x5678}, {XHL, 0x5FFE}, {XBC, 3}},
         .memory = words, .program = cpirw(ind(XHL, 2)), .pc = 3, .after = {{XBC, 0}},
         .f_after = sp | z_ | n_, .ticks = 4},
    });
}

// The rejection comes after the addressing mode has taken effect: XIZ moves from 0x6000 to 0x6004,
// while the flags stay 0xFF. The step of 4 comes from the encoding, not from the word size. The
// report points behind D5 and the register code byte, at origin + 2.
TEST_F(WordSourceTest, OperationBytesWithoutARow) {
    // 0x04, 0x10, 0x11, 0x13, 0x15, 0x17 and 0x19 are absent because the push, the block
    // operations and the copy tested above use them. An operation byte that gets an implementation
    // must leave this list or the ranges below.
    std::vector<uint8_t> ops = {0x00, 0x01, 0x02, 0x03, 0x12, 0x14, 0x16, 0x18};
    for (unsigned op = 0x05; op <= 0x0F; ++op) ops.push_back(static_cast<uint8_t>(op));
    for (unsigned op = 0x1A; op <= 0x1F; ++op) ops.push_back(static_cast<uint8_t>(op));
    for (unsigned op = 0x28; op <= 0x2F; ++op) ops.push_back(static_cast<uint8_t>(op));
    for (unsigned op = 0x70; op <= 0x77; ++op) ops.push_back(static_cast<uint8_t>(op));
    std::vector<Case> cases;
    for (uint8_t op : ops)
        cases.push_back({.name = op_byte_name(op), .before = {{XIZ, 0x6000}}, .f = 0xFF,
                         .program = mem_op(Group::word_source, post_inc(code32(XIZ), 4), {op}),
                         .after = {{XIZ, 0x6004}}, .f_after = 0xFF,
                         .status = not_emulated(origin + 2, 0xD5, op)});
    cases.push_back({.name = "LDDW through (-XIX) keeps the lowered XIX", .before = {{XIX, 0x6002}},
                     .program = mem_op(Group::word_source, pre_dec(code32(XIX), 2), {0x12}),
                     .after = {{XIX, 0x6000}}, .status = not_emulated(origin + 2, 0xD4, 0x12)});
    run_all(cases);
}

}  // namespace
