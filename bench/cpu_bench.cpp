// Speed of the instruction cycle on a loop of first-byte instructions:
// immediate loads, register pushes and pops, bank changes, a flag
// instruction and a taken relative jump.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

#include "core/machine.h"
#include "cpu/cpu.h"

namespace {

constexpr uint32_t program_start = 0x200040;

const uint8_t loop_program[] = {
    0x21, 0x12,         // loop: LD A,0x12
    0x31, 0x56, 0x34,   //       LD BC,0x3456
    0x29,               //       PUSH BC
    0x4A,               //       POP DE
    0x38,               //       PUSH XWA
    0x5B,               //       POP XHL
    0x0C,               //       INCF
    0x0D,               //       DECF
    0x11,               //       SCF
    0x67, 0xF2,         //       JR C,loop
};

void start_loop() {
    if (!low_memory && !core_init()) std::abort();
    clear_memory();
    cart_rom[0x1C] = static_cast<uint8_t>(program_start);
    cart_rom[0x1D] = static_cast<uint8_t>(program_start >> 8);
    cart_rom[0x1E] = static_cast<uint8_t>(program_start >> 16);
    std::memcpy(cart_rom + (program_start - cart_low_start), loop_program, sizeof loop_program);
    start_cartridge();
}

void BM_execute_first_byte_loop(benchmark::State& state) {
    start_loop();
    for (auto _ : state) execute_instruction();
    if (cpu.pc < program_start || cpu.pc >= program_start + sizeof loop_program)
        state.SkipWithError("the loop left its bytes");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_execute_first_byte_loop);

}  // namespace
