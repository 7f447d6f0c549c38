// Operations shared by the byte, word and long source-memory groups, over
// the operand size T (uint8_t, uint16_t, uint32_t). m is the operand at the
// decoded address; the register field is the low three bits of the
// operation byte and names a register of the current bank. Read-modify-write
// rows read m once, take both operands before anything is stored, set the
// flags, and write m once to the same address.
//
// The rows read the operation byte and the decoded address where they use
// them, after their bus accesses (no bus access changes them): no value then
// outlives a slow path of the bus, which is a call, and the executors keep
// their values in the registers that a call may change instead of saving
// others at their entry. The rows that must hold a value across an access
// are out of line.
//
// Every row ends in a return of PC or in a jump into the one call it makes,
// which returns PC: the executors then keep no stack frame. A row that
// reads m and holds nothing across the read runs through with_operand:
// inline with m read through a plain page, else as a whole out of line
// with m read elsewhere, the same row in both ways. Its store, if any, is
// store below, whose slow way is a jump too.
#pragma once

#include <cstdint>

#include "core/machine.h"
#include "cpu/alu.h"
#include "cpu/cpu.h"
#include "cpu/flags.h"
#include "timing/timing.h"

// "PC=%06lX | WRONG INSTRUCTION = %02X %02X" from a group executor, with the
// PC of the operation byte (the executor's PC is past it); then PC back to
// the first byte, gate closed, as for an operation that is not emulated.
void report_wrong_instruction();

// The row of a wrong instruction: the report, then PC.
[[gnu::cold]] uint32_t wrong_instruction_row();

// BC of the current bank, the count of the block operations; QBC is never
// touched.
inline uint16_t block_count() { return static_cast<uint16_t>(cpu.xbc[cpu.rfp]); }
inline void set_block_count(uint16_t bc) { cpu.xbc[cpu.rfp] = (cpu.xbc[cpu.rfp] & 0xFFFF0000u) | bc; }

inline uint8_t operation() { return decode.op_byte; }

// The decoded address: the executors have it as an argument for a row's
// first bus access; an access after another one reads it again here (the
// same address), so that it is not kept across the slow path of the first,
// which is a call, and the executor saves no register at its entry.
inline uint32_t operand_address() { return decode.effective_address; }

template <class T>
T read_operand(uint32_t address) {
    if constexpr (sizeof(T) == 1) return mem_read8(address);
    else if constexpr (sizeof(T) == 2) return mem_read16(address);
    else return mem_read32(address);
}

template <class T>
void write_operand(uint32_t address, T v) {
    if constexpr (sizeof(T) == 1) mem_write8(address, v);
    else if constexpr (sizeof(T) == 2) mem_write16(address, v);
    else mem_write32(address, v);
}

template <class T>
[[gnu::noinline, gnu::cold]] uint32_t store_elsewhere(uint32_t address, T v) {
    write_elsewhere(address, v);
    return cpu.pc;
}

// The store a row ends with, then PC: through a plain page at once, else a
// jump into store_elsewhere.
template <class T>
inline uint32_t store(uint32_t address, T v) {
    bool plain;
    if constexpr (sizeof(T) == 1) plain = plain_write8(address, v);
    else plain = plain_write(address, v);
    if (plain) [[likely]] return cpu.pc;
    return store_elsewhere(address, v);
}

// row(m) with m the operand at `address`: with_operand reads it through a
// plain page and runs the row inline, or jumps into with_operand_elsewhere,
// which runs the same row out of line after the slow read.
template <class T, uint32_t (*row)(T)>
[[gnu::noinline, gnu::cold]] uint32_t with_operand_elsewhere(uint32_t address) {
    return row(read_elsewhere<T>(address));
}

template <class T, uint32_t (*row)(T)>
inline uint32_t with_operand(uint32_t address) {
    T m;
    if (plain_read(address, m)) [[likely]] return row(m);
    return with_operand_elsewhere<T, row>(address);
}

template <class T>
T fetch_immediate() {
    static_assert(sizeof(T) <= 2, "no long immediates in the source-memory groups");
    if constexpr (sizeof(T) == 1) return next8();
    else return next16();
}

// The register of the field: W..L for bytes, WA..SP (the low half of
// XWA..XSP, the high half kept) for words, XWA..XSP for longs.
template <class T>
T field_register(uint8_t op) {
    if constexpr (sizeof(T) == 1) return *maps.r8_map[op & 7];
    else return static_cast<T>(*maps.r32_map[op & 7]);
}

template <class T>
void set_field_register(uint8_t op, T v) {
    if constexpr (sizeof(T) == 1) *maps.r8_map[op & 7] = v;
    else if constexpr (sizeof(T) == 2) {
        uint32_t& r = *maps.r32_map[op & 7];
        r = (r & 0xFFFF0000u) | v;
    } else *maps.r32_map[op & 7] = v;
}

