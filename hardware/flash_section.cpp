/*
 * Writes the flash state as a fixed header per chip and a change counter, followed by chip
 * contents. Save, check and load walk the same field order, so a change to one has to be made in
 * all, and in the length. The check changes no flash state, so it belongs before the load, which
 * tests nothing itself.
 */
#include "hardware/flash_section.h"

#include "core/machine.h"
#include "hardware/flash.h"
#include "hardware/profile.h"

namespace {

// Size, mode, cycle, erase flag and protection bits: 15 bytes per chip, in the order save writes
// them.
constexpr size_t chip_state_length = 4 + 1 + 1 + 1 + 8;
constexpr size_t state_length = flash_chip_count * chip_state_length + 4;

// The chips' bytes are kept only where the profile gives the cartridge flash.
uint32_t kept_size(unsigned chip) {
    return hardware_profile() == HardwareProfile::full ? flash.chips[chip].size : 0;
}

}  // namespace

size_t flash_section_length() {
    size_t n = state_length;
    for (unsigned chip = 0; chip < flash_chip_count; ++chip) n += kept_size(chip);
    return n;
}

void save_flash_section(StateWriter& w) {
    for (const FlashChip& c : flash.chips) {
        w.u32(c.size);
        w.u8(static_cast<uint8_t>(c.mode));
        w.u8(c.cycle);
        w.u8(c.erase_armed ? 1 : 0);
        w.u64(c.protected_blocks);
    }
    w.u32(flash.changes);
    for (unsigned chip = 0; chip < flash_chip_count; ++chip)
        w.bytes(cart_rom + flash_chip_offset[chip], kept_size(chip));
}

// The chip sizes follow from the image, which the snapshot's identity has
// already matched; the rest must be states the command protocol can reach.
const char* check_flash_section(StateReader r) {
    // The reader is a copy, so the caller's position stays put. The change counter and contents
    // are not examined.
    for (const FlashChip& c : flash.chips) {
        if (r.u32() != c.size) return "flash chips do not match the cartridge";
        if (r.u8() > static_cast<uint8_t>(FlashMode::program)) return "flash mode is out of range";
        if (r.u8() > 2) return "flash command cycle is out of range";
        if (r.u8() > 1) return "flash erase flag is neither set nor clear";
        uint64_t blocks = r.u64();
        // Shifting out the valid block bits leaves only those beyond the chip's last block.
        if (c.size && blocks >> flash_block_count(c.size)) return "flash protection names blocks the chip lacks";
    }
    return nullptr;
}

void load_flash_section(StateReader& r) {
    for (FlashChip& c : flash.chips) {
        // Set before the contents are read, because kept_size takes its byte count from here.
        c.size = r.u32();
        c.mode = static_cast<FlashMode>(r.u8());
        c.cycle = r.u8();
        c.erase_armed = r.u8() != 0;
        c.protected_blocks = r.u64();
    }
    flash.changes = r.u32();
    for (unsigned chip = 0; chip < flash_chip_count; ++chip)
        r.bytes(cart_rom + flash_chip_offset[chip], kept_size(chip));
    restore_flash_routing();
}

void flash_section_absent() {
    // Only the size survives; it is read before the assignment overwrites the chip.
    for (FlashChip& c : flash.chips) c = {c.size, FlashMode::read, 0, false, 0};
    restore_flash_routing();
}
