// The TLCS-900/H instruction forms as one table: each row names the bytes it
// covers, the operand sizes it exists for, its mnemonic and its operands.
// The disassembler walks it; so can anything else that needs to know what an
// encoding is (its length, its operands, whether it calls or jumps).
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace dis {

// Where the row's byte range is looked up: the first byte itself, or the
// operation byte after a register prefix (C7-CF, D7-DF, E7-EF), after a
// source-memory operand (80-AF, C0-C5, D0-D5, E0-E5) or after a
// destination-memory operand (B0-BF, F0-F5).
enum class Group : uint8_t { first_byte, reg, source, destination };

// Operand sizes as a bit mask. For the register and source groups a row
// lists the sizes (prefixes) it exists for; for first-byte and destination
// rows it is the size of the access, or none for address operands.
enum Size : uint8_t { none = 0, byte = 1, word = 2, long_ = 4, bw = 3, wl = 6, bwl = 7 };

enum class Operand : uint8_t {
    none,
    reg,            // the register the prefix names, at the operand size
    reg_pair,       // the double-size register whose low half the prefix names
    op_reg,         // current-bank register from the low three bits, operand size
    op_reg8,        // ... of fixed size (first-byte rows, LDA, stores)
    op_reg16,
    op_reg32,
    op_pair,        // double-size register from the low three bits (MUL RR,...)
    acc,            // A for bytes, WA for words
    a,
    sr,
    f,
    f_alt,          // F'
    imm,            // immediate at the operand size
    imm8,
    imm16,
    count3,         // low three bits, 0 meaning 8 (INC, DEC)
    value3,         // low three bits as they are (LD r,#3, CP r,#3, bit numbers)
    bit,            // bit number in the byte after the operation byte
    shift_count,    // count byte: low four bits, 0 meaning 16
    modulus,        // MINC/MDEC word: the modulus minus one
    cond,           // condition code in the low four bits, always shown
    branch_cond,    // condition code, left out (with its comma) when it is T
    mem,            // the memory operand
    address,        // the memory operand as an address (LDA, JP, CALL)
    direct8,        // (n) in the byte after the first byte
    direct16,       // (nn) in the two bytes after the operation byte
    target16,       // absolute 16- and 24-bit branch targets
    target24,
    rel8,           // branch targets relative to the end of the instruction
    rel16,
    control_reg,    // control-register code byte (LDC)
    disp16,         // signed 16-bit adjustment (RETD, LINK)
    number8,        // a small number in one byte (EI, LDF)
    swi_number,     // low three bits of the first byte
    block_dst_inc,  // (XDE+) / (XIX+), chosen by the first byte
    block_src_inc,  // (XHL+) / (XIY+)
    block_dst_dec,
    block_src_dec,
    pointer_inc,    // (R+) / (R-) of the block compares
    pointer_dec,
};

// What a row asks of the memory operand beyond being well formed.
enum class Needs : uint8_t {
    any,             // every addressing mode but the PC-relative one
    block_pointers,  // (XHL) or (XIY): the block transfers' pointer pairs
    indirect,        // (R), the mode of the block compares
    xwa_indirect,    // (XWA), the only mode of RET cc
    pc_relative,     // ($+4+d16), the mode of LDAR
};

// How an instruction leaves the straight line, for stepping over calls and
// following branches.
enum class Flow : uint8_t { next, jump, call, ret };

struct InstructionRow {
    Group group;
    uint8_t first, last;   // byte range: first bytes, or operation bytes
    uint8_t sizes;
    const char* mnemonic;
    std::array<Operand, 3> operands;
    bool sized_mnemonic = false;   // W appended for the word form (LDIW, ADDW)
    Needs needs = Needs::any;
    Flow flow = Flow::next;
};

// Every row; a row's index is a stable identifier of its instruction form.
std::span<const InstructionRow> instruction_table();

}  // namespace dis
