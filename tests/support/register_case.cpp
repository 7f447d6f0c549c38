#include "tests/support/register_case.h"

#include <array>
#include <cstdio>
#include <string>

#include "cpu/cpu.h"

namespace regtest {

namespace {

constexpr size_t register_count = 20;

// The register file in a fixed order: XWA0-3, XBC0-3, XDE0-3, XHL0-3, XIX,
// XIY, XIZ, XSP.
std::array<uint32_t*, register_count> registers() {
    std::array<uint32_t*, register_count> p{};
    for (unsigned b = 0; b < 4; ++b) {
        p[b] = &cpu.xwa[b];
        p[4 + b] = &cpu.xbc[b];
        p[8 + b] = &cpu.xde[b];
        p[12 + b] = &cpu.xhl[b];
    }
    p[16] = &cpu.xix;
    p[17] = &cpu.xiy;
    p[18] = &cpu.xiz;
    p[19] = &cpu.xsp;
    return p;
}

std::string register_name(size_t i) {
    static const char* const bank_names[4] = {"XWA", "XBC", "XDE", "XHL"};
    static const char* const index_names[4] = {"XIX", "XIY", "XIZ", "XSP"};
    if (i < 16) return std::string(bank_names[i / 4]) + std::to_string(i % 4);
    return index_names[i - 16];
}

size_t index_of(Code32 code) {
    uint32_t* target = maps.long_map[code.value >> 2];
    auto regs = registers();
    for (size_t i = 0; i < register_count; ++i)
        if (regs[i] == target) return i;
    ADD_FAILURE() << "code " << std::hex << unsigned(code.value) << " names no register";
    return 0;
}

std::vector<uint32_t> snapshot() {
    std::vector<uint32_t> v;
    for (uint32_t* r : registers()) v.push_back(*r);
    return v;
}

void expect_registers(const std::vector<uint32_t>& expected) {
    std::vector<uint32_t> actual = snapshot();
    for (size_t i = 0; i < register_count; ++i)
        EXPECT_EQ(actual[i], expected[i]) << register_name(i) << std::hex << " is 0x" << actual[i]
                                          << ", expected 0x" << expected[i];
}

}  // namespace

std::vector<uint32_t> RegisterTest::prepare(const Bytes& program, unsigned bank,
                                            const std::vector<RegValue>& before, uint8_t f) {
    asm900::Program p;
    p << program;
    load(p);
    auto regs = registers();
    for (size_t i = 0; i < register_count; ++i) *regs[i] = 0x10203040u + 0x01010101u * static_cast<uint32_t>(i);
    cpu.xsp = 0x6C00;
    cpu.rfp = static_cast<uint8_t>(bank);
    cpu.sr = static_cast<uint16_t>((cpu.sr & ~0x0700) | (bank << 8));
    rebuild_bank_maps();
    for (const RegValue& r : before) *regs[index_of(r.reg)] = r.value;
    set_flags(f);
    cpu.interrupts_enabled = true;
    return snapshot();
}

void RegisterTest::run(const Case& c) {
    SCOPED_TRACE(c.name);
    std::vector<uint32_t> expected = prepare(c.program, c.bank, c.before, c.f);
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
    std::vector<uint32_t> expected = prepare(program, bank, {}, 0xFF);
    uint16_t sr = cpu.sr;

    step();

    char message[64];
    std::snprintf(message, sizeof message, "> PC=%06X | NOT EMULATED = %02X %02X", origin + op_offset,
                  program[0], program[op_offset]);
    EXPECT_EQ(status(), message);
    EXPECT_EQ(cpu.pc, origin);
    EXPECT_FALSE(cpu.interrupts_enabled);
    EXPECT_EQ(cpu.sr, sr);
    expect_registers(expected);
}

}  // namespace regtest
