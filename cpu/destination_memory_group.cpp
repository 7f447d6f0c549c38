// The destination-memory group (first bytes B0-BF, F0-F5): stores to the
// decoded address, pops to memory, moves from a 16-bit address, LDA, the
// carry and single-bit operations on the byte at the address, and the
// conditional jump, call and return through it.
#include "bios/bios.h"
#include "core/machine.h"
#include "cpu/cpu.h"
#include "cpu/alu.h"
#include "cpu/flags.h"
#include "cpu/source_memory.h"

// Registers named by the low three bits of the operation byte, current bank.
static uint8_t& reg8(uint8_t op) { return *maps.r8_map[op & 7]; }
static uint32_t& reg32(uint8_t op) { return *maps.r32_map[op & 7]; }
static uint16_t reg16(uint8_t op) { return static_cast<uint16_t>(reg32(op)); }

// Bit n of a byte. The bit numbers 8-15 that the low nibble of A can give
// read as 0 and leave the byte unchanged when written.
static bool bit_of(uint8_t value, unsigned n) { return n < 8 && ((value >> n) & 1) != 0; }

static uint8_t with_bit(uint8_t value, unsigned n, bool on) {
    if (n >= 8) return value;
    return put(value, static_cast<uint8_t>(1u << n), on);
}

static void load_carry(bool bit) { set_flags(carry_load_rule(bit, flags())); }

// Every row ends in a return of PC or in a jump into the one call it makes,
// a helper below that returns PC: the executor then keeps no stack frame.
// The helpers hold values across their bus accesses or fetches, or make a
// call, and are out of line.

// 00: LD (mem),n and 02: LDW (mem),nn
template <class T>
[[gnu::noinline]] static uint32_t load_immediate() {
    T n = fetch_immediate<T>();
    write_operand(operand_address(), n);
    return cpu.pc;
}

// 04: POP (mem) and 06: POPW (mem)
template <class T>
[[gnu::noinline]] static uint32_t pop_to_memory() {
    T v;
    if constexpr (sizeof(T) == 1) v = pop8();
    else v = pop16();
    write_operand(operand_address(), v);
    return cpu.pc;
}

// 14: LD (mem),(nn) and 16: LDW (mem),(nn)
template <class T>
[[gnu::noinline]] static uint32_t copy_from_address() {
    T v = read_operand<T>(next16());
    write_operand(operand_address(), v);
    return cpu.pc;
}

// STCF, RES, SET, CHG: the byte is read once and written back once, even
// when the value did not change.
template <class Change>
[[gnu::noinline]] static uint32_t rewrite_byte(uint32_t address, Change change) {
    uint8_t v = mem_read8(address);
    mem_write8(address, change(v));
    return cpu.pc;
}

// LDA R,mem replaces only the low 16 bits of the 32-bit register.
static void load_address_low(uint8_t op, uint32_t address) {
    uint32_t& r = reg32(op);
    r = (r & 0xFFFF0000u) | (address & 0xFFFFu);
}

// The bit of the byte at the address named by b (LDCF, ANDCF, ORCF), and
// BIT b,(mem).
static bool memory_bit(uint32_t address, unsigned b) { return bit_of(mem_read8(address), b); }

// The bit number b of ANDCF, ORCF, LDCF, STCF, RES, SET, CHG and BIT: the
// low three bits of the operation byte, taken by the rows that name it.
static unsigned bit_field(size_t op) { return op & 7; }

// 80-87: ANDCF b,(mem); the byte is read only when C is set
[[gnu::noinline]] static uint32_t and_carry(uint32_t address, unsigned b) {
    load_carry(carry() && memory_bit(address, b));
    return cpu.pc;
}

// 88-8F: ORCF b,(mem); the byte is read only when C is clear
[[gnu::noinline]] static uint32_t or_carry(uint32_t address, unsigned b) {
    load_carry(carry() || memory_bit(address, b));
    return cpu.pc;
}

// 2B: LDCF A,(mem) and 98-9F: LDCF b,(mem)
[[gnu::noinline]] static uint32_t load_carry_from(uint32_t address, unsigned b) {
    load_carry(memory_bit(address, b));
    return cpu.pc;
}

