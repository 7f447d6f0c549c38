// Arithmetic shared by the executors: each operation computes its result
// from the operands (read before anything is stored), applies its flag rule
// to SR, and returns the result for the caller to store.
#pragma once

#include <cstdint>
#include <type_traits>

#include "core/machine.h"
#include "cpu/flags.h"

inline bool carry() { return (flags() & flag_c) != 0; }

// The flag byte is the low byte of SR (the core is little-endian); the
// operations store their flags there with a byte store, where set_flags
// would rewrite the whole of SR.
inline void store_flags(uint8_t f) { reinterpret_cast<uint8_t*>(&cpu.sr)[0] = f; }

template <class T>
T alu_add(T a, T b) {
    T r = static_cast<T>(a + b);
    store_flags(add_rule(a, b, false, flags()));
    return r;
}

template <class T>
T alu_adc(T a, T b) {
    bool cy = carry();
    T r = static_cast<T>(a + b + (cy ? 1 : 0));
    store_flags(add_rule(a, b, cy, flags()));
    return r;
}

template <class T>
T alu_sub(T a, T b) {
    T r = static_cast<T>(a - b);
    store_flags(subtract_rule(a, b, false, flags()));
    return r;
}

template <class T>
T alu_sbc(T a, T b) {
    bool cy = carry();
    T r = static_cast<T>(a - b - (cy ? 1 : 0));
    store_flags(subtract_rule(a, b, cy, flags()));
    return r;
}

template <class T>
T alu_and(T a, T b) {
    T r = static_cast<T>(a & b);
    store_flags(logic_rule(r, LogicForm::and_form, flags()));
    return r;
}

template <class T>
T alu_or(T a, T b) {
    T r = static_cast<T>(a | b);
    store_flags(logic_rule(r, LogicForm::or_xor_form, flags()));
    return r;
}

template <class T>
T alu_xor(T a, T b) {
    T r = static_cast<T>(a ^ b);
    store_flags(logic_rule(r, LogicForm::or_xor_form, flags()));
    return r;
}

// The eight arithmetic operations in the order their opcode rows use:
// ADD, ADC, SUB, SBC, AND, XOR, OR, CP. Returns false for CP, which stores
// nothing.
enum AluFamily : unsigned { family_add, family_adc, family_sub, family_sbc, family_and, family_xor, family_or, family_cp };

template <class T>
bool alu_op(unsigned op, T a, T b, T& result) {
    switch (op & 7) {
    case 0: result = alu_add(a, b); return true;
    case 1: result = alu_adc(a, b); return true;
    case 2: result = alu_sub(a, b); return true;
    case 3: result = alu_sbc(a, b); return true;
    case 4: result = alu_and(a, b); return true;
    case 5: result = alu_xor(a, b); return true;
    case 6: result = alu_or(a, b); return true;
    default: alu_sub(a, b); return false;
    }
}

// INC #k / DEC #k with their flag rules (byte registers and memory forms).
template <class T>
T alu_inc(T a, T k) {
    T r = static_cast<T>(a + k);
    store_flags(increment_rule(a, k, flags()));
    return r;
}

template <class T>
T alu_dec(T a, T k) {
    T r = static_cast<T>(a - k);
    store_flags(decrement_rule(a, k, flags()));
    return r;
}

template <class T>
T alu_neg(T a) {
    T r = static_cast<T>(T(0) - a);
    store_flags(negate_rule(a, r, flags()));
    return r;
}

template <class T>
T alu_cpl(T a) {
    store_flags(complement_rule(flags()));
    return static_cast<T>(~a);
}

// Rotates and shifts in the order of the low three opcode bits.
enum class ShiftKind : unsigned { rlc, rrc, rl, rr, sla, sra, sll, srl };

