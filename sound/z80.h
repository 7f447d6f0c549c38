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
// Z80's time reaches `time`.
void z80_run(uint64_t time);
