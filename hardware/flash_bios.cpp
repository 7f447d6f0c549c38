#include "hardware/flash_bios.h"

#include "core/machine.h"
#include "hardware/flash.h"

namespace {

constexpr unsigned service_bank = 3;
constexpr uint32_t page_size = 256;

uint8_t* bytes_of(uint32_t& reg) { return reinterpret_cast<uint8_t*>(&reg); }

// FLASHWRITE: RBC3 pages of 256 bytes from XHL3 to the chip's offset XDE3.
// The bytes are programmed, so a page written over data that was not erased
// keeps the 0 bits of both; the call fails when the result differs from the
// source, as the chip would time out there.
bool write_pages(unsigned chip) {
    uint32_t count = uint32_t{load16(bytes_of(cpu.xbc[service_bank]))} * page_size;
    uint32_t source = cpu.xhl[service_bank];
    uint32_t offset = cpu.xde[service_bank];
    uint32_t size = flash.chips[chip].size;
    if (size == 0 || offset > size || count > size - offset) return false;
    bool same = true;
    for (uint32_t k = 0; k < count; ++k) {
        uint8_t value = mem_read8(source + k);
        if (!flash_program(chip, offset + k, value)) return false;
        same = same && flash_read(chip, offset + k) == value;
    }
    return same;
}

// FLASHPROTECT names the chip by its type in RC3 (0 4 Mbit, 1 8 Mbit,
// 2 16 Mbit); RB3 is the first block and RD3 the number of blocks.
bool protect_blocks() {
    uint8_t* bc3 = bytes_of(cpu.xbc[service_bank]);
    uint8_t* de3 = bytes_of(cpu.xde[service_bank]);
    for (unsigned chip = 0; chip < flash_chip_count; ++chip)
        if (flash_size_code(flash.chips[chip].size) == bc3[0] + 1u)
            return flash_protect(chip, bc3[1], de3[1]);
    return false;
}

}  // namespace

bool flash_bios_call(uint8_t number) {
    uint8_t* wa3 = bytes_of(cpu.xwa[service_bank]);
    uint8_t* bc3 = bytes_of(cpu.xbc[service_bank]);
    unsigned chip = wa3[0];
    bool ok;
    switch (number) {
    case bios_flash_write: ok = chip < flash_chip_count && write_pages(chip); break;
    case bios_flash_erase_all: ok = chip < flash_chip_count && flash_erase_chip(chip); break;
    case bios_flash_erase: ok = chip < flash_chip_count && flash_erase_block(chip, bc3[1]); break;
    case bios_flash_protect: ok = protect_blocks(); break;
    default: return false;
    }
    wa3[0] = ok ? bios_success : bios_failure;
    return true;
}

void write_flash_size_codes() {
    for (unsigned chip = 0; chip < flash_chip_count; ++chip)
        low_memory[flash_size_code_address + chip] = flash_size_code(flash.chips[chip].size);
}
