// The debugger's look at the machine: memory read and written the way the
// program sees it, but without the side effects of the bus (no fault
// reports, no joypad sampling), and the instruction at an address.
#pragma once

#include <cstdint>

#include "debug/disassembler.h"

namespace dbg {

// The byte stored at `address` (for 0x6F82 the stored byte, not the
// joypad); 0 where nothing is mapped.
uint8_t peek8(uint32_t address);
// Writes RAM as the program would, and patches the cartridge image as
// well; false where nothing writable is mapped (the BIOS area, gaps).
bool poke8(uint32_t address, uint8_t value);

dis::Disassembly disassemble_at(uint32_t address);

// The length of the call at `address` for stepping over it, 0 when the
// instruction there is not a call.
unsigned call_length_at(uint32_t address);

}  // namespace dbg
