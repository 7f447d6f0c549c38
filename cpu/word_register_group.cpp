// The word register group (first bytes D8-DF, or D7 and a register code):
// loads, stack, arithmetic and logic with a register or an immediate,
// multiply and divide into a 32-bit register, bit search, zero and sign
// extension, modulo steps, INC/DEC without flags, rotates and shifts, the
// bit and carry-bit operations, SCC and DJNZ on the word register r.
#include <bit>
#include <utility>

#include "core/machine.h"
#include "core/profile_hooks.h"
#include "cpu/alu.h"
#include "cpu/cpu.h"
#include "cpu/flags.h"
#include "cpu/register_form.h"

// The word register R of the operation byte is the low half of a 32-bit
// register (low_half, set_low_half); word results leave the upper half alone.

// Bit n of a word; bit numbers 16 and above name no bit: they read as 0 and
// writes to them change nothing.
static bool bit_of(uint16_t value, unsigned n) { return n < 16 && ((value >> n) & 1) != 0; }

static uint16_t with_bit(uint16_t value, unsigned n, bool on) {
    if (n >= 16) return value;
    uint16_t mask = static_cast<uint16_t>(1u << n);
    return on ? static_cast<uint16_t>(value | mask) : static_cast<uint16_t>(value & ~mask);
}

static uint16_t toggle_bit(uint16_t value, unsigned n) {
    return n < 16 ? static_cast<uint16_t>(value ^ (1u << n)) : value;
}

// The 32-bit register of MUL, MULS, DIV and DIVS with an immediate: the one
// with the first byte's register field, and after D7 the one whose low or
// high half the decoded word register is. The code byte is not read again:
// at 0x6F82 it is the joypad byte, which may change between two reads.
static uint32_t& immediate_register() {
    if (decode.first_byte == 0xD7) {
        for (uint32_t* reg : maps.long_map) {
            const uint8_t* low = reinterpret_cast<const uint8_t*>(reg);
            if (reg && (decode.reg16_ref == low || decode.reg16_ref == low + 2)) return *reg;
        }
    }
    return *maps.r32_map[decode.first_byte & 7];
}

static void load_carry(bool bit) { set_flags(carry_load_rule(bit, flags())); }

// INC #3 and DEC #3: a field of 0 means 8 steps.
static uint16_t step_count(uint8_t op) { return (op & 7) == 0 ? 8 : op & 7; }

// MINC and MDEC step r by 1, 2 or 4 inside the modulus w + 1, wrapping from
// its last to its first step position and back. A modulus of 0 (w = 0xFFFF)
// has no step positions: r is left as it is.
static uint16_t modulo_increment(uint16_t r, uint16_t w, uint16_t step) {
    uint16_t m = static_cast<uint16_t>(w + 1);
    if (m == 0) return r;
    if (r % m == static_cast<uint16_t>(m - step)) return static_cast<uint16_t>(r - w + step - 1);
    return static_cast<uint16_t>(r + step);
}

static uint16_t modulo_decrement(uint16_t r, uint16_t w, uint16_t step) {
    uint16_t m = static_cast<uint16_t>(w + 1);
    if (m == 0) return r;
    if (r % m == 0) return static_cast<uint16_t>(r + w - (step - 1));
    return static_cast<uint16_t>(r - step);
}

// The register r of the first byte, read and written where each case uses
// it, after the case's fetches (no bus access changes it): no value then
// outlives a fetch, whose slow path is a call, and the executor keeps its
// values in the registers that a call may change instead of saving others
// at its entry.
static uint16_t reg() { return load16(decode.reg16_ref); }
static void set_reg(uint16_t v) { store16(decode.reg16_ref, v); }

// E8-EF: RLC, RRC, RL, RR, SLA, SRA, SLL, SRL #,r by a count byte; F8-FF
// the same by the low four bits of A. The operation byte comes from the
// row, so that each kind and count is compiled on its own with no jump on
// the kind; inline, as with the kind known no value outlives the fetch of
// the count. Forced, as the rows are compiled twice and the copies would
// otherwise call them.
template <uint8_t op, class Code>
[[gnu::always_inline]] static inline void shift_register(Code& code) {
    unsigned count = op < 0xF8 ? code.next8() : reg_a() & 0x0F;
    set_reg(alu_shift(static_cast<ShiftKind>(op & 7), reg(), shift_steps(count)));
}

