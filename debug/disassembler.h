// Text of TLCS-900/H instructions in Toshiba assembler syntax, decoded from
// the instruction table: upper-case names, hexadecimal numbers with 0x,
// branch targets as absolute addresses.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "debug/instruction_table.h"

namespace dis {

// The longest instruction: a first byte, three addressing bytes, the
// operation byte and a two-byte immediate (ADDW (XIX+d16),nn), or a register
// prefix, its code, the operation byte and a four-byte immediate.
constexpr unsigned max_instruction_length = 7;

// How the memory operand of a memory form was given.
enum class Mode : uint8_t {
    none,           // no memory operand
    indirect,       // (R), first byte x0-x7 of 80-BF
    indexed8,       // (R+d8), x8-xF
    direct8,        // (n), C0 D0 E0 F0
    direct16,       // (nn)
    direct24,       // (nnn)
    code_indirect,  // (r32), C3 mode byte m & 3 = 0
    code_indexed16, // (r32+d16)
    code_plus_reg8, // (r32+r8)
    code_plus_reg16,// (r32+r16)
    pc_relative,    // ($+4+d16), F3 only
    pre_decrement,  // (-r32), C4
    post_increment, // (r32+), C5
};

struct Disassembly {
    std::string text;
    unsigned length = 0;                  // 1 to max_instruction_length; 0 for no bytes
    const InstructionRow* row = nullptr;  // null for an undefined encoding (db)
    Mode mode = Mode::none;
    uint8_t size = 0;                     // operand size in bytes, 0 for none
};

// Decodes the instruction at the start of `code`, which sits at `address`.
// Never reads past the end of `code`: an instruction that does not fit, and
// any encoding the processor does not define, comes back as "db 0xNN" with
// length 1.
Disassembly disassemble(std::span<const uint8_t> code, uint32_t address);

// Names of full register codes by size (1, 2 or 4): RA0, W', QIXH, XHL3...
// Empty for codes that name no register (0x40-0xCF).
std::string register_name(uint8_t code, unsigned size);

}  // namespace dis
