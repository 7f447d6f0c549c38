// The two pixel formats a libretro front end takes for a 160x152 picture:
// the conversion the core uses (XRGB8888) against RGB565, each from
// rgb_frame's blue, green, red bytes. The core uses whichever is faster.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "libretro/pixels.h"
#include "video/video.h"

namespace {

constexpr size_t pixel_count = size_t{screen_width} * screen_height;

std::vector<uint8_t> picture() {
    std::vector<uint8_t> bgr(pixel_count * 3);
    for (size_t i = 0; i < bgr.size(); ++i) bgr[i] = static_cast<uint8_t>((i * 37 + 11) & 0xF0);
    return bgr;
}

void bgr_to_rgb565(const uint8_t* bgr, uint16_t* out, size_t count) {
    for (size_t i = 0; i < count; ++i, bgr += 3)
        out[i] = static_cast<uint16_t>((bgr[2] >> 3) << 11 | (bgr[1] >> 2) << 5 | bgr[0] >> 3);
}

void BM_libretro_picture_xrgb8888(benchmark::State& state) {
    std::vector<uint8_t> bgr = picture();
    std::vector<OutputPixel> out(pixel_count);
    for (auto _ : state) {
        bgr_to_xrgb8888(bgr.data(), out.data(), pixel_count);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * pixel_count));
}

void BM_libretro_picture_rgb565(benchmark::State& state) {
    std::vector<uint8_t> bgr = picture();
    std::vector<uint16_t> out(pixel_count);
    for (auto _ : state) {
        bgr_to_rgb565(bgr.data(), out.data(), pixel_count);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * pixel_count));
}

}  // namespace

BENCHMARK(BM_libretro_picture_xrgb8888);
BENCHMARK(BM_libretro_picture_rgb565);
