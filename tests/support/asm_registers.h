// Mnemonics of the byte, word and long register groups (first bytes C7-CF,
// D7-DF, E7-EF). The operand r named by the first byte is any of R8, Code8,
// R16, Code16, R32, Code32, and its type selects the group; a register
// named inside the operation byte (R of ADD R,r, the pair of MUL RR,r) is
// the 3-bit field of the same size, current bank:
//
//     add(A, code8(1, B))    // C7 15 81: ADD A,RB1
//     add_imm(WA, 0x1234)    // D8 C8 34 12
//
// Immediates take the operand's width. The register-group LD r,# is
// ld_imm, so as not to clash with the first-byte LD of asm_first_byte.h.
#pragma once

#include <cstdint>

#include "tests/support/asm.h"

namespace asm900 {

// Per operand type: the immediate width and the type of the 3-bit field R
// in the operation byte.
template <class T> struct RegisterOperand;
template <> struct RegisterOperand<R8> { static constexpr unsigned bytes = 1; using field = R8; };
template <> struct RegisterOperand<Code8> { static constexpr unsigned bytes = 1; using field = R8; };
template <> struct RegisterOperand<R16> { static constexpr unsigned bytes = 2; using field = R16; };
template <> struct RegisterOperand<Code16> { static constexpr unsigned bytes = 2; using field = R16; };
template <> struct RegisterOperand<R32> { static constexpr unsigned bytes = 4; using field = R32; };
template <> struct RegisterOperand<Code32> { static constexpr unsigned bytes = 4; using field = R32; };

template <class T>
concept RegisterArg = requires { RegisterOperand<T>::bytes; };

template <RegisterArg T> using field_t = typename RegisterOperand<T>::field;

// The immediate `value` in the width of operand r, low byte first.
template <RegisterArg T>
Bytes imm_for(uint32_t value) {
    Bytes b;
    for (unsigned i = 0; i < RegisterOperand<T>::bytes; ++i) b.push_back(static_cast<uint8_t>(value >> (8 * i)));
    return b;
}

template <RegisterArg T> Bytes op_on(T r, uint8_t op, const Bytes& rest = {}) { return reg_op(r, cat({{op}, rest})); }

// Loads, stack and single-operand rows.
template <RegisterArg T> Bytes ld_imm(T r, uint32_t n) { return op_on(r, 0x03, imm_for<T>(n)); }   // LD r,#
template <RegisterArg T> Bytes push_reg(T r) { return op_on(r, 0x04); }                           // PUSH r
template <RegisterArg T> Bytes pop_reg(T r) { return op_on(r, 0x05); }                            // POP r
template <RegisterArg T> Bytes cpl(T r) { return op_on(r, 0x06); }
template <RegisterArg T> Bytes neg(T r) { return op_on(r, 0x07); }
template <RegisterArg T> Bytes bs1f(T r) { return op_on(r, 0x0E); }                               // BS1F A,r
template <RegisterArg T> Bytes bs1b(T r) { return op_on(r, 0x0F); }                               // BS1B A,r
template <RegisterArg T> Bytes daa(T r) { return op_on(r, 0x10); }
template <RegisterArg T> Bytes extz(T r) { return op_on(r, 0x12); }
template <RegisterArg T> Bytes exts(T r) { return op_on(r, 0x13); }
template <RegisterArg T> Bytes paa(T r) { return op_on(r, 0x14); }
template <RegisterArg T> Bytes djnz(T r, int8_t d) { return op_on(r, 0x1C, {static_cast<uint8_t>(d)}); }
template <RegisterArg T> Bytes ldc_cr(uint8_t cr, T r) { return op_on(r, 0x2E, {cr}); }          // LDC cr,r

// MUL, MULS, DIV, DIVS rr,#: the immediate has the width of r.
template <RegisterArg T> Bytes mul_imm(T r, uint32_t n) { return op_on(r, 0x08, imm_for<T>(n)); }
template <RegisterArg T> Bytes muls_imm(T r, uint32_t n) { return op_on(r, 0x09, imm_for<T>(n)); }
template <RegisterArg T> Bytes div_imm(T r, uint32_t n) { return op_on(r, 0x0A, imm_for<T>(n)); }
template <RegisterArg T> Bytes divs_imm(T r, uint32_t n) { return op_on(r, 0x0B, imm_for<T>(n)); }

// MUL, MULS, DIV, DIVS RR,r: RR is WA, BC, DE, HL for a byte r (operation
// bytes 41, 43, ... odd), XWA..XSP for a word r (40+RR).
inline uint8_t pair_op(uint8_t base, R16 rr) { return static_cast<uint8_t>(base + 1 + 2 * rr); }
inline uint8_t pair_op(uint8_t base, R32 rr) { return static_cast<uint8_t>(base + rr); }
template <RegisterArg T> requires(RegisterOperand<T>::bytes == 1)
Bytes mul(R16 rr, T r) { return op_on(r, pair_op(0x40, rr)); }
template <RegisterArg T> requires(RegisterOperand<T>::bytes == 1)
Bytes muls(R16 rr, T r) { return op_on(r, pair_op(0x48, rr)); }
template <RegisterArg T> requires(RegisterOperand<T>::bytes == 1)
Bytes div(R16 rr, T r) { return op_on(r, pair_op(0x50, rr)); }
template <RegisterArg T> requires(RegisterOperand<T>::bytes == 1)
Bytes divs(R16 rr, T r) { return op_on(r, pair_op(0x58, rr)); }
template <RegisterArg T> requires(RegisterOperand<T>::bytes == 2)
Bytes mul(R32 rr, T r) { return op_on(r, pair_op(0x40, rr)); }
template <RegisterArg T> requires(RegisterOperand<T>::bytes == 2)
Bytes muls(R32 rr, T r) { return op_on(r, pair_op(0x48, rr)); }
template <RegisterArg T> requires(RegisterOperand<T>::bytes == 2)
Bytes div(R32 rr, T r) { return op_on(r, pair_op(0x50, rr)); }
template <RegisterArg T> requires(RegisterOperand<T>::bytes == 2)
Bytes divs(R32 rr, T r) { return op_on(r, pair_op(0x58, rr)); }

// Carry-bit and single-bit rows; n is the whole bit-number byte.
template <RegisterArg T> Bytes ldcf(uint8_t n, T r) { return op_on(r, 0x23, {n}); }
template <RegisterArg T> Bytes stcf(uint8_t n, T r) { return op_on(r, 0x24, {n}); }
template <RegisterArg T> Bytes ldcf_a(T r) { return op_on(r, 0x2B); }                             // LDCF A,r
template <RegisterArg T> Bytes stcf_a(T r) { return op_on(r, 0x2C); }                             // STCF A,r
template <RegisterArg T> Bytes res(uint8_t n, T r) { return op_on(r, 0x30, {n}); }
template <RegisterArg T> Bytes set(uint8_t n, T r) { return op_on(r, 0x31, {n}); }
template <RegisterArg T> Bytes chg(uint8_t n, T r) { return op_on(r, 0x32, {n}); }
template <RegisterArg T> Bytes bit(uint8_t n, T r) { return op_on(r, 0x33, {n}); }

// MINC1/2/4 and MDEC1/2/4 num,r: num is the modulus as the assembler writes
// it; the instruction holds num - 1, so num = 0x10000 encodes 0xFFFF.
template <RegisterArg T> Bytes modulo_op(uint8_t op, uint32_t num, T r) {
    return op_on(r, op, imm16(static_cast<uint16_t>(num - 1)));
}
template <RegisterArg T> Bytes minc1(uint32_t num, T r) { return modulo_op(0x38, num, r); }
template <RegisterArg T> Bytes minc2(uint32_t num, T r) { return modulo_op(0x39, num, r); }
template <RegisterArg T> Bytes minc4(uint32_t num, T r) { return modulo_op(0x3A, num, r); }
template <RegisterArg T> Bytes mdec1(uint32_t num, T r) { return modulo_op(0x3C, num, r); }
template <RegisterArg T> Bytes mdec2(uint32_t num, T r) { return modulo_op(0x3D, num, r); }
template <RegisterArg T> Bytes mdec4(uint32_t num, T r) { return modulo_op(0x3E, num, r); }

// INC #k / DEC #k (k = 1..8), SCC cc.
template <RegisterArg T> Bytes inc(unsigned k, T r) { return op_on(r, static_cast<uint8_t>(0x60 + (k & 7))); }
template <RegisterArg T> Bytes dec(unsigned k, T r) { return op_on(r, static_cast<uint8_t>(0x68 + (k & 7))); }
template <RegisterArg T> Bytes scc(Cond cc, T r) {
    return op_on(r, static_cast<uint8_t>(0x70 + static_cast<uint8_t>(cc)));
}

// Register-register rows: R (operation byte) first, then r (first byte).
// The two loads are named after their destination: ld_R(R, r) is LD R,r,
// ld_r(r, R) is LD r,R.
template <RegisterArg T> Bytes field_op(uint8_t base, field_t<T> R, T r) {
    return op_on(r, static_cast<uint8_t>(base + R));
}
template <RegisterArg T> Bytes add(field_t<T> R, T r) { return field_op(0x80, R, r); }
template <RegisterArg T> Bytes ld_R(field_t<T> R, T r) { return field_op(0x88, R, r); }    // LD R,r
template <RegisterArg T> Bytes adc(field_t<T> R, T r) { return field_op(0x90, R, r); }
template <RegisterArg T> Bytes ld_r(T r, field_t<T> R) { return field_op(0x98, R, r); }    // LD r,R
template <RegisterArg T> Bytes sub(field_t<T> R, T r) { return field_op(0xA0, R, r); }
template <RegisterArg T> Bytes sbc(field_t<T> R, T r) { return field_op(0xB0, R, r); }
template <RegisterArg T> Bytes ex(field_t<T> R, T r) { return field_op(0xB8, R, r); }
template <RegisterArg T> Bytes and_(field_t<T> R, T r) { return field_op(0xC0, R, r); }
template <RegisterArg T> Bytes xor_(field_t<T> R, T r) { return field_op(0xD0, R, r); }
template <RegisterArg T> Bytes or_(field_t<T> R, T r) { return field_op(0xE0, R, r); }
template <RegisterArg T> Bytes cp(field_t<T> R, T r) { return field_op(0xF0, R, r); }

// LD r,#3 and CP r,#3 with k = 0..7.
template <RegisterArg T> Bytes ld3(T r, unsigned k) { return op_on(r, static_cast<uint8_t>(0xA8 + (k & 7))); }
template <RegisterArg T> Bytes cp3(T r, unsigned k) { return op_on(r, static_cast<uint8_t>(0xD8 + (k & 7))); }

// Arithmetic with an immediate of r's width.
template <RegisterArg T> Bytes add_imm(T r, uint32_t n) { return op_on(r, 0xC8, imm_for<T>(n)); }
template <RegisterArg T> Bytes adc_imm(T r, uint32_t n) { return op_on(r, 0xC9, imm_for<T>(n)); }
template <RegisterArg T> Bytes sub_imm(T r, uint32_t n) { return op_on(r, 0xCA, imm_for<T>(n)); }
template <RegisterArg T> Bytes sbc_imm(T r, uint32_t n) { return op_on(r, 0xCB, imm_for<T>(n)); }
template <RegisterArg T> Bytes and_imm(T r, uint32_t n) { return op_on(r, 0xCC, imm_for<T>(n)); }
template <RegisterArg T> Bytes xor_imm(T r, uint32_t n) { return op_on(r, 0xCD, imm_for<T>(n)); }
template <RegisterArg T> Bytes or_imm(T r, uint32_t n) { return op_on(r, 0xCE, imm_for<T>(n)); }
template <RegisterArg T> Bytes cp_imm(T r, uint32_t n) { return op_on(r, 0xCF, imm_for<T>(n)); }

// Rotates and shifts by a count byte (E8-EF, 0 = 16) or by A (F8-FF).
// kind: 0 RLC, 1 RRC, 2 RL, 3 RR, 4 SLA, 5 SRA, 6 SLL, 7 SRL.
template <RegisterArg T> Bytes shift_imm(unsigned kind, uint8_t n, T r) {
    return op_on(r, static_cast<uint8_t>(0xE8 + (kind & 7)), {n});
}
template <RegisterArg T> Bytes shift_a(unsigned kind, T r) { return op_on(r, static_cast<uint8_t>(0xF8 + (kind & 7))); }
template <RegisterArg T> Bytes rlc_imm(uint8_t n, T r) { return shift_imm(0, n, r); }
template <RegisterArg T> Bytes rrc_imm(uint8_t n, T r) { return shift_imm(1, n, r); }
template <RegisterArg T> Bytes rl_imm(uint8_t n, T r) { return shift_imm(2, n, r); }
template <RegisterArg T> Bytes rr_imm(uint8_t n, T r) { return shift_imm(3, n, r); }
template <RegisterArg T> Bytes sla_imm(uint8_t n, T r) { return shift_imm(4, n, r); }
template <RegisterArg T> Bytes sra_imm(uint8_t n, T r) { return shift_imm(5, n, r); }
template <RegisterArg T> Bytes sll_imm(uint8_t n, T r) { return shift_imm(6, n, r); }
template <RegisterArg T> Bytes srl_imm(uint8_t n, T r) { return shift_imm(7, n, r); }
template <RegisterArg T> Bytes rlc_a(T r) { return shift_a(0, r); }
template <RegisterArg T> Bytes rrc_a(T r) { return shift_a(1, r); }
template <RegisterArg T> Bytes rl_a(T r) { return shift_a(2, r); }
template <RegisterArg T> Bytes rr_a(T r) { return shift_a(3, r); }
template <RegisterArg T> Bytes sla_a(T r) { return shift_a(4, r); }
template <RegisterArg T> Bytes sra_a(T r) { return shift_a(5, r); }
template <RegisterArg T> Bytes sll_a(T r) { return shift_a(6, r); }
template <RegisterArg T> Bytes srl_a(T r) { return shift_a(7, r); }

}  // namespace asm900