// The rows below hold values across fetches or calls; out of line, they
// keep the executor free of saved registers, and as the rows end in them
// (they return PC), the form's entry free of a stack frame.

// 04-05: PUSH r, POP r
[[gnu::noinline]] static uint32_t push_register() {
    push16(reg());
    return cpu.pc;
}

[[gnu::noinline]] static uint32_t pop_register() {
    set_reg(pop16());
    return cpu.pc;
}

// 08-0B: MUL, MULS, DIV, DIVS rr,#
[[gnu::noinline]] static uint32_t multiply_divide_immediate(uint8_t op) {
    uint16_t n = next16();
    uint32_t& rr = immediate_register();
    switch (op) {
    case 0x08: rr = alu_mul(reg(), n); break;
    case 0x09: rr = alu_muls(reg(), n); break;
    case 0x0A: rr = alu_div(rr, n); break;
    default: rr = alu_divs(rr, n); break;
    }
    return cpu.pc;
}

// CF: CP r,#. Out of line: it stores nothing after its fetch, so that,
// inline, its PC would be returned from the register the fetch left it in,
// and every other row would move its PC through that register on the way
// out.
[[gnu::noinline]] static uint32_t compare_immediate() {
    alu_sub(reg(), next16());
    return cpu.pc;
}

// 2E: LDC cr,r; the core models no control register and skips the code
// byte, a hardware profile may take the value
[[gnu::noinline]] static uint32_t load_control(uint8_t code) {
    if (profile_hooks.load_control) profile_hooks.load_control(code, reg(), 2);
    return cpu.pc;
}

// The 32-bit register of the operation byte's low three bits (current bank
// for XWA-XHL), looked up only by the rows that name it.
static uint32_t& field(uint8_t op) { return *maps.r32_map[op & 7]; }

