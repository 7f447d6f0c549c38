// The pictures of the program as PNG data, embedded at build time from
// frontend/resources/*.png.
#pragma once

#include <cstdint>
#include <span>

extern const std::span<const uint8_t> icon_picture;         // 60x64
extern const std::span<const uint8_t> splash_picture;       // 240x176
extern const std::span<const uint8_t> about_logo_picture;   // 240x55
extern const std::span<const uint8_t> skin_picture;         // 240x320, screen hole at (40, 50)
