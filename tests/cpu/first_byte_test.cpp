// The first-byte instructions: where each leaves PC, what it does to the
// stack, SR, the bank and the interrupt gate, and the jumps and calls.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bios/bios.h"
#include "cpu/cpu.h"
#include "tests/support/asm_first_byte.h"
#include "tests/support/machine.h"
#include "tests/support/register_file.h"
#include "timing/timing.h"

using namespace asm900;

namespace {

// Default start of a test program, so expected PCs are written as org plus the instruction length.
// It leaves 0xC0 bytes before the bus page at 0x200100, which keeps the operand bytes of the cases
// built on it in one page.
constexpr uint32_t org = 0x200040;
constexpr uint32_t stack_top = 0x6C00;   // XSP after reset

std::string hex(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "%X", v);
    return text;
}

// One expected value of the machine after the case ran.
struct Expect {
    std::string what;
    // Called after the steps have run, so it reads what the instruction left and not the state at
    // the time the table was built.
    std::function<uint32_t()> read;
    uint32_t value;
};

Expect pc_is(uint32_t v) { return {"PC", [] { return cpu.pc; }, v}; }
Expect xsp_is(uint32_t v) { return {"XSP", [] { return cpu.xsp; }, v}; }
Expect sr_is(uint16_t v) { return {"SR", [] { return uint32_t(cpu.sr); }, v}; }
Expect iff_is(uint8_t v) { return {"IFF", [] { return uint32_t(cpu.iff); }, v}; }
Expect rfp_is(uint8_t v) { return {"RFP", [] { return uint32_t(cpu.rfp); }, v}; }
Expect gate_is(bool open) { return {"gate", [] { return uint32_t(cpu.interrupts_enabled); }, open}; }
// Keeps the register's address, which stays valid because run_cases assigns a new value into the
// same global cpu. The name is copied into a std::string, so it may come from a short-lived one.
Expect reg(const char* name, uint32_t* r, uint32_t v) { return {name, [r] { return *r; }, v}; }
Expect m8(uint32_t a, uint8_t v) { return {"byte " + hex(a), [a] { return uint32_t(mem_read8(a)); }, v}; }
Expect m16(uint32_t a, uint16_t v) { return {"word " + hex(a), [a] { return uint32_t(mem_read16(a)); }, v}; }
Expect m32(uint32_t a, uint32_t v) { return {"long " + hex(a), [a] { return mem_read32(a); }, v}; }

struct Case {
    std::string name;
    std::function<void()> setup;   // after the reset, before the first step
    Program program;
    unsigned steps;
    std::vector<Expect> expect;
};

Program at_org(std::initializer_list<Bytes> instructions) {
    Program p;
    for (const Bytes& i : instructions) p << i;
    return p;
}

// Selects a bank as the bank instructions do.
void use_bank(unsigned b) {
    // The bank number is held twice, in rfp and in bits 8 to 10 of SR, and the two must agree: for
    // bank 2, SR 0xF800 becomes 0xFA00. b should be 0 to 3, the range the bank instructions leave.
    cpu.rfp = static_cast<uint8_t>(b);
    cpu.sr = static_cast<uint16_t>((cpu.sr & ~0x0700) | (b << 8));
    // The maps hold pointers into the registers of the selected bank, so without this call the
    // next instruction would still reach the bank selected before.
    rebuild_bank_maps();
}

// Stores a word low byte first, straight into the memory array and past the bus: 0x1234 at 0x6C00
// becomes 0x34 there and 0x12 at 0x6C01. The address is an unchecked index, so it must lie inside
// low_memory.
void poke16(uint32_t a, uint16_t v) {
    low_memory[a] = static_cast<uint8_t>(v);
    low_memory[a + 1] = static_cast<uint8_t>(v >> 8);
}

void poke32(uint32_t a, uint32_t v) {
    poke16(a, static_cast<uint16_t>(v));
    poke16(a + 2, static_cast<uint16_t>(v >> 16));
}

class FirstByteTest : public MachineTest {
protected:
    // Clears, loads, sets up, steps and checks, in that order. Clearing later would wipe the PC
    // that load leaves at the program, and a setup before load could lose the stack words, flags
    // or bank it prepares. A setup written {} is an empty function and is skipped, since calling
    // it would throw.
    void run_cases(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            cpu = CpuState{};   // no register values left from the case before
            load(c.program);
            if (c.setup) c.setup();
            step(c.steps);
            EXPECT_EQ(status(), "") << "no report and no bus fault";
            for (const Expect& e : c.expect) EXPECT_EQ(e.read(), e.value) << e.what;
        }
    }
};

// ---------------------------------------------------- SR and the gate

