// The long register group (first bytes E8-EF, or E7 and a register code):
// loads, stack, zero and sign extension, pointer adjust, arithmetic and
// logic with a register or an immediate, INC/DEC without flags, and rotates
// and shifts on the 32-bit register r.
#include "core/machine.h"
#include "core/profile_hooks.h"
#include "cpu/alu.h"
#include "cpu/cpu.h"
#include "cpu/flags.h"
#include "cpu/register_form.h"

// INC #3 and DEC #3: a field of 0 means 8 steps.
static uint32_t step_count(uint8_t op) { return (op & 7) == 0 ? 8 : op & 7; }

// The register r of the first byte, looked up where each case uses it, after
// the case's fetches (no bus access changes it): no value then outlives a
// fetch, whose slow path is a call, and the executor keeps its values in the
// registers that a call may change instead of saving others at its entry.
static uint32_t& reg() { return *decode.reg32_ref; }
static void set_high_half(uint16_t v) { store16(reinterpret_cast<uint8_t*>(decode.reg32_ref) + 2, v); }

// E8-EF: RLC, RRC, RL, RR, SLA, SRA, SLL, SRL #,r by a count byte (a count
// of 0 moves 16 places here too); F8-FF the same by the low four bits of A.
// The operation byte comes from the row, so that each kind and count is
// compiled on its own with no jump on the kind; inline, as with the kind
// known no value outlives the fetch of the count. Forced, as the rows are
// compiled twice and the copies would otherwise call them.
template <uint8_t op, class Code>
[[gnu::always_inline]] static inline void shift_register(Code& code) {
    unsigned count = op < 0xF8 ? code.next8() : reg_a() & 0x0F;
    reg() = alu_shift(static_cast<ShiftKind>(op & 7), reg(), shift_steps(count));
}

// The rows below make calls; out of line, and as the rows end in them
// (they return PC), they keep the form's entry free of a stack frame.

// 04-05: PUSH r, POP r
[[gnu::noinline]] static uint32_t push_register() {
    push32(reg());
    return cpu.pc;
}

[[gnu::noinline]] static uint32_t pop_register() {
    reg() = pop32();
    return cpu.pc;
}

// 2E: LDC cr,r; the core models no control register and skips the code
// byte, a hardware profile may take the value
[[gnu::noinline]] static uint32_t load_control(uint8_t code) {
    if (profile_hooks.load_control) profile_hooks.load_control(code, reg(), 4);
    return cpu.pc;
}

// The register R of the operation byte's low three bits (current bank for
// XWA-XHL), looked up only by the rows that name it.
static uint32_t& field(uint8_t op) { return *maps.r32_map[op & 7]; }

