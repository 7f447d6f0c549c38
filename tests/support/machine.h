// A machine for tests: the core started as at program start, with a small
// program loaded as the cartridge and the reset done.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/machine.h"
#include "tests/support/asm.h"

class MachineTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Clears memory, places the program (cartridge area or RAM), writes the
    // header's start address and colour flag, and runs start_cartridge.
    void load(const asm900::Program& program, bool colour = true);
    // Runs n instructions.
    void step(unsigned n = 1);
    // Writes bytes straight into low_memory.
    void poke(uint32_t address, const asm900::Bytes& bytes);

    std::string status() const { return status_text; }
};

// Where the shared test cartridges are, or an empty string when absent.
std::string shared_rom(const char* name);
