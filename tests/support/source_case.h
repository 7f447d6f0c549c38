// A fixture for single instructions of the source-memory groups: every
// register of the four banks starts with its own value and work RAM with
// known bytes; a case overrides a few, runs one instruction, and then every
// register and every byte of 0x0000-0x6FFF must still hold its start value
// except those the case expects to change. The case also names the status
// text, the flags and the number of scanline ticks the instruction gave.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/machine.h"

namespace srctest {

using asm900::Bytes;
using asm900::R32;

constexpr uint32_t origin = 0x200040;   // where Program places its bytes
constexpr uint8_t spare_bits = 0x28;   // F bits no flag rule may touch

struct RegValue {
    R32 r;   // of the current bank
    uint32_t value;
};

struct MemBytes {
    uint32_t address;   // in low_memory
    Bytes bytes;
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
    std::vector<MemBytes> memory_after = {};   // the bytes that change
    uint8_t f_after = spare_bits;
    std::string status = "";
    unsigned ticks = 1;                // scanline ticks, the instruction's own included
};

// The two reports of a group executor, for the operation byte at op_address.
std::string not_emulated(uint32_t op_address, uint8_t first_byte, uint8_t op_byte);
std::string wrong_instruction(uint32_t op_address, uint8_t first_byte, uint8_t op_byte);

class SourceMemoryTest : public MachineTest {
protected:
    void run(const Case& c);
    void run_all(const std::vector<Case>& cases) {
        for (const Case& c : cases) run(c);
    }
};

}  // namespace srctest
