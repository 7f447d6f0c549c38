// Speed of the instruction cycle on a loop of first-byte instructions:
// immediate loads, register pushes and pops, bank changes, a flag
// instruction and a taken relative jump.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

#include "core/machine.h"
#include "cpu/cpu.h"
#include "timing/timing.h"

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

// The frame driver on a loop of the forms programs spend their time in:
// loads and stores through index registers, byte and word arithmetic
// between registers, an immediate compare, a flag-free long increment and a
// taken jump. The planes are hidden, so the figure is the instruction cycle
// with the scanline clock; the target is 4 ns per instruction at most.
const uint8_t operand_program[] = {
    0x84, 0x21,         // loop: LD A,(XIX)
    0xCA, 0x81,         //       ADD A,B
    0xBD, 0x02, 0x41,   //       LD (XIY+2),A
    0xEA, 0x61,         //       INC 1,XDE
    0x9C, 0x04, 0x23,   //       LD HL,(XIX+4)
    0xD9, 0x83,         //       ADD HL,BC
    0xC9, 0xCF, 0x12,   //       CP A,0x12
    0x68, 0xED,         //       JR T,loop
};

void BM_instruction_loop_at_most_4ns(benchmark::State& state) {
    if (!low_memory && !core_init()) std::abort();
    clear_memory();
    cart_rom[0x1C] = static_cast<uint8_t>(program_start);
    cart_rom[0x1D] = static_cast<uint8_t>(program_start >> 8);
    cart_rom[0x1E] = static_cast<uint8_t>(program_start >> 16);
    std::memcpy(cart_rom + (program_start - cart_low_start), operand_program, sizeof operand_program);
    start_cartridge();
    cpu.xix = 0x4000;
    cpu.xiy = 0x4100;
    settings.show_plane1 = settings.show_plane2 = 0;
    uint64_t ticks = 0;
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        uint32_t before = tick_counter;
        run_frame();
        ticks += tick_counter - before;   // one tick per instruction here
    }
    std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
    settings.show_plane1 = settings.show_plane2 = 1;
    if (cpu.pc < program_start || cpu.pc >= program_start + sizeof operand_program)
        state.SkipWithError("the loop left its bytes");
    state.counters["ns_per_instruction"] = elapsed.count() / static_cast<double>(ticks ? ticks : 1);
}
BENCHMARK(BM_instruction_loop_at_most_4ns);

}  // namespace
