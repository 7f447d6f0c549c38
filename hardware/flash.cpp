// The flash chips' command protocol. Every operation completes at once, so a
// program that polls for the end of an erase or a program finds the final
// value on its first read.
#include "hardware/flash.h"

#include <cstring>

#include "cart/cart.h"
#include "core/machine.h"
#include "hardware/flash_bios.h"
#include "hardware/flash_save.h"
#include "hardware/io.h"
#include "hardware/profile.h"

FlashState flash;

namespace {

constexpr uint32_t big_block_size = 0x10000;
// The top 64 KiB of every chip is split into four smaller blocks.
constexpr FlashBlock top_blocks[] = {
    {0x0000, 0x8000}, {0x8000, 0x2000}, {0xA000, 0x2000}, {0xC000, 0x4000}};
constexpr unsigned top_block_count = 4;

constexpr uint8_t erased_byte = 0xFF;

constexpr uint8_t unlock_byte1 = 0xAA;   // written to flash_unlock_address1
constexpr uint8_t unlock_byte2 = 0x55;   // written to flash_unlock_address2
constexpr uint8_t command_read_reset = 0xF0;
constexpr uint8_t command_read_id = 0x90;
constexpr uint8_t command_program = 0xA0;
constexpr uint8_t command_erase_setup = 0x80;
constexpr uint8_t command_erase_chip = 0x10;
constexpr uint8_t command_erase_block = 0x30;

// While identifying, block base + 3 reads this value.
constexpr uint8_t id_block_marker = 0x80;

uint8_t* chip_bytes(unsigned chip) { return cart_rom + flash_chip_offset[chip]; }

bool chip_present(unsigned chip) { return chip < flash_chip_count && flash.chips[chip].size != 0; }

uint8_t device_code(uint32_t size) {
    switch (size) {
    case flash_size_4mbit: return flash_device_4mbit;
    case flash_size_8mbit: return flash_device_8mbit;
    default: return flash_device_16mbit;
    }
}

uint32_t chip_size_for(uint32_t bytes) {
    if (bytes <= flash_size_4mbit) return flash_size_4mbit;
    if (bytes <= flash_size_8mbit) return flash_size_8mbit;
    return flash_size_16mbit;
}

// The last block (16 KiB) belongs to the system: no game may change it.
bool block_writable(unsigned chip, unsigned block) {
    unsigned system_block = flash_block_count(flash.chips[chip].size) - 1;
    return block != system_block && !(flash.chips[chip].protected_blocks >> block & 1);
}

// A command sequence that goes wrong anywhere returns the chip to read mode.
void back_to_read(FlashChip& c) {
    c.mode = FlashMode::read;
    c.cycle = 0;
    c.erase_armed = false;
}

// The cartridge window an address falls in: chip 0 at 0x200000, chip 1 at
// 0x800000 (the address is already masked to 24 bits).
unsigned chip_of(uint32_t a) { return a >= cart_high_start ? 1 : 0; }
uint32_t offset_of(uint32_t a) { return a - (a >= cart_high_start ? cart_high_start : cart_low_start); }

uint8_t read_cartridge(uint32_t a) { return flash_read(chip_of(a), offset_of(a)); }

bool identifying() {
    for (const FlashChip& c : flash.chips)
        if (c.mode == FlashMode::id) return true;
    return false;
}

// Reads take the slow path only while a chip identifies itself, so code
// running from the cartridge keeps its one-look-up fetches otherwise.
void write_cartridge(uint32_t a, uint8_t value) {
    bool before = identifying();
    flash_write(chip_of(a), offset_of(a), value);
    if (identifying() == before) return;
    register_cartridge_read(identifying() ? read_cartridge : nullptr);
}

uint32_t started_size;
uint64_t started_hash;

}  // namespace

void reset_flash(uint32_t image_size) {
    std::memset(&flash, 0, sizeof flash);
    if (image_size == 0) return;
    flash.chips[0].size = chip_size_for(image_size < flash_size_16mbit ? image_size : flash_size_16mbit);
    if (image_size > flash_size_16mbit) flash.chips[1].size = flash_size_16mbit;
}

void install_flash() { register_cartridge_write(write_cartridge); }

void start_flash() {
    bool restart = started_size == static_cast<uint32_t>(cartridge_size) && started_hash == cartridge_hash;
    if (restart) {
        for (FlashChip& c : flash.chips) back_to_read(c);
    } else {
        reset_flash(static_cast<uint32_t>(cartridge_size));
        // Without the copy (no memory for it) a save holds no blocks; the
        // game itself runs the same.
        capture_flash_original();
        started_size = static_cast<uint32_t>(cartridge_size);
        started_hash = cartridge_hash;
    }
    register_cartridge_read(nullptr);
    write_flash_size_codes();
}

void stop_flash() {
    reset_flash(0);
    started_size = 0;
    started_hash = 0;
}

void restore_flash_routing() {
    if (hardware_profile() == HardwareProfile::full) register_cartridge_read(identifying() ? read_cartridge : nullptr);
}