TEST_F(FirstByteTest, StatusRegisterAndInterruptMask) {
    // SR holds IFF in bits 12 to 14, the bank in bits 8 and 9 and the flags in the low byte:
    // 0x3255 gives IFF 3, bank 2 and flags 0x55. Popping SR drops bit 10, so 0x77AA is stored as
    // 0x73AA. IFF 0 opens the gate, IFF 7 closes it and the values tried between them leave it
    // alone, which is why IFF 3 appears with both gate states. RETI pops a 4-byte PC and then the
    // SR word, 6 bytes in all.
    run_cases({
        {"PUSH SR", [] { set_flags(0xC5); }, at_org({push_sr()}), 1,
         {pc_is(org + 1), xsp_is(stack_top - 2), m16(stack_top - 2, 0xF8C5)}},
        {"POP SR with IFF 0 opens the gate and selects bank 0", [] { use_bank(2); poke16(stack_top, 0x0000); },
         at_org({pop_sr()}), 1, {pc_is(org + 1), xsp_is(stack_top + 2), sr_is(0x0000), iff_is(0), rfp_is(0), gate_is(true)}},
        {"POP SR of 0xF800 closes the gate", [] { cpu.interrupts_enabled = true; poke16(stack_top, 0xF800); },
         at_org({pop_sr()}), 1, {sr_is(0xF800), iff_is(7), rfp_is(0), gate_is(false)}},
        {"POP SR with IFF 3 keeps an open gate", [] { cpu.interrupts_enabled = true; poke16(stack_top, 0x3255); },
         at_org({pop_sr()}), 1, {sr_is(0x3255), iff_is(3), rfp_is(2), gate_is(true)}},
        {"POP SR with IFF 3 keeps a closed gate", [] { poke16(stack_top, 0x3100); },
         at_org({pop_sr()}), 1, {sr_is(0x3100), iff_is(3), rfp_is(1), gate_is(false)}},
        {"POP SR keeps bits 11 and 15 and the flag byte whole", [] { poke16(stack_top, 0x88FF); },
         at_org({pop_sr()}), 1, {sr_is(0x88FF), iff_is(0), rfp_is(0), gate_is(true)}},
        {"POP SR keeps two bank bits", [] { poke16(stack_top, 0x77AA); },
         at_org({pop_sr()}), 1, {sr_is(0x73AA), iff_is(7), rfp_is(3)}},
        {"POP SR bank 6 becomes bank 2", [] { poke16(stack_top, 0x0600); },
         at_org({pop_sr()}), 1, {sr_is(0x0200), rfp_is(2)}},
        {"POP SR rebuilds the bank maps", [] { poke16(stack_top, 0x7200); },
         at_org({pop_sr(), ld(A, 0x5A)}), 2, {reg("XWA2", &cpu.xwa[2], 0x5A), reg("XWA0", &cpu.xwa[0], 0)}},
        {"RETI", [] { cpu.xsp = 0x6000; cpu.interrupts_enabled = true; poke32(0x6000, 0x00201234); poke16(0x6004, 0x2155); },
         at_org({reti()}), 1, {pc_is(0x201234), xsp_is(0x6006), sr_is(0x2155), iff_is(2), rfp_is(1), gate_is(true)}},
        {"RETI to a handler's caller with IFF 0 opens the gate",
         [] { poke32(stack_top, 0x00200100); poke16(stack_top + 4, 0x0000); },
         at_org({reti()}), 1, {pc_is(0x200100), xsp_is(stack_top + 6), gate_is(true), iff_is(0)}},
        {"RETI keeps two bank bits", [] { poke32(stack_top, 0x00200100); poke16(stack_top + 4, 0x7744); },
         at_org({reti()}), 1, {sr_is(0x7344), rfp_is(3)}},
        {"RETI rebuilds the bank maps", [] { poke32(stack_top, org + 1); poke16(stack_top + 4, 0x7300); },
         at_org({reti(), ld(A, 0x66)}), 2, {reg("XWA3", &cpu.xwa[3], 0x66), reg("XWA0", &cpu.xwa[0], 0)}},
    });
}

// EI takes its level from the low three bits of the operand and puts it in bits 12 to 14 of SR: 9
// acts as 1, giving 0x8800 + 0x1000 = 0x9800. The gate follows the same rule as for POP SR. Bank
// and flags stay, so bank 2 with flags 0x5A ends as 0x8A5A.
TEST_F(FirstByteTest, EnableInterrupts) {
    // The gate is closed after load, so the rows that expect an open gate to be kept have to open
    // it first.
    auto open = [] { cpu.interrupts_enabled = true; };
    run_cases({
        {"EI 0 opens the gate", {}, at_org({ei(0)}), 1, {pc_is(org + 2), sr_is(0x8800), iff_is(0), gate_is(true)}},
        {"EI 7 closes the gate", [] { cpu.sr = 0x8800; cpu.iff = 0; cpu.interrupts_enabled = true; },
         at_org({ei(7)}), 1, {sr_is(0xF800), iff_is(7), gate_is(false)}},
        {"EI 3 keeps an open gate", open, at_org({ei(3)}), 1, {sr_is(0xB800), iff_is(3), gate_is(true)}},
        {"EI 3 keeps a closed gate", {}, at_org({ei(3)}), 1, {sr_is(0xB800), iff_is(3), gate_is(false)}},
        {"EI 9 acts as EI 1", open, at_org({ei(9)}), 1, {pc_is(org + 2), sr_is(0x9800), iff_is(1), gate_is(true)}},
        {"EI 8 acts as EI 0", {}, at_org({ei(8)}), 1, {sr_is(0x8800), iff_is(0), gate_is(true)}},
        {"EI 0xFF acts as EI 7", open, at_org({ei(0xFF)}), 1, {sr_is(0xF800), iff_is(7), gate_is(false)}},
        {"EI keeps the bank and the flags", [] { use_bank(2); set_flags(0x5A); },
         at_org({ei(0)}), 1, {sr_is(0x8A5A), rfp_is(2)}},
    });
}

