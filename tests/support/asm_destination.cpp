/*
 * Encodes the instructions whose first byte belongs to the destination group. Each function works
 * out its operation byte, adds any immediate or 16-bit address, and passes both through dst to
 * mem_op, which puts the first byte and addressing bytes in front.
 */
#include "tests/support/asm_destination.h"

namespace asm900 {

static Bytes dst(const Mem& m, const Bytes& op) { return mem_op(Group::destination, m, op); }

// The mask keeps a register or bit number inside its row of eight: bit 8 encodes as bit 0 instead
// of turning ANDCF (0x80) into ORCF (0x88).
static uint8_t with_field(uint8_t base, unsigned field) { return static_cast<uint8_t>(base + (field & 7)); }
// Conditions run from 0 to 15 and fill a row of sixteen, so no mask is applied: JP NZ is 0xD0 + 14
// = 0xDE.
static uint8_t with_cond(uint8_t base, Cond cc) { return static_cast<uint8_t>(base + static_cast<uint8_t>(cc)); }

Bytes st_imm8(const Mem& m, uint8_t n) { return dst(m, {0x00, n}); }
Bytes st_imm16(const Mem& m, uint16_t nn) { return dst(m, cat({{0x02}, imm16(nn)})); }
Bytes pop_mem(const Mem& m) { return dst(m, {0x04}); }
Bytes popw_mem(const Mem& m) { return dst(m, {0x06}); }
// The destination's addressing bytes come first, and the source address nn follows the operation
// byte.
Bytes copy8(const Mem& m, uint16_t nn) { return dst(m, cat({{0x14}, imm16(nn)})); }
Bytes copy16(const Mem& m, uint16_t nn) { return dst(m, cat({{0x16}, imm16(nn)})); }
Bytes lda(R16 r, const Mem& m) { return dst(m, {with_field(0x20, r)}); }
Bytes lda(R32 r, const Mem& m) { return dst(m, {with_field(0x30, r)}); }
Bytes ldcf_a(const Mem& m) { return dst(m, {0x2B}); }
Bytes stcf_a(const Mem& m) { return dst(m, {0x2C}); }
// The group byte carries no size here, so the register type picks the row: st(ind(XHL), A) gives
// B3 41.
Bytes st(const Mem& m, R8 r) { return dst(m, {with_field(0x40, r)}); }
Bytes st(const Mem& m, R16 r) { return dst(m, {with_field(0x50, r)}); }
Bytes st(const Mem& m, R32 r) { return dst(m, {with_field(0x60, r)}); }
Bytes andcf(unsigned b, const Mem& m) { return dst(m, {with_field(0x80, b)}); }
Bytes orcf(unsigned b, const Mem& m) { return dst(m, {with_field(0x88, b)}); }
Bytes ldcf(unsigned b, const Mem& m) { return dst(m, {with_field(0x98, b)}); }
Bytes stcf(unsigned b, const Mem& m) { return dst(m, {with_field(0xA0, b)}); }
Bytes res(unsigned b, const Mem& m) { return dst(m, {with_field(0xB0, b)}); }
Bytes set(unsigned b, const Mem& m) { return dst(m, {with_field(0xB8, b)}); }
Bytes chg(unsigned b, const Mem& m) { return dst(m, {with_field(0xC0, b)}); }
Bytes bit(unsigned b, const Mem& m) { return dst(m, {with_field(0xC8, b)}); }
Bytes jp(Cond cc, const Mem& m) { return dst(m, {with_cond(0xD0, cc)}); }
Bytes call(Cond cc, const Mem& m) { return dst(m, {with_cond(0xE0, cc)}); }
// The operand still supplies the first byte: ret(Cond::T, ind(XWA)) gives B0 F8.
Bytes ret(Cond cc, const Mem& m) { return dst(m, {with_cond(0xF0, cc)}); }

}  // namespace asm900
