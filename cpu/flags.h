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

inline uint8_t put(uint8_t f, uint8_t flag, bool on) {
    return on ? static_cast<uint8_t>(f | flag) : static_cast<uint8_t>(f & ~flag);
}

// The flag bits of a result, each at its place in the flag byte, for the
// rules below: a rule clears the flags it names and ors in their new bits.
constexpr uint8_t bit_if(bool on, uint8_t flag) { return on ? flag : 0; }

constexpr uint8_t replace_flags(uint8_t f, uint8_t named, uint8_t bits) {
    return static_cast<uint8_t>((f & ~named) | bits);
}

// S, Z and the parity (as V) of every byte, so that a byte result finds its
// flags with one look-up.
struct ByteFlagTable {
    uint8_t bits[256];
    constexpr ByteFlagTable() : bits{} {
        for (unsigned v = 0; v < 256; ++v) {
            unsigned ones = 0;
            for (unsigned i = 0; i < 8; ++i) ones += (v >> i) & 1;
            bits[v] = static_cast<uint8_t>((v & flag_s) | bit_if(v == 0, flag_z) | bit_if(ones % 2 == 0, flag_v));
        }
    }
};
inline constexpr ByteFlagTable byte_flag_table{};

template <class T>
constexpr uint8_t sign_bit(T r) { return static_cast<uint8_t>((r >> (Size<T>::bits - 8)) & flag_s); }

template <class T>
constexpr uint8_t sign_zero_bits(T r) {
    if constexpr (sizeof(T) == 1) return byte_flag_table.bits[r] & (flag_s | flag_z);
    else return static_cast<uint8_t>(sign_bit(r) | bit_if(r == 0, flag_z));
}

// V of the parity rules: the parity of a byte or of all 16 bits of a word;
// long results have no parity, so their rules do not name V.
template <class T>
constexpr uint8_t parity_flag = sizeof(T) < 4 ? flag_v : 0;

template <class T>
constexpr uint8_t parity_bit(T r) {
    if constexpr (sizeof(T) == 1) return byte_flag_table.bits[r] & flag_v;
    else if constexpr (sizeof(T) == 2) return byte_flag_table.bits[static_cast<uint8_t>(r ^ (r >> 8))] & flag_v;
    else return 0;
}

// S, Z and the parity, the flags of the logic and shift rules.
template <class T>
constexpr uint8_t sign_zero_parity_bits(T r) {
    if constexpr (sizeof(T) == 1) return byte_flag_table.bits[r];
    else return static_cast<uint8_t>(sign_zero_bits(r) | parity_bit(r));
}

// S and Z of a result, and V as its parity, for the rules written out where
// they are used (DAA, RLD).
template <class T>
uint8_t put_sign_zero(uint8_t f, T r) {
    return replace_flags(f, flag_s | flag_z, sign_zero_bits(r));
}

template <class T>
uint8_t put_parity(uint8_t f, T r) {
    return replace_flags(f, parity_flag<T>, parity_bit(r));
}

constexpr uint8_t arithmetic_flags = flag_s | flag_z | flag_h | flag_v | flag_n | flag_c;

// Sums and differences are taken one size wider than their operands, so
// that the carry (or borrow) out of the top bit is a bit of the result.
template <class T>
using wide_sum_t = std::conditional_t<(sizeof(T) < 4), uint32_t, uint64_t>;

// V and C by the carries into and out of the top bit: C is the one out, V
// tells that the two differ (the signed result does not fit).
inline constexpr uint8_t top_carry_flags[4] = {0, flag_v, flag_v | flag_c, flag_c};

// H, V and C of the sum or difference s of a and b. In a ^ b ^ s each bit is
// the carry (or borrow) into that bit: bit 4 the one out of bit 3, the top
// two the ones into and out of the operands' top bit.
template <class T>
constexpr uint8_t carry_bits(wide_sum_t<T> a, wide_sum_t<T> b, wide_sum_t<T> s) {
    wide_sum_t<T> carries = a ^ b ^ s;
    return static_cast<uint8_t>((carries & flag_h) | top_carry_flags[(carries >> (Size<T>::bits - 1)) & 3]);
}

template <class T>
constexpr uint8_t add_rule(T a, T b, bool cy, uint8_t f) {
    wide_sum_t<T> s = wide_sum_t<T>(a) + b + cy;
    return replace_flags(f, arithmetic_flags, sign_zero_bits(static_cast<T>(s)) | carry_bits<T>(a, b, s));
}

template <class T>
constexpr uint8_t subtract_rule(T a, T b, bool cy, uint8_t f) {
    wide_sum_t<T> s = wide_sum_t<T>(a) - b - cy;
    return replace_flags(f, arithmetic_flags,
                         sign_zero_bits(static_cast<T>(s)) | carry_bits<T>(a, b, s) | flag_n);
}

// INC and DEC by k (1 to 8) keep C.
constexpr uint8_t step_flags = flag_s | flag_z | flag_h | flag_v | flag_n;

template <class T>
constexpr uint8_t increment_bits(T a, T k) {
    wide_sum_t<T> s = wide_sum_t<T>(a) + k;
    return sign_zero_bits(static_cast<T>(s)) | (carry_bits<T>(a, k, s) & (flag_h | flag_v));
}

template <class T>
constexpr uint8_t decrement_bits(T a, T k) {
    wide_sum_t<T> s = wide_sum_t<T>(a) - k;
    return sign_zero_bits(static_cast<T>(s)) | (carry_bits<T>(a, k, s) & (flag_h | flag_v)) | flag_n;
}

// The bits above for every byte and step, by k & 7 (0 for a step of 8), so
// that a byte INC or DEC finds its flags with one look-up.
struct ByteStepTable {
    uint8_t increment[8][256];
    uint8_t decrement[8][256];
    constexpr ByteStepTable() : increment{}, decrement{} {
        for (unsigned k = 1; k <= 8; ++k) {
            for (unsigned a = 0; a < 256; ++a) {
                increment[k & 7][a] = increment_bits<uint8_t>(static_cast<uint8_t>(a), static_cast<uint8_t>(k));
                decrement[k & 7][a] = decrement_bits<uint8_t>(static_cast<uint8_t>(a), static_cast<uint8_t>(k));
            }
        }
    }
};
inline constexpr ByteStepTable byte_step_table{};

template <class T>
constexpr uint8_t increment_rule(T a, T k, uint8_t f) {
    if constexpr (sizeof(T) == 1) return replace_flags(f, step_flags, byte_step_table.increment[k & 7][a]);
    else return replace_flags(f, step_flags, increment_bits(a, k));
}

template <class T>
constexpr uint8_t decrement_rule(T a, T k, uint8_t f) {
    if constexpr (sizeof(T) == 1) return replace_flags(f, step_flags, byte_step_table.decrement[k & 7][a]);
    else return replace_flags(f, step_flags, decrement_bits(a, k));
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
    return replace_flags(f, named, sign_zero_parity_bits(r) | bit_if(form == LogicForm::and_form, flag_h));
}

// After the last step of a rotate or shift; carry is the bit that left.
template <class T>
uint8_t shift_rule(T r, bool carry, uint8_t f) {
    constexpr uint8_t named = flag_s | flag_z | flag_h | parity_flag<T> | flag_n | flag_c;
    return replace_flags(f, named, sign_zero_parity_bits(r) | bit_if(carry, flag_c));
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
