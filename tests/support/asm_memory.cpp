/*
 * Encodes the instructions that read a memory operand. The size is carried by the group in the
 * first byte, so byte and word variants share one operation byte and differ only in calling
 * byte_op or word_op. The templates in the header come in through source_op, where the register's
 * type makes that choice.
 */
#include "tests/support/asm_memory.h"

namespace asm900 {

// The register argument is unnamed because only its type matters; field_row has already put its
// number into the operation byte.
Bytes source_op(R8, const Mem& m, const Bytes& op) { return mem_op(Group::byte_source, m, op); }
Bytes source_op(R16, const Mem& m, const Bytes& op) { return mem_op(Group::word_source, m, op); }
Bytes source_op(R32, const Mem& m, const Bytes& op) { return mem_op(Group::long_source, m, op); }

static Bytes byte_op(const Mem& m, const Bytes& op) { return mem_op(Group::byte_source, m, op); }
static Bytes word_op(const Mem& m, const Bytes& op) { return mem_op(Group::word_source, m, op); }
static uint8_t add_field(uint8_t base, unsigned field) { return static_cast<uint8_t>(base + (field & 7)); }
// A family is one step in the row at 0x38, so cp (7) gives 0x3F.
static uint8_t family_op(uint8_t base, Alu family) { return static_cast<uint8_t>(base + unsigned(family)); }

Bytes alu_imm(Alu family, const Mem& m, uint8_t n) { return byte_op(m, {family_op(0x38, family), n}); }
Bytes aluw_imm(Alu family, const Mem& m, uint16_t nn) {
    return word_op(m, cat({{family_op(0x38, family)}, imm16(nn)}));
}

// Byte forms name the pair whose low byte is the odd field: WA 1, BC 3, DE 5, HL 7.
static uint8_t pair_field(uint8_t base, R16 rr) { return static_cast<uint8_t>(base + 1 + 2 * (rr & 3)); }

// An R16 result takes a byte operand, hence the byte group: mul(HL, ind(XIX)) gives 84 47.
Bytes mul(R16 rr, const Mem& m) { return byte_op(m, {pair_field(0x40, rr)}); }
Bytes muls(R16 rr, const Mem& m) { return byte_op(m, {pair_field(0x48, rr)}); }
Bytes div(R16 rr, const Mem& m) { return byte_op(m, {pair_field(0x50, rr)}); }
Bytes divs(R16 rr, const Mem& m) { return byte_op(m, {pair_field(0x58, rr)}); }
// An R32 result takes a word operand, and the register number is added as it is: mul(XDE,
// ind(XHL)) gives 93 42.
Bytes mul(R32 rr, const Mem& m) { return word_op(m, {add_field(0x40, rr)}); }
Bytes muls(R32 rr, const Mem& m) { return word_op(m, {add_field(0x48, rr)}); }
Bytes div(R32 rr, const Mem& m) { return word_op(m, {add_field(0x50, rr)}); }
Bytes divs(R32 rr, const Mem& m) { return word_op(m, {add_field(0x58, rr)}); }

// A count of 8 is stored as 0 by the mask, so k = 8 gives 0x60; k = 0 would encode the same
// instruction.
Bytes inc(unsigned k, const Mem& m) { return byte_op(m, {add_field(0x60, k)}); }
Bytes incw(unsigned k, const Mem& m) { return word_op(m, {add_field(0x60, k)}); }
Bytes dec(unsigned k, const Mem& m) { return byte_op(m, {add_field(0x68, k)}); }
Bytes decw(unsigned k, const Mem& m) { return word_op(m, {add_field(0x68, k)}); }

Bytes shift_mem(unsigned kind, const Mem& m) { return byte_op(m, {add_field(0x78, kind)}); }
Bytes shiftw_mem(unsigned kind, const Mem& m) { return word_op(m, {add_field(0x78, kind)}); }

// Operation byte 0x04 is also used by pop_mem; the group in the first byte tells the two apart.
Bytes push_mem(const Mem& m) { return byte_op(m, {0x04}); }
Bytes pushw_mem(const Mem& m) { return word_op(m, {0x04}); }
Bytes rld(const Mem& m) { return byte_op(m, {0x06}); }
// The reverse of copy8: the memory operand is the source, and the address after the operation byte
// is the destination.
Bytes copy_to8(uint16_t nn, const Mem& m) { return byte_op(m, cat({{0x19}, imm16(nn)})); }
Bytes copy_to16(uint16_t nn, const Mem& m) { return word_op(m, cat({{0x19}, imm16(nn)})); }

// The operand's register number ends up in the first byte, so ldir(ind(XHL)) gives 83 11. Pass the
// plain ind(R32) form, as the other addressing forms add bytes or change the first byte.
Bytes ldi(const Mem& m) { return byte_op(m, {0x10}); }
Bytes ldir(const Mem& m) { return byte_op(m, {0x11}); }
Bytes ldiw(const Mem& m) { return word_op(m, {0x10}); }
Bytes ldirw(const Mem& m) { return word_op(m, {0x11}); }
Bytes lddrw(const Mem& m) { return word_op(m, {0x13}); }
Bytes cpir(const Mem& m) { return byte_op(m, {0x15}); }
Bytes cpdr(const Mem& m) { return byte_op(m, {0x17}); }
Bytes cpirw(const Mem& m) { return word_op(m, {0x15}); }
Bytes cpdrw(const Mem& m) { return word_op(m, {0x17}); }

}  // namespace asm900