// ------------------------------------------------- loads and stack bytes

TEST_F(FirstByteTest, ImmediateStoresAndPushes) {
    // The address operand is one byte, but a word store does not wrap at its end: 0x1234 at 0xFF
    // puts 0x34 at 0xFF and 0x12 at 0x100. Byte pushes and pops move XSP by 1, not 2. The upper
    // bytes of XWA1 are filled so that POP A is seen to replace the low byte alone, 0x12345600
    // becoming 0x1234565C.
    run_cases({
        {"LD (n),n", {}, at_org({ld_n(0x80, 0x5A)}), 1, {pc_is(org + 3), m8(0x80, 0x5A)}},
        {"LD (n),n at 0xFF stays below 0x100", {}, at_org({ld_n(0xFF, 0xA5)}), 1,
         {pc_is(org + 3), m8(0xFF, 0xA5), m8(0x100, 0)}},
        {"LDW (n),nn", {}, at_org({ldw_n(0x10, 0xBEEF)}), 1, {pc_is(org + 4), m16(0x10, 0xBEEF)}},
        {"LDW (n),nn at 0xFF", {}, at_org({ldw_n(0xFF, 0x1234)}), 1, {m8(0xFF, 0x34), m8(0x100, 0x12)}},
        {"PUSH n", {}, at_org({push_n(0xA5)}), 1, {pc_is(org + 2), xsp_is(stack_top - 1), m8(stack_top - 1, 0xA5)}},
        {"PUSHW nn", {}, at_org({pushw(0x1234)}), 1, {pc_is(org + 3), xsp_is(stack_top - 2), m16(stack_top - 2, 0x1234)}},
        {"PUSH A of the current bank", [] { use_bank(1); cpu.xwa[1] = 0x123456AB; },
         at_org({push_a()}), 1, {pc_is(org + 1), xsp_is(stack_top - 1), m8(stack_top - 1, 0xAB)}},
        {"POP A into the current bank", [] { use_bank(1); cpu.xwa[1] = 0x12345600; low_memory[stack_top] = 0x5C; },
         at_org({pop_a()}), 1, {pc_is(org + 1), xsp_is(stack_top + 1), reg("XWA1", &cpu.xwa[1], 0x1234565C),
                                 reg("XWA0", &cpu.xwa[0], 0)}},
        {"PUSH F", [] { set_flags(0xD7); }, at_org({push_f()}), 1, {pc_is(org + 1), m8(stack_top - 1, 0xD7)}},
        {"POP F replaces all eight bits", [] { use_bank(2); set_flags(0xD7); low_memory[stack_top] = 0x28; },
         at_org({pop_f()}), 1, {pc_is(org + 1), xsp_is(stack_top + 1), sr_is(0xFA28)}},
    });
}

// --------------------------------------------------- flags and banks

TEST_F(FirstByteTest, CarryFlagInstructions) {
    struct Row {
        const char* name;
        Bytes instruction;
        uint8_t before, after;
    };
    // RCF and SCF clear H and N besides writing C, so 0xFF becomes 0xEC and 0xED. CCF and ZCF
    // clear N but keep H, and ZCF loads C with the inverse of Z: from 0x13, where Z is clear, H
    // stays, N goes and C is 1, which gives 0x11.
    const Row rows[] = {
        {"RCF", rcf(), 0xFF, 0xEC},  {"RCF from 0", rcf(), 0x00, 0x00},
        {"SCF", scf(), 0x00, 0x01},  {"SCF clears H and N", scf(), 0xFF, 0xED},
        {"CCF sets C", ccf(), 0x00, 0x01}, {"CCF clears C, keeps H", ccf(), 0xFF, 0xFC},
        {"ZCF with Z", zcf(), 0xFF, 0xFC}, {"ZCF without Z", zcf(), 0x00, 0x01},
        {"ZCF keeps H", zcf(), 0x13, 0x11},
    };
    std::vector<Case> cases;
    for (const Row& r : rows)
        cases.push_back({r.name, [f = r.before] { set_flags(f); }, at_org({r.instruction}), 1,
                         {pc_is(org + 1), sr_is(static_cast<uint16_t>(0xF800 | r.after))}});
    run_cases(cases);
}