// The rows, inlined into the executor and into the register form's entry,
// each with its reads of the code (cpu/register_form.h).
template <class Code>
[[gnu::always_inline]] static inline uint32_t execute_rows(size_t op, Code code) {
    decode.op_byte = op;
    switch (op) {
    // 03: LD r,#
    case 0x03: set_reg(code.next16()); break;
    // 04-05: PUSH r, POP r
    case 0x04: return push_register();
    case 0x05: return pop_register();
    // 06-07: CPL r, NEG r
    case 0x06: set_reg(alu_cpl(reg())); break;
    case 0x07: set_reg(alu_neg(reg())); break;
    // 08-0B: MUL, MULS, DIV, DIVS rr,#
    case 0x08: case 0x09: case 0x0A: case 0x0B: return multiply_divide_immediate(op);
    // 0E-0F: BS1F A,r, BS1B A,r; A keeps its value when r has no 1 bit
    case 0x0E:
    case 0x0F: {
        uint16_t r = reg();
        set_flags(bit_search_rule(r == 0, flags()));
        if (r != 0) reg_a() = static_cast<uint8_t>(op == 0x0E ? std::countr_zero(r) : 15 - std::countl_zero(r));
        break;
    }
    // 12-13: EXTZ r, EXTS r: the high byte becomes 0, or copies of the low
    // byte's sign; it is written alone, so that no read of the whole word
    // waits for a byte just stored into the low one
    case 0x12: decode.reg16_ref[1] = 0x00; break;
    case 0x13: decode.reg16_ref[1] = (decode.reg16_ref[0] & 0x80) ? 0xFF : 0x00; break;
    // 1C: DJNZ r,d (relative to the end of the instruction)
    case 0x1C: {
        int8_t d = static_cast<int8_t>(code.next8());
        uint16_t r = static_cast<uint16_t>(reg() - 1);
        set_reg(r);
        if (r != 0) code.jump(static_cast<uint32_t>(int32_t(d)));
        break;
    }
    // 23-24: LDCF #,r, STCF #,r
    case 0x23: { unsigned n = code.next8(); load_carry(bit_of(reg(), n)); break; }
    case 0x24: { unsigned n = code.next8(); set_reg(with_bit(reg(), n, carry())); break; }
    // 2C: STCF A,r
    case 0x2C: set_reg(with_bit(reg(), reg_a() & 0x0F, carry())); break;
    // 2E: LDC cr,r
    case 0x2E: return load_control(code.next8());
    // 30-33: RES, SET, CHG, BIT #,r
    case 0x30: { unsigned n = code.next8(); set_reg(with_bit(reg(), n, false)); break; }
    case 0x31: { unsigned n = code.next8(); set_reg(with_bit(reg(), n, true)); break; }
    case 0x32: { unsigned n = code.next8(); set_reg(toggle_bit(reg(), n)); break; }
    case 0x33: { unsigned n = code.next8(); set_flags(bit_test_rule(reg(), n, flags())); break; }
    // 38-3A: MINC1, MINC2, MINC4 #,r
    case 0x38: { uint16_t w = code.next16(); set_reg(modulo_increment(reg(), w, 1)); break; }
    case 0x39: { uint16_t w = code.next16(); set_reg(modulo_increment(reg(), w, 2)); break; }
    case 0x3A: { uint16_t w = code.next16(); set_reg(modulo_increment(reg(), w, 4)); break; }
    // 3C-3E: MDEC1, MDEC2, MDEC4 #,r
    case 0x3C: { uint16_t w = code.next16(); set_reg(modulo_decrement(reg(), w, 1)); break; }
    case 0x3D: { uint16_t w = code.next16(); set_reg(modulo_decrement(reg(), w, 2)); break; }
    case 0x3E: { uint16_t w = code.next16(); set_reg(modulo_decrement(reg(), w, 4)); break; }
    // 40-47: MUL RR,r
    case 0x40: case 0x41: case 0x42: case 0x43: case 0x44: case 0x45: case 0x46: case 0x47:
        field(op) = alu_mul(low_half(field(op)), reg());
        break;
    // 48-4F: MULS RR,r
    case 0x48: case 0x49: case 0x4A: case 0x4B: case 0x4C: case 0x4D: case 0x4E: case 0x4F:
        field(op) = alu_muls(low_half(field(op)), reg());
        break;
    // 50-57: DIV RR,r
    case 0x50: case 0x51: case 0x52: case 0x53: case 0x54: case 0x55: case 0x56: case 0x57:
        field(op) = alu_div(field(op), reg());
        break;
    // 58-5F: DIVS RR,r
    case 0x58: case 0x59: case 0x5A: case 0x5B: case 0x5C: case 0x5D: case 0x5E: case 0x5F:
        field(op) = alu_divs(field(op), reg());
        break;
    // 60-67: INC #3,r; the word register forms change no flag
    case 0x60: case 0x61: case 0x62: case 0x63: case 0x64: case 0x65: case 0x66: case 0x67:
        set_reg(static_cast<uint16_t>(reg() + step_count(op)));
        break;
    // 68-6F: DEC #3,r, no flag either
    case 0x68: case 0x69: case 0x6A: case 0x6B: case 0x6C: case 0x6D: case 0x6E: case 0x6F:
        set_reg(static_cast<uint16_t>(reg() - step_count(op)));
        break;
    // 70-7F: SCC cc,r (the whole word becomes 0 or 1)
    case 0x70: case 0x71: case 0x72: case 0x73: case 0x74: case 0x75: case 0x76: case 0x77:
    case 0x78: case 0x79: case 0x7A: case 0x7B: case 0x7C: case 0x7D: case 0x7E: case 0x7F:
        set_reg(condition_holds(op & 0x0F, flags()) ? 1 : 0);
        break;
    // 80-87: ADD R,r
    case 0x80: case 0x81: case 0x82: case 0x83: case 0x84: case 0x85: case 0x86: case 0x87:
        set_low_half(field(op), alu_add(low_half(field(op)), reg()));
        break;
    // 88-8F: LD R,r
    case 0x88: case 0x89: case 0x8A: case 0x8B: case 0x8C: case 0x8D: case 0x8E: case 0x8F:
        set_low_half(field(op), reg());
        break;
    // 90-97: ADC R,r
    case 0x90: case 0x91: case 0x92: case 0x93: case 0x94: case 0x95: case 0x96: case 0x97:
        set_low_half(field(op), alu_adc(low_half(field(op)), reg()));
        break;
    // 98-9F: LD r,R
    case 0x98: case 0x99: case 0x9A: case 0x9B: case 0x9C: case 0x9D: case 0x9E: case 0x9F:
        set_reg(low_half(field(op)));
        break;
    // A0-A7: SUB R,r
    case 0xA0: case 0xA1: case 0xA2: case 0xA3: case 0xA4: case 0xA5: case 0xA6: case 0xA7:
        set_low_half(field(op), alu_sub(low_half(field(op)), reg()));
        break;
    // A8-AF: LD r,#3
    case 0xA8: case 0xA9: case 0xAA: case 0xAB: case 0xAC: case 0xAD: case 0xAE: case 0xAF:
        set_reg(op & 7);
        break;
    // B0-B7: SBC R,r
    case 0xB0: case 0xB1: case 0xB2: case 0xB3: case 0xB4: case 0xB5: case 0xB6: case 0xB7:
        set_low_half(field(op), alu_sbc(low_half(field(op)), reg()));
        break;
    // B8-BF: EX R,r
    case 0xB8: case 0xB9: case 0xBA: case 0xBB: case 0xBC: case 0xBD: case 0xBE: case 0xBF: {
        uint16_t old = low_half(field(op));
        set_low_half(field(op), reg());
        set_reg(old);
        break;
    }
    // C0-C7: AND R,r
    case 0xC0: case 0xC1: case 0xC2: case 0xC3: case 0xC4: case 0xC5: case 0xC6: case 0xC7:
        set_low_half(field(op), alu_and(low_half(field(op)), reg()));
        break;
    // C8-CF: ADD, ADC, SUB, SBC, AND, XOR, OR, CP r,#
    case 0xC8: set_reg(alu_add(reg(), code.next16())); break;
    case 0xC9: set_reg(alu_adc(reg(), code.next16())); break;
    case 0xCA: set_reg(alu_sub(reg(), code.next16())); break;
    case 0xCB: set_reg(alu_sbc(reg(), code.next16())); break;
    case 0xCC: set_reg(alu_and(reg(), code.next16())); break;
    case 0xCD: set_reg(alu_xor(reg(), code.next16())); break;
    case 0xCE: set_reg(alu_or(reg(), code.next16())); break;
    case 0xCF: return compare_immediate();
    // D0-D7: XOR R,r
    case 0xD0: case 0xD1: case 0xD2: case 0xD3: case 0xD4: case 0xD5: case 0xD6: case 0xD7:
        set_low_half(field(op), alu_xor(low_half(field(op)), reg()));
        break;
    // D8-DF: CP r,#3 (D8 compares with 0)
    case 0xD8: case 0xD9: case 0xDA: case 0xDB: case 0xDC: case 0xDD: case 0xDE: case 0xDF:
        alu_sub<uint16_t>(reg(), op & 7);
        break;
    // E0-E7: OR R,r
    case 0xE0: case 0xE1: case 0xE2: case 0xE3: case 0xE4: case 0xE5: case 0xE6: case 0xE7:
        set_low_half(field(op), alu_or(low_half(field(op)), reg()));
        break;
    // E8-EF: RLC, RRC, RL, RR, SLA, SRA, SLL, SRL #,r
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
        alu_sub(low_half(field(op)), reg());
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
    // Not emulated: 00-02, 0C-0D, 10-11 (DAA), 14-1B (PAA, MIRR, MULA, LINK,
    // UNLK among them), 1D-22, 25-2B (ANDCF, ORCF, XORCF, LDCF A,r), 2D
    // (LDC r,cr), 2F, 34-37 (TSET), 3B, 3F.
    case 0x00: case 0x01: case 0x02: case 0x0C: case 0x0D: case 0x10: case 0x11: case 0x14:
    case 0x15: case 0x16: case 0x17: case 0x18: case 0x19: case 0x1A: case 0x1B: case 0x1D:
    case 0x1E: case 0x1F: case 0x20: case 0x21: case 0x22: case 0x25: case 0x26: case 0x27:
    case 0x28: case 0x29: case 0x2A: case 0x2B: case 0x2D: case 0x2F: case 0x34: case 0x35:
    case 0x36: case 0x37: case 0x3B: case 0x3F:
        return not_emulated_row();
    // Every operation byte has its case above: with no other way into the
    // switch, its jump table starts at 00 and the jump on the byte needs no
    // test of its range.
    default: __builtin_unreachable();
    }
    return code.pc();
}

uint32_t execute_word_register_group(size_t op) { return execute_rows(op, FetchedCode{}); }

// The longest instruction of the group: the first byte, the operation byte
// and a 16-bit immediate.
constexpr uint32_t longest_instruction = 4;

uint32_t execute_word_register_form(uint32_t pc, size_t first_byte) {
    decode.reg16_ref = reinterpret_cast<uint8_t*>(maps.r32_map[first_byte & 7]);
    return enter_register_form<longest_instruction, execute_rows<PageCode>, execute_word_register_group>(pc);
}
