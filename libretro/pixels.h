// The console picture in the pixel format the core hands to the front end.
#pragma once

#include <cstddef>
#include <cstdint>

// XRGB8888: one 32-bit word per pixel, red in bits 16-23, green in 8-15,
// blue in 0-7. It keeps every colour exactly, also the greys and the
// negative display, and it measured faster than RGB565 (bench/).
using OutputPixel = uint32_t;

// From rgb_frame's layout (three bytes per pixel: blue, green, red).
void bgr_to_xrgb8888(const uint8_t* bgr, OutputPixel* out, size_t pixel_count);