// Each row runs three steps: the bank change, LD A,n and LD XBC,nnnn. The two loads show that byte
// and long register names already resolve to the new bank, not only that the bank number changed.
TEST_F(FirstByteTest, BankChanges) {
    struct Row {
        const char* name;
        unsigned from;
        Bytes instruction;
        unsigned to;
    };
    // The bank number wraps modulo 4 in both directions, and LDF uses the low two bits of its
    // operand: 6 is binary 110 and selects bank 2. The flags 0xA5 must come through unchanged.
    const Row rows[] = {
        {"INCF 0 to 1", 0, incf(), 1},   {"INCF 3 to 0", 3, incf(), 0},
        {"DECF 0 to 3", 0, decf(), 3},   {"DECF 2 to 1", 2, decf(), 1},
        {"LDF 6 is bank 2", 0, ldf(6), 2}, {"LDF 1", 3, ldf(1), 1},
        {"LDF 0xFF is bank 3", 1, ldf(0xFF), 3},
    };
    std::vector<Case> cases;
    for (const Row& r : rows) {
        uint32_t next = org + static_cast<uint32_t>(r.instruction.size());
        cases.push_back(
            {r.name, [from = r.from] { use_bank(from); set_flags(0xA5); }, at_org({r.instruction, ld(A, 0x77), ld(XBC, 0x0BC0)}),
             3,
             {pc_is(next + 2 + 5), rfp_is(static_cast<uint8_t>(r.to)), sr_is(static_cast<uint16_t>(0xF8A5 | (r.to << 8))),
              reg("A of the new bank", &cpu.xwa[r.to], 0x77), reg("XBC of the new bank", &cpu.xbc[r.to], 0x0BC0)}});
    }
    run_cases(cases);
}

// The previous-bank codes follow the bank as well.
TEST_F(FirstByteTest, BankChangeMovesThePreviousBank) {
    Program p;
    p << incf();
    load(p);
    step();
    // Stops the test if the bank is wrong, as the two pointer checks below assume bank 1.
    ASSERT_EQ(cpu.rfp, 1);
    // In the map 0xD1 is byte 1 of the previous bank's XWA and 0xE1 byte 1 of the current one's.
    // Addresses are compared, so the result does not depend on what the registers contain.
    EXPECT_EQ(maps.byte_map[0xD1], reinterpret_cast<uint8_t*>(&cpu.xwa[0]) + 1);
    EXPECT_EQ(maps.byte_map[0xE1], reinterpret_cast<uint8_t*>(&cpu.xwa[1]) + 1);
}

// ------------------------------------------------------------ registers

// The registers of a bank by their 3-bit number, and a distinct value in
// each so that a wrong register or a wrong half shows.
uint32_t& long_register(unsigned bank, unsigned r) {
    // Registers 4 to 7 are shared by the banks, so the bank argument has no effect for them. r
    // must stay below 8, because r - 4 indexes this table of four without a check.
    static uint32_t* const index[4] = {&cpu.xix, &cpu.xiy, &cpu.xiz, &cpu.xsp};
    switch (r) {
    case 0: return cpu.xwa[bank];
    case 1: return cpu.xbc[bank];
    case 2: return cpu.xde[bank];
    case 3: return cpu.xhl[bank];
    default: return *index[r - 4];
    }
}

const char* const long_names[8] = {"XWA", "XBC", "XDE", "XHL", "XIX", "XIY", "XIZ", "XSP"};
// Two names for each of the four banked registers, high byte first: r / 2 finds the register, and
// an even r is its bits 8 to 15.
const char* const byte_names[8] = {"W", "A", "B", "C", "D", "E", "H", "L"};
constexpr unsigned bank = 1;   // a bank other than the reset's, to show the current bank is used

// XSP keeps the stack in RAM: the bus uses only the low 24 bits.
uint32_t start_value(unsigned r) { return r == 7 ? 0xA5006C00 : 0xA1B2C3D0u + 0x01010101u * r; }

// Register 4, for example, gets 0xA1B2C3D0 + 0x04040404 = 0xA5B6C7D4. XSP is overwritten too, so a
// setup that needs another stack address has to set it after this call.
void fill_bank_registers() {
    use_bank(bank);
    for (unsigned r = 0; r < 8; ++r) long_register(bank, r) = start_value(r);
}

TEST_F(FirstByteTest, ByteRegisterLoads) {
    std::vector<Case> cases;
    for (unsigned r = 0; r < 8; ++r) {
        // W A B C D E H L are bytes 1 and 0 of XWA, XBC, XDE, XHL.
        unsigned j = r % 2 == 0 ? 1 : 0;
        // Clears byte j of the start value and puts 0x5A there. For B, r is 2: the register is
        // XBC, which starts as 0xA2B3C4D1, j is 1, and the result is 0xA2B35AD1.
        uint32_t expected = (start_value(r / 2) & ~(0xFFu << (8 * j))) | (0x5Au << (8 * j));
        cases.push_back({std::string("LD ") + byte_names[r] + ",n", fill_bank_registers,
                         at_org({ld(static_cast<R8>(r), 0x5A)}), 1,
                         {pc_is(org + 2), reg(long_names[r / 2], &long_register(bank, r / 2), expected),
                          reg("XWA0", &cpu.xwa[0], 0)}});
    }
    run_cases(cases);
}

