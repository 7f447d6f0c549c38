// The start state: there is no BIOS to boot, so the reset sets registers,
// system bytes and the BIOS stub directly and starts at the header's address.
#include "bios/bios.h"
#include "cart/cart.h"
#include "core/machine.h"
#include "core/profile_hooks.h"
#include "video/video.h"

constexpr uint32_t start_stack_pointer = 0x6C00;
constexpr uint16_t start_status = 0xF800;         // interrupt mask 7, bank 0, flags 0
constexpr uint32_t frame_lines_register = 0x8006;
constexpr uint32_t colour_system_byte = 0x6F91;   // 0x10 on a colour console
constexpr uint32_t language_system_byte = 0x6F87; // 1 for English
constexpr uint8_t ret_opcode = 0x0E;
constexpr uint32_t bios_vector_table = 0xFE00;    // 64 entries, all the BIOS entry

void start_cartridge() {
    reset_cpu();
    build_register_maps();
    rebuild_bank_maps();
    if (profile_hooks.start) profile_hooks.start();
}

void reset_cpu() {
    cpu.pc = cart_rom[header_start_address] | (uint32_t(cart_rom[header_start_address + 1]) << 8) |
             (uint32_t(cart_rom[header_start_address + 2]) << 16);
    cpu.xix = cpu.xiy = cpu.xiz = 0;

    // Only the bank that was current is cleared; the others keep their values.
    unsigned b = cpu.rfp & 3;
    cpu.rfp = 0;
    cpu.xwa[b] = cpu.xbc[b] = cpu.xde[b] = cpu.xhl[b] = 0;

    cpu.xsp = start_stack_pointer;
    cpu.iff = 7;
    cpu.sr = start_status;
    cpu.interrupts_enabled = false;
    build_parity_table();

    low_memory[window_right_register] = 0xFF;
    low_memory[window_bottom_register] = 0xFF;
    low_memory[frame_lines_register] = 0xC6;   // 198 lines per frame
    // Bytes 1-3 of each group of four from 0x8100 to 0x8117; byte 0 stays 0.
    for (uint32_t group = 0x8100; group <= 0x8114; group += 4)
        for (uint32_t i = 1; i <= 3; ++i) low_memory[group + i] = 7;
    low_memory[background_register] = 7;

    low_memory[0x6F80] = 0xFF;
    low_memory[0x6F81] = 0x03;
    low_memory[joypad_address] = 0x00;
    low_memory[0x6F84] = 0x40;
    low_memory[0x6F85] = 0x00;
    low_memory[0x6F86] = 0x40;
    if (settings.colour_mode != 0) low_memory[colour_system_byte] = 0x10;
    if (settings.english_language != 0) low_memory[language_system_byte] = 1;

    bios_rom[bios_entry - bios_start] = ret_opcode;
    for (uint32_t i = 0; i < 256; i += 4) {
        bios_rom[bios_vector_table + i] = static_cast<uint8_t>(bios_entry);
        bios_rom[bios_vector_table + i + 1] = static_cast<uint8_t>(bios_entry >> 8);
        bios_rom[bios_vector_table + i + 2] = static_cast<uint8_t>(bios_entry >> 16);
    }
}
