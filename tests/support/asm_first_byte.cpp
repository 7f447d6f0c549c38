/*
 * Encodes the instructions that need no group prefix: the first byte is the operation itself, with
 * a register, condition or number added to it where the form has one. Immediates, addresses and
 * displacements follow, low byte first.
 */
#include "tests/support/asm_first_byte.h"

namespace asm900 {

// Displacements are stored in two's complement, so -2 becomes 0xFE.
static uint8_t u8(int8_t d) { return static_cast<uint8_t>(d); }
static uint16_t u16(int16_t d) { return static_cast<uint16_t>(d); }
// Nothing is masked, because condition codes need all sixteen values; callers must pass a field
// that fits the row.
static uint8_t plus(uint8_t base, unsigned field) { return static_cast<uint8_t>(base + field); }

Bytes nop() { return {0x00}; }
Bytes push_sr() { return {0x02}; }
Bytes pop_sr() { return {0x03}; }
Bytes ei(uint8_t n) { return {0x06, n}; }
Bytes reti() { return {0x07}; }
Bytes ld_n(uint8_t address, uint8_t n) { return {0x08, address, n}; }
Bytes push_n(uint8_t n) { return {0x09, n}; }
Bytes ldw_n(uint8_t address, uint16_t nn) { return cat({{0x0A, address}, imm16(nn)}); }
Bytes pushw(uint16_t nn) { return cat({{0x0B}, imm16(nn)}); }
Bytes incf() { return {0x0C}; }
Bytes decf() { return {0x0D}; }
Bytes ret() { return {0x0E}; }
Bytes retd(int16_t dd) { return cat({{0x0F}, imm16(u16(dd))}); }
Bytes rcf() { return {0x10}; }
Bytes scf() { return {0x11}; }
Bytes ccf() { return {0x12}; }
Bytes zcf() { return {0x13}; }
Bytes push_a() { return {0x14}; }
Bytes pop_a() { return {0x15}; }
Bytes ldf(uint8_t n) { return {0x17, n}; }
Bytes push_f() { return {0x18}; }
Bytes pop_f() { return {0x19}; }
Bytes jp16(uint16_t nn) { return cat({{0x1A}, imm16(nn)}); }
Bytes jp24(uint32_t nnn) { return cat({{0x1B}, imm24(nnn)}); }
Bytes call16(uint16_t nn) { return cat({{0x1C}, imm16(nn)}); }
Bytes call24(uint32_t nnn) { return cat({{0x1D}, imm24(nnn)}); }
// The instruction is three bytes long and dd counts from its end, so calr(-3) targets itself.
Bytes calr(int16_t dd) { return cat({{0x1E}, imm16(u16(dd))}); }
Bytes ld(R8 r, uint8_t n) { return {plus(0x20, r), n}; }
Bytes push(R16 r) { return {plus(0x28, r)}; }
// ld(BC, 3163) gives 31 5B 0C.
Bytes ld(R16 r, uint16_t nn) { return cat({{plus(0x30, r)}, imm16(nn)}); }
Bytes push(R32 r) { return {plus(0x38, r)}; }
Bytes ld(R32 r, uint32_t nnnn) { return cat({{plus(0x40, r)}, imm32(nnnn)}); }
Bytes pop(R16 r) { return {plus(0x48, r)}; }
Bytes pop(R32 r) { return {plus(0x58, r)}; }
// Two bytes long, so a jump back to its own start takes d = -2; with Cond::T that is 68 FE.
Bytes jr(Cond cc, int8_t d) { return {plus(0x60, static_cast<unsigned>(cc)), u8(d)}; }
Bytes jrl(Cond cc, int16_t dd) { return cat({{plus(0x70, static_cast<unsigned>(cc))}, imm16(u16(dd))}); }
// The mask wraps n, so 8 encodes as SWI 0.
Bytes swi(unsigned n) { return {plus(0xF8, n & 7)}; }

}  // namespace asm900
