// Where the full-hardware profile routes the bus: the I/O page 0x00-0xFF
// register by register, and the two cartridge windows. The profile's own
// peripherals register here when it is selected; other parts (sound, flash)
// register their handlers the same way, after select_hardware_profile.
// An I/O address without a handler is plain memory; a cartridge window
// without a handler reads the image and refuses writes, as without the
// profile.
#pragma once

#include <cstdint>

using BusReader = uint8_t (*)(uint32_t address);
using BusWriter = void (*)(uint32_t address, uint8_t value);

constexpr uint32_t io_page_size = 0x100;

// One I/O register (below 0x100); a null handler gives it back to memory.
void register_io_read(uint32_t address, BusReader reader);
void register_io_write(uint32_t address, BusWriter writer);
// Every access to 0x200000-0x3FFFFF and 0x800000-0x9FFFFF, with the
// address as the program gave it (masked to 24 bits).
void register_cartridge_read(BusReader reader);
void register_cartridge_write(BusWriter writer);
void clear_bus_handlers();

// Sends the I/O page (reads and writes), the video register page (writes)
// and the cartridge windows (writes; reads too while a cartridge reader is
// registered) through the profile's routing, and leaves every other page
// on its plain one-look-up path. Run again after build_bus_pages.
void route_bus_pages();
// Gives the bus back to the default model's pages and handlers.
void restore_bus_pages();