TEST_F(FirstByteTest, WordAndLongRegisterRows) {
    std::vector<Case> cases;
    for (unsigned r = 0; r < 8; ++r) {
        std::string name = long_names[r];
        std::string word = name.substr(1);
        uint32_t& x = long_register(bank, r);
        uint32_t v = start_value(r);
        // Returns a setup function that captures value and size by copy, because they are gone
        // when run_cases calls it. XSP is set to stack_top after the fill, so the value is poked
        // where the pop will read it.
        auto fill_and_poke = [](uint32_t value, unsigned size) {
            return [value, size] {
                fill_bank_registers();
                cpu.xsp = stack_top;
                if (size == 2) poke16(stack_top, static_cast<uint16_t>(value));
                else poke32(stack_top, value);
            };
        };
        // POP SP needs its own expected value: the setup has put 0x00006C00 in XSP, so the high
        // half that is kept is 0 and not that of the start value.
        bool sp = r == 7;
        // XSP keeps its high byte and becomes 0xA5006BFE, while the word is found at 0x6BFE. For r
        // = 7 the word on the stack is SP from before the push, 0x6C00.
        cases.push_back({"PUSH " + word, fill_bank_registers, at_org({push(static_cast<R16>(r))}), 1,
                         {pc_is(org + 1), xsp_is(start_value(7) - 2),
                          m16(0x6BFE, static_cast<uint16_t>(v))}});
        cases.push_back({"LD " + word + ",nn keeps the high half", fill_bank_registers,
                         at_org({ld(static_cast<R16>(r), 0xBEEF)}), 1,
                         {pc_is(org + 3), reg(name.c_str(), &x, (v & 0xFFFF0000) | 0xBEEF)}});
        cases.push_back({"PUSH " + name, fill_bank_registers, at_org({push(static_cast<R32>(r))}), 1,
                         {pc_is(org + 1), xsp_is(start_value(7) - 4), m32(0x6BFC, v)}});
        cases.push_back({"LD " + name + ",nnnn", fill_bank_registers, at_org({ld(static_cast<R32>(r), 0xCAFEF00D)}), 1,
                         {pc_is(org + 5), reg(name.c_str(), &x, 0xCAFEF00D)}});
        cases.push_back({"POP " + word + " keeps the high half", fill_and_poke(0x1234, 2), at_org({pop(static_cast<R16>(r))}),
                         1,
                         {pc_is(org + 1), reg(name.c_str(), &x, sp ? 0x00001234 : (v & 0xFFFF0000) | 0x1234)}});
        cases.push_back({"POP " + name, fill_and_poke(0x89ABCDEF, 4), at_org({pop(static_cast<R32>(r))}), 1,
                         {pc_is(org + 1), reg(name.c_str(), &x, 0x89ABCDEF)}});
        // For XSP the popped value is itself the new stack pointer, so there is no separate XSP to
        // expect.
        if (!sp) {
            // back() is the POP of the long just added, and the entry before it is the POP of the
            // word. This relies on the order of the push_back calls above; a case added after them
            // would receive the wrong expectation.
            cases.back().expect.push_back(xsp_is(stack_top + 4));
            cases[cases.size() - 2].expect.push_back(xsp_is(stack_top + 2));
        }
    }
    // XSP as stack pointer and operand at once.
    cases.push_back({"PUSH SP pushes SP from before the push", [] { cpu.xsp = 0x00016000; },
                     at_org({push(SP)}), 1, {xsp_is(0x00015FFE), m16(0x15FFE, 0x6000)}});
    cases.push_back({"PUSH XSP pushes XSP from before the push", [] { cpu.xsp = 0x6000; },
                     at_org({push(XSP)}), 1, {xsp_is(0x5FFC), m32(0x5FFC, 0x6000)}});
    // The pop first raises XSP from 0xFFFE to 0x10000 and then replaces the low half, giving
    // 0x11234. With the two steps swapped the high half would stay 0.
    cases.push_back({"POP SP replaces SP after the pop raised XSP", [] { cpu.xsp = 0xFFFE; poke16(0xFFFE, 0x1234); },
                     at_org({pop(SP)}), 1, {xsp_is(0x00011234)}});
    // The popped value wins over the increment: the result is 0x5000, neither 0x6004 nor 0x5004.
    cases.push_back({"POP XSP takes the popped value", [] { cpu.xsp = 0x6000; poke32(0x6000, 0x00005000); },
                     at_org({pop(XSP)}), 1, {xsp_is(0x5000)}});
    // A stack access split by a page end goes byte by byte, a call: the same
    // value, and PC past the first byte.
    cases.push_back({"PUSH IX split by a page end", [] { fill_bank_registers(); cpu.xsp = 0x6101; },
                     at_org({push(IX)}), 1,
                     {pc_is(org + 1), xsp_is(0x60FF), m16(0x60FF, static_cast<uint16_t>(start_value(4)))}});
    cases.push_back({"PUSH XIX split by a page end", [] { fill_bank_registers(); cpu.xsp = 0x6102; },
                     at_org({push(XIX)}), 1, {pc_is(org + 1), xsp_is(0x60FE), m32(0x60FE, start_value(4))}});
    cases.push_back({"POP IX split by a page end", [] { cpu.xsp = 0x60FF; poke16(0x60FF, 0x1234); },
                     at_org({pop(IX)}), 1, {pc_is(org + 1), xsp_is(0x6101), reg("XIX", &cpu.xix, 0x1234)}});
    cases.push_back({"POP XIX split by a page end", [] { cpu.xsp = 0x60FE; poke32(0x60FE, 0x89ABCDEF); },
                     at_org({pop(XIX)}), 1, {pc_is(org + 1), xsp_is(0x6102), reg("XIX", &cpu.xix, 0x89ABCDEF)}});
    run_cases(cases);
}

// -------------------------------------------------- jumps, calls, returns