// C8-CF: BIT b,(mem)
[[gnu::noinline]] static uint32_t test_bit(uint32_t address, unsigned b) {
    set_flags(bit_test_rule<uint8_t>(mem_read8(address), b, flags()));
    return cpu.pc;
}

// E0-EF: CALL cc,mem, when cc holds
[[gnu::noinline]] static uint32_t call_address(uint32_t address) {
    bios_call(address);
    push32(cpu.pc);
    cpu.pc = operand_address();
    return cpu.pc;
}

// F0-FF: RET cc, when cc holds
[[gnu::noinline]] static uint32_t return_from_call() {
    cpu.pc = pop32();
    return cpu.pc;
}

uint32_t execute_destination_memory_group(uint32_t address, size_t op) {
    decode.op_byte = op;
    switch (op) {
    // 00: LD (mem),n
    case 0x00: return load_immediate<uint8_t>();
    // 02: LDW (mem),nn
    case 0x02: return load_immediate<uint16_t>();
    // 04: POP (mem)
    case 0x04: return pop_to_memory<uint8_t>();
    // 06: POPW (mem)
    case 0x06: return pop_to_memory<uint16_t>();
    // 14: LD (mem),(nn)
    case 0x14: return copy_from_address<uint8_t>();
    // 16: LDW (mem),(nn)
    case 0x16: return copy_from_address<uint16_t>();
    // 20-27: LDA R,mem
    case 0x20: case 0x21: case 0x22: case 0x23: case 0x24: case 0x25: case 0x26: case 0x27:
        load_address_low(op, address);
        break;
    // 2B: LDCF A,(mem)
    case 0x2B: return load_carry_from(address, reg_a() & 0x0F);
    // 2C: STCF A,(mem)
    case 0x2C: {
        unsigned n = reg_a() & 0x0F;
        bool c = carry();
        return rewrite_byte(address, [n, c](uint8_t v) { return with_bit(v, n, c); });
    }
    // 30-37: LDA XR,mem
    case 0x30: case 0x31: case 0x32: case 0x33: case 0x34: case 0x35: case 0x36: case 0x37:
        reg32(op) = address;
        break;
    // 40-47: LD (mem),r
    case 0x40: case 0x41: case 0x42: case 0x43: case 0x44: case 0x45: case 0x46: case 0x47:
        return store(address, reg8(op));
    // 50-57: LDW (mem),R
    case 0x50: case 0x51: case 0x52: case 0x53: case 0x54: case 0x55: case 0x56: case 0x57:
        return store(address, reg16(op));
    // 60-67: LDL (mem),XR
    case 0x60: case 0x61: case 0x62: case 0x63: case 0x64: case 0x65: case 0x66: case 0x67:
        return store(address, reg32(op));
    // 80-87: ANDCF b,(mem)
    case 0x80: case 0x81: case 0x82: case 0x83: case 0x84: case 0x85: case 0x86: case 0x87:
        return and_carry(address, bit_field(op));
    // 88-8F: ORCF b,(mem)
    case 0x88: case 0x89: case 0x8A: case 0x8B: case 0x8C: case 0x8D: case 0x8E: case 0x8F:
        return or_carry(address, bit_field(op));
    // 98-9F: LDCF b,(mem)
    case 0x98: case 0x99: case 0x9A: case 0x9B: case 0x9C: case 0x9D: case 0x9E: case 0x9F:
        return load_carry_from(address, bit_field(op));
    // A0-A7: STCF b,(mem)
    case 0xA0: case 0xA1: case 0xA2: case 0xA3: case 0xA4: case 0xA5: case 0xA6: case 0xA7: {
        bool c = carry();
        return rewrite_byte(address, [b = bit_field(op), c](uint8_t v) { return with_bit(v, b, c); });
    }
    // B0-B7: RES b,(mem)
    case 0xB0: case 0xB1: case 0xB2: case 0xB3: case 0xB4: case 0xB5: case 0xB6: case 0xB7:
        return rewrite_byte(address, [b = bit_field(op)](uint8_t v) { return with_bit(v, b, false); });
    // B8-BF: SET b,(mem)
    case 0xB8: case 0xB9: case 0xBA: case 0xBB: case 0xBC: case 0xBD: case 0xBE: case 0xBF:
        return rewrite_byte(address, [b = bit_field(op)](uint8_t v) { return with_bit(v, b, true); });
    // C0-C7: CHG b,(mem)
    case 0xC0: case 0xC1: case 0xC2: case 0xC3: case 0xC4: case 0xC5: case 0xC6: case 0xC7:
        return rewrite_byte(address,
                            [b = bit_field(op)](uint8_t v) { return static_cast<uint8_t>(v ^ (1u << b)); });
    // C8-CF: BIT b,(mem)
    case 0xC8: case 0xC9: case 0xCA: case 0xCB: case 0xCC: case 0xCD: case 0xCE: case 0xCF:
        return test_bit(address, bit_field(op));
    // D0-DF: JP cc,mem
    case 0xD0: case 0xD1: case 0xD2: case 0xD3: case 0xD4: case 0xD5: case 0xD6: case 0xD7:
    case 0xD8: case 0xD9: case 0xDA: case 0xDB: case 0xDC: case 0xDD: case 0xDE: case 0xDF:
        if (!condition_holds(op & 0x0F, flags())) break;
        cpu.pc = address;
        break;
    // E0-EF: CALL cc,mem
    case 0xE0: case 0xE1: case 0xE2: case 0xE3: case 0xE4: case 0xE5: case 0xE6: case 0xE7:
    case 0xE8: case 0xE9: case 0xEA: case 0xEB: case 0xEC: case 0xED: case 0xEE: case 0xEF:
        if (!condition_holds(op & 0x0F, flags())) break;
        return call_address(address);
    // F0-FF: RET cc (the address is decoded but not used)
    case 0xF0: case 0xF1: case 0xF2: case 0xF3: case 0xF4: case 0xF5: case 0xF6: case 0xF7:
    case 0xF8: case 0xF9: case 0xFA: case 0xFB: case 0xFC: case 0xFD: case 0xFE: case 0xFF:
        if (!condition_holds(op & 0x0F, flags())) break;
        return return_from_call();
    // Not emulated: 01, 03, 05, 07-13, 15, 17-1F, 28-2A (ANDCF/ORCF/XORCF A),
    // 2D-2F, 38-3F, 48-4F, 58-5F, 68-7F, 90-97 (XORCF b), A8-AF (TSET b).
    case 0x01: case 0x03: case 0x05: case 0x07: case 0x08: case 0x09: case 0x0A: case 0x0B:
    case 0x0C: case 0x0D: case 0x0E: case 0x0F: case 0x10: case 0x11: case 0x12: case 0x13:
    case 0x15: case 0x17: case 0x18: case 0x19: case 0x1A: case 0x1B: case 0x1C: case 0x1D:
    case 0x1E: case 0x1F: case 0x28: case 0x29: case 0x2A: case 0x2D: case 0x2E: case 0x2F:
    case 0x38: case 0x39: case 0x3A: case 0x3B: case 0x3C: case 0x3D: case 0x3E: case 0x3F:
    case 0x48: case 0x49: case 0x4A: case 0x4B: case 0x4C: case 0x4D: case 0x4E: case 0x4F:
    case 0x58: case 0x59: case 0x5A: case 0x5B: case 0x5C: case 0x5D: case 0x5E: case 0x5F:
    case 0x68: case 0x69: case 0x6A: case 0x6B: case 0x6C: case 0x6D: case 0x6E: case 0x6F:
    case 0x70: case 0x71: case 0x72: case 0x73: case 0x74: case 0x75: case 0x76: case 0x77:
    case 0x78: case 0x79: case 0x7A: case 0x7B: case 0x7C: case 0x7D: case 0x7E: case 0x7F:
    case 0x90: case 0x91: case 0x92: case 0x93: case 0x94: case 0x95: case 0x96: case 0x97:
    case 0xA8: case 0xA9: case 0xAA: case 0xAB: case 0xAC: case 0xAD: case 0xAE: case 0xAF:
        return not_emulated_row();
    // Every operation byte has its case above: with no other way into the
    // switch, its jump table starts at 00 and the jump on the byte needs no
    // test of its range.
    default: __builtin_unreachable();
    }
    return cpu.pc;
}