// The double-width register of MUL and DIV: for bytes the pair WA, BC, DE or
// HL whose low byte the odd field names, for words XWA..XSP.
template <class T>
wide_t<T> wide_register(uint8_t op) {
    if constexpr (sizeof(T) == 1) return static_cast<uint16_t>(*maps.r32_map[(op & 7) >> 1]);
    else return *maps.r32_map[op & 7];
}

template <class T>
void set_wide_register(uint8_t op, wide_t<T> v) {
    if constexpr (sizeof(T) == 1) {
        uint32_t& r = *maps.r32_map[(op & 7) >> 1];
        r = (r & 0xFFFF0000u) | v;
    } else *maps.r32_map[op & 7] = v;
}

// 80-FF: the arithmetic family is bits 4-6 (ADD ADC SUB SBC AND XOR OR CP);
// bit 3 clear is op r,(mem) with the register as first operand, bit 3 set
// op (mem),r with the memory operand first. Both are given by the
// executor's row, so that they are known when compiled: the row makes no
// test of the order, and the long group's switch has rows enough for one
// jump table. CP stores nothing.
enum OperandOrder : unsigned { register_first, memory_first };

template <class T, AluFamily family, OperandOrder order>
[[gnu::always_inline]] inline uint32_t combine_with_register(T m) {
    uint8_t op = operation();
    T r = field_register<T>(op);
    T result;
    if constexpr (order == memory_first) {
        if (alu_op(family, m, r, result)) return store(operand_address(), result);
    } else if (alu_op(family, r, m, result)) {
        set_field_register(op, result);
    }
    return cpu.pc;
}

template <class T, AluFamily family, OperandOrder order>
inline uint32_t arithmetic_with_register(uint32_t address) {
    return with_operand<T, combine_with_register<T, family, order>>(address);
}

// 38-3F: op (mem),#, the family the low three bits, given by the row as
// for the register forms; the immediate follows the operation byte and is
// read after m (out of line: m outlives the fetch).
template <class T, AluFamily family>
[[gnu::noinline]] uint32_t arithmetic_with_immediate(uint32_t address) {
    T m = read_operand<T>(address);
    T n = fetch_immediate<T>();
    T result;
    if (alu_op(family, m, n, result)) write_operand(operand_address(), result);
    return cpu.pc;
}

// 60-6F: INC/DEC k,(mem) with their flag rules; a field of 0 means 8.
template <class T>
[[gnu::always_inline]] inline uint32_t increment_by_field(T m) {
    uint8_t op = operation();
    T k = static_cast<T>((op & 7) == 0 ? 8 : op & 7);
    return store(operand_address(), (op & 8) ? alu_dec(m, k) : alu_inc(m, k));
}

template <class T>
inline uint32_t increment_operand(uint32_t address) {
    return with_operand<T, increment_by_field<T>>(address);
}

// 78-7F: one step of a rotate or shift.
template <class T>
[[gnu::always_inline]] inline uint32_t shift_once(T m) {
    return store(operand_address(), alu_shift(static_cast<ShiftKind>(operation() & 7), m, 1));
}

template <class T>
inline uint32_t shift_operand(uint32_t address) {
    return with_operand<T, shift_once<T>>(address);
}

// 20-27: LD r,(mem); 30-37: EX (mem),r (out of line: m outlives the write).
template <class T>
[[gnu::always_inline]] inline uint32_t set_register_to(T m) {
    set_field_register(operation(), m);
    return cpu.pc;
}

template <class T>
inline uint32_t load_register(uint32_t address) {
    return with_operand<T, set_register_to<T>>(address);
}

template <class T>
[[gnu::noinline]] uint32_t exchange(uint32_t address) {
    T m = read_operand<T>(address);
    write_operand(operand_address(), field_register<T>(operation()));
    set_field_register(operation(), m);
    return cpu.pc;
}

// 04: PUSH (mem) (out of line: m outlives the stack pointer's step).
template <class T>
[[gnu::noinline]] uint32_t push_operand(uint32_t address) {
    if constexpr (sizeof(T) == 1) push8(mem_read8(address));
    else push16(mem_read16(address));
    return cpu.pc;
}

// 19: LD (#16),(mem); the target address is 16 bits, 0x0000-0xFFFF (out of
// line: the target outlives the read).
template <class T>
[[gnu::noinline]] uint32_t copy_to_address() {
    uint16_t target = next16();
    write_operand(target, read_operand<T>(operand_address()));
    return cpu.pc;
}

