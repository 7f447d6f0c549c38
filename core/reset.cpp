// The start state: there is no BIOS to boot, so the reset sets registers,
// system bytes and the BIOS stub directly and starts at the header's address.
#include "core/machine.h"

constexpr uint32_t header_start_address = 0x1C;
constexpr uint8_t ret_opcode = 0x0E;
constexpr uint32_t bios_vector_table = 0xFE00;   // 64 entries, all the entry point

void start_cartridge() {
    reset_cpu();
    build_register_maps();
    rebuild_bank_maps();
}

void reset_cpu() {
    cpu.pc = cart_rom[header_start_address] | (uint32_t(cart_rom[header_start_address + 1]) << 8) |
             (uint32_t(cart_rom[header_start_address + 2]) << 16);
    cpu.xix = cpu.xiy = cpu.xiz = 0;

    // Only the bank that was current is cleared; the others keep their values.
    unsigned b = cpu.rfp & 3;
    cpu.rfp = 0;
    cpu.xwa[b] = cpu.xbc[b] = cpu.xde[b] = cpu.xhl[b] = 0;

    cpu.xsp = 0x6C00;
    cpu.iff = 7;
    cpu.sr = 0xF800;
    cpu.interrupts_enabled = false;
    build_parity_table();

    low_memory[0x8004] = 0xFF;   // window right and bottom edges
    low_memory[0x8005] = 0xFF;
    low_memory[0x8006] = 0xC6;   // 198 lines per frame
    for (uint32_t group = 0x8100; group <= 0x8114; group += 4)
        for (uint32_t i = 1; i <= 3; ++i) low_memory[group + i] = 7;
    low_memory[0x8118] = 7;

    low_memory[0x6F80] = 0xFF;
    low_memory[0x6F81] = 0x03;
    low_memory[0x6F82] = 0x00;
    low_memory[0x6F84] = 0x40;
    low_memory[0x6F85] = 0x00;
    low_memory[0x6F86] = 0x40;
    if (settings.colour_mode != 0) low_memory[0x6F91] = 0x10;
    if (settings.english_language != 0) low_memory[0x6F87] = 1;

    bios_rom[0] = ret_opcode;
    for (uint32_t i = 0; i < 256; i += 4) {
        bios_rom[bios_vector_table + i] = 0x00;
        bios_rom[bios_vector_table + i + 1] = 0x00;
        bios_rom[bios_vector_table + i + 2] = 0xFF;
    }
}