unsigned flash_block_count(uint32_t chip_size) { return chip_size / big_block_size - 1 + top_block_count; }

FlashBlock flash_block(uint32_t chip_size, unsigned n) {
    unsigned big = chip_size / big_block_size - 1;
    if (n < big) return {n * big_block_size, big_block_size};
    FlashBlock b = top_blocks[n - big];
    return {big * big_block_size + b.offset, b.size};
}

unsigned flash_block_at(uint32_t chip_size, uint32_t offset) {
    unsigned big = chip_size / big_block_size - 1;
    if (offset / big_block_size < big) return offset / big_block_size;
    uint32_t inside = offset - big * big_block_size;
    unsigned n = 0;
    while (n + 1 < top_block_count && inside >= top_blocks[n + 1].offset) ++n;
    return big + n;
}

uint8_t flash_size_code(uint32_t chip_size) {
    switch (chip_size) {
    case flash_size_4mbit: return 1;
    case flash_size_8mbit: return 2;
    case flash_size_16mbit: return 3;
    default: return 0;
    }
}

uint8_t flash_read(unsigned chip, uint32_t offset) {
    const FlashChip& c = flash.chips[chip];
    if (c.mode == FlashMode::id && chip_present(chip)) {
        uint32_t at = offset % c.size;
        if (at == 0) return flash_maker_toshiba;
        if (at == 1) return device_code(c.size);
        FlashBlock b = flash_block(c.size, flash_block_at(c.size, at));
        if (at == b.offset + 2) return block_writable(chip, flash_block_at(c.size, at)) ? 0 : 1;
        if (at == b.offset + 3) return id_block_marker;
    }
    return chip_bytes(chip)[offset];
}

void flash_write(unsigned chip, uint32_t offset, uint8_t value) {
    if (!chip_present(chip)) return;
    FlashChip& c = flash.chips[chip];
    uint32_t at = offset % c.size;
    if (c.mode == FlashMode::program) {
        flash_program(chip, at, value);
        back_to_read(c);
        return;
    }
    if (value == command_read_reset) {
        back_to_read(c);
        return;
    }
    // An erase needs a second unlock after its set-up byte: erase_armed stays
    // set through cycles 0 and 1 and selects the erase at cycle 2.
    switch (c.cycle) {
    case 0:
        if (at == flash_unlock_address1 && value == unlock_byte1) {
            c.cycle = 1;
            return;
        }
        break;
    case 1:
        if (at == flash_unlock_address2 && value == unlock_byte2) {
            c.cycle = 2;
            return;
        }
        break;
    case 2:
        if (c.erase_armed) {
            c.erase_armed = false;
            if (value == command_erase_block) {
                flash_erase_block(chip, flash_block_at(c.size, at));
                break;
            }
            if (at == flash_unlock_address1 && value == command_erase_chip) flash_erase_chip(chip);
            break;
        }
        if (at != flash_unlock_address1) break;
        if (value == command_read_id) {
            c.mode = FlashMode::id;
            c.cycle = 0;
            return;
        }
        if (value == command_program) {
            c.mode = FlashMode::program;
            c.cycle = 0;
            return;
        }
        if (value == command_erase_setup) {
            c.erase_armed = true;
            c.cycle = 0;
            return;
        }
        break;
    }
    back_to_read(c);
}

bool flash_erase_block(unsigned chip, unsigned block) {
    if (!chip_present(chip) || block >= flash_block_count(flash.chips[chip].size)) return false;
    if (!block_writable(chip, block)) return false;
    FlashBlock b = flash_block(flash.chips[chip].size, block);
    std::memset(chip_bytes(chip) + b.offset, erased_byte, b.size);
    ++flash.changes;
    return true;
}

bool flash_erase_chip(unsigned chip) {
    if (!chip_present(chip)) return false;
    unsigned count = flash_block_count(flash.chips[chip].size);
    for (unsigned n = 0; n < count; ++n) {
        if (!block_writable(chip, n)) continue;
        FlashBlock b = flash_block(flash.chips[chip].size, n);
        std::memset(chip_bytes(chip) + b.offset, erased_byte, b.size);
    }
    ++flash.changes;
    return true;
}

bool flash_program(unsigned chip, uint32_t offset, uint8_t value) {
    if (!chip_present(chip) || offset >= flash.chips[chip].size) return false;
    if (!block_writable(chip, flash_block_at(flash.chips[chip].size, offset))) return false;
    chip_bytes(chip)[offset] &= value;
    ++flash.changes;
    return true;
}

bool flash_protect(unsigned chip, unsigned first_block, unsigned count) {
    if (!chip_present(chip)) return false;
    unsigned blocks = flash_block_count(flash.chips[chip].size);
    if (first_block >= blocks || count > blocks - first_block) return false;
    for (unsigned n = first_block; n < first_block + count; ++n)
        flash.chips[chip].protected_blocks |= uint64_t{1} << n;
    return true;
}
