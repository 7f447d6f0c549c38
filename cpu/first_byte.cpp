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

void select_bank(unsigned bank) {
    cpu.rfp = static_cast<uint8_t>(bank);
    cpu.sr = static_cast<uint16_t>((cpu.sr & ~sr_bank_field) | (bank << sr_bank_shift));
    rebuild_bank_maps();
}

// A whole SR from the stack. Only two bank bits are kept, so that rfp and
// the bank field of sr agree and always name one of the four banks.
void load_sr(uint16_t value) {
    cpu.sr = static_cast<uint16_t>(value & ~sr_bank_bit2);
    cpu.iff = static_cast<uint8_t>((cpu.sr & sr_iff_field) >> sr_iff_shift);
    cpu.rfp = static_cast<uint8_t>(current_bank());
    rebuild_bank_maps();
    update_gate(cpu.iff);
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

// The first byte from decode, for the rows that use it after a bus access
// (no bus access changes it): no value then outlives the access, whose slow
// path is a call, and the executor keeps its values in the registers that a
// call may change instead of saving others at its entry. The rows that must
// hold a value across a bus access are out of line; the rows that only read
// code take the byte from the executor's argument (see CodeAfter).
uint8_t first_byte() { return decode.first_byte; }

// The `size` bytes of code at `address` (1 to 4), low byte first.
template <unsigned size>
uint32_t read_code(uint32_t address) {
    if constexpr (size == 1) return read_code_byte(address);
    else if constexpr (size == 2) return read_code16(address);
    else if constexpr (size == 3) return read_code24(address);
    else return read_code32(address);
}

// The rows that read only code take their bytes from `pc`, the executor's
// argument, instead of cpu.pc, which would be a load of what the last
// instruction has just stored; they set cpu.pc when they are done (no bus
// read and no BIOS service looks at it). They take the first byte from the
// other argument, `byte`, rather than from decode, where the dispatcher has
// just stored it. Kept in registers across the read's slow path, which is
// a call, the two would need saved registers at the executor's entry for
// every row; the slow path hands them back with the bytes instead.
struct CodeAfter {
    uint32_t value;
    uint32_t pc;
    size_t byte;
};

template <unsigned size>
[[gnu::noinline, gnu::cold]] CodeAfter read_code_after_elsewhere(uint32_t pc, size_t byte) {
    return {read_code<size>(pc + 1), pc, byte};
}

// The `size` bytes after the first byte at `pc`, read as read_code reads
// them (its test of the code page comes first here, with the same bound:
// the fourth byte for three); `pc` and `byte` come back unchanged.
template <unsigned size>
uint32_t code_after(uint32_t& pc, size_t& byte) {
    constexpr unsigned bytes_in_page = size == 3 ? 4 : size;
    if (code_page_offset(pc + 1) <= bus_page_size - bytes_in_page) [[likely]] return read_code<size>(pc + 1);
    CodeAfter read = read_code_after_elsewhere<size>(pc, byte);
    pc = read.pc;
    byte = read.byte;
    return read.value;
}

// The jump of a call and the push of `return_address`, the address of the
// next instruction. PC is set first (no bus access looks at it), so that
// nothing is left to do after the push's slow path, a call.
void enter_call(uint32_t target, uint32_t return_address) {
    cpu.pc = target;
    push32(return_address);
}

// A call of the BIOS entry: its service (bios_call) comes first.
[[gnu::noinline, gnu::cold]] void call_bios_entry(uint32_t return_address) {
    bios_call(bios_entry);
    enter_call(bios_entry, return_address);
}

// CALL, CALR and SWI 1: the target passes through the BIOS first, which
// has a service at its entry alone and does nothing for any other target.
// Only a call of the entry is passed to it, so that the other calls make
// no call but the push's slow path and keep no stack frame.
[[gnu::noinline]] void call(uint32_t target, uint32_t return_address) {
    if (target == bios_entry) [[unlikely]] return call_bios_entry(return_address);
    enter_call(target, return_address);
}

// Registers named by the low three bits of the first byte, current bank.
uint32_t& reg32(size_t byte) { return *maps.r32_map[byte & 7]; }
void set_low16(uint32_t& r, uint16_t v) { r = (r & 0xFFFF0000u) | v; }

// JR and JRL land relative to `next`, the next instruction's address, when
// the condition in the low four bits of the first byte holds.
void jump_relative(size_t byte, uint32_t next, uint32_t displacement) {
    cpu.pc = condition_holds(byte & 0x0F, flags()) ? next + displacement : next;
}

// 08: LD (n),n and 0A: LDW (n),nn (the address is one byte: 0x00-0xFF).
[[gnu::noinline]] void load_direct_byte() {
    uint8_t address = fetch8();
    mem_write8(address, fetch8());
}

[[gnu::noinline]] void load_direct_word() {
    uint8_t address = fetch8();
    mem_write16(address, fetch16());
}

// 0F: RETD dd
[[gnu::noinline]] void return_and_deallocate() {
    uint32_t dd = sign_extend16(fetch16());
    cpu.pc = pop32();
    cpu.xsp += dd;
}

}  // namespace