TEST_F(FirstByteTest, JumpsCallsAndReturns) {
    // Builds a CALL to org + 0x10, NOPs up to that address and a RETD there, so two steps run the
    // call and its return. RETD pops the return address and then adds dd to XSP, which is why dd =
    // 4 ends at stack_top + 4.
    auto call_then_retd = [](int16_t dd) {
        Program p;
        p << call24(org + 0x10);
        while (p.here() < org + 0x10) p << nop();
        p << retd(dd);
        return p;
    };

    // A call pushes the address after itself as a long: org + 3 for the 3-byte forms, org + 4 for
    // CALL nnn. CALR counts from that same address, so -3 leads back to the CALR itself. The
    // 16-bit targets are zero-extended, so 0xFFFF does not become 0xFFFFFF. The call to the BIOS
    // entry takes two steps, the CALL and the RET that stands at the entry.
    run_cases({
        {"JP nn", {}, at_org({jp16(0x1234)}), 1, {pc_is(0x1234), xsp_is(stack_top)}},
        {"JP nn is zero-extended", {}, at_org({jp16(0xFFFF)}), 1, {pc_is(0xFFFF)}},
        {"JP nnn", {}, at_org({jp24(0x212345)}), 1, {pc_is(0x212345)}},
        {"CALL nn", {}, at_org({call16(0x4000)}), 1, {pc_is(0x4000), xsp_is(stack_top - 4), m32(stack_top - 4, org + 3)}},
        {"CALL nn is zero-extended", {}, at_org({call16(0x8000)}), 1, {pc_is(0x8000)}},
        {"CALL nnn", {}, at_org({call24(0x212345)}), 1, {pc_is(0x212345), xsp_is(stack_top - 4), m32(stack_top - 4, org + 4)}},
        {"CALR dd", {}, at_org({calr(0x100)}), 1, {pc_is(org + 3 + 0x100), m32(stack_top - 4, org + 3)}},
        {"CALR 0 calls the next instruction", {}, at_org({calr(0)}), 1, {pc_is(org + 3), xsp_is(stack_top - 4), m32(stack_top - 4, org + 3)}},
        {"CALR backwards to itself", {}, at_org({calr(-3)}), 1, {pc_is(org), m32(stack_top - 4, org + 3)}},
        {"RET", [] { cpu.xsp = 0x6000; poke32(0x6000, 0x00212345); }, at_org({ret()}), 1, {pc_is(0x212345), xsp_is(0x6004)}},
        {"RETD 4 after a CALL", {}, call_then_retd(4), 2, {pc_is(org + 4), xsp_is(stack_top + 4)}},
        {"RETD -6 after a CALL", {}, call_then_retd(-6), 2, {pc_is(org + 4), xsp_is(stack_top - 6)}},
        {"CALL of the BIOS entry returns through its RET", {}, at_org({call24(0xFF0000)}), 2, {pc_is(org + 4), xsp_is(stack_top)}},
        {"CALR to the BIOS entry runs the service named by RW3",
         [] {
             // Placed 0x100 above the entry, the 3-byte CALR ends at 0x103, so a displacement of
             // -0x103 leads to the entry.
             Bytes code = calr(-0x103);
             std::copy(code.begin(), code.end(), bios_rom + 0x100);
             cpu.pc = bios_entry + 0x100;
             // One step is enough to see RA3 set: the service has run by the time PC stands at the
             // entry, before the RET there is stepped.
             cpu.xwa[3] = 0x5000;   // RW3 = 0x50 sets RA3
         },
         at_org({nop()}), 1, {pc_is(bios_entry), m32(stack_top - 4, bios_entry + 0x103), reg("XWA3", &cpu.xwa[3], 0x5001)}},
    });
}

// Displacements are signed and count from the end of the instruction, 2 bytes for JR and 3 for
// JRL, so -2 and -3 jump to the instruction itself. A condition that fails leaves PC at that end.
// The last two rows are the ends of the 16-bit range and land at 0x1F8043 and 0x208042.
TEST_F(FirstByteTest, RelativeJumps) {
    run_cases({
        {"JR T,-2 jumps to itself", {}, at_org({jr(Cond::T, -2)}), 1, {pc_is(org)}},
        {"JR NZ with Z set falls through", [] { set_flags(flag_z); }, at_org({jr(Cond::NZ, 0x10)}), 1, {pc_is(org + 2)}},
        {"JR NZ with Z clear", {}, at_org({jr(Cond::NZ, 0x10)}), 1, {pc_is(org + 2 + 0x10)}},
        {"JR C,-128", [] { set_flags(flag_c); }, at_org({jr(Cond::C, -128)}), 1, {pc_is(org + 2 - 128)}},
        {"JR LT with S and not V", [] { set_flags(flag_s); }, at_org({jr(Cond::LT, 4)}), 1, {pc_is(org + 6)}},
        {"JR LT with S and V falls through", [] { set_flags(flag_s | flag_v); }, at_org({jr(Cond::LT, 4)}), 1, {pc_is(org + 2)}},
        {"JRL C with C set", [] { set_flags(flag_c); }, at_org({jrl(Cond::C, 0x100)}), 1, {pc_is(org + 3 + 0x100)}},
        {"JRL NC with C set falls through", [] { set_flags(flag_c); }, at_org({jrl(Cond::NC, 0x100)}), 1, {pc_is(org + 3)}},
        {"JRL T,-3 jumps to itself", {}, at_org({jrl(Cond::T, -3)}), 1, {pc_is(org)}},
        {"JRL T,-0x8000", {}, at_org({jrl(Cond::T, -0x8000)}), 1, {pc_is(org + 3 - 0x8000)}},
        {"JRL T,0x7FFF", {}, at_org({jrl(Cond::T, 0x7FFF)}), 1, {pc_is(org + 3 + 0x7FFF)}},
    });
}

