#include "libretro/pixels.h"

void bgr_to_xrgb8888(const uint8_t* bgr, OutputPixel* out, size_t pixel_count) {
    for (size_t i = 0; i < pixel_count; ++i, bgr += 3)
        out[i] = uint32_t{bgr[2]} << 16 | uint32_t{bgr[1]} << 8 | bgr[0];
}
