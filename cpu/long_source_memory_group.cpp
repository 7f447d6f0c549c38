// The long source-memory group (first bytes A0-AF, E0-E5): the load of a
// 32-bit register from the decoded address and the arithmetic and logic
// families in both operand orders; nothing else exists for long operands.
#include "core/machine.h"
#include "cpu/cpu.h"
#include "cpu/source_memory.h"

void execute_long_source_memory_group(uint8_t op) {
    decode.op_byte = op;
    switch (op) {
    // 20-27: LD R,(mem)
    case 0x20: case 0x21: case 0x22: case 0x23: case 0x24: case 0x25: case 0x26: case 0x27:
        load_register<uint32_t>();
        return;
    // 80-87: ADD R,(mem); 88-8F: ADD (mem),R
    case 0x80: case 0x81: case 0x82: case 0x83: case 0x84: case 0x85: case 0x86: case 0x87:
    case 0x88: case 0x89: case 0x8A: case 0x8B: case 0x8C: case 0x8D: case 0x8E: case 0x8F:
        arithmetic_with_register<uint32_t, family_add>();
        return;
    // 90-97: ADC R,(mem); 98-9F: ADC (mem),R
    case 0x90: case 0x91: case 0x92: case 0x93: case 0x94: case 0x95: case 0x96: case 0x97:
    case 0x98: case 0x99: case 0x9A: case 0x9B: case 0x9C: case 0x9D: case 0x9E: case 0x9F:
        arithmetic_with_register<uint32_t, family_adc>();
        return;
    // A0-A7: SUB R,(mem); A8-AF: SUB (mem),R
    case 0xA0: case 0xA1: case 0xA2: case 0xA3: case 0xA4: case 0xA5: case 0xA6: case 0xA7:
    case 0xA8: case 0xA9: case 0xAA: case 0xAB: case 0xAC: case 0xAD: case 0xAE: case 0xAF:
        arithmetic_with_register<uint32_t, family_sub>();
        return;
    // B0-B7: SBC R,(mem); B8-BF: SBC (mem),R
    case 0xB0: case 0xB1: case 0xB2: case 0xB3: case 0xB4: case 0xB5: case 0xB6: case 0xB7:
    case 0xB8: case 0xB9: case 0xBA: case 0xBB: case 0xBC: case 0xBD: case 0xBE: case 0xBF:
        arithmetic_with_register<uint32_t, family_sbc>();
        return;
    // C0-C7: AND R,(mem); C8-CF: AND (mem),R
    case 0xC0: case 0xC1: case 0xC2: case 0xC3: case 0xC4: case 0xC5: case 0xC6: case 0xC7:
    case 0xC8: case 0xC9: case 0xCA: case 0xCB: case 0xCC: case 0xCD: case 0xCE: case 0xCF:
        arithmetic_with_register<uint32_t, family_and>();
        return;
    // D0-D7: XOR R,(mem); D8-DF: XOR (mem),R
    case 0xD0: case 0xD1: case 0xD2: case 0xD3: case 0xD4: case 0xD5: case 0xD6: case 0xD7:
    case 0xD8: case 0xD9: case 0xDA: case 0xDB: case 0xDC: case 0xDD: case 0xDE: case 0xDF:
        arithmetic_with_register<uint32_t, family_xor>();
        return;
    // E0-E7: OR R,(mem); E8-EF: OR (mem),R
    case 0xE0: case 0xE1: case 0xE2: case 0xE3: case 0xE4: case 0xE5: case 0xE6: case 0xE7:
    case 0xE8: case 0xE9: case 0xEA: case 0xEB: case 0xEC: case 0xED: case 0xEE: case 0xEF:
        arithmetic_with_register<uint32_t, family_or>();
        return;
    // F0-F7: CP R,(mem); F8-FF: CP (mem),R
    case 0xF0: case 0xF1: case 0xF2: case 0xF3: case 0xF4: case 0xF5: case 0xF6: case 0xF7:
    case 0xF8: case 0xF9: case 0xFA: case 0xFB: case 0xFC: case 0xFD: case 0xFE: case 0xFF:
        arithmetic_with_register<uint32_t, family_cp>();
        return;
    // Not emulated: 00-1F and 28-7F (no push, exchange, immediate, multiply,
    // divide, increment, shift, block or copy form for long operands).
    default:
        report_not_emulated_op();
        return;
    }
}