// 40-5F: MUL, MULS, DIV, DIVS of the double-width register by m.
template <class T, bool is_signed>
[[gnu::always_inline]] inline uint32_t multiply_by(T m) {
    T a = static_cast<T>(wide_register<T>(operation()));
    set_wide_register<T>(operation(), is_signed ? alu_muls(a, m) : alu_mul(a, m));
    return cpu.pc;
}

template <class T, bool is_signed>
[[gnu::always_inline]] inline uint32_t divide_by(T m) {
    wide_t<T> dividend = wide_register<T>(operation());
    set_wide_register<T>(operation(), is_signed ? alu_divs(dividend, m) : alu_div(dividend, m));
    return cpu.pc;
}

template <class T>
inline uint32_t multiply(uint32_t address, bool is_signed) {
    return is_signed ? with_operand<T, multiply_by<T, true>>(address) : with_operand<T, multiply_by<T, false>>(address);
}

template <class T>
inline uint32_t divide(uint32_t address, bool is_signed) {
    return is_signed ? with_operand<T, divide_by<T, true>>(address) : with_operand<T, divide_by<T, false>>(address);
}

// Block transfers: the pointer pair comes from the first byte alone, (XHL)
// forms (83, 93) copy from XHL to XDE, (XIY) forms (85, 95) from XIY to XIX;
// any other first byte, also C3/D3 and C5/D5, is a wrong instruction
// (false; the row reports it). One step copies an element byte by
// byte, moves both pointers by its size and counts BC down.
inline bool block_pointers(uint32_t*& source, uint32_t*& destination) {
    switch (decode.first_byte & 0xCF) {   // without the bit that tells 8x from 9x
    case 0x83: source = &cpu.xhl[cpu.rfp]; destination = &cpu.xde[cpu.rfp]; return true;
    case 0x85: source = &cpu.xiy; destination = &cpu.xix; return true;
    default: return false;
    }
}

// The pointer step of one element, as a 32-bit sum that wraps.
template <class T>
uint32_t element_step(bool downward) {
    return downward ? 0u - uint32_t(sizeof(T)) : uint32_t(sizeof(T));
}

template <class T>
void transfer_step(uint32_t& source, uint32_t& destination, bool downward) {
    for (uint32_t i = 0; i < sizeof(T); ++i) mem_write8(destination + i, mem_read8(source + i));
    uint32_t step = element_step<T>(downward);
    source += step;
    destination += step;
    set_block_count(static_cast<uint16_t>(block_count() - 1));
}

// LDI, LDIW (and LDD, LDDW downward): one step whatever BC holds; V tells
// whether BC is left.
template <class T>
[[gnu::noinline]] uint32_t transfer_once(bool downward) {
    uint32_t *source, *destination;
    if (!block_pointers(source, destination)) return wrong_instruction_row();
    transfer_step<T>(*source, *destination, downward);
    uint8_t f = flags() & ~(flag_h | flag_n);
    set_flags(put(f, flag_v, block_count() != 0));
    return cpu.pc;
}

// LDIR, LDIRW, LDDRW: the whole repetition inside the instruction, one
// scanline tick per element; a BC of 0 moves nothing.
template <class T>
[[gnu::noinline]] uint32_t transfer_repeated(bool downward) {
    uint32_t *source, *destination;
    if (!block_pointers(source, destination)) return wrong_instruction_row();
    while (block_count() != 0) {
        transfer_step<T>(*source, *destination, downward);
        block_element_tick();
    }
    set_flags(flags() & ~(flag_h | flag_v | flag_n));
    return cpu.pc;
}

// CPIR, CPDR, CPIRW, CPDRW: compare A (WA for words) with the elements from
// the decoded address up or down until one is equal or BC runs out, one
// scanline tick per element. The (R) forms also move R along; the other
// forms leave their registers alone. With BC = 0 the one element at the
// address is compared and nothing moves. S, Z and H come from the last
// comparison, V tells whether BC is left, N = 1, C is kept.
template <class T>
[[gnu::noinline]] uint32_t compare_repeated(uint32_t address, bool downward) {
    uint32_t p = address;
    uint32_t step = element_step<T>(downward);
    bool moves_register = (decode.first_byte & 0xC8) == 0x80;
    T a = 0, m = 0;
    auto compare_at = [&](uint32_t address) {
        a = static_cast<T>(cpu.xwa[cpu.rfp]);
        m = read_operand<T>(address);
    };
    if (block_count() == 0) {
        compare_at(p);
    } else {
        do {
            compare_at(p);
            p += step;
            if (moves_register) *maps.r32_map[decode.first_byte & 7] = p;
            set_block_count(static_cast<uint16_t>(block_count() - 1));
            block_element_tick();
        } while (a != m && block_count() != 0);
    }
    uint8_t f = subtract_rule(a, m, false, flags());
    f = put(f, flag_c, carry());
    set_flags(put(f, flag_v, block_count() != 0));
    return cpu.pc;
}
