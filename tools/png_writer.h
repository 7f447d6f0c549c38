// Writing the RGB picture as a PNG file.
#pragma once

#include <cstdint>
#include <string>

// Writes width x height pixels stored as blue, green, red bytes (the order
// of rgb_frame) as an 8-bit RGB PNG, through a temporary file, so that a
// failure leaves the file that was there. False with the reason in `error`.
bool write_png(const std::string& path, const uint8_t* bgr_pixels, unsigned width, unsigned height,
               std::string& error);
