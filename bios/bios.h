// The BIOS replacement: every control transfer that may enter the BIOS
// passes its target through bios_call, which carries out the service named
// by RW3 when the target is the BIOS entry.
#pragma once

#include <cstdint>

constexpr uint32_t bios_entry = 0xFF0000;
constexpr uint32_t character_ram = 0xA000;

void bios_call(uint32_t target);

// 256 glyphs of 8x8 pixels, 16 bytes each, in the console's tile format.
constexpr unsigned system_font_size = 4096;
extern const uint8_t system_font[system_font_size];
