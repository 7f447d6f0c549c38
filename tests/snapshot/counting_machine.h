// A machine for the snapshot tests: a small cartridge, written as a file and
// loaded like a front end does, whose registers, memory, clock and picture
// all move from pass to pass.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/asm.h"
#include "tests/support/machine.h"

class CountingMachineTest : public MachineTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Bank 2, the gate open with a vertical-blank handler that counts at
    // 0x4020, and a main loop that counts at 0x4010.
    static asm900::Program counting_program();
    // The program as a cartridge image of `size` bytes, loaded and started.
    void start(const asm900::Program& program, size_t size = 0x1000);
    std::filesystem::path write(const std::string& name, const std::vector<uint8_t>& bytes);
    static void run_passes(unsigned n);

    std::filesystem::path dir;
    uint32_t handler_address = 0;
};
