// The instructions whose first byte says everything: stack operations on SR
// and registers, immediate loads, flag and bank control, the interrupt mask,
// jumps, calls and returns, and the BIOS software interrupt. PC is on the
// first byte at entry; each row moves it onto the next instruction or sets it.
#include "bios/bios.h"
#include "core/machine.h"
#include "cpu/cpu.h"
#include "cpu/flags.h"

namespace {

constexpr uint16_t sr_bank_field = 0x0700;   // bits 8-10
constexpr uint16_t sr_bank_bit2 = 0x0400;    // would name banks 4-7
constexpr uint16_t sr_iff_field = 0x7000;    // bits 12-14
constexpr unsigned sr_bank_shift = 8;
constexpr unsigned sr_iff_shift = 12;
constexpr unsigned last_bank = 3;

// IFF 0 opens the vertical-blank gate and IFF 7 closes it; the levels in
// between leave it as it was.
void update_gate(unsigned iff) {
    if (iff == 0) cpu.interrupts_enabled = true;
    if (iff == 7) cpu.interrupts_enabled = false;
}

// Bit 10 of sr is never set (see load_sr), so the field names bank 0-3.
unsigned current_bank() { return (cpu.sr >> sr_bank_shift) & last_bank; }

// The bank change, then PC: the rebuild of the maps is the one call of
// the rows that change the bank, which end in a jump into this.
[[gnu::noinline]] uint32_t select_bank(unsigned bank) {
    cpu.rfp = static_cast<uint8_t>(bank);
    cpu.sr = static_cast<uint16_t>((cpu.sr & ~sr_bank_field) | (bank << sr_bank_shift));
    rebuild_bank_maps();
    return cpu.pc;
}

// EI n uses the three low bits of n.
void set_interrupt_mask(unsigned n) {
    n &= 7;
    cpu.iff = static_cast<uint8_t>(n);
    cpu.sr = static_cast<uint16_t>((cpu.sr & ~sr_iff_field) | (n << sr_iff_shift));
    update_gate(n);
}

void change_flags(uint8_t clear, uint8_t set) {
    set_flags(static_cast<uint8_t>((flags() & ~clear) | set));
}

bool flag(uint8_t f) { return (flags() & f) != 0; }

uint32_t sign_extend8(uint8_t v) { return static_cast<uint32_t>(int32_t(static_cast<int8_t>(v))); }
uint32_t sign_extend16(uint16_t v) { return static_cast<uint32_t>(int32_t(static_cast<int16_t>(v))); }

// Registers named by the low three bits of the first byte, current bank.
uint32_t& reg32(size_t byte) { return *maps.r32_map[byte & 7]; }
void set_low16(uint32_t& r, uint16_t v) { r = (r & 0xFFFF0000u) | v; }

// The rows end in a return of PC, which they have also left in cpu.pc, or
// in a jump into the one call they make, which returns it: the executor
// then keeps no stack frame. The code after the first byte and the stack
// slot are reached inline where they lie in the code page and the stack
// page (core/machine.h), the ways that make no call; elsewhere the row
// jumps into an out-of-line copy of itself that reads them the slow way
// (with_code_after, pop_then), or into the slow write (push_then). A row that reads is a captureless lambda of
// `pc` (on the first byte), `byte` and the value read, which the copy
// makes again from its type. Both come from the executor's arguments
// rather than from cpu.pc and decode, where the dispatcher has just stored
// them.

// The `size` bytes of code at `address` (1 to 4), low byte first.
template <unsigned size>
uint32_t read_code(uint32_t address) {
    if constexpr (size == 1) return read_code_byte(address);
    else if constexpr (size == 2) return read_code16(address);
    else if constexpr (size == 3) return read_code24(address);
    else return read_code32(address);
}

// row(pc, byte, bytes) with `bytes` the `size` bytes after the first byte,
// low first. The test of the code page is read_code's, with the same
// bound (the fourth byte for three).
template <unsigned size, class Row>
[[gnu::noinline, gnu::cold]] uint32_t with_code_after_elsewhere(uint32_t pc, size_t byte) {
    return Row{}(pc, byte, read_code<size>(pc + 1));
}

template <unsigned size, class Row>
inline uint32_t with_code_after(uint32_t pc, size_t byte, Row row) {
    constexpr unsigned bytes_in_page = size == 3 ? 4 : size;
    if (code_page_offset(pc + 1) <= bus_page_size - bytes_in_page) [[likely]]
        return row(pc, byte, read_code<size>(pc + 1));
    return with_code_after_elsewhere<size, Row>(pc, byte);
}

// The push of `value` a row ends with, then `next`, the PC it leaves. PC
// is set before the write (no bus access looks at it), so that nothing is
// left to do after the write's slow way, which takes the slot's address
// from XSP, already lowered, rather than from the way through the page.
template <class T>
[[gnu::noinline, gnu::cold]] uint32_t push_elsewhere(T value) {
    write_stack_elsewhere(cpu.xsp, value);
    return cpu.pc;
}

template <class T>
inline uint32_t push_then(uint32_t next, T value) {
    cpu.pc = next;
    uint32_t address = cpu.xsp - sizeof(T);
    cpu.xsp = address;
    if (write_stack_page(address, value)) [[likely]] return next;
    return push_elsewhere(value);
}

// row(pc, byte, value) with `value` popped: XSP is raised past it first.
template <class T, class Row>
[[gnu::noinline, gnu::cold]] uint32_t pop_elsewhere(uint32_t pc, size_t byte) {
    T value = read_stack_elsewhere<T>(cpu.xsp);
    cpu.xsp += sizeof(T);
    return Row{}(pc, byte, value);
}

template <class T, class Row>
inline uint32_t pop_then(uint32_t pc, size_t byte, Row row) {
    uint32_t address = cpu.xsp;
    T value;
    if (!read_stack_page(address, value)) [[unlikely]] return pop_elsewhere<T, Row>(pc, byte);
    cpu.xsp = address + sizeof(T);
    return row(pc, byte, value);
}

// A whole SR from the stack, then PC. Only two bank bits are kept, so that
// rfp and the bank field of sr agree and always name one of the four banks.
[[gnu::noinline]] uint32_t load_sr(uint16_t value) {
    cpu.sr = static_cast<uint16_t>(value & ~sr_bank_bit2);
    cpu.iff = static_cast<uint8_t>((cpu.sr & sr_iff_field) >> sr_iff_shift);
    cpu.rfp = static_cast<uint8_t>(current_bank());
    update_gate(cpu.iff);
    rebuild_bank_maps();
    return cpu.pc;
}

// The jump of a call to `target` and the push of `return_address`, the
// address of the next instruction.
uint32_t enter_call(uint32_t target, uint32_t return_address) { return push_then(target, return_address); }

// A call of the BIOS entry: its service (bios_call) comes first.
[[gnu::noinline, gnu::cold]] uint32_t call_bios_entry(uint32_t return_address) {
    bios_call(bios_entry);
    return enter_call(bios_entry, return_address);
}

// CALL, CALR and SWI 1: the target passes through the BIOS first, which
// has a service at its entry alone and does nothing for any other target.
// Only a call of the entry is passed to it, so that the other calls make
// no call but the push's slow way, a jump. Returns PC, the target.
inline uint32_t call(uint32_t target, uint32_t return_address) {
    if (target == bios_entry) [[unlikely]] return call_bios_entry(return_address);
    return enter_call(target, return_address);
}

// JR and JRL land relative to `next`, the next instruction's address, when
// the condition cc (0-15) holds. The table is read with cc as it comes, a
// full-width word: the step from the first byte to cc then folds into the
// address of the table's row.
uint32_t jump_relative(size_t cc, uint32_t next, uint32_t displacement) {
    return cpu.pc = condition_table.holds[cc][flags()] ? next + displacement : next;
}

// 08: LD (n),n and 0A: LDW (n),nn (the address is one byte: 0x00-0xFF).
[[gnu::noinline]] uint32_t load_direct_byte() {
    uint8_t address = fetch8();
    mem_write8(address, fetch8());
    return cpu.pc += 1;
}

[[gnu::noinline]] uint32_t load_direct_word() {
    uint8_t address = fetch8();
    mem_write16(address, fetch16());
    return cpu.pc += 1;
}

// 0F: RETD dd
[[gnu::noinline]] uint32_t return_and_deallocate() {
    uint32_t dd = sign_extend16(fetch16());
    cpu.pc = pop32();
    cpu.xsp += dd;
    return cpu.pc;
}

// 07: RETI
[[gnu::noinline]] uint32_t return_from_interrupt() {
    cpu.pc = pop32();
    return load_sr(pop16());
}

}  // namespace

