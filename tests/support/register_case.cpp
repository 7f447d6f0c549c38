/*
 * Runs one instruction against a picture of the registers taken just before it. prepare sets up
 * the machine and returns the snapshot, run patches the expected changes into it and compares
 * after a single step, and expect_not_emulated compares with it unpatched. Each case goes through
 * prepare again, which loads and fills everything anew.
 */
#include "tests/support/register_case.h"

#include <cstdio>
#include <string>

#include "cpu/cpu.h"

namespace regtest {

using regfile::expect_registers;
using regfile::fill_registers;
using regfile::registers;
using regfile::snapshot;

namespace {

// Codes that differ only in their low two bits share an entry: 0xE4 to 0xE7 all give 0x39.
// Current-bank codes need the bank selected first.
size_t index_of(Code32 code) { return regfile::index_of(maps.long_map[code.value >> 2]); }

}  // namespace

std::vector<uint32_t> RegisterTest::prepare(const Bytes& program, unsigned bank,
                                            const std::vector<RegValue>& before, uint8_t f) {
    asm900::Program p;
    p << program;
    load(p);
    fill_registers(bank);
    auto regs = registers();
    for (const RegValue& r : before) *regs[index_of(r.reg)] = r.value;
    set_flags(f);
    cpu.interrupts_enabled = true;
    return snapshot();
}

void RegisterTest::run(const Case& c) {
    SCOPED_TRACE(c.name);
    std::vector<uint32_t> expected = prepare(c.program, c.bank, c.before, c.f);
    // This has to follow prepare, because load clears memory.
    for (const MemBytes& m : c.memory) poke(m.address, m.bytes);
    uint16_t high_sr = cpu.sr & 0xFF00;
    for (const RegValue& r : c.after) expected[index_of(r.reg)] = r.value;

    step();

    EXPECT_EQ(status(), "");
    EXPECT_EQ(cpu.pc, origin + static_cast<uint32_t>(c.pc));
    expect_registers(expected);
    EXPECT_EQ(flags(), c.f_after) << std::hex << "F is 0x" << unsigned(flags()) << ", expected 0x"
                                  << unsigned(c.f_after);
    EXPECT_EQ(cpu.sr & 0xFF00, high_sr);
    EXPECT_TRUE(cpu.interrupts_enabled);
    for (const MemBytes& m : c.memory_after)
        for (size_t i = 0; i < m.bytes.size(); ++i)
            EXPECT_EQ(low_memory[m.address + i], m.bytes[i]) << "byte at " << std::hex << m.address + i;
}

void RegisterTest::expect_not_emulated(const Bytes& program, uint32_t op_offset, unsigned bank) {
    // With all F bits set beforehand, a flag that the step clears shows up.
    std::vector<uint32_t> expected = prepare(program, bank, {}, 0xFF);
    uint16_t sr = cpu.sr;

    step();

    char message[64];
    std::snprintf(message, sizeof message, "> PC=%06X | NOT EMULATED = %02X %02X", origin + op_offset,
                  program[0], program[op_offset]);
    EXPECT_EQ(status(), message);
    // PC stays at the first byte, although the message gives the operation byte's address.
    EXPECT_EQ(cpu.pc, origin);
    EXPECT_FALSE(cpu.interrupts_enabled);
    EXPECT_EQ(cpu.sr, sr);
    expect_registers(expected);
}

}  // namespace regtest
