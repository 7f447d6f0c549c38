// An instruction emitter for tests: small functions named after the
// operands and forms of the TLCS-900/H encoding, so that a test reads as a
// small program:
//
//     Program p;
//     p << ld(A, 0x12) << reg_op(A, {0x60}) << swi(1);
//
// This header holds the operand types and the generic encoders; the
// mnemonics of each instruction family live in asm_*.h beside it.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace asm900 {

using Bytes = std::vector<uint8_t>;

// 3-bit register fields of the current bank.
enum R8 : uint8_t { W, A, B, C, D, E, H, L };
enum R16 : uint8_t { WA, BC, DE, HL, IX, IY, IZ, SP };
enum R32 : uint8_t { XWA, XBC, XDE, XHL, XIX, XIY, XIZ, XSP };

// Condition codes of the condition table.
enum class Cond : uint8_t { F, LT, LE, ULE, OV, MI, Z, C, T, GE, GT, UGT, NOV, PL, NZ, NC };

// Full register code bytes, by size.
struct Code8 { uint8_t value; };
struct Code16 { uint8_t value; };
struct Code32 { uint8_t value; };

// Byte j (0-3) of bank register k (0 XWA, 1 XBC, 2 XDE, 3 XHL) of a bank.
constexpr uint8_t bank_byte_code(unsigned bank, unsigned k, unsigned j) {
    return static_cast<uint8_t>(16 * bank + 4 * k + j);
}
// Code of a byte register of the current bank (0xE0-0xEF).
constexpr Code8 code8(R8 r) { return {static_cast<uint8_t>(0xE0 + 4 * (r / 2) + (r % 2 == 0 ? 1 : 0))}; }
constexpr Code8 code8(unsigned bank, R8 r) {
    return {bank_byte_code(bank, r / 2, r % 2 == 0 ? 1 : 0)};
}
// Codes of word and long registers: the current bank for WA..HL, then IX..SP.
constexpr uint8_t long_code(unsigned r) { return static_cast<uint8_t>(r < 4 ? 0xE0 + 4 * r : 0xF0 + 4 * (r - 4)); }
constexpr Code16 code16(R16 r) { return {long_code(r)}; }
constexpr Code16 code16(unsigned bank, R16 r) { return {bank_byte_code(bank, r, 0)}; }
constexpr Code32 code32(R32 r) { return {long_code(r)}; }
constexpr Code32 code32(unsigned bank, R32 r) { return {bank_byte_code(bank, r, 0)}; }

Bytes imm16(uint16_t v);
Bytes imm24(uint32_t v);
Bytes imm32(uint32_t v);
Bytes cat(std::initializer_list<Bytes> parts);

// A memory operand: the low bits of the first byte and the addressing bytes.
struct Mem {
    uint8_t mode;   // 0-15: first byte base + mode (R)/(R+d8); 0x10 + n: the C0+n forms
    Bytes extra;
};

Mem ind(R32 r);                        // (R)
Mem ind(R32 r, int8_t d);              // (R+d8)
Mem abs8(uint8_t address);             // (n)
Mem abs16(uint16_t address);           // (nn)
Mem abs24(uint32_t address);           // (nnn)
Mem ind(Code32 r);                     // (r32)
Mem ind(Code32 r, int16_t d);          // (r32+d16)
Mem ind(Code32 r, Code8 index);        // (r32+r8)
Mem ind(Code32 r, Code16 index);       // (r32+r16)
Mem pc_relative(int16_t d);            // ($+4+d16), destination group only
Mem pre_dec(Code32 r, unsigned step);  // (-r32), step 1, 2 or 4
Mem post_inc(Code32 r, unsigned step); // (r32+)

enum class Group : uint8_t { byte_source = 0x80, word_source = 0x90, long_source = 0xA0, destination = 0xB0 };

// A memory-form instruction: first byte, addressing bytes, then `op`
// (the operation byte and its own bytes).
Bytes mem_op(Group group, const Mem& m, const Bytes& op);

// Register-form instructions: C8+r / C7 code, D8+R / D7 code, E8+R / E7 code,
// then `op`.
Bytes reg_op(R8 r, const Bytes& op);
Bytes reg_op(Code8 r, const Bytes& op);
Bytes reg_op(R16 r, const Bytes& op);
Bytes reg_op(Code16 r, const Bytes& op);
Bytes reg_op(R32 r, const Bytes& op);
Bytes reg_op(Code32 r, const Bytes& op);

// A program placed at `origin` (in the cartridge area by default).
struct Program {
    uint32_t origin = 0x200040;
    Bytes bytes;

    Program() = default;
    explicit Program(uint32_t at) : origin(at) {}
    Program& operator<<(const Bytes& instruction);
    uint32_t here() const { return origin + static_cast<uint32_t>(bytes.size()); }
};

}  // namespace asm900