// The pushes and pops set PC past the first byte from `pc` before their
// stack access (no bus access looks at PC), rather than stepping cpu.pc
// after it: nothing is left to do after the access's slow path, and PC is
// not read back from memory.
uint32_t execute_first_byte_instruction(uint32_t pc, size_t byte) {
    switch (byte) {
    // 02: PUSH SR
    case 0x02: cpu.pc = pc + 1; push16(cpu.sr); break;
    // 03: POP SR
    case 0x03: cpu.pc = pc + 1; load_sr(pop16()); break;
    // 06: EI n
    case 0x06: set_interrupt_mask(fetch8()); cpu.pc += 1; break;
    // 07: RETI
    case 0x07: {
        cpu.pc = pop32();
        load_sr(pop16());
        break;
    }
    // 08: LD (n),n
    case 0x08: load_direct_byte(); cpu.pc += 1; break;
    // 09: PUSH n
    case 0x09: push8(fetch8()); cpu.pc += 1; break;
    // 0A: LDW (n),nn
    case 0x0A: load_direct_word(); cpu.pc += 1; break;
    // 0B: PUSHW nn
    case 0x0B: push16(fetch16()); cpu.pc += 1; break;
    // 0C: INCF, 0D: DECF (the bank wraps between 3 and 0)
    case 0x0C: select_bank(current_bank() == last_bank ? 0 : current_bank() + 1); cpu.pc += 1; break;
    case 0x0D: select_bank(current_bank() == 0 ? last_bank : current_bank() - 1); cpu.pc += 1; break;
    // 0E: RET
    case 0x0E: cpu.pc = pop32(); break;
    // 0F: RETD dd
    case 0x0F: return_and_deallocate(); break;
    // 10-13: RCF, SCF, CCF, ZCF
    case 0x10: change_flags(flag_h | flag_n | flag_c, 0); cpu.pc += 1; break;
    case 0x11: change_flags(flag_h | flag_n | flag_c, flag_c); cpu.pc += 1; break;
    case 0x12: change_flags(flag_n | flag_c, flag(flag_c) ? 0 : flag_c); cpu.pc += 1; break;
    case 0x13: change_flags(flag_n | flag_c, flag(flag_z) ? 0 : flag_c); cpu.pc += 1; break;
    // 14: PUSH A, 15: POP A
    case 0x14: cpu.pc = pc + 1; push8(reg_a()); break;
    case 0x15: cpu.pc = pc + 1; reg_a() = pop8(); break;
    // 17: LDF n (two bits of n)
    case 0x17: select_bank(fetch8() & 3); cpu.pc += 1; break;
    // 18: PUSH F, 19: POP F (all eight bits, 0x20 and 0x08 included)
    case 0x18: cpu.pc = pc + 1; push8(flags()); break;
    case 0x19: cpu.pc = pc + 1; set_flags(pop8()); break;
    // 1A: JP nn, 1B: JP nnn
    case 0x1A: cpu.pc = code_after<2>(pc, byte); break;
    case 0x1B: cpu.pc = code_after<3>(pc, byte); break;
    // 1C: CALL nn, 1D: CALL nnn
    case 0x1C: {
        uint32_t target = code_after<2>(pc, byte);
        call(target, pc + 3);
        break;
    }
    case 0x1D: {
        uint32_t target = code_after<3>(pc, byte);
        call(target, pc + 4);
        break;
    }
    // 1E: CALR dd
    case 0x1E: {
        uint32_t dd = sign_extend16(static_cast<uint16_t>(code_after<2>(pc, byte)));
        call(pc + 3 + dd, pc + 3);
        break;
    }

    // 20-27: LD r,n
    case 0x20: case 0x21: case 0x22: case 0x23: case 0x24: case 0x25: case 0x26: case 0x27: {
        uint8_t n = static_cast<uint8_t>(code_after<1>(pc, byte));
        *maps.r8_map[byte & 7] = n;
        cpu.pc = pc + 2;
        break;
    }
    // 28-2F: PUSH rr (PUSH SP pushes SP as it was before the push)
    case 0x28: case 0x29: case 0x2A: case 0x2B: case 0x2C: case 0x2D: case 0x2E: case 0x2F:
        cpu.pc = pc + 1;
        push16(static_cast<uint16_t>(reg32(byte)));
        break;
    // 30-37: LD rr,nn (the high half stays)
    case 0x30: case 0x31: case 0x32: case 0x33: case 0x34: case 0x35: case 0x36: case 0x37: {
        uint16_t nn = static_cast<uint16_t>(code_after<2>(pc, byte));
        set_low16(reg32(byte), nn);
        cpu.pc = pc + 3;
        break;
    }
    // 38-3F: PUSH xrr
    case 0x38: case 0x39: case 0x3A: case 0x3B: case 0x3C: case 0x3D: case 0x3E: case 0x3F:
        cpu.pc = pc + 1;
        push32(reg32(byte));
        break;
    // 40-47: LD xrr,nnnn
    case 0x40: case 0x41: case 0x42: case 0x43: case 0x44: case 0x45: case 0x46: case 0x47: {
        uint32_t nnnn = code_after<4>(pc, byte);
        reg32(byte) = nnnn;
        cpu.pc = pc + 5;
        break;
    }
    // 48-4F: POP rr (POP SP: the pop raises XSP first, then SP is replaced)
    case 0x48: case 0x49: case 0x4A: case 0x4B: case 0x4C: case 0x4D: case 0x4E: case 0x4F: {
        cpu.pc = pc + 1;
        uint16_t value = pop16();
        set_low16(reg32(first_byte()), value);
        break;
    }
    // 58-5F: POP xrr
    case 0x58: case 0x59: case 0x5A: case 0x5B: case 0x5C: case 0x5D: case 0x5E: case 0x5F: {
        cpu.pc = pc + 1;
        uint32_t value = pop32();
        reg32(first_byte()) = value;
        break;
    }

    // F9: SWI 1. The service number in RW3 (bank 3 whatever the current
    // bank) becomes the BIOS selector, four times the vector number.
    case 0xF9: {
        uint8_t& rw3 = reinterpret_cast<uint8_t*>(&cpu.xwa[3])[1];
        rw3 = static_cast<uint8_t>(rw3 * 4);
        call(bios_entry, pc + 1);
        break;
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
        report_not_emulated();
        break;
    // Every byte has its case above: with no other way into the switch, its
    // jump table covers 00-FF and the jump on the byte needs no test of its
    // range.
    default: __builtin_unreachable();
    }
    return cpu.pc;
}

// 61-6F: JR cc,d and 71-7F: JRL cc,dd, entered from the first-byte table
// on their own rather than through the switch.
namespace {

// The jump after the `size` bytes of the displacement, `bytes`, low first.
template <unsigned size>
[[gnu::always_inline]] inline uint32_t land_relative(uint32_t pc, size_t byte, uint32_t bytes) {
    uint32_t d = size == 1 ? sign_extend8(static_cast<uint8_t>(bytes)) : sign_extend16(static_cast<uint16_t>(bytes));
    jump_relative(byte, pc + 1 + size, d);
    return cpu.pc;
}

// The bytes read outside the code page (or across its end), a call.
template <unsigned size>
[[gnu::noinline, gnu::cold]] uint32_t jump_relative_elsewhere(uint32_t pc, size_t byte) {
    return land_relative<size>(pc, byte, read_code<size>(pc + 1));
}

// Through the code page (tested as code_after tests it) the instruction
// makes no call, and the way elsewhere is a jump into the one that does:
// the way through the page keeps no stack frame.
template <unsigned size>
uint32_t jump_relative_instruction(uint32_t pc, size_t byte) {
    if (code_page_offset(pc + 1) <= bus_page_size - size) [[likely]]
        return land_relative<size>(pc, byte, read_code<size>(pc + 1));
    return jump_relative_elsewhere<size>(pc, byte);
}

}  // namespace

uint32_t execute_jump_relative(uint32_t pc, size_t byte) { return jump_relative_instruction<1>(pc, byte); }

uint32_t execute_jump_relative_long(uint32_t pc, size_t byte) { return jump_relative_instruction<2>(pc, byte); }
