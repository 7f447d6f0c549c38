// What the debug views cost the pass on a shared cartridge. Closed, nothing
// is hooked: the pass is the plain one. Open, the front end's hook runs
// before every instruction (the debugger's stop check, here with one
// breakpoint that is never reached) and copies a snapshot of the machine
// once per pass; this benchmark does that same work.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/shared_cartridges.h"
#include "cart/cart.h"
#include "core/machine.h"
#include "debug/debugger.h"
#include "debug/machine_view.h"
#include "timing/timing.h"
#include "video/video.h"

namespace {

dbg::Debugger bench_debugger;
uint32_t snapshot_pass = 0;
std::vector<uint8_t> snapshot_ram(low_memory_size);
std::array<uint8_t, 512> snapshot_bytes;

void open_views_hook() {
    if (frame_counter != snapshot_pass) {
        snapshot_pass = frame_counter;
        std::copy(low_memory, low_memory + low_memory_size, snapshot_ram.begin());
        for (unsigned i = 0; i < snapshot_bytes.size(); ++i) snapshot_bytes[i] = dbg::peek8(cpu.pc + i);
        benchmark::DoNotOptimize(snapshot_bytes.data());
    }
    if (bench_debugger.stop_before(cpu.pc, cpu.xsp, frame_counter)) std::abort();
}

void BM_pass_with_debug_views(benchmark::State& state, bool open) {
    if (!load_shared_cartridge(state, "POCKETRACE.ngp")) return;
    start_cartridge();
    bench_debugger.set_breakpoint(0xFFFFFF, true);
    before_instruction_hook = open ? open_views_hook : nullptr;
    uint64_t ticks = 0;
    for (auto _ : state) {
        uint32_t before = tick_counter;
        run_frame();
        compose_frame();
        convert_frame();
        ticks += tick_counter - before;
    }
    before_instruction_hook = nullptr;
    state.counters["console_frames"] = console_frames_rate(ticks);
}
BENCHMARK_CAPTURE(BM_pass_with_debug_views, closed, false);
BENCHMARK_CAPTURE(BM_pass_with_debug_views, open, true);

}  // namespace
