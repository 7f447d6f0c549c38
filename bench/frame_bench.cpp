// Speed of the frame driver on a program of NOPs (the instruction cycle,
// the scanline clock and the per-line plane drawing together) and of one
// scroll-plane line on its own.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "core/machine.h"
#include "timing/timing.h"
#include "video/video.h"

namespace {

constexpr uint32_t program_start = 0x200040;

// A started core whose cartridge is all zero bytes (NOPs) from the start
// address on, with both planes full of opaque, flipped and unflipped tiles.
void start_machine() {
    static bool started = false;
    if (!started) {
        if (!core_init()) std::abort();
        started = true;
    }
    clear_memory();
    cart_rom[0x1C] = static_cast<uint8_t>(program_start);
    cart_rom[0x1D] = static_cast<uint8_t>(program_start >> 8);
    cart_rom[0x1E] = static_cast<uint8_t>(program_start >> 16);
    start_cartridge();
    for (uint32_t i = 0; i < 0x2000; ++i) low_memory[tile_memory + i] = static_cast<uint8_t>(i * 37);
    for (uint32_t e = 0; e < 0x800; e += 2) {
        uint16_t entry = static_cast<uint16_t>((e * 13) & 0xFFFF);
        low_memory[plane1_map + e] = static_cast<uint8_t>(entry);
        low_memory[plane1_map + e + 1] = static_cast<uint8_t>(entry >> 8);
        low_memory[plane2_map + e] = static_cast<uint8_t>(entry >> 3);
        low_memory[plane2_map + e + 1] = static_cast<uint8_t>(entry >> 5);
    }
    low_memory[background_register] = 0x83;
}

void BM_run_frame_nops(benchmark::State& state) {
    start_machine();
    uint64_t ticks = 0;
    for (auto _ : state) {
        cpu.pc = program_start;   // keep the NOPs inside the cartridge
        uint32_t before = tick_counter;
        run_frame();
        ticks += tick_counter - before;
    }
    state.SetItemsProcessed(static_cast<int64_t>(ticks));   // instructions
}
BENCHMARK(BM_run_frame_nops);

void BM_render_plane_line(benchmark::State& state) {
    start_machine();
    uint8_t line = 0;
    for (auto _ : state) {
        low_memory[raster_register] = line;
        render_plane_line(1);
        benchmark::ClobberMemory();
        line = static_cast<uint8_t>((line + 1) % visible_lines);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_render_plane_line);

}  // namespace
