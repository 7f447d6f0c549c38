// Every encoding the instruction table defines runs in the full-hardware
// profile: none is left to the not-emulated message.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "cpu/cpu.h"
#include "debug/disassembler.h"
#include "tests/hardware/full_machine.h"

namespace {

class FullInstructionSweep : public FullMachineTest {};

// The first byte, addressing bytes that point into RAM, the operation byte,
// then random bytes for the immediates.
std::vector<uint8_t> encoding(unsigned first, unsigned op, std::mt19937& random) {
    std::vector<uint8_t> code = {uint8_t(first)};
    unsigned low = first & 0x0F;
    bool memory_form = (first >= 0x80 && first < 0xC0) || (first >= 0xC0 && low <= 5);
    bool register_form = first >= 0xC7 && first <= 0xEF && low >= 7;
    if (memory_form && first < 0xC0 && low >= 8) code.push_back(0x10);   // (R+0x10)
    if (memory_form && first >= 0xC0) {
        switch (low) {
        case 0: code.push_back(0x40); break;
        case 1: code.insert(code.end(), {0x00, 0x30}); break;
        case 2: code.insert(code.end(), {0x00, 0x30, 0x00}); break;
        case 3: code.insert(code.end(), {0xE9, 0x10, 0x00}); break;   // (XDE+0x0010)
        default: code.push_back(0xE9); break;                         // XDE, step 2
        }
    }
    if (register_form && low == 7) code.push_back(0xE4);   // C, BC, XBC
    code.push_back(uint8_t(op));
    while (code.size() < dis::max_instruction_length) code.push_back(uint8_t(random()));
    return code;
}

TEST_F(FullInstructionSweep, NoDefinedEncodingIsLeftNotEmulated) {
    constexpr uint32_t at = 0x1000;
    std::mt19937 random(900);
    std::set<std::string> missing;
    start(asm900::Program{});
    for (unsigned first = 0; first < 256; ++first) {
        for (unsigned op = 0; op < 256; ++op) {
            std::vector<uint8_t> code = encoding(first, op, random);
            dis::Disassembly d = dis::disassemble(code, at);
            if (!d.row) continue;
            std::copy(code.begin(), code.end(), low_memory + at);
            cpu.pc = at;
            cpu.sr = 0xF800;
            cpu.rfp = 0;
            rebuild_bank_maps();
            for (unsigned b = 0; b < 4; ++b) cpu.xwa[b] = cpu.xbc[b] = cpu.xde[b] = cpu.xhl[b] = 0x3000;
            cpu.xbc[0] = 1;   // block instructions run once
            cpu.xix = cpu.xiy = cpu.xiz = 0x3000;
            cpu.xsp = 0x6000;
            status_text[0] = '\0';
            full_hardware.clock.halted = false;
            execute_instruction();
            if (std::string(status_text).find("NOT EMULATED") != std::string::npos)
                missing.insert(d.text + "  " + status_text);
        }
    }
    std::string list;
    for (const std::string& m : missing) list += m + "\n";
    EXPECT_TRUE(missing.empty()) << list;
}

}  // namespace