// The rows, inlined into the executor and into the register form's entry,
// each with its reads of the code (cpu/register_form.h).
template <class Code>
[[gnu::always_inline]] static inline uint32_t execute_rows(size_t op, Code code) {
    decode.op_byte = op;
    switch (op) {
    // 03: LD r,#
    case 0x03: reg() = code.next32(); break;
    // 04-05: PUSH r, POP r
    case 0x04: return push_register();
    case 0x05: return pop_register();
    // 12-13: EXTZ r, EXTS r: the high half becomes 0, or copies of the low
    // half's sign; it is written alone, so that no read of the whole register
    // waits for a low half just stored (see low_half)
    case 0x12: set_high_half(0x0000); break;
    case 0x13: set_high_half((low_half(reg()) & 0x8000) ? 0xFFFF : 0x0000); break;
    // 14: PAA r
    case 0x14: { uint32_t& r = reg(); if (r & 1) r += 1; break; }
    // 2E: LDC cr,r
    case 0x2E: return load_control(code.next8());
    // 60-67: INC #3,r; the long register forms change no flag
    case 0x60: case 0x61: case 0x62: case 0x63: case 0x64: case 0x65: case 0x66: case 0x67:
        reg() += step_count(op);
        break;
    // 68-6F: DEC #3,r, no flag either
    case 0x68: case 0x69: case 0x6A: case 0x6B: case 0x6C: case 0x6D: case 0x6E: case 0x6F:
        reg() -= step_count(op);
        break;
    // 80-87: ADD R,r
    case 0x80: case 0x81: case 0x82: case 0x83: case 0x84: case 0x85: case 0x86: case 0x87:
        field(op) = alu_add(field(op), reg());
        break;
    // 88-8F: LD R,r
    case 0x88: case 0x89: case 0x8A: case 0x8B: case 0x8C: case 0x8D: case 0x8E: case 0x8F:
        field(op) = reg();
        break;
    // 90-97: ADC R,r
    case 0x90: case 0x91: case 0x92: case 0x93: case 0x94: case 0x95: case 0x96: case 0x97:
        field(op) = alu_adc(field(op), reg());
        break;
    // 98-9F: LD r,R
    case 0x98: case 0x99: case 0x9A: case 0x9B: case 0x9C: case 0x9D: case 0x9E: case 0x9F:
        reg() = field(op);
        break;
    // A0-A7: SUB R,r
    case 0xA0: case 0xA1: case 0xA2: case 0xA3: case 0xA4: case 0xA5: case 0xA6: case 0xA7:
        field(op) = alu_sub(field(op), reg());
        break;
    // A8-AF: LD r,#3
    case 0xA8: case 0xA9: case 0xAA: case 0xAB: case 0xAC: case 0xAD: case 0xAE: case 0xAF:
        reg() = op & 7;
        break;
    // B0-B7: SBC R,r
    case 0xB0: case 0xB1: case 0xB2: case 0xB3: case 0xB4: case 0xB5: case 0xB6: case 0xB7:
        field(op) = alu_sbc(field(op), reg());
        break;
    // C0-C7: AND R,r
    case 0xC0: case 0xC1: case 0xC2: case 0xC3: case 0xC4: case 0xC5: case 0xC6: case 0xC7:
        field(op) = alu_and(field(op), reg());
        break;
    // C8-CF: ADD, ADC, SUB, SBC, AND, XOR, OR, CP r,#
    case 0xC8: reg() = alu_add(reg(), code.next32()); break;
    case 0xC9: reg() = alu_adc(reg(), code.next32()); break;
    case 0xCA: reg() = alu_sub(reg(), code.next32()); break;
    case 0xCB: reg() = alu_sbc(reg(), code.next32()); break;
    case 0xCC: reg() = alu_and(reg(), code.next32()); break;
    case 0xCD: reg() = alu_xor(reg(), code.next32()); break;
    case 0xCE: reg() = alu_or(reg(), code.next32()); break;
    case 0xCF: alu_sub(reg(), code.next32()); break;
    // D0-D7: XOR R,r
    case 0xD0: case 0xD1: case 0xD2: case 0xD3: case 0xD4: case 0xD5: case 0xD6: case 0xD7:
        field(op) = alu_xor(field(op), reg());
        break;
    // E0-E7: OR R,r
    case 0xE0: case 0xE1: case 0xE2: case 0xE3: case 0xE4: case 0xE5: case 0xE6: case 0xE7:
        field(op) = alu_or(field(op), reg());
        break;
    // E8-EF: RLC, RRC, RL, RR, SLA, SRA, SLL, SRL #,r; a count of 0 moves
    // 16 places here too
    case 0xE8: shift_register<0xE8>(code); break;
    case 0xE9: shift_register<0xE9>(code); break;
    case 0xEA: shift_register<0xEA>(code); break;
    case 0xEB: shift_register<0xEB>(code); break;
    case 0xEC: shift_register<0xEC>(code); break;
    case 0xED: shift_register<0xED>(code); break;
    case 0xEE: shift_register<0xEE>(code); break;
    case 0xEF: shift_register<0xEF>(code); break;
    // F0-F7: CP R,r
    case 0xF0: case 0xF1: case 0xF2: case 0xF3: case 0xF4: case 0xF5: case 0xF6: case 0xF7:
        alu_sub(field(op), reg());
        break;
    // F8-FF: RLC, RRC, RL, RR, SLA, SRA, SLL, SRL A,r
    case 0xF8: shift_register<0xF8>(code); break;
    case 0xF9: shift_register<0xF9>(code); break;
    case 0xFA: shift_register<0xFA>(code); break;
    case 0xFB: shift_register<0xFB>(code); break;
    case 0xFC: shift_register<0xFC>(code); break;
    case 0xFD: shift_register<0xFD>(code); break;
    case 0xFE: shift_register<0xFE>(code); break;
    case 0xFF: shift_register<0xFF>(code); break;
    // Not emulated: 00-02, 06-11 (CPL, NEG, MUL, DIV, DAA among them), 15-2D
    // (MIRR, LINK, UNLK, DJNZ, the carry-bit operations, LDC r,cr), 2F-5F
    // (the bit operations, MUL/DIV RR,r), 70-7F (SCC), B8-BF (EX), D8-DF
    // (CP r,#3).
    case 0x00: case 0x01: case 0x02: case 0x06: case 0x07: case 0x08: case 0x09: case 0x0A:
    case 0x0B: case 0x0C: case 0x0D: case 0x0E: case 0x0F: case 0x10: case 0x11: case 0x15:
    case 0x16: case 0x17: case 0x18: case 0x19: case 0x1A: case 0x1B: case 0x1C: case 0x1D:
    case 0x1E: case 0x1F: case 0x20: case 0x21: case 0x22: case 0x23: case 0x24: case 0x25:
    case 0x26: case 0x27: case 0x28: case 0x29: case 0x2A: case 0x2B: case 0x2C: case 0x2D:
    case 0x2F: case 0x30: case 0x31: case 0x32: case 0x33: case 0x34: case 0x35: case 0x36:
    case 0x37: case 0x38: case 0x39: case 0x3A: case 0x3B: case 0x3C: case 0x3D: case 0x3E:
    case 0x3F: case 0x40: case 0x41: case 0x42: case 0x43: case 0x44: case 0x45: case 0x46:
    case 0x47: case 0x48: case 0x49: case 0x4A: case 0x4B: case 0x4C: case 0x4D: case 0x4E:
    case 0x4F: case 0x50: case 0x51: case 0x52: case 0x53: case 0x54: case 0x55: case 0x56:
    case 0x57: case 0x58: case 0x59: case 0x5A: case 0x5B: case 0x5C: case 0x5D: case 0x5E:
    case 0x5F: case 0x70: case 0x71: case 0x72: case 0x73: case 0x74: case 0x75: case 0x76:
    case 0x77: case 0x78: case 0x79: case 0x7A: case 0x7B: case 0x7C: case 0x7D: case 0x7E:
    case 0x7F: case 0xB8: case 0xB9: case 0xBA: case 0xBB: case 0xBC: case 0xBD: case 0xBE:
    case 0xBF: case 0xD8: case 0xD9: case 0xDA: case 0xDB: case 0xDC: case 0xDD: case 0xDE:
    case 0xDF:
        return not_emulated_row();
    // Every operation byte has its case above: with no other way into the
    // switch, its jump table starts at 00 and the jump on the byte needs no
    // test of its range.
    default: __builtin_unreachable();
    }
    return code.pc();
}

uint32_t execute_long_register_group(size_t op) { return execute_rows(op, FetchedCode{}); }

// The longest instruction of the group: the first byte, the operation byte
// and a 32-bit immediate.
constexpr uint32_t longest_instruction = 6;

uint32_t execute_long_register_form(uint32_t pc, size_t first_byte) {
    decode.reg32_ref = maps.r32_map[first_byte & 7];
    return enter_register_form<longest_instruction, execute_rows<PageCode>, execute_long_register_group>(pc);
}
