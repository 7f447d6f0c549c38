// The long source-memory group: LD into a 32-bit register and the eight
// arithmetic families in both operand orders on 32 bits, the (-R) and (R+)
// steps around them (also on the register that is the operand), bus
// faults, and the not-emulated report of every other operation byte.
#include <string>
#include <vector>

#include "tests/support/asm_memory.h"
#include "tests/support/source_case.h"

using namespace asm900;
using namespace srctest;

namespace {

// Goes into .before of the cases that address through XIY. Their .memory and .memory_after entries
// repeat the address 0x6000, so the two must change together.
const RegValue iy_6000 = {XIY, 0x6000};
const Mem at_iy = ind(XIY);   // A5: one addressing byte, PC ends at origin + 2

class LongSourceTest : public SourceMemoryTest {};

// The first argument of the assembler call is the destination: the register order is checked
// through .after, the memory order through .memory_after. CP stores nothing in either order and is
// judged by its flags.
TEST_F(LongSourceTest, ArithmeticFamiliesInBothOperandOrders) {
    // CP needs both orders because its operands do not commute: with XIX = 2 and m = 1 the
    // register order computes 2 - 1 and sets only N, the memory order 1 - 2 and sets S, H, N and
    // C. The case that differs in the top byte would look equal if fewer than 32 bits were
    // compared. OR (XIY),XSP uses the starting XSP of 0x6C00, which gives 0x01006C00. The last two
    // cases use the same cartridge address: CP passes there because it never writes back, while
    // ADD ends in the write fault with PC past the instruction.
    run_all({
        {.name = "ADD XWA,(XIY) 0xFFFFFFFF + 1", .before = {{XWA, 0xFFFFFFFF}, iy_6000},
         .memory = {{0x6000, imm32(1)}}, .f = sp | s_ | v_ | n_, .program = add(XWA, at_iy), .pc = 2,
         .after = {{XWA, 0}}, .f_after = sp | z_ | h_ | c_},
        {.name = "ADD XWA,(XIY) 0x7FFFFFFF + 1", .before = {{XWA, 0x7FFFFFFF}, iy_6000},
         .memory = {{0x6000, imm32(1)}}, .program = add(XWA, at_iy), .pc = 2, .after = {{XWA, 0x80000000}},
         .f_after = sp | s_ | h_ | v_},
        {.name = "ADD (XIY),XBC", .before = {{XBC, 0x00010000}, iy_6000}, .memory = {{0x6000, imm32(0x0000FFFF)}},
         .program = add(at_iy, XBC), .pc = 2, .memory_after = {{0x6000, imm32(0x0001FFFF)}}},
        {.name = "ADC XDE,(XIY) with carry", .before = {{XDE, 0x0000000F}, iy_6000},
         .memory = {{0x6000, imm32(0x10000000)}}, .f = sp | c_, .program = adc(XDE, at_iy), .pc = 2,
         .after = {{XDE, 0x10000010}}, .f_after = sp | h_},
        {.name = "ADC (XIY),XBC with carry and XBC = 0xFFFFFFFF leaves m", .before = {{XBC, 0xFFFFFFFF}, iy_6000},
         .memory = {{0x6000, imm32(0x12345678)}}, .f = sp | c_, .program = adc(at_iy, XBC), .pc = 2,
         .f_after = sp | h_ | c_},
        {.name = "SUB XHL,(XIY) 0x80000000 - 1", .before = {{XHL, 0x80000000}, iy_6000},
         .memory = {{0x6000, imm32(1)}}, .program = sub(XHL, at_iy), .pc = 2, .after = {{XHL, 0x7FFFFFFF}},
         .f_after = sp | h_ | v_ | n_},
        {.name = "SUB (XIY),XIX 1 - 2", .before = {{XIX, 2}, iy_6000}, .memory = {{0x6000, imm32(1)}},
         .program = sub(at_iy, XIX), .pc = 2, .memory_after = {{0x6000, imm32(0xFFFFFFFF)}},
         .f_after = sp | s_ | h_ | n_ | c_},
        {.name = "SBC XDE,(XIY) with carry and m = 0xFFFFFFFF leaves XDE", .before = {{XDE, 0x01020304}, iy_6000},
         .memory = {{0x6000, imm32(0xFFFFFFFF)}}, .f = sp | c_, .program = sbc(XDE, at_iy), .pc = 2,
         .f_after = sp | h_ | n_ | c_},
        {.name = "SBC (XIY),XIZ 0 - 0 - 1", .before = {{XIZ, 0}, iy_6000}, .memory = {{0x6000, imm32(0)}},
         .f = sp | c_, .program = sbc(at_iy, XIZ), .pc = 2, .memory_after = {{0x6000, imm32(0xFFFFFFFF)}},
         .f_after = sp | s_ | h_ | n_ | c_},
        {.name = "AND XHL,(XIY) keeps V set", .before = {{XHL, 0xF0F0F0F0}, iy_6000},
         .memory = {{0x6000, imm32(0x0F0F0F0F)}}, .f = sp | v_ | n_ | c_, .program = and_(XHL, at_iy), .pc = 2,
         .after = {{XHL, 0}}, .f_after = sp | z_ | h_ | v_},
        {.name = "AND (XIY),XHL keeps V clear", .before = {{XHL, 0x00000003}, iy_6000},
         .memory = {{0x6000, imm32(0xFFFFFFFF)}}, .program = and_(at_iy, XHL), .pc = 2,
         .memory_after = {{0x6000, imm32(3)}}, .f_after = sp | h_},
        {.name = "XOR XWA,(XIY) keeps V set", .before = {{XWA, 0x80000001}, iy_6000},
         .memory = {{0x6000, imm32(0x00000001)}}, .f = sp | v_ | h_, .program = xor_(XWA, at_iy), .pc = 2,
         .after = {{XWA, 0x80000000}}, .f_after = sp | s_ | v_},
        {.name = "XOR (XIY),XWA", .before = {{XWA, 0x0000FFFF}, iy_6000}, .memory = {{0x6000, imm32(0x0000FFFF)}},
         .program = xor_(at_iy, XWA), .pc = 2, .memory_after = {{0x6000, imm32(0)}}, .f_after = sp | z_},
        {.name = "OR XIZ,(XIY)", .before = {{XIZ, 0x00FF0000}, iy_6000}, .memory = {{0x6000, imm32(0xFF000000)}},
         .program = or_(XIZ, at_iy), .pc = 2, .after = {{XIZ, 0xFFFF0000}}, .f_after = sp | s_},
        {.name = "OR (XIY),XSP", .before = {iy_6000}, .memory = {{0x6000, imm32(0x01000000)}},
         .program = or_(at_iy, XSP), .pc = 2, .memory_after = {{0x6000, imm32(0x01006C00)}}},
        {.name = "CP XIX,(XIY) with XIX = 2, m = 1", .before = {{XIX, 2}, iy_6000}, .memory = {{0x6000, imm32(1)}},
         .program = cp(XIX, at_iy), .pc = 2, .f_after = sp | n_},
        {.name = "CP (XIY),XIX with m = 1, XIX = 2", .before = {{XIX, 2}, iy_6000}, .memory = {{0x6000, imm32(1)}},
         .program = cp(at_iy, XIX), .pc = 2, .f_after = sp | s_ | h_ | n_ | c_},
        {.name = "CP XBC,(XIY) differing only in the top byte", .before = {{XBC, 0x01000000}, iy_6000},
         .memory = {{0x6000, imm32(0x02000000)}}, .program = cp(XBC, at_iy), .pc = 2,
         .f_after = sp | s_ | n_ | c_},
        {.name = "CP (nnn),XWA in the cartridge writes nothing", .before = {{XWA, 1}},
         .program = cp(abs24(0x200010), XWA), .pc = 5, .f_after = sp | s_ | h_ | n_ | c_},
        {.name = "ADD (nnn),XWA in the cartridge is a refused write", .before = {{XWA, 1}},
         .program = add(abs24(0x200010), XWA), .pc = 5, .status = "FATAL WRITE MEMORY"},
    });
}

// (R+) works at the old value and steps after the row, also when the row
// wrote the register; (-R) steps first and the row sees the lowered value.
TEST_F(LongSourceTest, LoadsAndSteppedRegisters) {
    // The cases with XIX as both operand and pointer fix the order of steps. LD XIX,(XIX+) loads
    // 0x00012340 from 0x6000 and then adds 4 to that, giving 0x00012344 and not 0x6004. ADD
    // XIX,(-XIX) lowers 0x6004 to 0x6000, reads 0x10 there and ends at 0x6010; adding to the old
    // value would give 0x6014. A read fault does not stop the load: bytes that cannot be read
    // count as 0, so the two bytes 34 12 at the end of RAM still arrive as 0x00001234.
    run_all({
        {.name = "LD XSP,(XIY) replaces the whole XSP", .before = {iy_6000}, .memory = {{0x6000, imm32(0x12345678)}},
         .program = ld(XSP, at_iy), .pc = 2, .after = {{XSP, 0x12345678}}},
        {.name = "LD XDE,(XIX+) with step 4", .before = {{XIX, 0x6000}}, .memory = {{0x6000, imm32(0xCAFEF00D)}},
         .program = ld(XDE, post_inc(code32(XIX), 4)), .pc = 3, .after = {{XDE, 0xCAFEF00D}, {XIX, 0x6004}}},
        {.name = "LD XIX,(XIX+) loads, then steps the loaded value", .before = {{XIX, 0x6000}},
         .memory = {{0x6000, imm32(0x00012340)}}, .program = ld(XIX, post_inc(code32(XIX), 4)), .pc = 3,
         .after = {{XIX, 0x00012344}}},
        {.name = "ADD XIX,(-XIX) adds to the lowered value", .before = {{XIX, 0x6004}},
         .memory = {{0x6000, imm32(0x10)}}, .program = add(XIX, pre_dec(code32(XIX), 4)), .pc = 3,
         .after = {{XIX, 0x6010}}},
        {.name = "LD XWA,(XBC+d16) in bank 3", .bank = 3, .before = {{XBC, 0x5F00}},
         .memory = {{0x6000, imm32(0x33333333)}}, .program = ld(XWA, ind(code32(XBC), int16_t(0x100))), .pc = 5,
         .after = {{XWA, 0x33333333}}},
        {.name = "LD XWA,(unmapped) reads 0", .program = ld(XWA, abs24(0x400000)), .pc = 5, .after = {{XWA, 0}},
         .status = "FATAL READ MEMORY"},
        {.name = "LD XHL across the end of RAM", .memory = {{0x3FFFE, {0x34, 0x12}}},
         .program = ld(XHL, abs24(0x3FFFE)), .pc = 5, .after = {{XHL, 0x00001234}}, .status = "FATAL READ MEMORY"},
    });
}

// Everything but LD and the arithmetic families: 00-1F and 28-7F.
TEST_F(LongSourceTest, OperationBytesWithoutARow) {
    // The bytes left out are 20 to 27, the LD of eight registers, and 80 to FF, which eight
    // families in two orders with eight registers fill exactly.
    std::vector<uint8_t> ops;
    for (unsigned op = 0x00; op <= 0x1F; ++op) ops.push_back(static_cast<uint8_t>(op));
    for (unsigned op = 0x28; op <= 0x7F; ++op) ops.push_back(static_cast<uint8_t>(op));
    std::vector<Case> cases;
    // Addressing is finished before the operation byte is judged, so XIX still steps from 0x6000
    // to 0x6004 although the operation is refused. F starts and ends as 0xFF, so a single cleared
    // bit fails the case. The report names the operation byte's own address, origin + 2, because
    // the prefix E5 and the register code come before it.
    for (uint8_t op : ops)
        cases.push_back({.name = op_byte_name(op), .before = {{XIX, 0x6000}}, .f = 0xFF,
                         .program = mem_op(Group::long_source, post_inc(code32(XIX), 4), {op, 0x12, 0x34}),
                         .after = {{XIX, 0x6004}}, .f_after = 0xFF,
                         .status = not_emulated(origin + 2, 0xE5, op)});
    // The lowering from 0x6004 to 0x6000 is not taken back when the operation turns out to have no
    // row.
    cases.push_back({.name = "PUSH through (-XIY) keeps the lowered XIY", .before = {{XIY, 0x6004}},
                     .program = mem_op(Group::long_source, pre_dec(code32(XIY), 4), {0x04}),
                     .after = {{XIY, 0x6000}}, .status = not_emulated(origin + 2, 0xE4, 0x04)});
    // A5 holds the whole addressing mode in one byte, so here the operation byte is reported at
    // origin + 1.
    cases.push_back({.name = "EX (XIY),XWA", .before = {iy_6000}, .program = mem_op(Group::long_source, at_iy, {0x30}),
                     .status = not_emulated(origin + 1, 0xA5, 0x30)});
    run_all(cases);
}

}  // namespace
