// The destination-memory group: stores, pops to memory, memory moves, LDA,
// the carry and single-bit operations on a memory byte, the conditional
// jump/call/return through the decoded address, the (-R)/(R+) steps around
// every row, and the operation bytes that are reported as not emulated.
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "bios/bios.h"
#include "cpu/cpu.h"
#include "tests/support/asm_destination.h"
#include "tests/support/machine.h"
#include "tests/support/register_file.h"

using namespace asm900;

namespace {

using regfile::field_name;
using regfile::MemBytes;
using regfile::RegValue;
using regfile::spare_bits;
using regfile::stack_top;

// Table-driven tests that assemble one instruction at org, execute it with step() and compare the
// resulting registers, memory, flags, PC and status text with what the row expects. Simple rows
// are Case values passed to run_all, while tests that sweep a register number, bit number or
// operation byte build their programs in their own loops. Both ways keep the same order: load the
// program, set registers, memory and flags, step, then check. Rows inside one test share a fixture
// object and reuse the same addresses around 0x6000, so they depend on load giving them a fresh
// machine.
constexpr uint32_t org = regfile::origin;

// One row: the state before the step, the instruction bytes, and the state after it. Rows use
// designated initializers, which must follow the declaration order of the fields. Fields left out
// take the defaults, so a row that sets f_before normally has to give f_after too, because the
// default expects just the spare bits. The pc field has no default of its own and is written in
// the rows.
struct Case {
    const char* name;
    std::vector<RegValue> before = {};
    std::vector<MemBytes> memory = {};
    // The default has the spare bits set and the condition flags clear, so a flag that an
    // instruction sets by mistake differs from the equally defaulted f_after.
    uint8_t f_before = spare_bits;
    Bytes program;
    uint32_t pc;
    std::vector<RegValue> after = {};
    // Only the bytes listed here are compared. Many rows add a 0x00 after the stored data: a byte
    // store that wrote a word would change that neighbour, provided it was zero before the step.
    std::vector<MemBytes> memory_after = {};
    uint8_t f_after = spare_bits;
    std::string status = "";
};

// Fixture for the table rows. GoogleTest builds a new object for each TEST_F, but not for each
// row, so whatever a row leaves behind must be undone by the load of the next one.
class DestinationTest : public MachineTest {
protected:
    // Executes one row. Registers, memory and flags are set after load so that the row's values
    // are the last ones written before the step.
    void run(const Case& c) {
        SCOPED_TRACE(c.name);
        Program p;
        p << c.program;
        load(p);
        // r32_map holds pointers to the registers of the current bank, so a row names XWA or XIX
        // without knowing which bank is selected.
        for (const RegValue& r : c.before) *maps.r32_map[r.r] = r.value;
        for (const MemBytes& m : c.memory) poke(m.address, m.bytes);
        set_flags(c.f_before);
        // The snapshot is taken after the row's inputs are in place and before the step.
        // Overlaying the after values on it means a register that the row does not mention must
        // keep its starting value, so an unwanted step or write to another register fails the row.
        std::vector<uint32_t> expected = regfile::snapshot();
        for (const RegValue& r : c.after) expected[regfile::index_of(maps.r32_map[r.r])] = r.value;
        step();
        EXPECT_EQ(cpu.pc, c.pc);
        // expect_registers covers these registers as well; this separate check puts the register
        // name in the failure message.
        for (const RegValue& r : c.after) EXPECT_EQ(*maps.r32_map[r.r], r.value) << field_name(r.r);
        regfile::expect_registers(expected);
        for (const MemBytes& m : c.memory_after)
            for (size_t i = 0; i < m.bytes.size(); ++i)
                EXPECT_EQ(low_memory[m.address + i], m.bytes[i]) << "byte at " << std::hex << m.address + i;
        EXPECT_EQ(flags(), c.f_after);
        // The whole text is compared, so a row expecting a refused access fails on a different
        // report as well as on a missing one.
        EXPECT_EQ(status(), c.status);
    }

