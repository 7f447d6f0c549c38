// The flag rules: one helper per rule, instantiated per operand size. Each
// takes the operands, the result and the old flag byte and returns the new
// flag byte; a rule touches only the flags it names, so bits 0x20 and 0x08
// survive every rule.
#pragma once

#include <cstdint>
#include <type_traits>

#include "core/machine.h"

// Operand sizes: uint8_t (byte), uint16_t (word), uint32_t (long).
template <class T>
struct Size {
    static_assert(std::is_same_v<T, uint8_t> || std::is_same_v<T, uint16_t> ||
                  std::is_same_v<T, uint32_t>);
    static constexpr unsigned bits = 8 * sizeof(T);
    static constexpr T msb = static_cast<T>(T(1) << (bits - 1));
    static constexpr T all_ones = static_cast<T>(~T(0));
};

template <class T>
constexpr bool msb_of(T v) { return (v & Size<T>::msb) != 0; }

inline uint8_t put(uint8_t f, uint8_t flag, bool on) {
    return on ? static_cast<uint8_t>(f | flag) : static_cast<uint8_t>(f & ~flag);
}

// The flag bits of a result, each at its place in the flag byte, for the
// rules below: a rule clears the flags it names and ors in their new bits.
template <class T>
constexpr uint8_t sign_bit(T r) { return static_cast<uint8_t>((r >> (Size<T>::bits - 8)) & flag_s); }

template <class T>
constexpr uint8_t zero_bit(T r) { return r == 0 ? flag_z : 0; }

// Carry out of bit 3.
template <class T>
constexpr uint8_t half_carry_bit(T a, T b, T r) { return static_cast<uint8_t>((a ^ b ^ r) & flag_h); }

constexpr uint8_t bit_if(bool on, uint8_t flag) { return on ? flag : 0; }

constexpr uint8_t replace_flags(uint8_t f, uint8_t named, uint8_t bits) {
    return static_cast<uint8_t>((f & ~named) | bits);
}

// V of the parity rules: the parity of a byte or of all 16 bits of a word;
// long results have no parity, so their rules do not name V.
template <class T>
constexpr uint8_t parity_flag = sizeof(T) < 4 ? flag_v : 0;

template <class T>
uint8_t parity_bit(T r) {
    if constexpr (sizeof(T) == 1) return bit_if(parity_table[r] != 0, flag_v);
    else if constexpr (sizeof(T) == 2) return bit_if(parity_table[r & 0xFF] == parity_table[r >> 8], flag_v);
    else return 0;
}

// S and Z of a result, and V as its parity, for the rules written out where
// they are used (DAA, RLD).
template <class T>
uint8_t put_sign_zero(uint8_t f, T r) {
    return replace_flags(f, flag_s | flag_z, sign_bit(r) | zero_bit(r));
}

template <class T>
uint8_t put_parity(uint8_t f, T r) {
    return replace_flags(f, parity_flag<T>, parity_bit(r));
}

constexpr uint8_t arithmetic_flags = flag_s | flag_z | flag_h | flag_v | flag_n | flag_c;

// Overflow of a + b (both operands of one sign, the result of the other) and
// of a - b (operands of different signs, the result's sign not a's).
template <class T>
constexpr bool add_overflows(T a, T b, T r) { return msb_of(static_cast<T>(~(a ^ b) & (r ^ b))); }

template <class T>
constexpr bool subtract_overflows(T a, T b, T r) { return msb_of(static_cast<T>((a ^ b) & (r ^ a))); }

template <class T>
uint8_t add_rule(T a, T b, T r, uint8_t f) {
    return replace_flags(f, arithmetic_flags,
                         sign_bit(r) | zero_bit(r) | half_carry_bit(a, b, r) |
                             bit_if(add_overflows(a, b, r), flag_v) | bit_if(r < a, flag_c));
}

template <class T>
uint8_t add_with_carry_rule(T a, T b, T r, bool cy, uint8_t f) {
    return replace_flags(f, arithmetic_flags,
                         sign_bit(r) | zero_bit(r) | half_carry_bit(a, b, r) |
                             bit_if(add_overflows(a, b, r), flag_v) | bit_if(r < a || (cy && r == a), flag_c));
}

template <class T>
uint8_t subtract_rule(T a, T b, T r, uint8_t f) {
    return replace_flags(f, arithmetic_flags,
                         sign_bit(r) | bit_if(a == b, flag_z) | half_carry_bit(a, b, r) |
                             bit_if(subtract_overflows(a, b, r), flag_v) | flag_n | bit_if(a < b, flag_c));
}

