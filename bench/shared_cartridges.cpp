/*
 * Loads a cartridge image for a benchmark to run, then turns the ticks its loop summed into a
 * rate.
 */
#include "bench/shared_cartridges.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#include "cart/cart.h"
#include "core/machine.h"
#include "timing/timing.h"

bool load_shared_cartridge(benchmark::State& state, const char* name) {
    // The static initializer runs once, so later benchmarks reuse the same core.
    static const bool started = core_init();
    if (!started) std::abort();
    std::string path = (std::filesystem::path(source_directory()) / ".." / "shared" / "roms" / name).string();
    if (!std::filesystem::exists(path) || !load_cartridge(path.c_str())) {
        state.SkipWithError("shared cartridge not found");
        return false;
    }
    return true;
}

benchmark::Counter console_frames_rate(uint64_t ticks) {
    // The cast keeps fractions of a frame; kIsRate then divides by the measured time.
    return benchmark::Counter(static_cast<double>(ticks) / (ticks_per_line * lines_per_frame),
                              benchmark::Counter::kIsRate);
}
