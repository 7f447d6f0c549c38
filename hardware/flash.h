// Cartridge flash in the full-hardware profile: one or two byte-wide chips
// with the usual unlock-and-command protocol, erased in blocks and programmed
// a byte at a time. The chips' contents are cart_rom itself; the image file
// on disk is never written.
#pragma once

#include <cstdint>

constexpr unsigned flash_chip_count = 2;
constexpr uint32_t flash_chip_offset[flash_chip_count] = {0x000000, 0x200000};  // in cart_rom

// The command addresses, relative to the chip base.
constexpr uint32_t flash_unlock_address1 = 0x5555;
constexpr uint32_t flash_unlock_address2 = 0x2AAA;

constexpr uint8_t flash_maker_toshiba = 0x98;
constexpr uint8_t flash_device_4mbit = 0xAB;
constexpr uint8_t flash_device_8mbit = 0x2C;
constexpr uint8_t flash_device_16mbit = 0x2F;

constexpr uint32_t flash_size_4mbit = 0x080000;
constexpr uint32_t flash_size_8mbit = 0x100000;
constexpr uint32_t flash_size_16mbit = 0x200000;

// Where the start-up leaves the chip sizes for the BIOS flash routines:
// 0 no chip, 1 4 Mbit, 2 8 Mbit, 3 16 Mbit; one byte per chip.
constexpr uint32_t flash_size_code_address = 0x6C58;

// The most blocks a chip has: 31 of 64 KiB, then 32 K, 8 K, 8 K and 16 K.
// The last one is the system's and never changes.
constexpr unsigned flash_max_blocks = 35;

enum class FlashMode : uint8_t { read, id, program };

struct FlashChip {
    uint32_t size;        // 0 when the cartridge has no such chip
    FlashMode mode;
    uint8_t cycle;        // bus cycles of the command sequence seen so far
    bool erase_armed;     // the 0x80 set-up of an erase has been seen
    uint64_t protected_blocks;   // bit n: block n can no longer change
};

struct FlashState {
    FlashChip chips[flash_chip_count];
    uint32_t changes;     // counts completed programs and erases
};

extern FlashState flash;

struct FlashBlock {
    uint32_t offset;      // from the chip base
    uint32_t size;
};

// Chip sizes for an image of this many bytes: the smallest chip that holds
// the first 2 MiB, and a 16 Mbit second chip when the image is larger.
void reset_flash(uint32_t image_size);
// The number of blocks of a chip, and block n (n below that number).
unsigned flash_block_count(uint32_t chip_size);
FlashBlock flash_block(uint32_t chip_size, unsigned n);
// The block that holds a chip offset.
unsigned flash_block_at(uint32_t chip_size, uint32_t offset);
uint8_t flash_size_code(uint32_t chip_size);

// Connects the chips to the full-hardware profile's bus: cartridge writes
// become commands, and while a chip answers its identification the
// cartridge reads go through it. Called when the profile is installed.
void install_flash();
// At a cartridge start: the chips for the loaded image, their size codes in
// work RAM, and the image kept for save files. A restart of the same
// cartridge keeps what was written to the chips and their protection.
void start_flash();
// Back to the default model: no chips.
void stop_flash();
// After the chips' state was restored (a snapshot): the cartridge reads go
// through the chips again exactly while one of them identifies itself.
void restore_flash_routing();

// A CPU read or write of chip `chip` at `offset` from its base.
uint8_t flash_read(unsigned chip, uint32_t offset);
void flash_write(unsigned chip, uint32_t offset, uint8_t value);

// The operations behind the commands and the BIOS flash calls. Each returns
// false and changes nothing when the chip is absent or the block protected.
bool flash_erase_block(unsigned chip, unsigned block);
bool flash_erase_chip(unsigned chip);
// Programming can only clear bits: the byte becomes old AND value.
bool flash_program(unsigned chip, uint32_t offset, uint8_t value);
bool flash_protect(unsigned chip, unsigned first_block, unsigned count);
