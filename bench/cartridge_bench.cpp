// Speed of the whole pass the front end and the runner repeat (run_frame,
// compose_frame, convert_frame) on the shared homebrew cartridges, when
// they are there: the figure closest to what a player or a batch run sees.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/shared_cartridges.h"
#include "cart/cart.h"
#include "core/machine.h"
#include "timing/idle_loop.h"
#include "timing/timing.h"
#include "video/video.h"

namespace {

void BM_cartridge_pass(benchmark::State& state, const char* name) {
    if (!load_shared_cartridge(state, name)) return;
    start_cartridge();
    uint64_t ticks = 0;
    uint64_t moved = idle_ticks_moved;
    for (auto _ : state) {
        uint32_t before = tick_counter;
        run_frame();
        compose_frame();
        convert_frame();
        ticks += tick_counter - before;
    }
    // Console frames emulated per second of this machine's time.
    state.counters["console_frames"] = console_frames_rate(ticks);
    // The part of the time the clock moved over idle loops without running them.
    state.counters["idle_share"] = static_cast<double>(idle_ticks_moved - moved) / static_cast<double>(ticks ? ticks : 1);
}
BENCHMARK_CAPTURE(BM_cartridge_pass, pocketrace, "POCKETRACE.ngp");
BENCHMARK_CAPTURE(BM_cartridge_pass, sample_cc900, "SAMPLE_CC900.ngp");

}  // namespace