// The bytes after the first byte in the next 256-byte page of the bus, or
// split between two pages: each row reads them the slow way there and
// lands where it does with all of them in one page.
TEST_F(FirstByteTest, OperandBytesInTheNextPage) {
    // The first address of the next page, not the last of this one: code placed at page_end - 1
    // has its first byte alone in the old page.
    constexpr uint32_t page_end = 0x200100;
    auto at = [](uint32_t address, const Bytes& code) {
        Program p(address);
        p << code;
        return p;
    };
    // The number subtracted from page_end is how many bytes lie before the boundary. JRL T,dd at
    // page_end - 2 has the low half of dd before it and the high half after it; the instruction
    // ends at page_end + 1, from which -0x100 is counted.
    run_cases({
        {"JR T,d with d in the next page", {}, at(page_end - 1, jr(Cond::T, 0x10)), 1, {pc_is(page_end + 1 + 0x10)}},
        {"JR NC,d with C set, d in the next page", [] { set_flags(flag_c); }, at(page_end - 1, jr(Cond::NC, 0x10)), 1,
         {pc_is(page_end + 1)}},
        {"JRL T,dd split", {}, at(page_end - 2, jrl(Cond::T, -0x100)), 1, {pc_is(page_end + 1 - 0x100)}},
        {"JRL T,dd in the next page", {}, at(page_end - 1, jrl(Cond::T, 0x200)), 1, {pc_is(page_end + 2 + 0x200)}},
        {"LD A,n with n in the next page", {}, at(page_end - 1, ld(A, 0x5A)), 1,
         {pc_is(page_end + 1), reg("XWA0", &cpu.xwa[0], 0x5A)}},
        {"LD DE,nn split", {}, at(page_end - 2, ld(DE, 0xBEEF)), 1, {pc_is(page_end + 1), reg("XDE0", &cpu.xde[0], 0xBEEF)}},
        {"LD XIX,nnnn split after two bytes", {}, at(page_end - 3, ld(XIX, 0xCAFEF00D)), 1,
         {pc_is(page_end + 2), reg("XIX", &cpu.xix, 0xCAFEF00D)}},
        {"LD XIX,nnnn in the next page", {}, at(page_end - 1, ld(XIX, 0xCAFEF00D)), 1,
         {pc_is(page_end + 4), reg("XIX", &cpu.xix, 0xCAFEF00D)}},
        {"JP nn split", {}, at(page_end - 2, jp16(0x1234)), 1, {pc_is(0x1234)}},
        {"JP nnn split", {}, at(page_end - 3, jp24(0x212345)), 1, {pc_is(0x212345)}},
        {"CALL nnn split", {}, at(page_end - 2, call24(0x212345)), 1,
         {pc_is(0x212345), xsp_is(stack_top - 4), m32(stack_top - 4, page_end + 2)}},
        {"CALR dd in the next page", {}, at(page_end - 1, calr(0x100)), 1,
         {pc_is(page_end + 2 + 0x100), m32(stack_top - 4, page_end + 2)}},
    });
}

// Every condition code in the low nibble, with all flags clear and all set.
TEST_F(FirstByteTest, RelativeJumpsTestTheirConditionCode) {
    //                          -  LT LE ULE OV MI Z  C  T  GE GT UGT NOV PL NZ NC
    const bool with_none[16] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1};
    // In both arrays the second half is the inverse of the first, as code cc + 8 negates code cc.
    // With all flags set LT fails, because S equals V, and GE holds.
    const bool with_all[16] = {0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0};
    std::vector<Case> cases;
    for (unsigned cc = 1; cc < 16; ++cc) {
        for (uint8_t f : {uint8_t(0x00), uint8_t(0xFF)}) {
            bool taken = f == 0 ? with_none[cc] : with_all[cc];
            std::string name = "cc " + std::to_string(cc) + " flags " + hex(f);
            cases.push_back({"JR " + name, [f] { set_flags(f); }, at_org({jr(static_cast<Cond>(cc), 0x20)}), 1,
                             {pc_is(org + 2 + (taken ? 0x20 : 0))}});
            cases.push_back({"JRL " + name, [f] { set_flags(f); }, at_org({jrl(static_cast<Cond>(cc), 0x200)}), 1,
                             {pc_is(org + 3 + (taken ? 0x200 : 0))}});
        }
    }
    run_cases(cases);
}

