// A machine in the full-hardware profile for tests: programs built with the
// emitter, handlers placed in RAM behind the program's RAM vectors, and
// frames run through the profile's own frame driver.
#pragma once

#include "hardware/machine.h"
#include "hardware/profile.h"
#include "tests/support/asm.h"
#include "tests/support/asm_destination.h"
#include "tests/support/asm_first_byte.h"
#include "tests/support/asm_memory.h"
#include "tests/support/machine.h"
#include "timing/timing.h"

class FullMachineTest : public MachineTest {
protected:
    // Where handlers go, and a RETI every RAM vector points at until a test
    // sets its own handler.
    static constexpr uint32_t handler_area = 0x5000;
    static constexpr uint32_t return_stub = 0x5F00;
    static constexpr uint32_t first_ram_vector = 0x6FB8;
    static constexpr uint32_t last_ram_vector = 0x6FFC;

    void SetUp() override {
        MachineTest::SetUp();
        select_hardware_profile(HardwareProfile::full);
        settings.frame_skip = 1;   // one frame per run_frame
    }
    void TearDown() override {
        select_hardware_profile(HardwareProfile::design);
        MachineTest::TearDown();
    }

    void start(const asm900::Program& program) {
        load(program);
        poke(return_stub, asm900::reti());
        for (uint32_t v = first_ram_vector; v <= last_ram_vector; v += 4) set_vector(v, return_stub);
    }
    void set_vector(uint32_t ram_vector, uint32_t address) {
        poke(ram_vector, {uint8_t(address), uint8_t(address >> 8), uint8_t(address >> 16), 0});
    }
    // The routine at handler_area (or where it says) behind a RAM vector.
    void handler(uint32_t ram_vector, const asm900::Program& routine) {
        poke(routine.origin, routine.bytes);
        set_vector(ram_vector, routine.origin);
    }
    void frames(unsigned n) {
        for (unsigned i = 0; i < n; ++i) run_frame();
    }
    uint16_t word_at(uint32_t address) const {
        return static_cast<uint16_t>(low_memory[address] | low_memory[address + 1] << 8);
    }
};