template <class T>
uint8_t subtract_with_borrow_rule(T a, T b, T r, bool cy, uint8_t f) {
    return replace_flags(f, arithmetic_flags,
                         sign_bit(r) | zero_bit(r) | half_carry_bit(a, b, r) |
                             bit_if(subtract_overflows(a, b, r), flag_v) | flag_n |
                             bit_if(a < r || (cy && b == Size<T>::all_ones), flag_c));
}

// INC and DEC keep C. V: a step from the largest positive value to a
// negative one, or from the smallest negative value to a positive one.
constexpr uint8_t step_flags = flag_s | flag_z | flag_h | flag_v | flag_n;

template <class T>
uint8_t increment_rule(T a, T r, uint8_t f) {
    return replace_flags(f, step_flags,
                         sign_bit(r) | zero_bit(r) | half_carry_bit(a, T(0), r) |
                             bit_if(msb_of(static_cast<T>(~a & r)), flag_v));
}

template <class T>
uint8_t decrement_rule(T a, T r, uint8_t f) {
    return replace_flags(f, step_flags,
                         sign_bit(r) | zero_bit(r) | half_carry_bit(a, T(0), r) |
                             bit_if(msb_of(static_cast<T>(a & ~r)), flag_v) | flag_n);
}

template <class T>
uint8_t negate_rule(T a, T r, uint8_t f) {
    return replace_flags(f, arithmetic_flags,
                         sign_bit(r) | bit_if(a == 0, flag_z) | bit_if((a & 0x0F) != 0, flag_h) |
                             bit_if(a == Size<T>::msb, flag_v) | flag_n | bit_if(a != 0, flag_c));
}

inline uint8_t complement_rule(uint8_t f) { return f | flag_h | flag_n; }

enum class LogicForm { and_form, or_xor_form };

template <class T>
uint8_t logic_rule(T r, LogicForm form, uint8_t f) {
    constexpr uint8_t named = flag_s | flag_z | flag_h | parity_flag<T> | flag_n | flag_c;
    return replace_flags(f, named,
                         sign_bit(r) | zero_bit(r) | parity_bit(r) | bit_if(form == LogicForm::and_form, flag_h));
}

// After the last step of a rotate or shift; carry is the bit that left.
template <class T>
uint8_t shift_rule(T r, bool carry, uint8_t f) {
    constexpr uint8_t named = flag_s | flag_z | flag_h | parity_flag<T> | flag_n | flag_c;
    return replace_flags(f, named, sign_bit(r) | zero_bit(r) | parity_bit(r) | bit_if(carry, flag_c));
}

inline uint8_t divide_rule(bool overflow, uint8_t f) { return put(f, flag_v, overflow); }

// A bit number at or beyond the width reads as 0.
template <class T>
uint8_t bit_test_rule(T value, unsigned bit, uint8_t f) {
    bool set = bit < Size<T>::bits && ((value >> bit) & 1) != 0;
    f = put(f, flag_z, !set);
    return (f | flag_h) & ~flag_n;
}

inline uint8_t carry_load_rule(bool bit, uint8_t f) { return put(f, flag_c, bit); }

inline uint8_t bit_search_rule(bool operand_zero, uint8_t f) { return put(f, flag_v, operand_zero); }

// Decimal adjust of a byte: returns the corrected byte and updates f.
uint8_t decimal_adjust(uint8_t a, uint8_t& f);

// The condition table: cc is the 4-bit code (0 F ... 8 T ... 15 NC).
constexpr bool condition_from_flags(unsigned cc, uint8_t f) {
    bool s = f & flag_s, z = f & flag_z, v = f & flag_v, c = f & flag_c;
    bool holds = false;
    switch (cc & 7) {
    case 0: holds = false; break;            // F / T
    case 1: holds = s != v; break;           // LT / GE
    case 2: holds = (s != v) || z; break;    // LE / GT
    case 3: holds = c || z; break;           // ULE / UGT
    case 4: holds = v; break;                // OV / NOV
    case 5: holds = s; break;                // MI / PL
    case 6: holds = z; break;                // Z / NZ
    default: holds = c; break;               // C / NC
    }
    // Codes 8-15 are the negations of codes 0-7.
    return (cc & 8) ? !holds : holds;
}

// The same as a table of 16 x 256 answers, built at compile time, so that a
// conditional jump asks one load rather than a jump on the code.
struct ConditionTable {
    bool holds[16][256];
    constexpr ConditionTable() : holds{} {
        for (unsigned cc = 0; cc < 16; ++cc)
            for (unsigned f = 0; f < 256; ++f) holds[cc][f] = condition_from_flags(cc, static_cast<uint8_t>(f));
    }
};
inline constexpr ConditionTable condition_table{};

inline bool condition_holds(unsigned cc, uint8_t f) { return condition_table.holds[cc & 15][f]; }
