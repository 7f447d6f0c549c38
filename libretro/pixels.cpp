#include "libretro/pixels.h"

#include <bit>
#include <cstring>

static_assert(std::endian::native == std::endian::little, "pixels are read as little-endian words");

// Blue, green and red in memory order are the low three bytes of a
// little-endian word, so each pixel is one
// 4-byte load with the next pixel's byte masked off. The last pixel has no
// byte after it and is read by bytes.
void bgr_to_xrgb8888(const uint8_t* bgr, OutputPixel* out, size_t pixel_count) {
    if (pixel_count == 0) return;
    size_t last = pixel_count - 1;
    for (size_t i = 0; i < last; ++i) {
        uint32_t word;
        std::memcpy(&word, bgr + 3 * i, 4);
        out[i] = word & 0xFFFFFF;
    }
    const uint8_t* p = bgr + 3 * last;
    out[last] = uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
}
