// Speed of the sound system alone: a second of sound from a Z80 that keeps
// rewriting the chip (all four channels sounding) between the main CPU's
// line-sized steps.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "core/machine.h"
#include "sound/sound.h"

namespace {

// LD HL,0x4001; LD DE,0x4000; then for ever: the tone 0 divider and all four
// volumes through both ports, so that every chip write path runs.
const std::vector<uint8_t> busy_driver = {
    0x21, 0x01, 0x40, 0x11, 0x00, 0x40,
    0x36, 0x8A, 0x36, 0x0D,                         // tone 0 divider 218
    0x36, 0xA5, 0x36, 0x08,                         // tone 1 divider 133
    0x36, 0xC3, 0x36, 0x05,                         // tone 2 divider 83
    0x3E, 0x90, 0x77, 0x12, 0x3E, 0xB2, 0x77, 0x12,  // volumes, both sides
    0x3E, 0xD4, 0x77, 0x12, 0x3E, 0xF6, 0x77, 0x12,
    0x3E, 0xE4, 0x12,                               // white noise
    0x18, 0xDF,                                     // back to the dividers
};

constexpr uint64_t tstates_per_line = 258;

void BM_sound_second(benchmark::State& state) {
    if (!core_init() || !sound_init()) std::abort();
    clear_memory();
    sound_reset();
    for (size_t i = 0; i < busy_driver.size(); ++i) low_memory[z80_ram_base + i] = busy_driver[i];
    uint64_t now = 0;
    sound_io_write(z80_control_register, sound_switch_on, now);
    std::vector<int16_t> out(sample_buffer_frames * sides);
    for (auto _ : state) {
        for (uint64_t end = now + sound_clock_hz; now < end;) {
            now += tstates_per_line;
            sound_advance(now);
        }
        benchmark::DoNotOptimize(sound_take_samples(out.data(), sample_buffer_frames));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * sound_clock_hz);   // T-states
    sound_release();
    core_release();
}
BENCHMARK(BM_sound_second)->Unit(benchmark::kMillisecond);

}  // namespace
