// The BIOS flash calls of the full-hardware profile, served at once like the
// other BIOS services: arguments in bank 3, RA3 = 0 on success and 0xFF on
// failure.
#pragma once

#include <cstdint>

constexpr uint8_t bios_flash_write = 0x06;     // FLASHWRITE
constexpr uint8_t bios_flash_erase_all = 0x07; // FLASHALLERS
constexpr uint8_t bios_flash_erase = 0x08;     // FLASHERS
constexpr uint8_t bios_flash_protect = 0x0D;   // FLASHPROTECT

constexpr uint8_t bios_success = 0x00;
constexpr uint8_t bios_failure = 0xFF;

// Carries out BIOS call `number` when it is one of the four flash calls;
// false for any other number.
bool flash_bios_call(uint8_t number);

// What the BIOS leaves at start-up for its flash routines: the size code of
// each chip at 0x6C58 and 0x6C59.
void write_flash_size_codes();
