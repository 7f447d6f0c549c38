/*
 * Checks one instruction against expected copies of the registers and low memory. run loads the
 * program, lays down the register and memory patterns, applies the case's overrides and only then
 * takes the copies, so a case lists just what the instruction itself changes. After one step it
 * compares both copies along with the status, flags, PC and tick count. The text helpers build
 * status strings for the cases to expect.
 */
#include "tests/support/source_case.h"

#include <cstdio>

#include "cpu/cpu.h"
#include "timing/timing.h"

namespace srctest {

using regfile::expect_registers;
using regfile::fill_registers;
using regfile::index_of;
using regfile::snapshot;

namespace {

constexpr uint32_t checked_memory = 0x7000;   // I/O bytes and work RAM below the sound memory

std::string report(const char* format, uint32_t op_address, uint8_t first_byte, uint8_t op_byte) {
    char text[64];
    std::snprintf(text, sizeof text, format, op_address, first_byte, op_byte);
    return text;
}

}  // namespace

std::string op_byte_name(uint8_t op) {
    char text[16];
    std::snprintf(text, sizeof text, "op byte %02X", op);
    return text;
}

std::string not_emulated(uint32_t op_address, uint8_t first_byte, uint8_t op_byte) {
    return report("> PC=%06X | NOT EMULATED = %02X %02X", op_address, first_byte, op_byte);
}

std::string wrong_instruction(uint32_t op_address, uint8_t first_byte, uint8_t op_byte) {
    return report("PC=%06X | WRONG INSTRUCTION = %02X %02X", op_address, first_byte, op_byte);
}

void SourceMemoryTest::run(const Case& c) {
    SCOPED_TRACE(c.name);
    asm900::Program p;
    p << c.program;
    load(p);
    fill_registers(c.bank);
    // r32_map follows the selected bank, so fill_registers has to come first.
    for (const RegValue& r : c.before) *maps.r32_map[r.r] = r.value;
    // Neighbouring bytes differ by 7 modulo 256: 0x4000 gets 0x03 and 0x4001 gets 0x0A. The case's
    // own bytes are poked over this pattern.
    for (uint32_t a = 0x4000; a < checked_memory; ++a) low_memory[a] = static_cast<uint8_t>(a * 7 + 3);
    for (const MemBytes& m : c.memory) poke(m.address, m.bytes);
    set_flags(c.f);
    cpu.interrupts_enabled = true;

    std::vector<uint32_t> expected = snapshot();
    for (const RegValue& r : c.after) expected[index_of(maps.r32_map[r.r])] = r.value;
    std::vector<uint8_t> expected_memory(low_memory, low_memory + checked_memory);
    for (const MemBytes& m : c.memory_after)
        for (size_t i = 0; i < m.bytes.size(); ++i)
            if (m.address + i < checked_memory) expected_memory[m.address + i] = m.bytes[i];
    uint16_t high_sr = cpu.sr & 0xFF00;
    uint32_t ticks = tick_counter;

    step();

    EXPECT_EQ(status(), c.status);
    EXPECT_EQ(cpu.pc, origin + static_cast<uint32_t>(c.pc));
    expect_registers(expected);
    EXPECT_EQ(flags(), c.f_after) << std::hex << "F is 0x" << unsigned(flags()) << ", expected 0x"
                                  << unsigned(c.f_after);
    EXPECT_EQ(cpu.sr & 0xFF00, high_sr);
    // Both report formats contain this separator, and after a report the gate is expected to be
    // closed.
    bool reported = c.status.find(" | ") != std::string::npos;
    EXPECT_EQ(cpu.interrupts_enabled, !reported) << "vertical-blank gate";
    EXPECT_EQ(tick_counter - ticks, c.ticks) << "scanline ticks";
    unsigned differences = 0;
    // The scan stops after eight differing bytes, so one runaway write does not flood the log.
    for (uint32_t a = 0; a < checked_memory && differences < 8; ++a) {
        if (low_memory[a] == expected_memory[a]) continue;
        ++differences;
        ADD_FAILURE() << std::hex << "byte at 0x" << a << " is 0x" << unsigned(low_memory[a])
                      << ", expected 0x" << unsigned(expected_memory[a]);
    }
    // Bytes at 0x7000 and above lie outside the copy, so they are checked only where the case
    // names them.
    for (const MemBytes& m : c.memory_after) {
        for (size_t i = 0; i < m.bytes.size(); ++i) {
            if (m.address + i < checked_memory) continue;
            EXPECT_EQ(low_memory[m.address + i], m.bytes[i]) << std::hex << "byte at 0x" << m.address + i;
        }
    }
}

}  // namespace srctest
