// Mnemonics of the byte, word and long source-memory groups (first bytes
// 80-AF, C0-C5, D0-D5, E0-E5): the memory operand is read, and written back
// by the read-modify-write forms. Where a register takes part, its type
// (R8, R16, R32) selects the group; the forms without a register carry the
// size in their name as the assembler does (INC/INCW, LDI/LDIW):
//
//     ld(A, ind(XHL))              // 83 21: LD A,(XHL)
//     add(ind(XIX, 4), WA)         // 9C 04 88: ADD (XIX+4),WA
//     alu_imm(Alu::cp, abs16(0x6000), 0x12)   // C1 00 60 3F 12: CP (0x6000),0x12
//
// The block instructions take the memory operand whose first byte picks the
// pointers: ind(XHL) for (XDE+),(XHL+), ind(XIY) for (XIX+),(XIY+).
#pragma once

#include <concepts>
#include <cstdint>

#include "tests/support/asm.h"

namespace asm900 {

template <class T>
concept SourceRegister = std::same_as<T, R8> || std::same_as<T, R16> || std::same_as<T, R32>;

// The arithmetic and logic families in the order of their opcode rows.
enum class Alu : uint8_t { add, adc, sub, sbc, and_, xor_, or_, cp };

Bytes source_op(R8, const Mem& m, const Bytes& op);    // a byte source-memory instruction
Bytes source_op(R16, const Mem& m, const Bytes& op);   // word
Bytes source_op(R32, const Mem& m, const Bytes& op);   // long

template <SourceRegister T>
Bytes field_row(uint8_t base, T r, const Mem& m) { return source_op(r, m, {static_cast<uint8_t>(base + r)}); }

// op r,(mem) and op (mem),r of a family.
template <SourceRegister T>
Bytes alu(Alu family, T r, const Mem& m) { return field_row(static_cast<uint8_t>(0x80 + 0x10 * unsigned(family)), r, m); }
template <SourceRegister T>
Bytes alu(Alu family, const Mem& m, T r) { return field_row(static_cast<uint8_t>(0x88 + 0x10 * unsigned(family)), r, m); }

template <SourceRegister T> Bytes add(T r, const Mem& m) { return alu(Alu::add, r, m); }
template <SourceRegister T> Bytes add(const Mem& m, T r) { return alu(Alu::add, m, r); }
template <SourceRegister T> Bytes adc(T r, const Mem& m) { return alu(Alu::adc, r, m); }
template <SourceRegister T> Bytes adc(const Mem& m, T r) { return alu(Alu::adc, m, r); }
template <SourceRegister T> Bytes sub(T r, const Mem& m) { return alu(Alu::sub, r, m); }
template <SourceRegister T> Bytes sub(const Mem& m, T r) { return alu(Alu::sub, m, r); }
template <SourceRegister T> Bytes sbc(T r, const Mem& m) { return alu(Alu::sbc, r, m); }
template <SourceRegister T> Bytes sbc(const Mem& m, T r) { return alu(Alu::sbc, m, r); }
template <SourceRegister T> Bytes and_(T r, const Mem& m) { return alu(Alu::and_, r, m); }
template <SourceRegister T> Bytes and_(const Mem& m, T r) { return alu(Alu::and_, m, r); }
template <SourceRegister T> Bytes xor_(T r, const Mem& m) { return alu(Alu::xor_, r, m); }
template <SourceRegister T> Bytes xor_(const Mem& m, T r) { return alu(Alu::xor_, m, r); }
template <SourceRegister T> Bytes or_(T r, const Mem& m) { return alu(Alu::or_, r, m); }
template <SourceRegister T> Bytes or_(const Mem& m, T r) { return alu(Alu::or_, m, r); }
template <SourceRegister T> Bytes cp(T r, const Mem& m) { return alu(Alu::cp, r, m); }
template <SourceRegister T> Bytes cp(const Mem& m, T r) { return alu(Alu::cp, m, r); }

// op (mem),#8 and op (mem),#16.
Bytes alu_imm(Alu family, const Mem& m, uint8_t n);
Bytes aluw_imm(Alu family, const Mem& m, uint16_t nn);

// LD r,(mem) and EX (mem),r (no long EX exists; the group reports it).
template <SourceRegister T> Bytes ld(T r, const Mem& m) { return field_row(0x20, r, m); }
template <SourceRegister T> Bytes ex(const Mem& m, T r) { return field_row(0x30, r, m); }

// MUL, MULS, DIV, DIVS RR,(mem): a byte operand with WA, BC, DE or HL
// (operation bytes 41, 43, ... odd), a word operand with XWA..XSP (40+RR).
Bytes mul(R16 rr, const Mem& m);
Bytes muls(R16 rr, const Mem& m);
Bytes div(R16 rr, const Mem& m);
Bytes divs(R16 rr, const Mem& m);
Bytes mul(R32 rr, const Mem& m);
Bytes muls(R32 rr, const Mem& m);
Bytes div(R32 rr, const Mem& m);
Bytes divs(R32 rr, const Mem& m);

// INC/DEC k,(mem), k = 1..8.
Bytes inc(unsigned k, const Mem& m);
Bytes incw(unsigned k, const Mem& m);
Bytes dec(unsigned k, const Mem& m);
Bytes decw(unsigned k, const Mem& m);

// One-step rotates and shifts; kind: 0 RLC, 1 RRC, 2 RL, 3 RR, 4 SLA, 5 SRA,
// 6 SLL, 7 SRL.
Bytes shift_mem(unsigned kind, const Mem& m);
Bytes shiftw_mem(unsigned kind, const Mem& m);

Bytes push_mem(const Mem& m);                  // PUSH (mem)
Bytes pushw_mem(const Mem& m);                 // PUSHW (mem)
Bytes rld(const Mem& m);                       // RLD A,(mem)
Bytes copy_to8(uint16_t nn, const Mem& m);     // LD (nn),(mem)
Bytes copy_to16(uint16_t nn, const Mem& m);    // LDW (nn),(mem)

// Block transfers and compares.
Bytes ldi(const Mem& m);
Bytes ldir(const Mem& m);
Bytes ldiw(const Mem& m);
Bytes ldirw(const Mem& m);
Bytes lddrw(const Mem& m);
Bytes cpir(const Mem& m);
Bytes cpdr(const Mem& m);
Bytes cpirw(const Mem& m);
Bytes cpdrw(const Mem& m);

}  // namespace asm900
