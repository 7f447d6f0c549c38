// The long source-memory group (first bytes A0-AF, E0-E5): the load of a
// 32-bit register from the decoded address and the arithmetic and logic
// families in both operand orders; nothing else exists for long operands.
#include "core/machine.h"
#include "cpu/cpu.h"
#include "cpu/source_memory.h"

uint32_t execute_long_source_memory_group(uint32_t address, size_t op) {
    decode.op_byte = op;
    switch (op) {
    // 20-27: LD R,(mem)
    case 0x20: case 0x21: case 0x22: case 0x23: case 0x24: case 0x25: case 0x26: case 0x27:
        return load_register<uint32_t>(address);
    // 80-87: ADD R,(mem)
    case 0x80: case 0x81: case 0x82: case 0x83: case 0x84: case 0x85: case 0x86: case 0x87:
        return arithmetic_with_register<uint32_t, family_add, register_first>(address);
    // 88-8F: ADD (mem),R
    case 0x88: case 0x89: case 0x8A: case 0x8B: case 0x8C: case 0x8D: case 0x8E: case 0x8F:
        return arithmetic_with_register<uint32_t, family_add, memory_first>(address);
    // 90-97: ADC R,(mem)
    case 0x90: case 0x91: case 0x92: case 0x93: case 0x94: case 0x95: case 0x96: case 0x97:
        return arithmetic_with_register<uint32_t, family_adc, register_first>(address);
    // 98-9F: ADC (mem),R
    case 0x98: case 0x99: case 0x9A: case 0x9B: case 0x9C: case 0x9D: case 0x9E: case 0x9F:
        return arithmetic_with_register<uint32_t, family_adc, memory_first>(address);
    // A0-A7: SUB R,(mem)
    case 0xA0: case 0xA1: case 0xA2: case 0xA3: case 0xA4: case 0xA5: case 0xA6: case 0xA7:
        return arithmetic_with_register<uint32_t, family_sub, register_first>(address);
    // A8-AF: SUB (mem),R
    case 0xA8: case 0xA9: case 0xAA: case 0xAB: case 0xAC: case 0xAD: case 0xAE: case 0xAF:
        return arithmetic_with_register<uint32_t, family_sub, memory_first>(address);
    // B0-B7: SBC R,(mem)
    case 0xB0: case 0xB1: case 0xB2: case 0xB3: case 0xB4: case 0xB5: case 0xB6: case 0xB7:
        return arithmetic_with_register<uint32_t, family_sbc, register_first>(address);
    // B8-BF: SBC (mem),R
    case 0xB8: case 0xB9: case 0xBA: case 0xBB: case 0xBC: case 0xBD: case 0xBE: case 0xBF:
        return arithmetic_with_register<uint32_t, family_sbc, memory_first>(address);
    // C0-C7: AND R,(mem)
    case 0xC0: case 0xC1: case 0xC2: case 0xC3: case 0xC4: case 0xC5: case 0xC6: case 0xC7:
        return arithmetic_with_register<uint32_t, family_and, register_first>(address);
    // C8-CF: AND (mem),R
    case 0xC8: case 0xC9: case 0xCA: case 0xCB: case 0xCC: case 0xCD: case 0xCE: case 0xCF:
        return arithmetic_with_register<uint32_t, family_and, memory_first>(address);
    // D0-D7: XOR R,(mem)
    case 0xD0: case 0xD1: case 0xD2: case 0xD3: case 0xD4: case 0xD5: case 0xD6: case 0xD7:
        return arithmetic_with_register<uint32_t, family_xor, register_first>(address);
    // D8-DF: XOR (mem),R
    case 0xD8: case 0xD9: case 0xDA: case 0xDB: case 0xDC: case 0xDD: case 0xDE: case 0xDF:
        return arithmetic_with_register<uint32_t, family_xor, memory_first>(address);
    // E0-E7: OR R,(mem)
    case 0xE0: case 0xE1: case 0xE2: case 0xE3: case 0xE4: case 0xE5: case 0xE6: case 0xE7:
        return arithmetic_with_register<uint32_t, family_or, register_first>(address);
    // E8-EF: OR (mem),R
    case 0xE8: case 0xE9: case 0xEA: case 0xEB: case 0xEC: case 0xED: case 0xEE: case 0xEF:
        return arithmetic_with_register<uint32_t, family_or, memory_first>(address);
    // F0-F7: CP R,(mem)
    case 0xF0: case 0xF1: case 0xF2: case 0xF3: case 0xF4: case 0xF5: case 0xF6: case 0xF7:
        return arithmetic_with_register<uint32_t, family_cp, register_first>(address);
    // F8-FF: CP (mem),R
    case 0xF8: case 0xF9: case 0xFA: case 0xFB: case 0xFC: case 0xFD: case 0xFE: case 0xFF:
        return arithmetic_with_register<uint32_t, family_cp, memory_first>(address);
    // Not emulated: 00-1F and 28-7F (no push, exchange, immediate, multiply,
    // divide, increment, shift, block or copy form for long operands).
    case 0x00: case 0x01: case 0x02: case 0x03: case 0x04: case 0x05: case 0x06: case 0x07:
    case 0x08: case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x0E: case 0x0F:
    case 0x10: case 0x11: case 0x12: case 0x13: case 0x14: case 0x15: case 0x16: case 0x17:
    case 0x18: case 0x19: case 0x1A: case 0x1B: case 0x1C: case 0x1D: case 0x1E: case 0x1F:
    case 0x28: case 0x29: case 0x2A: case 0x2B: case 0x2C: case 0x2D: case 0x2E: case 0x2F:
    case 0x30: case 0x31: case 0x32: case 0x33: case 0x34: case 0x35: case 0x36: case 0x37:
    case 0x38: case 0x39: case 0x3A: case 0x3B: case 0x3C: case 0x3D: case 0x3E: case 0x3F:
    case 0x40: case 0x41: case 0x42: case 0x43: case 0x44: case 0x45: case 0x46: case 0x47:
    case 0x48: case 0x49: case 0x4A: case 0x4B: case 0x4C: case 0x4D: case 0x4E: case 0x4F:
    case 0x50: case 0x51: case 0x52: case 0x53: case 0x54: case 0x55: case 0x56: case 0x57:
    case 0x58: case 0x59: case 0x5A: case 0x5B: case 0x5C: case 0x5D: case 0x5E: case 0x5F:
    case 0x60: case 0x61: case 0x62: case 0x63: case 0x64: case 0x65: case 0x66: case 0x67:
    case 0x68: case 0x69: case 0x6A: case 0x6B: case 0x6C: case 0x6D: case 0x6E: case 0x6F:
    case 0x70: case 0x71: case 0x72: case 0x73: case 0x74: case 0x75: case 0x76: case 0x77:
    case 0x78: case 0x79: case 0x7A: case 0x7B: case 0x7C: case 0x7D: case 0x7E: case 0x7F:
        return not_emulated_row();
    // Every operation byte has its case above: with no other way into the
    // switch, its jump table starts at 00 and the jump on the byte needs no
    // test of its range.
    default: __builtin_unreachable();
    }
}
