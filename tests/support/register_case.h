// A fixture for single instructions that work on registers: every register
// of the four banks and the index registers starts with its own value, a
// case overrides a few, runs one instruction, and then every register must
// still hold its start value except those the case expects to change. So a
// write into the wrong bank, the wrong half or the wrong register shows.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/support/machine.h"
#include "tests/support/register_file.h"

namespace regtest {

using asm900::Bytes;
using asm900::Code32;
using asm900::R32;

using regfile::MemBytes;
using regfile::origin;
using regfile::spare_bits;

// Flag bits, short for the case tables.
constexpr uint8_t fS = flag_s, fZ = flag_z, fH = flag_h, fV = flag_v, fN = flag_n, fC = flag_c;

// A 32-bit register by its long code: a bank register (current bank from an
// R32 field, any bank with code32(bank, r)) or XIX..XSP.
struct RegValue {
    Code32 reg;
    uint32_t value;
    RegValue(R32 r, uint32_t v) : reg(asm900::code32(r)), value(v) {}
    RegValue(Code32 c, uint32_t v) : reg(c), value(v) {}
};

struct Case {
    const char* name;
    unsigned bank = 0;                 // current register bank while it runs
    std::vector<RegValue> before = {};
    std::vector<MemBytes> memory = {};
    uint8_t f = spare_bits;            // F before
    Bytes program;
    int32_t pc = 0;                    // PC after, relative to origin
    std::vector<RegValue> after = {};  // the registers that change
    uint8_t f_after = spare_bits;
    std::vector<MemBytes> memory_after = {};
};

class RegisterTest : public MachineTest {
protected:
    // Loads the program, fills the register file, selects `bank` and applies
    // the overrides; returns the register file as it then stands.
    std::vector<uint32_t> prepare(const Bytes& program, unsigned bank, const std::vector<RegValue>& before,
                                  uint8_t f);
    void run(const Case& c);
    void run_all(const std::vector<Case>& cases) {
        for (const Case& c : cases) run(c);
    }
    // The program's first instruction must be reported as not emulated with
    // its operation byte at origin + op_offset, and change nothing else.
    void expect_not_emulated(const Bytes& program, uint32_t op_offset, unsigned bank = 0);
};

}  // namespace regtest
