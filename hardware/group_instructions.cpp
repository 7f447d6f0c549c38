// Register-group instructions the processor has and the core leaves to a
// profile: MUL, MULS and DIVS rr,# through the C7 prefix, LINK and UNLK (long), MIRR, PAA and MULA (word), TSET, the carry-bit
// operations ANDCF, ORCF and XORCF with a bit number or A (byte and word),
// and LDCF A,r (word). Entered with PC on the operation byte; each leaves
// PC on the next instruction.
#include "hardware/group_instructions.h"

#include "core/machine.h"
#include "cpu/cpu.h"
#include "cpu/alu.h"
#include "cpu/flags.h"

namespace {

constexpr uint8_t multiply_immediate_op = 0x08;   // 08-0B: MUL, MULS, DIV, DIVS rr,#
constexpr uint8_t link_op = 0x0C;
constexpr uint8_t unlink_op = 0x0D;
constexpr uint8_t pointer_adjust_op = 0x14;
constexpr uint8_t multiply_add_op = 0x19;
constexpr uint8_t mirror_op = 0x16;
constexpr uint8_t and_carry_op = 0x20;     // 20-22: ANDCF, ORCF, XORCF #,r
constexpr uint8_t and_carry_a_op = 0x28;   // 28-2A: ANDCF, ORCF, XORCF A,r
constexpr uint8_t load_carry_a_op = 0x2B;
constexpr uint8_t test_set_op = 0x34;

enum class OperandSize { byte, word, long_ };

OperandSize group_size(uint8_t first) {
    if (first >= 0xC7 && first <= 0xCF) return OperandSize::byte;
    if (first >= 0xD7 && first <= 0xDF) return OperandSize::word;
    return OperandSize::long_;
}

// The register operand, as a value of 8, 16 or 32 bits.
uint32_t get(OperandSize s) {
    switch (s) {
    case OperandSize::byte: return *decode.reg8_ref;
    case OperandSize::word: return load16(decode.reg16_ref);
    default: return *decode.reg32_ref;
    }
}

void set(OperandSize s, uint32_t v) {
    switch (s) {
    case OperandSize::byte: *decode.reg8_ref = static_cast<uint8_t>(v); break;
    case OperandSize::word: store16(decode.reg16_ref, static_cast<uint16_t>(v)); break;
    default: *decode.reg32_ref = v; break;
    }
}

unsigned width(OperandSize s) { return s == OperandSize::byte ? 8 : s == OperandSize::word ? 16 : 32; }

// A bit number at or beyond the width names no bit: it reads as 0.
bool bit_of(OperandSize s, uint32_t value, unsigned n) { return n < width(s) && ((value >> n) & 1) != 0; }

// ANDCF, ORCF, XORCF by the low two bits of the row.
void carry_operation(unsigned kind, bool bit) {
    bool c = (flags() & flag_c) != 0;
    bool result = kind == 0 ? (c && bit) : kind == 1 ? (c || bit) : (c != bit);
    set_flags(carry_load_rule(result, flags()));
}

uint16_t mirrored(uint16_t v) {
    uint16_t out = 0;
    for (unsigned i = 0; i < 16; ++i)
        if (v & (1u << i)) out = static_cast<uint16_t>(out | (1u << (15 - i)));
    return out;
}

// rr,# with a byte register named by its full code (C7 prefix): rr is the
// word register whose low byte it is; a high byte names no pair.
bool multiply_extended(unsigned kind) {
    if (decode.first_byte != 0xC7 || (decode.ext_code & 1)) return false;
    uint8_t* pair = maps.word_map[decode.ext_code >> 1];
    uint8_t r = *decode.reg8_ref;
    uint8_t n = fetch8();
    switch (kind) {
    case 0: store16(pair, alu_mul(r, n)); break;
    case 1: store16(pair, alu_muls(r, n)); break;
    default: store16(pair, alu_divs(load16(pair), n)); break;
    }
    return true;
}

// The 32-bit register whose low word the prefix named; a high word (the
// QWA..QSP codes) has none.
uint32_t* word_pair() {
    if (decode.first_byte != 0xD7) return maps.r32_map[decode.first_byte & 7];
    if (decode.ext_code & 3) return nullptr;
    return reinterpret_cast<uint32_t*>(decode.reg16_ref);
}

// S, Z and V describe the sum; H, N and C are kept.
bool multiply_add() {
    uint32_t* rr = word_pair();
    if (!rr) return false;
    uint32_t& xhl = cpu.xhl[cpu.rfp];
    int32_t product = int32_t(static_cast<int16_t>(mem_read16(cpu.xde[cpu.rfp]))) *
                      int32_t(static_cast<int16_t>(mem_read16(xhl)));
    uint32_t a = *rr, b = static_cast<uint32_t>(product), sum = a + b;
    uint8_t kept = flags() & (flag_h | flag_n | flag_c);
    uint8_t f = add_rule(a, b, false, flags()) & ~(flag_h | flag_n | flag_c);
    set_flags(f | kept);
    *rr = sum;
    xhl -= 2;
    return true;
}

}  // namespace

bool execute_group_instruction() {
    uint8_t op = decode.op_byte;
    OperandSize s = group_size(decode.first_byte);
    uint32_t r = get(s);
    switch (op) {
    case multiply_immediate_op:
    case multiply_immediate_op + 1:
    case multiply_immediate_op + 3:
        if (!multiply_extended(op - multiply_immediate_op)) return false;
        break;
    case link_op:   // LINK r,dd: r on the stack, r = XSP, XSP += dd
        if (s != OperandSize::long_) return false;
        {
            uint32_t dd = static_cast<uint32_t>(int32_t(static_cast<int16_t>(fetch16())));
            push32(r);
            set(s, cpu.xsp);
            cpu.xsp += dd;
        }
        break;
    case unlink_op:   // UNLK r: XSP = r, r from the stack
        if (s != OperandSize::long_) return false;
        cpu.xsp = r;
        set(s, pop32());
        break;
    case pointer_adjust_op:   // PAA r: an odd r becomes even upwards
        if (s != OperandSize::word) return false;
        if (r & 1) set(s, r + 1);
        break;
    case multiply_add_op:   // MULA rr: XRR += (XDE) * (XHL), signed words; XHL -= 2
        if (s != OperandSize::word || !multiply_add()) return false;
        break;
    case mirror_op:
        if (s != OperandSize::word) return false;
        set(s, mirrored(static_cast<uint16_t>(r)));
        break;
    case and_carry_op:
    case and_carry_op + 1:
    case and_carry_op + 2:
        if (s == OperandSize::long_) return false;
        carry_operation(op - and_carry_op, bit_of(s, r, fetch8()));
        break;
    case and_carry_a_op:
    case and_carry_a_op + 1:
    case and_carry_a_op + 2:
        if (s == OperandSize::long_) return false;
        carry_operation(op - and_carry_a_op, bit_of(s, r, reg_a() & 0x0F));
        break;
    case load_carry_a_op:
        if (s != OperandSize::word) return false;
        set_flags(carry_load_rule(bit_of(s, r, reg_a() & 0x0F), flags()));
        break;
    case test_set_op: {   // TSET #,r: BIT, then SET
        if (s == OperandSize::long_) return false;
        unsigned n = fetch8();
        uint8_t f = static_cast<uint8_t>(put(flags(), flag_z, !bit_of(s, r, n)));
        set_flags(static_cast<uint8_t>((f | flag_h) & ~flag_n));
        if (n < width(s)) set(s, r | (1u << n));
        break;
    }
    default:
        return false;
    }
    cpu.pc += 1;
    return true;
}
