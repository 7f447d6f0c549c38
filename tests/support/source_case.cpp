#include "tests/support/source_case.h"

#include <array>
#include <cstdio>

#include "cpu/cpu.h"
#include "timing/timing.h"

namespace srctest {

namespace {

constexpr size_t register_count = 20;
constexpr uint32_t checked_memory = 0x7000;   // I/O bytes and work RAM below the sound memory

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

size_t index_of(R32 r) {
    auto regs = registers();
    for (size_t i = 0; i < register_count; ++i)
        if (regs[i] == maps.r32_map[r]) return i;
    return 0;
}

std::vector<uint32_t> snapshot() {
    std::vector<uint32_t> v;
    for (uint32_t* r : registers()) v.push_back(*r);
    return v;
}

std::string report(const char* format, uint32_t op_address, uint8_t first_byte, uint8_t op_byte) {
    char text[64];
    std::snprintf(text, sizeof text, format, op_address, first_byte, op_byte);
    return text;
}

}  // namespace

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
    auto regs = registers();
    for (size_t i = 0; i < register_count; ++i) *regs[i] = 0x10203040u + 0x01010101u * static_cast<uint32_t>(i);
    cpu.xsp = 0x6C00;
    cpu.rfp = static_cast<uint8_t>(c.bank);
    cpu.sr = static_cast<uint16_t>((cpu.sr & ~0x0700) | (c.bank << 8));
    rebuild_bank_maps();
    for (const RegValue& r : c.before) *maps.r32_map[r.r] = r.value;
    for (uint32_t a = 0x4000; a < checked_memory; ++a) low_memory[a] = static_cast<uint8_t>(a * 7 + 3);
    for (const MemBytes& m : c.memory) poke(m.address, m.bytes);
    set_flags(c.f);
    cpu.interrupts_enabled = true;

    std::vector<uint32_t> expected = snapshot();
    for (const RegValue& r : c.after) expected[index_of(r.r)] = r.value;
    std::vector<uint8_t> expected_memory(low_memory, low_memory + checked_memory);
    for (const MemBytes& m : c.memory_after)
        for (size_t i = 0; i < m.bytes.size(); ++i)
            if (m.address + i < checked_memory) expected_memory[m.address + i] = m.bytes[i];
    uint16_t high_sr = cpu.sr & 0xFF00;
    uint32_t ticks = tick_counter;

    step();

    EXPECT_EQ(status(), c.status);
    EXPECT_EQ(cpu.pc, origin + static_cast<uint32_t>(c.pc));
    std::vector<uint32_t> actual = snapshot();
    for (size_t i = 0; i < register_count; ++i)
        EXPECT_EQ(actual[i], expected[i]) << register_name(i) << std::hex << " is 0x" << actual[i]
                                          << ", expected 0x" << expected[i];
    EXPECT_EQ(flags(), c.f_after) << std::hex << "F is 0x" << unsigned(flags()) << ", expected 0x"
                                  << unsigned(c.f_after);
    EXPECT_EQ(cpu.sr & 0xFF00, high_sr);
    bool reported = c.status.find(" | ") != std::string::npos;
    EXPECT_EQ(cpu.interrupts_enabled, !reported) << "vertical-blank gate";
    EXPECT_EQ(tick_counter - ticks, c.ticks) << "scanline ticks";
    unsigned differences = 0;
    for (uint32_t a = 0; a < checked_memory && differences < 8; ++a) {
        if (low_memory[a] == expected_memory[a]) continue;
        ++differences;
        ADD_FAILURE() << std::hex << "byte at 0x" << a << " is 0x" << unsigned(low_memory[a])
                      << ", expected 0x" << unsigned(expected_memory[a]);
    }
    for (const MemBytes& m : c.memory_after) {
        for (size_t i = 0; i < m.bytes.size(); ++i) {
            if (m.address + i < checked_memory) continue;
            EXPECT_EQ(low_memory[m.address + i], m.bytes[i]) << std::hex << "byte at 0x" << m.address + i;
        }
    }
}

}  // namespace srctest
