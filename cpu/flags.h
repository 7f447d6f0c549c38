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

// Parity of a result by size: bytes through the table, words over all 16
// bits; long results have no parity, so V keeps its value.
template <class T>
uint8_t put_parity(uint8_t f, T r) {
    if constexpr (sizeof(T) == 1) {
        return put(f, flag_v, parity_table[r] != 0);
    } else if constexpr (sizeof(T) == 2) {
        return put(f, flag_v, parity_table[r & 0xFF] == parity_table[r >> 8]);
    } else {
        return f;
    }
}

template <class T>
uint8_t put_sign_zero(uint8_t f, T r) {
    return put(put(f, flag_s, msb_of(r)), flag_z, r == 0);
}

template <class T>
uint8_t put_half(uint8_t f, T a, T b, T r) {
    return put(f, flag_h, ((a ^ b ^ r) & 0x10) != 0);
}

template <class T>
uint8_t add_rule(T a, T b, T r, uint8_t f) {
    f = put_half(put_sign_zero(f, r), a, b, r);
    f = put(f, flag_v, msb_of(a) == msb_of(b) && msb_of(r) != msb_of(b));
    f = put(f, flag_n, false);
    return put(f, flag_c, r < a);
}

template <class T>
uint8_t add_with_carry_rule(T a, T b, T r, bool cy, uint8_t f) {
    f = add_rule(a, b, r, f);
    return put(f, flag_c, r < a || (cy && r == a));
}

template <class T>
uint8_t subtract_rule(T a, T b, T r, uint8_t f) {
    f = put_half(put(f, flag_s, msb_of(r)), a, b, r);
    f = put(f, flag_z, a == b);
    f = put(f, flag_v, msb_of(a) != msb_of(b) && msb_of(r) != msb_of(a));
    f = put(f, flag_n, true);
    return put(f, flag_c, a < b);
}

template <class T>
uint8_t subtract_with_borrow_rule(T a, T b, T r, bool cy, uint8_t f) {
    f = put_half(put_sign_zero(f, r), a, b, r);
    f = put(f, flag_v, msb_of(a) != msb_of(b) && msb_of(r) != msb_of(a));
    f = put(f, flag_n, true);
    return put(f, flag_c, a < r || (cy && b == Size<T>::all_ones));
}

template <class T>
uint8_t increment_rule(T a, T r, uint8_t f) {
    f = put_half(put_sign_zero(f, r), a, T(0), r);
    f = put(f, flag_v, !msb_of(a) && msb_of(r));
    return put(f, flag_n, false);
}

template <class T>
uint8_t decrement_rule(T a, T r, uint8_t f) {
    f = put_half(put_sign_zero(f, r), a, T(0), r);
    f = put(f, flag_v, msb_of(a) && !msb_of(r));
    return put(f, flag_n, true);
}

template <class T>
uint8_t negate_rule(T a, T r, uint8_t f) {
    f = put(put(f, flag_s, msb_of(r)), flag_z, a == 0);
    f = put(f, flag_h, (a & 0x0F) != 0);
    f = put(f, flag_v, a == Size<T>::msb);
    f = put(f, flag_n, true);
    return put(f, flag_c, a != 0);
}

inline uint8_t complement_rule(uint8_t f) { return f | flag_h | flag_n; }

enum class LogicForm { and_form, or_xor_form };

template <class T>
uint8_t logic_rule(T r, LogicForm form, uint8_t f) {
    f = put_parity(put_sign_zero(f, r), r);
    f = put(f, flag_h, form == LogicForm::and_form);
    return f & ~(flag_n | flag_c);
}

// After the last step of a rotate or shift; carry is the bit that left.
template <class T>
uint8_t shift_rule(T r, bool carry, uint8_t f) {
    f = put_parity(put_sign_zero(f, r), r);
    f = f & ~(flag_h | flag_n);
    return put(f, flag_c, carry);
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
