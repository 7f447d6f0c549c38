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
#include "tests/support/sample_encodings.h"
#include "tests/hardware/full_machine.h"

namespace {

class FullInstructionSweep : public FullMachineTest {};

// Tries all 256 x 256 pairs of first and op, resetting the registers before each instruction, and
// gathers the failures so that one run reports them all.
TEST_F(FullInstructionSweep, NoDefinedEncodingIsLeftNotEmulated) {
    constexpr uint32_t at = 0x1000;
    // The fixed seed gives the same sequence of random numbers on each run, so a failure can be
    // repeated.
    std::mt19937 random(900);
    std::set<std::string> missing;
    start(asm900::Program{});
    for (unsigned first = 0; first < 256; ++first) {
        for (unsigned op = 0; op < 256; ++op) {
            std::vector<uint8_t> code = sample_encoding(first, op, random);
            dis::Disassembly d = dis::disassemble(code, at);
            if (!d.row) continue;
            std::copy(code.begin(), code.end(), low_memory + at);
            cpu.pc = at;
            cpu.sr = 0xF800;
            cpu.rfp = 0;
            // SR and RFP were written directly, so the maps have to be rebuilt for bank 0 before
            // an instruction uses them.
            rebuild_bank_maps();
            for (unsigned b = 0; b < 4; ++b) cpu.xwa[b] = cpu.xbc[b] = cpu.xde[b] = cpu.xhl[b] = 0x3000;
            cpu.xbc[0] = 1;   // block instructions run once
            cpu.xix = cpu.xiy = cpu.xiz = 0x3000;
            cpu.xsp = 0x6000;
            // Cleared each time, or one instruction's message would be counted against the next.
            status_text[0] = '\0';
            // The sweep also runs instructions that can halt the processor, and that state must
            // not carry over.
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
