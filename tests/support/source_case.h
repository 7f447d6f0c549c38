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
#include "tests/support/register_file.h"

namespace srctest {

using asm900::Bytes;
using asm900::R32;

using regfile::MemBytes;
using regfile::origin;
using regfile::RegValue;
using regfile::spare_bits;

// Flag bits and the spare bits, short for the case tables.
constexpr uint8_t s_ = flag_s, z_ = flag_z, h_ = flag_h, v_ = flag_v, n_ = flag_n, c_ = flag_c;
constexpr uint8_t sp = spare_bits;

struct Case {
    std::string name;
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

// "op byte 5E": the name of a case made for each of a list of operation bytes.
std::string op_byte_name(uint8_t op);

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
