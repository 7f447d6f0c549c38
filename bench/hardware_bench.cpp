// The whole pass (run_frame, compose_frame, convert_frame) on the shared
// homebrew cartridges in each hardware model, so that the cost of the full
// model and the default model's freedom from it can both be read off.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/shared_cartridges.h"
#include "cart/cart.h"
#include "core/machine.h"
#include "hardware/machine.h"
#include "hardware/profile.h"
#include "timing/timing.h"
#include "video/video.h"

namespace {

void BM_hardware_pass(benchmark::State& state, HardwareProfile profile, const char* name) {
    if (!load_shared_cartridge(state, name)) return;
    select_hardware_profile(profile);
    start_cartridge();
    uint32_t frames_before = frame_counter;
    uint64_t clocks_before = full_hardware.clock.clocks;
    uint32_t ticks_before = tick_counter;
    for (auto _ : state) {
        run_frame();
        compose_frame();
        convert_frame();
    }
    // Console frames emulated per second of this machine's time: the full
    // model counts master clocks, the default one instruction ticks.
    double console_frames = profile == HardwareProfile::full
                                ? double(full_hardware.clock.clocks - clocks_before) /
                                      (double(clocks_per_line) * full_lines_per_frame)
                                : double(tick_counter - ticks_before) / (ticks_per_line * lines_per_frame);
    state.counters["console_frames"] = benchmark::Counter(console_frames, benchmark::Counter::kIsRate);
    state.counters["passes"] = double(frame_counter - frames_before);
    select_hardware_profile(HardwareProfile::design);
}
BENCHMARK_CAPTURE(BM_hardware_pass, design_pocketrace, HardwareProfile::design, "POCKETRACE.ngp");
BENCHMARK_CAPTURE(BM_hardware_pass, full_pocketrace, HardwareProfile::full, "POCKETRACE.ngp");
BENCHMARK_CAPTURE(BM_hardware_pass, design_sample_cc900, HardwareProfile::design, "SAMPLE_CC900.ngp");
BENCHMARK_CAPTURE(BM_hardware_pass, full_sample_cc900, HardwareProfile::full, "SAMPLE_CC900.ngp");
BENCHMARK_CAPTURE(BM_hardware_pass, design_psglib_test, HardwareProfile::design, "PSGLIB_TEST.ngp");
BENCHMARK_CAPTURE(BM_hardware_pass, full_psglib_test, HardwareProfile::full, "PSGLIB_TEST.ngp");

}  // namespace