// Moves v by `steps` places (1 to 255; the caller turns a count of 0 into
// 16) at once, with the carry of the last single-bit step, then applies
// the shift rule once. The rotates through C turn the size's bits and C as
// one number one bit wider. A shift by more than the size's bits moves out
// only copies of what the last of them moved in, so `moved` stops one
// place beyond the size; with the 64-bit arithmetic no shift then reaches
// the width of its operand.
template <class T>
T alu_shift(ShiftKind kind, T v, unsigned steps) {
    constexpr unsigned bits = Size<T>::bits;
    constexpr uint64_t ones = Size<T>::all_ones;
    uint64_t x = v;
    bool c = carry();
    unsigned moved = steps < bits + 1 ? steps : bits + 1;
    uint64_t r;
    switch (kind) {
    case ShiftKind::rlc: {
        unsigned k = steps % bits;
        r = ((x << k) | (x >> (bits - k))) & ones;
        c = (r & 1) != 0;
        break;
    }
    case ShiftKind::rrc: {
        unsigned k = steps % bits;
        r = ((x >> k) | (x << (bits - k))) & ones;
        c = (r >> (bits - 1)) != 0;
        break;
    }
    case ShiftKind::rl: {
        unsigned k = steps % (bits + 1);
        uint64_t with_c = (uint64_t(c) << bits) | x;
        uint64_t turned = ((with_c << k) | (with_c >> (bits + 1 - k))) & ((ones << 1) | 1);
        r = turned & ones;
        c = (turned >> bits) != 0;
        break;
    }
    case ShiftKind::rr: {
        unsigned k = steps % (bits + 1);
        uint64_t with_c = (uint64_t(c) << bits) | x;
        uint64_t turned = ((with_c >> k) | (with_c << (bits + 1 - k))) & ((ones << 1) | 1);
        r = turned & ones;
        c = (turned >> bits) != 0;
        break;
    }
    case ShiftKind::sla:
    case ShiftKind::sll: {
        // The last bit moved out lands on bit `bits`: bit 0 of v after
        // `bits` places, and a 0 shifted in after bits + 1.
        uint64_t wide = x << moved;
        r = wide & ones;
        c = ((wide >> bits) & 1) != 0;
        break;
    }
    case ShiftKind::sra: {
        // v sign-extended to 64 bits (C++20 shifts a negative value arithmetically)
        int64_t extended = (x >> (bits - 1)) != 0 ? static_cast<int64_t>(x | (~uint64_t(0) << bits)) : static_cast<int64_t>(x);
        r = static_cast<uint64_t>(extended >> moved) & ones;
        c = ((extended >> (moved - 1)) & 1) != 0;
        break;
    }
    default:   // srl
        r = x >> moved;
        c = ((x >> (moved - 1)) & 1) != 0;
        break;
    }
    T result = static_cast<T>(r);
    store_flags(shift_rule(result, c, flags()));
    return result;
}

// A count byte or the low four bits of A: 0 means 16 steps, for every size.
inline unsigned shift_steps(unsigned count) { return count == 0 ? 16 : count; }

// Multiplication and division work on a register of twice the operand
// width: a byte operand with a 16-bit pair, a word operand with a 32-bit
// register.
template <class T> struct Wide;
template <> struct Wide<uint8_t> { using type = uint16_t; using signed_type = int16_t; };
template <> struct Wide<uint16_t> { using type = uint32_t; using signed_type = int32_t; };
template <class T> using wide_t = typename Wide<T>::type;

template <class T>
wide_t<T> alu_mul(T a, T b) {
    return static_cast<wide_t<T>>(wide_t<T>(a) * wide_t<T>(b));
}

template <class T>
wide_t<T> alu_muls(T a, T b) {
    using S = std::make_signed_t<T>;
    int64_t p = int64_t(static_cast<S>(a)) * int64_t(static_cast<S>(b));
    return static_cast<wide_t<T>>(p);
}

// Unsigned division: the quotient's low half goes to the low half of the
// result, the remainder's low half to the high half; V when the quotient
// does not fit the operand width. A zero divisor sets V and returns the
// dividend unchanged.
template <class T>
wide_t<T> alu_div(wide_t<T> dividend, T divisor) {
    if (divisor == 0) {
        store_flags(divide_rule(true, flags()));
        return dividend;
    }
    uint64_t q = uint64_t(dividend) / divisor;
    uint64_t s = uint64_t(dividend) % divisor;
    store_flags(divide_rule(q > Size<T>::all_ones, flags()));
    return static_cast<wide_t<T>>((q & Size<T>::all_ones) | (s << Size<T>::bits));
}

// Signed division, computed in 64 bits so that no quotient traps; V only
// for a positive quotient beyond the operand's unsigned range.
template <class T>
wide_t<T> alu_divs(wide_t<T> dividend, T divisor) {
    using S = std::make_signed_t<T>;
    using WS = typename Wide<T>::signed_type;
    if (divisor == 0) {
        store_flags(divide_rule(true, flags()));
        return dividend;
    }
    int64_t n = static_cast<WS>(dividend);
    int64_t d = static_cast<S>(divisor);
    int64_t q = n / d;
    int64_t s = n % d;
    store_flags(divide_rule(q > int64_t(Size<T>::all_ones), flags()));
    uint64_t low = uint64_t(q) & Size<T>::all_ones;
    uint64_t high = uint64_t(s) & Size<T>::all_ones;
    return static_cast<wide_t<T>>(low | (high << Size<T>::bits));
}