// Every row of the executor that pushes or pops gives the same registers,
// SR, PC, report and stack bytes with its stack slot where the bus reaches
// it through the slow handler or byte by byte as in one plain page: 0x6101
// splits a pushed word or long by a page end and 0x60FF a popped one, the
// joypad page is read slowly (written plainly) and the I/O page written
// slowly (read plainly). XSP is compared as its distance from where it
// started, and the PC the row hands back with cpu.pc.
TEST_F(FirstByteTest, EveryStackRowGivesTheSameThroughTheSlowWays) {
    const std::vector<std::pair<std::string, Bytes>> rows = {
        {"PUSH SR", push_sr()}, {"POP SR", pop_sr()}, {"RETI", reti()}, {"PUSH n", push_n(0xA5)},
        {"PUSHW nn", pushw(0xBEEF)}, {"RET", ret()}, {"RETD dd", retd(-6)}, {"PUSH A", push_a()},
        {"POP A", pop_a()}, {"PUSH F", push_f()}, {"POP F", pop_f()}, {"CALL nn", call16(0x4000)},
        {"CALL nnn", call24(0x212345)}, {"CALR dd", calr(0x100)}, {"PUSH BC", push(BC)}, {"PUSH IY", push(IY)},
        {"PUSH XDE", push(XDE)}, {"PUSH XIZ", push(XIZ)}, {"POP HL", pop(HL)}, {"POP IX", pop(IX)},
        {"POP XWA", pop(XWA)}, {"POP XIY", pop(XIY)},
    };
    struct Outcome {
        std::vector<uint32_t> registers;
        uint32_t xsp_moved, pc, sr;
        std::string status;
        std::vector<uint8_t> stack;
    };
    auto run_at = [&](const Bytes& code, uint32_t base) {
        load(at_org({code}));
        regfile::fill_registers(0);
        // Set after fill_registers so that the fill cannot replace it.
        cpu.xsp = base;
        // Covers 8 bytes on each side of base, enough for the largest push here, 4 bytes, and the
        // largest pop, the 6 of RETI. As 0x17 is odd, the 16 bytes all differ, so a byte read or
        // stored in the wrong place shows.
        for (uint32_t i = 0; i < 16; ++i) low_memory[base - 8 + i] = static_cast<uint8_t>(0x31 + 0x17 * i);
        set_flags(0x55);
        scanline_tick();
        // Called directly instead of through step, since the PC it returns is part of what is
        // compared.
        uint32_t returned = execute_ticked_instruction_at(cpu.pc);
        EXPECT_EQ(returned, cpu.pc) << "the PC handed back";
        Outcome o{regfile::snapshot(), cpu.xsp - base, cpu.pc, cpu.sr, status(), {}};
        // The absolute XSP differs between bases and would make equal outcomes look different.
        o.registers[regfile::index_of(&cpu.xsp)] = 0;   // compared as xsp_moved
        o.stack.assign(low_memory + base - 8, low_memory + base + 8);
        return o;
    };
    for (const auto& [name, code] : rows) {
        // The reference run: the 8 bytes below 0x6C00 and the 8 bytes from it upward each lie
        // within one page.
        Outcome expected = run_at(code, stack_top);
        for (uint32_t base : {0x6101u, 0x60FFu, 0x6F40u, 0x00F8u}) {
            SCOPED_TRACE(name + " with XSP at " + hex(base));
            Outcome o = run_at(code, base);
            EXPECT_EQ(o.registers, expected.registers);
            EXPECT_EQ(o.xsp_moved, expected.xsp_moved);
            EXPECT_EQ(o.pc, expected.pc);
            EXPECT_EQ(o.sr, expected.sr);
            EXPECT_EQ(o.status, expected.status);
            EXPECT_EQ(o.stack, expected.stack);
        }
    }
}

TEST_F(FirstByteTest, SoftwareInterruptOne) {
    // Places v in bits 8 to 15 of XWA3, between fixed bytes that must survive: for 5 the register
    // is 0x11220533.
    auto rw3 = [](uint8_t v) { return [v] { cpu.xwa[3] = 0x11220033u | (uint32_t(v) << 8); }; };
    // In these rows RW3 comes back multiplied by 4 and cut to a byte: 5 gives 0x14, and 0x41 gives
    // 0x104 and so 4. Bank 3 is used even with bank 1 selected. The push is the 4-byte return
    // address alone, so the RET at the entry leads back to org + 1 with SR unchanged.
    run_cases({
        {"SWI 1 with RW3 = 5", rw3(5), at_org({swi(1)}), 1,
         {pc_is(0xFF0000), xsp_is(stack_top - 4), m32(stack_top - 4, org + 1), reg("XWA3", &cpu.xwa[3], 0x11221433)}},
        {"SWI 1 with RW3 = 0x40 wraps to 0", rw3(0x40), at_org({swi(1)}), 1, {reg("XWA3", &cpu.xwa[3], 0x11220033)}},
        {"SWI 1 with RW3 = 0x41", rw3(0x41), at_org({swi(1)}), 1, {reg("XWA3", &cpu.xwa[3], 0x11220433)}},
        {"SWI 1 uses bank 3 from any bank", [] { use_bank(1); cpu.xwa[1] = 0x0200; cpu.xwa[3] = 0x0300; },
         at_org({swi(1)}), 1, {reg("XWA3", &cpu.xwa[3], 0x0C00), reg("XWA1", &cpu.xwa[1], 0x0200)}},
        {"SWI 1 pushes no SR and returns through the BIOS entry", [] { set_flags(0x55); },
         at_org({swi(1)}), 2, {pc_is(org + 1), xsp_is(stack_top), sr_is(0xF855)}},
    });
}

}  // namespace
