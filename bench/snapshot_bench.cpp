// Snapshots and the rewind history on the shared homebrew cartridges: the
// size of a snapshot, the time to save and to restore one, the cost of
// recording every pass, the speed of stepping back, and the memory the
// history takes per second of play.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/shared_cartridges.h"
#include "cart/cart.h"
#include "core/machine.h"
#include "input/input.h"
#include "snapshot/rewind.h"
#include "snapshot/snapshot.h"
#include "timing/timing.h"
#include "video/video.h"

namespace {

// The console's 6.144 MHz over 198 lines of 515 cycles.
constexpr double console_frames_per_second = 6144000.0 / (515.0 * 198.0);

// A started cartridge after a few seconds of play; false when it is absent.
bool start_cartridge_named(benchmark::State& state, const char* name) {
    if (!load_shared_cartridge(state, name)) return false;
    start_cartridge();
    assign_buttons();
    for (unsigned i = 0; i < 120; ++i) {
        run_frame();
        compose_frame();
        convert_frame();
    }
    return true;
}

// One pass with the buttons a player might hold, changing now and then.
uint64_t play_pass(uint64_t pass) {
    if (pass % 45 == 0) press_button(NGPKEY_RIGHT);
    if (pass % 45 == 30) release_button(NGPKEY_RIGHT);
    if (pass % 16 == 0) press_button(NGPKEY_A);
    if (pass % 16 == 3) release_button(NGPKEY_A);
    uint32_t before = tick_counter;
    run_frame();
    compose_frame();
    convert_frame();
    return tick_counter - before;
}

double play_seconds(uint64_t ticks) {
    return static_cast<double>(ticks) / (ticks_per_line * lines_per_frame) / console_frames_per_second;
}

void BM_save_state(benchmark::State& state, const char* name) {
    if (!start_cartridge_named(state, name)) return;
    std::vector<uint8_t> snapshot;
    for (auto _ : state) {
        save_state(snapshot);
        benchmark::DoNotOptimize(snapshot.data());
    }
    state.counters["snapshot_bytes"] = static_cast<double>(snapshot.size());
}
BENCHMARK_CAPTURE(BM_save_state, pocketrace, "POCKETRACE.ngp")->Unit(benchmark::kMicrosecond);

void BM_load_state(benchmark::State& state, const char* name) {
    if (!start_cartridge_named(state, name)) return;
    std::vector<uint8_t> snapshot = save_state();
    std::string reason;
    for (auto _ : state)
        if (!load_state(snapshot, reason)) state.SkipWithError(reason.c_str());
}
BENCHMARK_CAPTURE(BM_load_state, pocketrace, "POCKETRACE.ngp")->Unit(benchmark::kMicrosecond);

// A pass and its recording, as the desktop does while rewind is available;
// compare with the pass alone in the cartridge benchmark.
void BM_pass_and_rewind_record(benchmark::State& state, const char* name) {
    if (!start_cartridge_named(state, name)) return;
    RewindHistory history;
    history.record();
    size_t first = history.memory_used();
    uint64_t ticks = 0, pass = 0;
    for (auto _ : state) {
        ticks += play_pass(++pass);
        history.record();
        if (history.memory_used() + state_size() > default_rewind_budget) {
            state.SkipWithError("the budget filled up before the measurement ended");
            break;
        }
    }
    double seconds = play_seconds(ticks);
    double per_second = static_cast<double>(history.memory_used() - first) / seconds;
    state.counters["rewind_bytes_per_play_second"] = per_second;
    state.counters["play_seconds_in_budget"] = static_cast<double>(default_rewind_budget - first) / per_second;
    state.counters["passes_per_play_second"] = static_cast<double>(pass) / seconds;
    release_button(NGPKEY_RIGHT);
    release_button(NGPKEY_A);
}
BENCHMARK_CAPTURE(BM_pass_and_rewind_record, pocketrace, "POCKETRACE.ngp")
    ->Iterations(1800)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_pass_and_rewind_record, sample_cc900, "SAMPLE_CC900.ngp")
    ->Iterations(1800)->Unit(benchmark::kMicrosecond);

// One step back; compare its rate with passes per second forward.
void BM_rewind_step_back(benchmark::State& state, const char* name) {
    if (!start_cartridge_named(state, name)) return;
    RewindHistory history;
    uint64_t pass = 0;
    for (auto _ : state) {
        if (history.steps() == 0) {
            state.PauseTiming();
            for (unsigned i = 0; i < 300; ++i) {
                play_pass(++pass);
                history.record();
            }
            state.ResumeTiming();
        }
        history.step_back();
    }
    release_button(NGPKEY_RIGHT);
    release_button(NGPKEY_A);
}
BENCHMARK_CAPTURE(BM_rewind_step_back, pocketrace, "POCKETRACE.ngp")->Unit(benchmark::kMicrosecond);

}  // namespace
