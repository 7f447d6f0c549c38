/*
 * Resolves an emulated address to its host byte in one lookup, on which peeking, poking,
 * disassembly and call detection are all built. Unmapped addresses read as 0 and refuse writes.
 */
#include "debug/machine_view.h"

#include <array>

#include "core/machine.h"

namespace dbg {
namespace {

// Where the byte at an emulated address lives, or null.
uint8_t* byte_at(uint32_t address) {
    uint32_t a = address & address_mask;
    if (a < low_memory_size) return &low_memory[a];
    if (a >= cart_low_start && a <= cart_low_end) return &cart_rom[a - cart_low_start];
    if (a >= cart_high_start && a <= cart_high_end) return &cart_rom[a - cart_high_start + cart_half_size];
    if (a >= bios_start) return &bios_rom[a - bios_start];
    return nullptr;
}

}  // namespace

uint8_t peek8(uint32_t address) {
    const uint8_t* p = byte_at(address);
    return p ? *p : 0;
}

bool poke8(uint32_t address, uint8_t value) {
    // The lookup would hand out BIOS bytes as well, so that range is refused first, on the masked
    // address.
    if ((address & address_mask) >= bios_start) return false;
    uint8_t* p = byte_at(address);
    if (!p) return false;
    *p = value;
    return true;
}

dis::Disassembly disassemble_at(uint32_t address) {
    std::array<uint8_t, dis::max_instruction_length> code;
    // Unmapped bytes arrive as 0, so the decoder gets a full buffer even beside a gap.
    for (unsigned i = 0; i < code.size(); ++i) code[i] = peek8(address + i);
    return dis::disassemble(code, address & address_mask);
}

unsigned call_length_at(uint32_t address) {
    dis::Disassembly d = disassemble_at(address);
    return d.row && d.row->flow == dis::Flow::call ? d.length : 0;
}

}  // namespace dbg
