// The state-count table. One row per instruction form of the decoder:
// first-byte instructions, the register groups (byte, word, long columns),
// the source-memory groups and the destination-memory group, plus what the
// addressing mode of a memory form adds.
//
// Rows marked D carry a documented figure (register-to-register LD 2 states;
// 16-bit MUL 14, the word column of its row; the other columns of that row
// are estimates). Rows marked E are estimates, built by one rule: 2 states
// for an instruction whose bytes come in one 16-bit fetch, 1 more for every
// further byte fetched, 2 per memory operand read or written (4 for a
// 32-bit one, twice for read-modify-write), 2 per word pushed or popped, 2
// for the queue refill of a taken jump, and the ALU's own steps for
// multiply, divide and shifts.
#include "hardware/instruction_states.h"

#include <array>
#include <cstddef>

#include "cpu/cpu.h"
#include "timing/timing.h"

namespace {

struct Row {
    uint8_t first;
    uint8_t last;
    uint8_t byte_states;
    uint8_t word_states;
    uint8_t long_states;
    char source;   // 'D' documented, 'E' estimate
};

// First-byte instructions (sizes do not apply: one column).
constexpr Row first_byte_rows[] = {
    {0x00, 0x00, 2, 2, 2, 'E'},   // NOP
    {0x02, 0x03, 4, 4, 4, 'E'},   // PUSH SR, POP SR
    {0x05, 0x05, 2, 2, 2, 'E'},   // HALT (then waits)
    {0x06, 0x06, 3, 3, 3, 'E'},   // EI n
    {0x07, 0x07, 12, 12, 12, 'E'},// RETI
    {0x08, 0x08, 5, 5, 5, 'E'},   // LD (n),n
    {0x09, 0x09, 3, 3, 3, 'E'},   // PUSH n
    {0x0A, 0x0A, 6, 6, 6, 'E'},   // LDW (n),nn
    {0x0B, 0x0B, 4, 4, 4, 'E'},   // PUSHW nn
    {0x0C, 0x0D, 2, 2, 2, 'E'},   // INCF, DECF
    {0x0E, 0x0E, 9, 9, 9, 'E'},   // RET
    {0x0F, 0x0F, 11, 11, 11, 'E'},// RETD dd
    {0x10, 0x13, 2, 2, 2, 'E'},   // RCF, SCF, CCF, ZCF
    {0x14, 0x15, 3, 3, 3, 'E'},   // PUSH A, POP A
    {0x16, 0x16, 2, 2, 2, 'E'},   // EX F,F'
    {0x17, 0x17, 2, 2, 2, 'E'},   // LDF n
    {0x18, 0x19, 3, 3, 3, 'E'},   // PUSH F, POP F
    {0x1A, 0x1B, 7, 7, 7, 'E'},   // JP nn, JP nnn
    {0x1C, 0x1E, 12, 12, 12, 'E'},// CALL nn, CALL nnn, CALR dd
    {0x20, 0x27, 2, 2, 2, 'E'},   // LD r,n
    {0x28, 0x2F, 3, 3, 3, 'E'},   // PUSH rr
    {0x30, 0x37, 3, 3, 3, 'E'},   // LD rr,nn
    {0x38, 0x3F, 5, 5, 5, 'E'},   // PUSH xrr
    {0x40, 0x47, 5, 5, 5, 'E'},   // LD xrr,nnnn
    {0x48, 0x4F, 4, 4, 4, 'E'},   // POP rr
    {0x58, 0x5F, 6, 6, 6, 'E'},   // POP xrr
    {0x60, 0x6F, 4, 4, 4, 'E'},   // JR cc,d (taken or not; the refill is in the mean)
    {0x70, 0x7F, 5, 5, 5, 'E'},   // JRL cc,dd
    {0xF7, 0xF7, 8, 8, 8, 'E'},   // LDX (n),n
    {0xF8, 0xFF, 16, 16, 16, 'E'},// SWI n
};

// Register groups: first byte, operation byte, and the operand bytes.
constexpr Row register_rows[] = {
    {0x03, 0x03, 3, 4, 6, 'E'},     // LD r,#
    {0x04, 0x05, 4, 4, 6, 'E'},     // PUSH r, POP r
    {0x06, 0x07, 2, 2, 2, 'E'},     // CPL, NEG
    {0x08, 0x09, 11, 14, 14, 'E'},  // MUL, MULS rr,#
    {0x0A, 0x0B, 15, 23, 23, 'E'},  // DIV, DIVS rr,#
    {0x0C, 0x0F, 3, 3, 3, 'E'},     // LINK, UNLK, BS1F, BS1B
    {0x10, 0x16, 2, 2, 3, 'E'},     // DAA, EXTZ, EXTS, PAA, MIRR
    {0x19, 0x19, 9, 9, 9, 'E'},     // MULA
    {0x1C, 0x1C, 5, 5, 5, 'E'},     // DJNZ r,d
    {0x20, 0x2F, 3, 3, 3, 'E'},     // carry-bit operations, LDC
    {0x30, 0x37, 3, 3, 3, 'E'},     // RES, SET, CHG, BIT, TSET #,r
    {0x38, 0x3F, 3, 3, 3, 'E'},     // MINC, MDEC
    {0x40, 0x4F, 11, 14, 14, 'D'},  // MUL, MULS RR,r (16-bit: 14)
    {0x50, 0x5F, 15, 23, 23, 'E'},  // DIV, DIVS RR,r
    {0x60, 0x6F, 2, 2, 2, 'E'},     // INC, DEC #3,r
    {0x70, 0x7F, 2, 2, 2, 'E'},     // SCC cc,r
    {0x80, 0x87, 2, 2, 2, 'E'},     // ADD R,r
    {0x88, 0x8F, 2, 2, 2, 'D'},     // LD R,r
    {0x90, 0x97, 2, 2, 2, 'E'},     // ADC R,r
    {0x98, 0x9F, 2, 2, 2, 'D'},     // LD r,R
    {0xA0, 0xA7, 2, 2, 2, 'E'},     // SUB R,r
    {0xA8, 0xAF, 2, 2, 2, 'E'},     // LD r,#3
    {0xB0, 0xB7, 2, 2, 2, 'E'},     // SBC R,r
    {0xB8, 0xBF, 3, 3, 3, 'E'},     // EX R,r
    {0xC0, 0xC7, 2, 2, 2, 'E'},     // AND R,r
    {0xC8, 0xCF, 3, 4, 6, 'E'},     // ALU r,#
    {0xD0, 0xD7, 2, 2, 2, 'E'},     // XOR R,r
    {0xD8, 0xDF, 2, 2, 2, 'E'},     // CP r,#3
    {0xE0, 0xE7, 2, 2, 2, 'E'},     // OR R,r
    {0xE8, 0xEF, 4, 4, 4, 'E'},     // shifts #,r (mean count)
    {0xF0, 0xF7, 2, 2, 2, 'E'},     // CP R,r
    {0xF8, 0xFF, 4, 4, 4, 'E'},     // shifts A,r
};

// Source-memory groups, before the addressing mode.
constexpr Row source_rows[] = {
    {0x04, 0x04, 5, 6, 6, 'E'},     // PUSH (mem)
    {0x06, 0x07, 9, 9, 9, 'E'},     // RLD, RRD
    {0x10, 0x17, block_element_states, block_element_states, block_element_states, 'E'},   // LDI, LDIR, LDD, LDDR, CPI..
    {0x19, 0x19, 7, 8, 8, 'E'},     // LD (#16),(mem)
    {0x20, 0x27, 3, 3, 5, 'E'},     // LD R,(mem)
    {0x30, 0x37, 5, 5, 5, 'E'},     // EX (mem),R
    {0x38, 0x3F, 6, 7, 7, 'E'},     // ALU (mem),#
    {0x40, 0x4F, 13, 16, 16, 'E'},  // MUL, MULS RR,(mem)
    {0x50, 0x5F, 17, 25, 25, 'E'},  // DIV, DIVS RR,(mem)
    {0x60, 0x6F, 5, 5, 5, 'E'},     // INC, DEC #3,(mem)
    {0x78, 0x7F, 5, 5, 5, 'E'},     // shifts (mem)
    {0x80, 0xFF, 3, 3, 5, 'E'},     // ALU R,(mem) and (mem),R
};

// Destination-memory group, before the addressing mode.
constexpr Row destination_rows[] = {
    {0x00, 0x00, 4, 4, 4, 'E'},     // LD (mem),n
    {0x02, 0x02, 5, 5, 5, 'E'},     // LDW (mem),nn
    {0x04, 0x06, 5, 5, 5, 'E'},     // POP (mem), POPW (mem)
    {0x14, 0x16, 7, 7, 7, 'E'},     // LD (mem),(#16), LDW
    {0x20, 0x2F, 3, 3, 3, 'E'},     // LDA R,mem
    {0x28, 0x2F, 4, 4, 4, 'E'},     // ANDCF .. STCF A,(mem)
    {0x40, 0x6F, 3, 3, 5, 'E'},     // LD (mem),R
    {0x80, 0xBF, 5, 5, 5, 'E'},     // carry-bit and bit operations on (mem)
    {0xC0, 0xCF, 7, 7, 7, 'E'},     // JP cc,mem
    {0xD0, 0xDF, 12, 12, 12, 'E'},  // CALL cc,mem
    {0xF0, 0xFF, 9, 9, 9, 'E'},     // RET cc
};

// Addressing modes, by the low bits of the first byte. 80-BF: (R) and
// (R+d8); C0-C5 and the like: (n), (nn), (nnn), the C3 family, (-R), (R+).
unsigned addressing_states(uint8_t first) {
    if ((first & 0xC0) == 0x80) return (first & 8) ? 1 : 0;
    static constexpr uint8_t by_mode[] = {1, 1, 2, 2, 1, 1};   // E
    unsigned mode = first & 7;
    return mode < 6 ? by_mode[mode] : 0;
}

using Column = std::array<uint8_t, 256>;
struct Table {
    Column size[3];
};

// Unlisted operation bytes cost the fallback: 2 states per byte of a
// minimal encoding (estimate).
template <std::size_t N>
Table build(const Row (&rows)[N], uint8_t fallback) {
    Table t{};
    for (auto& column : t.size) column.fill(fallback);
    for (const Row& r : rows)
        for (unsigned op = r.first; op <= r.last; ++op) {
            t.size[0][op] = r.byte_states;
            t.size[1][op] = r.word_states;
            t.size[2][op] = r.long_states;
        }
    return t;
}

const Table first_byte_table = build(first_byte_rows, 2);
const Table register_table = build(register_rows, 3);
const Table source_table = build(source_rows, 4);
const Table destination_table = build(destination_rows, 4);

// 0 byte, 1 word, 2 long, from the group a first byte opens.
unsigned size_of_group(uint8_t first) {
    if (first >= 0xC7 && first <= 0xCF) return 0;
    if (first >= 0xD7 && first <= 0xDF) return 1;
    if (first >= 0xE7 && first <= 0xEF) return 2;
    if (first >= 0x80 && first <= 0xAF) return (first - 0x80) >> 4;
    return (first >> 4) - 0xC;
}

// The form's own states, without the elements after a block's first.
unsigned form_states() {
    uint8_t first = decode.first_byte;
    uint8_t op = decode.op_byte;
    if ((first >= 0xC7 && first <= 0xCF) || (first >= 0xD7 && first <= 0xDF) || (first >= 0xE7 && first <= 0xEF))
        return register_table.size[size_of_group(first)][op];
    if ((first >= 0x80 && first <= 0xAF) || ((first & 0xCF) <= 0xC5 && first >= 0xC0 && first < 0xF0))
        return source_table.size[size_of_group(first)][op] + addressing_states(first);
    if ((first >= 0xB0 && first <= 0xBF) || (first >= 0xF0 && first <= 0xF5))
        return destination_table.size[0][op] + addressing_states(first);
    return first_byte_table.size[0][first];
}

}  // namespace

unsigned instruction_states() {
    // The first element is in the form's row, the others come on top.
    unsigned repeated = block_elements > 1 ? (block_elements - 1) * block_element_states : 0;
    block_elements = 0;
    return form_states() + repeated;
}
