// Memory-group instructions the processor has and the core leaves to a
// profile. Source group: RRD, LDD and LDDR, CPI and CPD. Destination
// group: ANDCF, ORCF and XORCF A,(mem), XORCF #,(mem) and TSET #,(mem).
// Entered with PC on the operation byte and the operand's address decoded;
// each leaves PC on the next instruction.
#include "core/machine.h"
#include "cpu/cpu.h"
#include "cpu/flags.h"
#include "cpu/source_memory.h"
#include "hardware/group_instructions.h"

namespace {

constexpr uint8_t rotate_right_digits_op = 0x07;
constexpr uint8_t transfer_down_op = 0x12;
constexpr uint8_t transfer_down_repeated_op = 0x13;
constexpr uint8_t compare_up_op = 0x14;
constexpr uint8_t compare_down_op = 0x16;

constexpr uint8_t and_carry_a_op = 0x28;   // 28-2A: ANDCF, ORCF, XORCF A,(mem)
constexpr uint8_t xor_carry_op = 0x90;     // 90-97: XORCF #,(mem)
constexpr uint8_t test_set_op = 0xA8;      // A8-AF: TSET #,(mem)

bool byte_source(uint8_t first) { return (first >= 0x80 && first <= 0x8F) || (first >= 0xC0 && first <= 0xC5); }
bool word_source(uint8_t first) { return (first >= 0x90 && first <= 0x9F) || (first >= 0xD0 && first <= 0xD5); }
bool destination(uint8_t first) { return (first >= 0xB0 && first <= 0xBF) || (first >= 0xF0 && first <= 0xF5); }
// (R): the only mode of the single-step block compares.
bool register_indirect(uint8_t first) { return (first & 0xC8) == 0x80; }

// (XHL) or (XIY): the pointer pairs of the block transfers.
bool block_pointer_form(uint8_t first) { return (first & 0xCF) == 0x83 || (first & 0xCF) == 0x85; }

// Bit n of a byte; the numbers 8-15 the low nibble of A can give read as 0.
bool bit_of(uint8_t value, unsigned n) { return n < 8 && ((value >> n) & 1) != 0; }

void carry_operation(unsigned kind, bool bit) {
    bool c = carry();
    bool result = kind == 0 ? (c && bit) : kind == 1 ? (c || bit) : (c != bit);
    set_flags(carry_load_rule(result, flags()));
}

// RRD A,(mem): the low digit of A and the two digits of m rotate right by
// one digit; the flags describe the new A, C is kept.
void rotate_right_digits(uint32_t address) {
    uint8_t m = mem_read8(address);
    uint8_t& a = reg_a();
    uint8_t old_a = a;
    a = static_cast<uint8_t>((a & 0xF0) | (m & 0x0F));
    mem_write8(address, static_cast<uint8_t>(((old_a & 0x0F) << 4) | (m >> 4)));
    uint8_t f = put_parity(put_sign_zero(flags(), a), a);
    set_flags(f & ~(flag_h | flag_n));
}

// CPI, CPD (and W): A (WA) against the element at (R), R moves one element,
// BC counts down. S, Z and H from the comparison, V tells whether BC is
// left, N = 1, C is kept.
template <class T>
bool compare_once(bool downward) {
    if (!register_indirect(decode.first_byte)) return false;
    uint32_t p = decode.effective_address;
    T a = static_cast<T>(cpu.xwa[cpu.rfp]);
    T m = read_operand<T>(p);
    *maps.r32_map[decode.first_byte & 7] = p + element_step<T>(downward);
    set_block_count(static_cast<uint16_t>(block_count() - 1));
    uint8_t f = subtract_rule(a, m, false, flags());
    f = put(f, flag_c, carry());
    set_flags(put(f, flag_v, block_count() != 0));
    return true;
}

bool source_instruction(uint8_t op, bool word) {
    uint32_t mem = decode.effective_address;
    switch (op) {
    case rotate_right_digits_op:
        if (word) return false;
        rotate_right_digits(mem);
        return true;
    case transfer_down_op:
        if (!block_pointer_form(decode.first_byte)) return false;
        return word ? transfer_once<uint16_t>(true) : transfer_once<uint8_t>(true);
    case transfer_down_repeated_op:   // LDDRW is the core's
        if (word || !block_pointer_form(decode.first_byte)) return false;
        return transfer_repeated<uint8_t>(true);
    case compare_up_op: return word ? compare_once<uint16_t>(false) : compare_once<uint8_t>(false);
    case compare_down_op: return word ? compare_once<uint16_t>(true) : compare_once<uint8_t>(true);
    default: return false;
    }
}

bool destination_instruction(uint8_t op) {
    uint32_t mem = decode.effective_address;
    switch (op) {
    case and_carry_a_op:
    case and_carry_a_op + 1:
    case and_carry_a_op + 2:
        carry_operation(op - and_carry_a_op, bit_of(mem_read8(mem), reg_a() & 0x0F));
        return true;
    case xor_carry_op + 0: case xor_carry_op + 1: case xor_carry_op + 2: case xor_carry_op + 3:
    case xor_carry_op + 4: case xor_carry_op + 5: case xor_carry_op + 6: case xor_carry_op + 7:
        carry_operation(2, bit_of(mem_read8(mem), op & 7));
        return true;
    case test_set_op + 0: case test_set_op + 1: case test_set_op + 2: case test_set_op + 3:
    case test_set_op + 4: case test_set_op + 5: case test_set_op + 6: case test_set_op + 7: {   // BIT, then SET
        uint8_t v = mem_read8(mem);
        set_flags(bit_test_rule(v, op & 7, flags()));
        mem_write8(mem, static_cast<uint8_t>(v | (1u << (op & 7))));
        return true;
    }
    default: return false;
    }
}

}  // namespace

bool execute_memory_instruction() {
    uint8_t first = decode.first_byte;
    bool done = byte_source(first)   ? source_instruction(decode.op_byte, false)
                : word_source(first) ? source_instruction(decode.op_byte, true)
                : destination(first) ? destination_instruction(decode.op_byte)
                                     : false;
    if (done) cpu.pc += 1;
    return done;
}