    void run_all(const std::vector<Case>& cases) {
        for (const Case& c : cases) run(c);
    }
};

// Values are stored low byte first: 0xBEEF at 0x6000 becomes EF BE. With (-R) the register is
// lowered before the address and the source are taken, so LDL (-XIX),XIX from 0x6004 writes 0x6000
// at 0x6000. With (R+) the step comes after both, so LDL (XIX+),XIX stores the old 0x6000 and
// leaves 0x6004.
TEST_F(DestinationTest, StoresAndMoves) {
    // The step size belongs to the register code byte, not to the operand width: code F2 moves XIX
    // by 4 although only a word is stored. A pop reads at XSP and then raises it by the operand
    // size, so POPW from 0x6BFE leaves XSP at 0x6C00, which is stack_top. The refused cartridge
    // store still finishes the instruction, with PC at org + 5.
    run_all({
        {.name = "LD (XHL),n", .before = {{XHL, 0x6000}},
         .program = st_imm8(ind(XHL), 0x5A), .pc = org + 3,
         .memory_after = {{0x6000, {0x5A, 0x00}}}},
        {.name = "LDW (XIX-2),nn", .before = {{XIX, 0x6002}},
         .program = st_imm16(ind(XIX, -2), 0xBEEF), .pc = org + 5,
         .memory_after = {{0x6000, {0xEF, 0xBE, 0x00}}}},
        {.name = "LDW (XIX+),0x1234 with code F2 steps by 4",
         .before = {{XIX, 0x6000}}, .program = {0xF5, 0xF2, 0x02, 0x34, 0x12}, .pc = org + 5,
         .after = {{XIX, 0x6004}}, .memory_after = {{0x6000, {0x34, 0x12, 0x00}}}},
        {.name = "LD (XIX+),A steps by 1", .before = {{XWA, 0x42}, {XIX, 0x6000}},
         .program = st(post_inc(code32(XIX), 1), A), .pc = org + 3,
         .after = {{XIX, 0x6001}}, .memory_after = {{0x6000, {0x42, 0x00}}}},
        {.name = "LDL (-XIY),XDE stores at the lowered address",
         .before = {{XDE, 0x89ABCDEF}, {XIY, 0x6004}},
         .program = st(pre_dec(code32(XIY), 4), XDE), .pc = org + 3,
         .after = {{XIY, 0x6000}}, .memory_after = {{0x6000, {0xEF, 0xCD, 0xAB, 0x89, 0x00}}}},
        {.name = "LDL (-XIX),XIX stores the lowered value", .before = {{XIX, 0x6004}},
         .program = st(pre_dec(code32(XIX), 4), XIX), .pc = org + 3,
         .after = {{XIX, 0x6000}}, .memory_after = {{0x6000, {0x00, 0x60, 0x00, 0x00}}}},
        {.name = "LDL (XIX+),XIX stores the old value", .before = {{XIX, 0x6000}},
         .program = st(post_inc(code32(XIX), 4), XIX), .pc = org + 3,
         .after = {{XIX, 0x6004}}, .memory_after = {{0x6000, {0x00, 0x60, 0x00, 0x00}}}},
        {.name = "LDW (XIZ+d16),HL stores the low 16 bits",
         .before = {{XHL, 0xFFFF1234}, {XIZ, 0x5F00}},
         .program = st(ind(code32(XIZ), int16_t(0x100)), HL), .pc = org + 5,
         .memory_after = {{0x6000, {0x34, 0x12, 0x00}}}},
        {.name = "LD (XHL),(nn)", .before = {{XHL, 0x6000}}, .memory = {{0x5000, {0x77, 0x88}}},
         .program = copy8(ind(XHL), 0x5000), .pc = org + 4,
         .memory_after = {{0x6000, {0x77, 0x00}}}},
        {.name = "LD (XHL),(nn) takes nn unsigned", .before = {{XHL, 0x6000}},
         .memory = {{0x6000, {0x11}}, {0xFFFF, {0x42}}}, .program = copy8(ind(XHL), 0xFFFF),
         .pc = org + 4, .memory_after = {{0x6000, {0x42}}}},
        {.name = "F1 34 12 16 78 56 copies a word", .memory = {{0x5678, {0xCD, 0xAB}}},
         .program = {0xF1, 0x34, 0x12, 0x16, 0x78, 0x56}, .pc = org + 6,
         .memory_after = {{0x1234, {0xCD, 0xAB, 0x00}}}},
        {.name = "POP (XHL)", .before = {{XHL, 0x6000}, {XSP, 0x6BFE}},
         .memory = {{0x6BFE, {0x5A, 0x77}}}, .program = pop_mem(ind(XHL)), .pc = org + 2,
         .after = {{XSP, 0x6BFF}}, .memory_after = {{0x6000, {0x5A, 0x00}}}},
        {.name = "POPW (nn)", .before = {{XSP, 0x6BFC}}, .memory = {{0x6BFC, {0x34, 0x12}}},
         .program = popw_mem(abs16(0x6000)), .pc = org + 4,
         .after = {{XSP, 0x6BFE}}, .memory_after = {{0x6000, {0x34, 0x12, 0x00}}}},
        {.name = "POPW (XIX+) steps by 2", .before = {{XIX, 0x6000}, {XSP, 0x6BFE}},
         .memory = {{0x6BFE, {0xEF, 0xBE}}}, .program = popw_mem(post_inc(code32(XIX), 2)),
         .pc = org + 3, .after = {{XIX, 0x6002}, {XSP, stack_top}},
         .memory_after = {{0x6000, {0xEF, 0xBE, 0x00}}}},
        {.name = "POP (-XIY) steps by 1", .before = {{XIY, 0x6001}, {XSP, 0x6BFF}},
         .memory = {{0x6BFF, {0x99}}}, .program = pop_mem(pre_dec(code32(XIY), 1)),
         .pc = org + 3, .after = {{XIY, 0x6000}, {XSP, stack_top}},
         .memory_after = {{0x6000, {0x99, 0x00}}}},
        {.name = "LD (nnn),A into the cartridge is refused", .before = {{XWA, 0x42}},
         .program = st(abs24(0x200000), A), .pc = org + 5,
         .status = "FATAL WRITE MEMORY"},
    });
}

// LDA puts the decoded address itself in the register. A 16-bit destination takes the low half and
// keeps the upper one: 0x123456 into WA turns 0xAABBCCDD into 0xAABB3456. In the F3 13 row the
// base is the address after the four prefix and displacement bytes, so FE FF (-2) gives org + 4 -
// 2 = org + 2.
TEST_F(DestinationTest, LoadAddress) {
    run_all({
        {.name = "LDA WA keeps the high half", .before = {{XWA, 0xAABBCCDD}},
         .program = lda(WA, abs24(0x123456)), .pc = org + 5, .after = {{XWA, 0xAABB3456}}},
        {.name = "LDA XWA loads the whole address", .before = {{XWA, 0xAABBCCDD}},
         .program = lda(XWA, abs24(0x123456)), .pc = org + 5, .after = {{XWA, 0x123456}}},
        {.name = "LDA XIX,(XIY+5)", .before = {{XIY, 0x201000}},
         .program = lda(XIX, ind(XIY, 5)), .pc = org + 3,
         .after = {{XIX, 0x201005}, {XIY, 0x201000}}},
        {.name = "LDA XHL,$+4-2 (F3 13) is relative to the first byte",
         .program = {0xF3, 0x13, 0xFE, 0xFF, 0x33}, .pc = org + 5, .after = {{XHL, org + 2}}},
        {.name = "LDA XBC,(XIX+) takes the old value", .before = {{XIX, 0x6000}},
         .program = lda(XBC, post_inc(code32(XIX), 4)), .pc = org + 3,
         .after = {{XBC, 0x6000}, {XIX, 0x6004}}},
        {.name = "LDA IY,(-XIX) takes the lowered value",
         .before = {{XIX, 0x6002}, {XIY, 0x12340000}},
         .program = lda(IY, pre_dec(code32(XIX), 2)), .pc = org + 3,
         .after = {{XIX, 0x6000}, {XIY, 0x12346000}}},
    });
}

// The register field of the operation byte names registers of the current
// bank; bank 0 holds other values so that a wrong bank shows.
TEST_F(DestinationTest, RegisterFieldsNameCurrentBankRegisters) {
    // Expected contents of the byte and word register selected by the same 3-bit number; the
    // 32-bit value comes straight from the values table.
    struct Field {
        uint8_t r8;
        uint16_t r16;
    };
    // No byte value occurs twice in this table, so a store from the wrong register, or from the
    // wrong byte of the right one, cannot match by chance.
    const uint32_t values[8] = {0x44332211, 0x88776655, 0xCCBBAA99, 0x1F1E1D1C,
                                0x2B2A2928, 0x3B3A3938, 0x4B4A4948, 0x5B5A5958};
    // Byte registers are numbered high byte first within each of the first four registers: numbers
    // 0 and 1 are bits 15-8 and 7-0 of XWA (0x22, 0x11), and 2 and 3 the same bytes of XBC (0x66,
    // 0x55). Word registers are the low halves, so number 2 gives 0xAA99.
    const Field fields[8] = {{0x22, 0x2211}, {0x11, 0x6655}, {0x66, 0xAA99}, {0x55, 0x1D1C},
                             {0xAA, 0x2928}, {0x99, 0x3938}, {0x1D, 0x4948}, {0x1C, 0x5958}};
    // Called before each step because the LDA rows overwrite the register under test, and a later
    // row must start from the table values again.
    auto prepare = [&](const Bytes& instruction) {
        Program p;
        p << instruction;
        load(p);
        cpu.xwa[0] = cpu.xbc[0] = cpu.xde[0] = cpu.xhl[0] = 0xEEEEEEEE;
        // The bank number is held twice, in rfp and in bits 10-8 of SR. Both are set to 1 so that
        // they agree whichever one the code under test consults.
        cpu.rfp = 1;
        cpu.sr = static_cast<uint16_t>((cpu.sr & ~0x0700) | 0x0100);
        // The maps must be rebuilt before the next line writes through them; otherwise the values
        // would go to the registers of the previously mapped bank.
        rebuild_bank_maps();
        for (unsigned r = 0; r < 8; ++r) *maps.r32_map[r] = values[r];
        cpu.xsp = values[7];   // XSP is also the stack, unused by these rows
    };
    for (unsigned r = 0; r < 8; ++r) {
        SCOPED_TRACE(field_name(r));
        Mem target = abs16(0x6000);

        prepare(st(target, static_cast<R8>(r)));
        step();
        EXPECT_EQ(low_memory[0x6000], fields[r].r8) << "LD (mem),r";
        EXPECT_EQ(low_memory[0x6001], 0) << "LD (mem),r";

        prepare(st(target, static_cast<R16>(r)));
        step();
        EXPECT_EQ(low_memory[0x6000] | (low_memory[0x6001] << 8), fields[r].r16) << "LDW (mem),R";
        EXPECT_EQ(low_memory[0x6002], 0) << "LDW (mem),R";

        prepare(st(target, static_cast<R32>(r)));
        step();
        uint32_t stored = 0;
        // Reassembles the four stored bytes with the lowest address as the least significant byte,
        // so 11 22 33 44 becomes 0x44332211 for register 0.
        for (unsigned i = 0; i < 4; ++i) stored |= uint32_t(low_memory[0x6000 + i]) << (8 * i);
        EXPECT_EQ(stored, values[r]) << "LDL (mem),XR";

        prepare(lda(static_cast<R16>(r), abs24(0x123456)));
        step();
        // The upper half must survive: for register 0 the result is 0x44330000 | 0x3456 =
        // 0x44333456.
        EXPECT_EQ(*maps.r32_map[r], (values[r] & 0xFFFF0000) | 0x3456) << "LDA R,mem";

        prepare(lda(static_cast<R32>(r), abs24(0x123456)));
        step();
        EXPECT_EQ(*maps.r32_map[r], 0x123456u) << "LDA XR,mem";
        // With r = 0 an LDA that picked bank 0 instead of bank 1 would replace the 0xEE filler
        // here.
        EXPECT_EQ(cpu.xwa[0], 0xEEEEEEEE) << "bank 0 untouched";
    }
}

// The bit number is the low nibble of A: 0xF2 selects bit 2, which is set in 0x04. Numbers 8 to 15
// name no bit of a byte, so with A = 0x0B the load clears C (0xFF becomes 0xFE) and the store
// leaves the byte as it was. Stores change just the selected bit: A = 5 turns 0x00 into 0x20, and
// A = 6 with C clear turns 0xFF into 0xBF.
TEST_F(DestinationTest, CarryFromAccumulatorBitNumber) {
    Mem m = abs16(0x6000);
    run_all({
        {.name = "LDCF A,(mem) with A = 3 loads bit 3", .before = {{XWA, 3}},
         .memory = {{0x6000, {0x08}}}, .program = ldcf_a(m), .pc = org + 4,
         .f_after = spare_bits | flag_c},
        {.name = "LDCF A,(mem) uses only the low nibble of A", .before = {{XWA, 0xF2}},
         .memory = {{0x6000, {0x04}}}, .program = ldcf_a(m), .pc = org + 4,
         .f_after = spare_bits | flag_c},
        {.name = "LDCF A,(mem) with A = 0x0B clears C", .before = {{XWA, 0x0B}},
         .memory = {{0x6000, {0xFF}}}, .f_before = 0xFF, .program = ldcf_a(m), .pc = org + 4,
         .f_after = 0xFE},
        {.name = "STCF A,(mem) with C set", .before = {{XWA, 5}}, .f_before = spare_bits | flag_c,
         .program = stcf_a(m), .pc = org + 4, .memory_after = {{0x6000, {0x20, 0x00}}},
         .f_after = spare_bits | flag_c},
        {.name = "STCF A,(mem) with C clear", .before = {{XWA, 6}}, .memory = {{0x6000, {0xFF}}},
         .program = stcf_a(m), .pc = org + 4, .memory_after = {{0x6000, {0xBF}}}},
        {.name = "STCF A,(mem) with A = 0x0B changes nothing", .before = {{XWA, 0x0B}},
         .memory = {{0x6000, {0x5A}}}, .f_before = spare_bits | flag_c, .program = stcf_a(m),
         .pc = org + 4, .memory_after = {{0x6000, {0x5A}}}, .f_after = spare_bits | flag_c},
    });
}

// Each single-bit row for every bit number 0-7: the operand has only bit b
// set or only bit b clear, so a wrong bit number shows in the result.
TEST_F(DestinationTest, BitOperationsForEveryBitNumber) {
    // Describes a byte relative to the bit number under test, so one table row serves eight bit
    // numbers.
    enum Pattern { zero, ones, bit_only, all_but_bit };
    struct BitCase {
        const char* name;
        // Pointer to the assembler helper for the operation; the loop calls it with the current
        // bit number and the operand.
        Bytes (*op)(unsigned, const Mem&);
        Pattern operand;
        uint8_t f_before;
        Pattern result;
        uint8_t f_after;
    };
    constexpr uint8_t c = flag_c;
    constexpr uint8_t s = spare_bits;
    // The flag results of BIT are worked out by hand: 0xEF with a set bit loses Z (0x40) and N
    // (0x02) and gains H (0x10), giving 0xBD. RES starts from flags 0xFF and SET from 0x00, so a
    // flag changed by either one would show.
    const BitCase cases[] = {
        {"LDCF b on a set bit", ldcf, bit_only, s, bit_only, s | c},
        {"LDCF b on a clear bit", ldcf, all_but_bit, s | c, all_but_bit, s},
        {"ANDCF b, C = 1, bit set", andcf, bit_only, s | c, bit_only, s | c},
        {"ANDCF b, C = 0, bit set", andcf, bit_only, s, bit_only, s},
        {"ANDCF b, C = 1, bit clear", andcf, all_but_bit, s | c, all_but_bit, s},
        {"ORCF b, C = 0, bit clear", orcf, all_but_bit, s, all_but_bit, s},
        {"ORCF b, C = 0, bit set", orcf, bit_only, s, bit_only, s | c},
        {"ORCF b, C = 1, bit clear", orcf, all_but_bit, s | c, all_but_bit, s | c},
        {"STCF b with C = 1", stcf, zero, s | c, bit_only, s | c},
        {"STCF b with C = 0", stcf, ones, s, all_but_bit, s},
        {"RES b", res, ones, 0xFF, all_but_bit, 0xFF},
        {"SET b", set, zero, 0x00, bit_only, 0x00},
        {"CHG b of a clear bit", chg, zero, s, bit_only, s},
        {"CHG b of a set bit", chg, ones, s, all_but_bit, s},
        // BIT: Z = NOT bit, H = 1, N = 0; S, V, C and the spare bits kept.
        {"BIT b of a set bit", bit, bit_only, 0xEF, bit_only, 0xBD},
        {"BIT b of a clear bit", bit, all_but_bit, 0xAF, all_but_bit, 0xFD},
        {"BIT b of a set bit clears Z", bit, bit_only, 0x42, bit_only, 0x10},
    };
    for (const BitCase& bc : cases) {
        for (unsigned b = 0; b < 8; ++b) {
            SCOPED_TRACE(std::string(bc.name) + ", b = " + std::to_string(b));
            // Turns a pattern into the byte for the current b: with b = 3, bit_only is 0x08 and
            // all_but_bit is 0xF7. The default branch stands for all_but_bit.
            auto value = [b](Pattern p) -> uint8_t {
                uint8_t mask = static_cast<uint8_t>(1u << b);
                switch (p) {
                case zero: return 0x00;
                case ones: return 0xFF;
                case bit_only: return mask;
                default: return static_cast<uint8_t>(~mask);
                }
            };
            Program p;
            // The operand is (XIX+1) with XIX at 0x5FFF, so the address is right only if the
            // displacement is added. The displacement byte also makes the instruction three bytes
            // long, hence PC = org + 3 below.
            p << bc.op(b, ind(XIX, 1));
            load(p);
            cpu.xix = 0x5FFF;
            low_memory[0x6000] = value(bc.operand);
            set_flags(bc.f_before);
            step();
            EXPECT_EQ(low_memory[0x6000], value(bc.result));
            EXPECT_EQ(low_memory[0x6001], 0);
            EXPECT_EQ(flags(), bc.f_after);
            EXPECT_EQ(cpu.pc, org + 3);
        }
    }
}

// Rows that change a byte write it back even when the value stays the same;
// a byte of the cartridge area shows the write as a refused write.
TEST_F(DestinationTest, ReadModifyWriteRowsAlwaysWriteBack) {
    // The writes field says whether the operation must attempt a write, which is visible only
    // through the status text because the cartridge byte itself cannot change.
    struct WriteCase {
        const char* name;
        Bytes program;
        uint8_t rom_byte;
        uint8_t f_before;
        uint8_t a;
        bool writes;
    };
    // Address 0x200010 corresponds to cart_rom[0x10], below the program at org, so presetting the
    // operand does not disturb the instruction.
    Mem rom = abs24(0x200010);
    const WriteCase cases[] = {
        {"SET of a set bit", set(3, rom), 0xFF, 0, 0, true},
        {"RES of a clear bit", res(3, rom), 0x00, 0, 0, true},
        {"CHG", chg(3, rom), 0x00, 0, 0, true},
        {"STCF b with the bit already equal to C", stcf(3, rom), 0xFF, flag_c, 0, true},
        {"STCF A with A = 0x0B", stcf_a(rom), 0x5A, flag_c, 0x0B, true},
        {"BIT only reads", bit(3, rom), 0xFF, 0, 0, false},
        {"LDCF b only reads", ldcf(3, rom), 0xFF, 0, 0, false},
        {"LDCF A only reads", ldcf_a(rom), 0xFF, 0, 3, false},
        {"ANDCF only reads", andcf(3, rom), 0xFF, flag_c, 0, false},
        {"ORCF only reads", orcf(3, rom), 0xFF, 0, 0, false},
    };
    for (const WriteCase& wc : cases) {
        SCOPED_TRACE(wc.name);
        Program p;
        p << wc.program;
        load(p);
        // Set after load so that the operand, like A and the flags below, holds the row's value
        // when the step begins.
        cart_rom[0x10] = wc.rom_byte;
        reg_a() = wc.a;
        set_flags(wc.f_before);
        step();
        EXPECT_EQ(status(), wc.writes ? "FATAL WRITE MEMORY" : "");
        // Holds for both kinds of row: a read leaves the byte alone and a write is refused. CHG of
        // bit 3 would otherwise turn 0x00 into 0x08.
        EXPECT_EQ(cart_rom[0x10], wc.rom_byte);
        // A refused write does not stop the instruction; PC moves past the prefix, three address
        // bytes and the operation byte.
        EXPECT_EQ(cpu.pc, org + 5);
    }
}

// A failed read supplies 0 and the operation carries on with it: BIT sets Z and H, and LDCF turns
// flags 0x29 into 0x28. SET reads and then writes the same unmapped byte, and the status text ends
// up holding the later report, the refused write.
TEST_F(DestinationTest, UnmappedOperandReadsAsZero) {
    run_all({
        {.name = "BIT 0 of an unmapped byte reads 0", .f_before = 0x28,
         .program = bit(0, abs24(0x400000)), .pc = org + 5, .f_after = 0x28 | flag_z | flag_h,
         .status = "FATAL READ MEMORY"},
        {.name = "LDCF 7 of an unmapped byte loads 0", .f_before = 0x29,
         .program = ldcf(7, abs24(0xA00000)), .pc = org + 5, .f_after = 0x28,
         .status = "FATAL READ MEMORY"},
        {.name = "SET 0 of an unmapped byte ends with the refused write",
         .program = set(0, abs24(0x400000)), .pc = org + 5, .status = "FATAL WRITE MEMORY"},
    });
}

// The jump goes to the decoded address, not to a value read from it. An untaken jump continues
// after the whole instruction, so PC depends on the operand form: org + 2 for a plain register,
// org + 4 for a 16-bit and org + 5 for a 24-bit address. GT is taken when S equals V and Z is
// clear. The sum wraps at 32 bits: 0xFFFFFFF0 + 0x20 gives 0x10.
TEST_F(DestinationTest, Jumps) {
    run_all({
        {.name = "B3 D8: JP T,XHL", .before = {{XHL, 0x201234}}, .program = {0xB3, 0xD8},
         .pc = 0x201234},
        {.name = "B3 D0: JP F,XHL continues", .before = {{XHL, 0x201234}}, .program = {0xB3, 0xD0},
         .pc = org + 2},
        {.name = "JP Z with Z set", .f_before = flag_z, .program = jp(Cond::Z, abs24(0x201000)),
         .pc = 0x201000, .f_after = flag_z},
        {.name = "JP Z with Z clear", .program = jp(Cond::Z, abs24(0x201000)), .pc = org + 5},
        {.name = "JP GT with S = V", .f_before = flag_s | flag_v,
         .program = jp(Cond::GT, abs24(0x201000)), .pc = 0x201000, .f_after = flag_s | flag_v},
        {.name = "JP NC with C set", .f_before = flag_c, .program = jp(Cond::NC, abs16(0x1000)),
         .pc = org + 4, .f_after = flag_c},
        {.name = "JP T,(XIX+d8) jumps to the 32-bit sum", .before = {{XIX, 0xFFFFFFF0}},
         .program = jp(Cond::T, ind(XIX, 0x20)), .pc = 0x10},
        {.name = "JP T,XIX+ jumps to the old value and steps", .before = {{XIX, 0x201000}},
         .program = jp(Cond::T, post_inc(code32(XIX), 4)), .pc = 0x201000,
         .after = {{XIX, 0x201004}}},
    });
}

// A taken call lowers XSP by 4 and stores the address after the complete instruction, so the
// pushed value varies with the operand form, such as org + 3 for XIX+. Untaken calls and returns
// leave XSP alone. A return takes its target from the stack and uses the operand only for its side
// effect: (XIY+) still moves XIY from 0x6000 to 0x6002. The popped value is used at full width, so
// 78 56 34 12 gives PC 0x12345678.
TEST_F(DestinationTest, CallsAndReturns) {
    // The return address as it lies in memory, low byte first: 0x200045 is 45 00 20 00.
    const Bytes ret_org_5 = imm32(org + 5);
    run_all({
        {.name = "CALL T,nnn pushes the next instruction", .program = call(Cond::T, abs24(0x201000)),
         .pc = 0x201000, .after = {{XSP, stack_top - 4}},
         .memory_after = {{stack_top - 4, ret_org_5}}},
        {.name = "CALL F pushes nothing", .program = call(Cond::F, abs24(0x201000)), .pc = org + 5,
         .after = {{XSP, stack_top}}, .memory_after = {{stack_top - 4, {0, 0, 0, 0}}}},
        {.name = "CALL NZ with Z set", .f_before = flag_z, .program = call(Cond::NZ, abs24(0x201000)),
         .pc = org + 5, .after = {{XSP, stack_top}}, .f_after = flag_z},
        {.name = "CALL C,XHL with C set", .before = {{XHL, 0x202000}}, .f_before = flag_c,
         .program = call(Cond::C, ind(XHL)), .pc = 0x202000, .after = {{XSP, stack_top - 4}},
         .memory_after = {{stack_top - 4, imm32(org + 2)}}, .f_after = flag_c},
        {.name = "CALL T,XIX+ pushes, jumps to the old value and steps", .before = {{XIX, 0x201000}},
         .program = call(Cond::T, post_inc(code32(XIX), 2)), .pc = 0x201000,
         .after = {{XIX, 0x201002}, {XSP, stack_top - 4}},
         .memory_after = {{stack_top - 4, imm32(org + 3)}}},
        {.name = "B0 F8: RET T pops four bytes", .before = {{XSP, stack_top - 4}},
         .memory = {{stack_top - 4, {0x78, 0x56, 0x34, 0x12}}}, .program = {0xB0, 0xF8},
         .pc = 0x12345678, .after = {{XSP, stack_top}}},
        {.name = "B0 F6: RET Z with Z clear", .before = {{XSP, stack_top - 4}},
         .memory = {{stack_top - 4, {0x78, 0x56, 0x34, 0x12}}}, .program = {0xB0, 0xF6},
         .pc = org + 2, .after = {{XSP, stack_top - 4}}},
        {.name = "RET NC through (XIX+d8) ignores the address", .before = {{XSP, stack_top - 4}},
         .memory = {{stack_top - 4, imm32(0x201000)}}, .program = ret(Cond::NC, ind(XIX, 4)),
         .pc = 0x201000, .after = {{XSP, stack_top}}},
        {.name = "RET T through (XIY+) still steps", .before = {{XIY, 0x6000}, {XSP, stack_top - 4}},
         .memory = {{stack_top - 4, imm32(0x201000)}}, .program = ret(Cond::T, post_inc(code32(XIY), 2)),
         .pc = 0x201000, .after = {{XIY, 0x6002}, {XSP, stack_top}}},
    });
}

// A taken CALL cc passes its target through bios_call before it pushes and
// jumps: a call of the BIOS entry performs the service selected by RW3.
TEST_F(DestinationTest, TakenCallOfTheBiosEntryRunsTheService) {
    struct BiosCase {
        const char* name;
        Cond cc;
        bool taken;
    };
    // The untaken row is the control: it shows that the service depends on the condition and not
    // merely on decoding the BIOS address.
    const BiosCase cases[] = {{"CALL T", Cond::T, true}, {"CALL F", Cond::F, false}};
    for (const BiosCase& bc : cases) {
        SCOPED_TRACE(bc.name);
        Program p;
        p << call(bc.cc, abs24(bios_entry));
        load(p);
        cpu.xwa[3] = 0x5000;   // RW3 = 0x50 selects the service that sets RA3 = 1
        step();
        // RA3 is the low byte of xwa[3] and starts at 0, so a 1 can come only from the service
        // having run.
        EXPECT_EQ(cpu.xwa[3] & 0xFF, bc.taken ? 1u : 0u);
        // Running the service does not replace the call: PC still arrives at the entry and, as the
        // next check shows, the return address is still pushed.
        EXPECT_EQ(cpu.pc, bc.taken ? bios_entry : org + 5);
        EXPECT_EQ(cpu.xsp, bc.taken ? stack_top - 4 : stack_top);
    }
}

// Every operation byte without a row is reported with PC back on the first
// byte and the gate closed; the (R+) step is still applied, and nothing else
// changes. Every other byte executes without a report.
TEST_F(DestinationTest, NotEmulatedOperationBytes) {
    // Starts all false; mark sets inclusive ranges, so a single byte is given as both ends.
    std::array<bool, 256> not_emulated{};
    auto mark = [&](unsigned from, unsigned to) {
        for (unsigned op = from; op <= to; ++op) not_emulated[op] = true;
    };
    // The gaps between these ranges are the operation bytes with a row, for example 0x16 for the
    // word copy and 0x30 to 0x37 for LDA into a 32-bit register. Adding a row to the destination
    // group means removing its byte here, or the test expects a report that no longer comes.
    mark(0x01, 0x01); mark(0x03, 0x03); mark(0x05, 0x05); mark(0x07, 0x13); mark(0x15, 0x15);
    mark(0x17, 0x1F); mark(0x28, 0x2A); mark(0x2D, 0x2F); mark(0x38, 0x3F); mark(0x48, 0x4F);
    mark(0x58, 0x5F); mark(0x68, 0x7F); mark(0x90, 0x97); mark(0xA8, 0xAF);

    for (unsigned op = 0; op < 256; ++op) {
        char name[64];
        std::snprintf(name, sizeof name, "operation byte %02X", op);
        SCOPED_TRACE(name);
        Program p;
        // The two zero bytes after the operation byte serve as operand for operations that take an
        // immediate or a source address. Shorter operations never reach them, since only one step
        // is made.
        p << mem_op(Group::destination, post_inc(code32(XIX), 4), {static_cast<uint8_t>(op), 0, 0});
        load(p);
        cpu.xix = 0x6000;
        // Opened beforehand so that finding the gate closed afterwards proves that the report
        // closed it.
        cpu.interrupts_enabled = true;
        set_flags(spare_bits);
        step();
        if (!not_emulated[op]) {
            // For emulated bytes just the absence of this report is checked; the other tests cover
            // their results.
            EXPECT_EQ(status().find("NOT EMULATED"), std::string::npos);
            continue;
        }
        char message[64];
        // The message gives the address of the operation byte, org + 2, while cpu.pc itself goes
        // back to org. It shows the prefix F5 and the operation byte and leaves out the register
        // code between them, so byte 0x90 reads "F5 90".
        std::snprintf(message, sizeof message, "> PC=%06X | NOT EMULATED = F5 %02X", org + 2, op);
        EXPECT_EQ(status(), message);
        EXPECT_EQ(cpu.pc, org);
        EXPECT_FALSE(cpu.interrupts_enabled);
        EXPECT_EQ(cpu.xix, 0x6004u);
        EXPECT_EQ(cpu.xsp, stack_top);
        EXPECT_EQ(flags(), spare_bits);
        // The OR is zero only if none of the four bytes at the old operand address was written.
        EXPECT_EQ(low_memory[0x6000] | low_memory[0x6001] | low_memory[0x6002] | low_memory[0x6003], 0);
    }
}

// A (-R) step happens at entry, so it stays applied after a report, and the
// instruction, executed again, lowers the register again.
TEST_F(DestinationTest, NotEmulatedAfterPredecrementKeepsTheStep) {
    Program p;
    // Byte 0x90 lies in a range marked as not emulated in the previous test; here the operand form
    // is (-R), whose prefix is F4.
    p << mem_op(Group::destination, pre_dec(code32(XIY), 2), {0x90});   // XORCF 0,(-XIY)
    load(p);
    cpu.xiy = 0x6004;
    step();
    EXPECT_EQ(cpu.xiy, 0x6002u);
    EXPECT_EQ(cpu.pc, org);
    // PC is back on the first byte, so this step decodes the same instruction again and XIY goes
    // from 0x6002 to 0x6000.
    step();
    EXPECT_EQ(cpu.xiy, 0x6000u);
    // The address is written out as org + 2 with org at 0x200040, so this text has to change if
    // the origin moves.
    EXPECT_EQ(status(), "> PC=200042 | NOT EMULATED = F4 90");
}

}  // namespace