uint32_t execute_first_byte_instruction(uint32_t pc, size_t byte) {
    switch (byte) {
    // 02: PUSH SR
    case 0x02: return push_then(pc + 1, cpu.sr);
    // 03: POP SR
    case 0x03:
        return pop_then<uint16_t>(pc, byte, [](uint32_t pc, size_t, uint16_t sr) {
            cpu.pc = pc + 1;
            return load_sr(sr);
        });
    // 06: EI n
    case 0x06:
        return with_code_after<1>(pc, byte, [](uint32_t pc, size_t, uint32_t n) {
            set_interrupt_mask(n);
            return cpu.pc = pc + 2;
        });
    // 07: RETI
    case 0x07: return return_from_interrupt();
    // 08: LD (n),n
    case 0x08: return load_direct_byte();
    // 09: PUSH n
    case 0x09:
        return with_code_after<1>(pc, byte, [](uint32_t pc, size_t, uint32_t n) {
            return push_then(pc + 2, static_cast<uint8_t>(n));
        });
    // 0A: LDW (n),nn
    case 0x0A: return load_direct_word();
    // 0B: PUSHW nn
    case 0x0B:
        return with_code_after<2>(pc, byte, [](uint32_t pc, size_t, uint32_t nn) {
            return push_then(pc + 3, static_cast<uint16_t>(nn));
        });
    // 0C: INCF, 0D: DECF (the bank wraps between 3 and 0)
    case 0x0C: cpu.pc = pc + 1; return select_bank(current_bank() == last_bank ? 0 : current_bank() + 1);
    case 0x0D: cpu.pc = pc + 1; return select_bank(current_bank() == 0 ? last_bank : current_bank() - 1);
    // 0E: RET
    case 0x0E:
        return pop_then<uint32_t>(pc, byte, [](uint32_t, size_t, uint32_t address) { return cpu.pc = address; });
    // 0F: RETD dd
    case 0x0F: return return_and_deallocate();
    // 10-13: RCF, SCF, CCF, ZCF
    case 0x10: change_flags(flag_h | flag_n | flag_c, 0); return cpu.pc = pc + 1;
    case 0x11: change_flags(flag_h | flag_n | flag_c, flag_c); return cpu.pc = pc + 1;
    case 0x12: change_flags(flag_n | flag_c, flag(flag_c) ? 0 : flag_c); return cpu.pc = pc + 1;
    case 0x13: change_flags(flag_n | flag_c, flag(flag_z) ? 0 : flag_c); return cpu.pc = pc + 1;
    // 14: PUSH A, 15: POP A
    case 0x14: return push_then(pc + 1, reg_a());
    case 0x15:
        return pop_then<uint8_t>(pc, byte, [](uint32_t pc, size_t, uint8_t a) {
            reg_a() = a;
            return cpu.pc = pc + 1;
        });
    // 17: LDF n (two bits of n)
    case 0x17:
        return with_code_after<1>(pc, byte, [](uint32_t pc, size_t, uint32_t n) {
            cpu.pc = pc + 2;
            return select_bank(n & 3);
        });
    // 18: PUSH F, 19: POP F (all eight bits, 0x20 and 0x08 included)
    case 0x18: return push_then(pc + 1, flags());
    case 0x19:
        return pop_then<uint8_t>(pc, byte, [](uint32_t pc, size_t, uint8_t f) {
            set_flags(f);
            return cpu.pc = pc + 1;
        });
    // 1A: JP nn, 1B: JP nnn
    case 0x1A: return with_code_after<2>(pc, byte, [](uint32_t, size_t, uint32_t nn) { return cpu.pc = nn; });
    case 0x1B: return with_code_after<3>(pc, byte, [](uint32_t, size_t, uint32_t nnn) { return cpu.pc = nnn; });
    // 1C: CALL nn, 1D: CALL nnn
    case 0x1C: return with_code_after<2>(pc, byte, [](uint32_t pc, size_t, uint32_t nn) { return call(nn, pc + 3); });
    case 0x1D:
        return with_code_after<3>(pc, byte, [](uint32_t pc, size_t, uint32_t nnn) { return call(nnn, pc + 4); });
    // 1E: CALR dd
    case 0x1E:
        return with_code_after<2>(pc, byte, [](uint32_t pc, size_t, uint32_t dd) {
            return call(pc + 3 + sign_extend16(static_cast<uint16_t>(dd)), pc + 3);
        });

    // 20-27: LD r,n
    case 0x20: case 0x21: case 0x22: case 0x23: case 0x24: case 0x25: case 0x26: case 0x27:
        return with_code_after<1>(pc, byte, [](uint32_t pc, size_t byte, uint32_t n) {
            *maps.r8_map[byte & 7] = static_cast<uint8_t>(n);
            return cpu.pc = pc + 2;
        });
    // 28-2F: PUSH rr (PUSH SP pushes SP as it was before the push)
    case 0x28: case 0x29: case 0x2A: case 0x2B: case 0x2C: case 0x2D: case 0x2E: case 0x2F:
        return push_then(pc + 1, static_cast<uint16_t>(reg32(byte)));
    // 30-37: LD rr,nn (the high half stays)
    case 0x30: case 0x31: case 0x32: case 0x33: case 0x34: case 0x35: case 0x36: case 0x37:
        return with_code_after<2>(pc, byte, [](uint32_t pc, size_t byte, uint32_t nn) {
            set_low16(reg32(byte), static_cast<uint16_t>(nn));
            return cpu.pc = pc + 3;
        });
    // 38-3F: PUSH xrr
    case 0x38: case 0x39: case 0x3A: case 0x3B: case 0x3C: case 0x3D: case 0x3E: case 0x3F:
        return push_then(pc + 1, reg32(byte));
    // 40-47: LD xrr,nnnn
    case 0x40: case 0x41: case 0x42: case 0x43: case 0x44: case 0x45: case 0x46: case 0x47:
        return with_code_after<4>(pc, byte, [](uint32_t pc, size_t byte, uint32_t nnnn) {
            reg32(byte) = nnnn;
            return cpu.pc = pc + 5;
        });
    // 48-4F: POP rr (POP SP: the pop raises XSP first, then SP is replaced)
    case 0x48: case 0x49: case 0x4A: case 0x4B: case 0x4C: case 0x4D: case 0x4E: case 0x4F:
        return pop_then<uint16_t>(pc, byte, [](uint32_t pc, size_t byte, uint16_t value) {
            set_low16(reg32(byte), value);
            return cpu.pc = pc + 1;
        });
    // 58-5F: POP xrr
    case 0x58: case 0x59: case 0x5A: case 0x5B: case 0x5C: case 0x5D: case 0x5E: case 0x5F:
        return pop_then<uint32_t>(pc, byte, [](uint32_t pc, size_t byte, uint32_t value) {
            reg32(byte) = value;
            return cpu.pc = pc + 1;
        });

    // F9: SWI 1. The service number in RW3 (bank 3 whatever the current
    // bank) becomes the BIOS selector, four times the vector number.
    case 0xF9: {
        uint8_t& rw3 = reinterpret_cast<uint8_t*>(&cpu.xwa[3])[1];
        rw3 = static_cast<uint8_t>(rw3 * 4);
        return call(bios_entry, pc + 1);
    }

    // The dispatcher sends none of these here (00, F8, FA-FF are ignored,
    // 61-6F and 71-7F have their own entries below, the others are forms or
    // have no meaning); they are reported, as for a first byte that is not
    // emulated.
    case 0x00: case 0x01: case 0x04: case 0x05: case 0x16: case 0x1F: case 0x50: case 0x51:
    case 0x52: case 0x53: case 0x54: case 0x55: case 0x56: case 0x57: case 0x60: case 0x70:
    case 0x61: case 0x62: case 0x63: case 0x64: case 0x65: case 0x66: case 0x67: case 0x68:
    case 0x69: case 0x6A: case 0x6B: case 0x6C: case 0x6D: case 0x6E: case 0x6F:
    case 0x71: case 0x72: case 0x73: case 0x74: case 0x75: case 0x76: case 0x77: case 0x78:
    case 0x79: case 0x7A: case 0x7B: case 0x7C: case 0x7D: case 0x7E: case 0x7F:
    case 0x80: case 0x81: case 0x82: case 0x83: case 0x84: case 0x85: case 0x86: case 0x87:
    case 0x88: case 0x89: case 0x8A: case 0x8B: case 0x8C: case 0x8D: case 0x8E: case 0x8F:
    case 0x90: case 0x91: case 0x92: case 0x93: case 0x94: case 0x95: case 0x96: case 0x97:
    case 0x98: case 0x99: case 0x9A: case 0x9B: case 0x9C: case 0x9D: case 0x9E: case 0x9F:
    case 0xA0: case 0xA1: case 0xA2: case 0xA3: case 0xA4: case 0xA5: case 0xA6: case 0xA7:
    case 0xA8: case 0xA9: case 0xAA: case 0xAB: case 0xAC: case 0xAD: case 0xAE: case 0xAF:
    case 0xB0: case 0xB1: case 0xB2: case 0xB3: case 0xB4: case 0xB5: case 0xB6: case 0xB7:
    case 0xB8: case 0xB9: case 0xBA: case 0xBB: case 0xBC: case 0xBD: case 0xBE: case 0xBF:
    case 0xC0: case 0xC1: case 0xC2: case 0xC3: case 0xC4: case 0xC5: case 0xC6: case 0xC7:
    case 0xC8: case 0xC9: case 0xCA: case 0xCB: case 0xCC: case 0xCD: case 0xCE: case 0xCF:
    case 0xD0: case 0xD1: case 0xD2: case 0xD3: case 0xD4: case 0xD5: case 0xD6: case 0xD7:
    case 0xD8: case 0xD9: case 0xDA: case 0xDB: case 0xDC: case 0xDD: case 0xDE: case 0xDF:
    case 0xE0: case 0xE1: case 0xE2: case 0xE3: case 0xE4: case 0xE5: case 0xE6: case 0xE7:
    case 0xE8: case 0xE9: case 0xEA: case 0xEB: case 0xEC: case 0xED: case 0xEE: case 0xEF:
    case 0xF0: case 0xF1: case 0xF2: case 0xF3: case 0xF4: case 0xF5: case 0xF6: case 0xF7:
    case 0xF8: case 0xFA: case 0xFB: case 0xFC: case 0xFD: case 0xFE: case 0xFF:
        return not_emulated_first_byte(pc, byte);
    // Every byte has its case above: with no other way into the switch, its
    // jump table covers 00-FF and the jump on the byte needs no test of its
    // range.
    default: __builtin_unreachable();
    }
}

// 61-6F: JR cc,d and 71-7F: JRL cc,dd, entered from the first-byte table
// on their own rather than through the switch: the jump after the `size`
// bytes of the displacement.
namespace {

// The table sends 61-6F alone to JR and 71-7F alone to JRL: the condition
// code is then the first byte less 60 or 70, known to be 0-15, so that its
// look-up needs no mask of the byte.
template <unsigned size>
uint32_t jump_relative_instruction(uint32_t pc, size_t byte) {
    return with_code_after<size>(pc, byte, [](uint32_t pc, size_t byte, uint32_t bytes) {
        constexpr size_t first = size == 1 ? 0x60 : 0x70;
        size_t cc = byte - first;
        if (cc > 15) __builtin_unreachable();
        uint32_t d = size == 1 ? sign_extend8(static_cast<uint8_t>(bytes)) : sign_extend16(static_cast<uint16_t>(bytes));
        return jump_relative(cc, pc + 1 + size, d);
    });
}

}  // namespace

uint32_t execute_jump_relative(uint32_t pc, size_t byte) { return jump_relative_instruction<1>(pc, byte); }

uint32_t execute_jump_relative_long(uint32_t pc, size_t byte) { return jump_relative_instruction<2>(pc, byte); }
