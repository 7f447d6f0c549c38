// Speed of the per-frame video work after run_frame: sprites and window
// fill (compose_frame) and the palette build with the RGB conversion
// (convert_frame), with all 64 sprites shown and overlapping the planes.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

#include "core/machine.h"
#include "video/video.h"

namespace {

void start_video() {
    static bool started = false;
    if (!started) {
        if (!core_init()) std::abort();
        started = true;
    }
    clear_memory();
    settings.colour_mode = 1;
    for (uint32_t i = 0; i < 0x2000; ++i) low_memory[tile_memory + i] = static_cast<uint8_t>(i * 37 + 11);
    for (uint32_t i = 0; i < 0x200; ++i) low_memory[palette_memory + i] = static_cast<uint8_t>(i * 7);
    // 64 sprites of every priority code and flip, spread over the screen.
    for (uint32_t s = 0; s < 64; ++s) {
        uint8_t* entry = low_memory + sprite_table + 4 * s;
        entry[0] = static_cast<uint8_t>(s * 5);
        entry[1] = static_cast<uint8_t>(((1 + s % 3) << 3) | (s & 0xC0) | ((s & 3) << 6));
        entry[2] = static_cast<uint8_t>((s % 8) * 20);
        entry[3] = static_cast<uint8_t>((s / 8) * 19);
        low_memory[sprite_palette_table + s] = static_cast<uint8_t>(s & 15);
    }
    low_memory[window_left_register] = 8;
    low_memory[window_top_register] = 8;
    low_memory[window_right_register] = 152;
    low_memory[window_bottom_register] = 144;
}

void BM_compose_and_convert(benchmark::State& state) {
    start_video();
    for (auto _ : state) {
        // The planes' pass leaves every row with the background priority.
        std::memset(priority_buffer, priority_background, frame_buffer_size);
        frame_buffers_written();
        compose_frame();
        convert_frame();
        benchmark::DoNotOptimize(rgb_frame[0]);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * screen_width * screen_height);
}

}  // namespace

BENCHMARK(BM_compose_and_convert);
