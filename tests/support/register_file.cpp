/*
 * Gives the CPU's separate register variables one common numbering. registers() builds the list of
 * pointers, and filling, snapshots, lookup and comparison go by its order, so a change there has
 * to be matched in register_name.
 */
#include "tests/support/register_file.h"

#include <gtest/gtest.h>

#include "core/machine.h"

namespace regfile {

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

const char* field_name(unsigned r) {
    static const char* const names[8] = {"XWA", "XBC", "XDE", "XHL", "XIX", "XIY", "XIZ", "XSP"};
    return names[r & 7];
}

std::string register_name(size_t i) {
    // Four banks share a name: 6 gives XBC2, while 16 to 19 become fields 4 to 7, XIX to XSP.
    if (i < 16) return field_name(static_cast<unsigned>(i / 4)) + std::to_string(i % 4);
    return field_name(static_cast<unsigned>(i - 12));
}

size_t index_of(const uint32_t* reg) {
    auto regs = registers();
    for (size_t i = 0; i < register_count; ++i)
        if (regs[i] == reg) return i;
    ADD_FAILURE() << "not a register of the register file";
    return 0;
}

void fill_registers(unsigned bank) {
    auto regs = registers();
    // Even the last index, 19, adds 0x13 to each byte without a carry, so a given byte position
    // differs between registers; register 5 starts as 0x15253545.
    for (size_t i = 0; i < register_count; ++i) *regs[i] = 0x10203040u + 0x01010101u * static_cast<uint32_t>(i);
    cpu.xsp = stack_top;
    cpu.rfp = static_cast<uint8_t>(bank);
    // The bank goes into SR bits 8 to 10, and the maps are rebuilt once it is set.
    cpu.sr = static_cast<uint16_t>((cpu.sr & ~0x0700) | (bank << 8));
    rebuild_bank_maps();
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

}  // namespace regfile
