// The Z80 sound processor, run by libz80ex over our memory map:
//   0x0000-0x3FFF  the 4 KiB RAM (main CPU 0x7000-0x7FFF), repeated
//   0x4000-0x7FFF  the chip: even addresses the noise port, odd the tone port
//   0x8000-0xBFFF  the mailbox (main CPU 0xBC)
//   0xC000-0xFFFF  a write raises the main CPU's interrupt from the Z80
// The drivers only use the first address of each quarter; the address is
// taken as decoded by its top two bits, with A0 choosing the chip's port.
#pragma once

#include <cstdint>

bool z80_init();
void z80_release();
// Releases the Z80 from reset: it starts at 0x0000.
void z80_start();
// Runs whole instructions (and the interrupts due between them) until the
// Z80's time reaches `time`. It always stops between instructions, never
// after a prefix byte, so its registers are a complete state there.
void z80_run(uint64_t time);

// The Z80's registers, for snapshots. Between instructions they and the
// halt are its whole state, but for the one-instruction delay after EI.
constexpr unsigned z80_register_count = 18;
struct Z80Registers {
    uint16_t value[z80_register_count];   // in libz80ex's register order, AF first
    bool halted;                          // waiting in the HALT at PC
};
// Without a Z80 (the default model never creates one) they are all 0 and
// a restore does nothing.
Z80Registers z80_save_registers();
void z80_restore_registers(const Z80Registers& registers);
