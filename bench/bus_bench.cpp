// Cost of the bus: byte reads spread over every area of the memory map
// (low memory, the joypad byte, both cartridge halves, the BIOS, unmapped
// addresses), and the instruction-stream fetches that walk PC through the
// cartridge.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "core/machine.h"

namespace {

void start_bus() {
    if (!low_memory && !core_init()) std::abort();
    clear_memory();
    for (uint32_t i = 0; i < cart_rom_size; i += 97) cart_rom[i] = static_cast<uint8_t>(i);
}

void BM_mem_read8_mix(benchmark::State& state) {
    start_bus();
    // Mostly work RAM and cartridge, as programs read, with the rarer areas
    // mixed in.
    const uint32_t addresses[16] = {
        0x004000, 0x006F82, 0x200100, 0x3FFF00, 0x005123, 0x800040, 0x9FFFFF, 0xFF0000,
        0x00A010, 0x206000, 0x040000, 0x008009, 0x24F00D, 0x006C00, 0xFFFE08, 0x0123A5,
    };
    uint32_t sum = 0;
    for (auto _ : state) {
        for (uint32_t a : addresses) sum += mem_read8(a);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 16);
}
BENCHMARK(BM_mem_read8_mix);

void BM_fetch_stream(benchmark::State& state) {
    start_bus();
    uint32_t sum = 0;
    for (auto _ : state) {
        cpu.pc = 0x200040;
        // A mix of operand widths as an instruction stream has them.
        for (int i = 0; i < 64; ++i) {
            sum += fetch8();
            sum += fetch16();
            sum += fetch8();
            sum += fetch32();
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * 64 * 8);
}
BENCHMARK(BM_fetch_stream);

}  // namespace
