// The register file as a list for the instruction fixtures: every register
// of the four banks and the index registers gets its own start value, a
// snapshot keeps them all, and a comparison names each register that does
// not hold what the test expects. So a write into the wrong bank, the wrong
// half or the wrong register shows.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/asm.h"

namespace regfile {

constexpr uint32_t origin = 0x200040;   // where Program places its bytes
constexpr uint8_t spare_bits = 0x28;   // F bits no flag rule may touch
constexpr uint32_t stack_top = 0x6C00;

// A register of the current bank by its 3-bit field, and a value.
struct RegValue {
    asm900::R32 r;
    uint32_t value;
};

struct MemBytes {
    uint32_t address;   // in low_memory
    asm900::Bytes bytes;
};

// The name of a 3-bit long register field: XWA, XBC, XDE, XHL (current
// bank), XIX, XIY, XIZ, XSP.
const char* field_name(unsigned r);

// XWA0-3, XBC0-3, XDE0-3, XHL0-3, XIX, XIY, XIZ, XSP, in this order.
constexpr size_t register_count = 20;
std::array<uint32_t*, register_count> registers();
std::string register_name(size_t i);
// The place of a register in that order; a failure when it is none of them.
size_t index_of(const uint32_t* reg);

// Register i = 0x10203040 + 0x01010101 * i, XSP = the stack top, and `bank`
// selected as a bank instruction would (rfp, the bank field, the maps).
void fill_registers(unsigned bank);
std::vector<uint32_t> snapshot();
// Every register must hold its value in `expected`.
void expect_registers(const std::vector<uint32_t>& expected);

}  // namespace regfile
