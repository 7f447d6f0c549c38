// Speed of the whole pass the front end and the runner repeat (run_frame,
// compose_frame, convert_frame) on the shared homebrew cartridges, when
// they are there: the figure closest to what a player or a batch run sees.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "cart/cart.h"
#include "core/machine.h"
#include "timing/timing.h"
#include "video/video.h"

namespace {

std::string shared_cartridge(const char* name) {
    return (std::filesystem::path(QUILLFROG_SOURCE_DIR) / ".." / "shared" / "roms" / name).string();
}

void BM_cartridge_pass(benchmark::State& state, const char* name) {
    static bool started = false;
    if (!started) {
        if (!core_init()) std::abort();
        started = true;
    }
    std::string path = shared_cartridge(name);
    if (!std::filesystem::exists(path) || !load_cartridge(path.c_str())) {
        state.SkipWithError("shared cartridge not found");
        return;
    }
    start_cartridge();
    uint64_t ticks = 0;
    for (auto _ : state) {
        uint32_t before = tick_counter;
        run_frame();
        compose_frame();
        convert_frame();
        ticks += tick_counter - before;
    }
    // Console frames emulated per second of this machine's time.
    state.counters["console_frames"] = benchmark::Counter(
        static_cast<double>(ticks) / (ticks_per_line * lines_per_frame), benchmark::Counter::kIsRate);
}
BENCHMARK_CAPTURE(BM_cartridge_pass, pocketrace, "POCKETRACE.ngp");
BENCHMARK_CAPTURE(BM_cartridge_pass, sample_cc900, "SAMPLE_CC900.ngp");

}  // namespace
