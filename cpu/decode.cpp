// The forms of the first bytes: decode the register or memory operand a
// first byte names and hand over to the executor; and the table of them
// that the instruction cycle (cpu/cpu.h) jumps through.
#include <array>
#include <cstdio>
#include <cstring>

#include "core/machine.h"
#include "core/profile_hooks.h"
#include "cpu/cpu.h"
#include "cpu/register_form.h"

DecodeContext decode;

static void report(const char* format, unsigned a, unsigned b = 0) {
    write_status_text(format, static_cast<unsigned long>(cpu.pc), a, b);
    cpu.pc = decode.start_pc;
    cpu.interrupts_enabled = false;
}

// A profile that executes more instructions gets the first refusal.
void report_not_emulated() {
    if (profile_hooks.execute_unknown && profile_hooks.execute_unknown(false)) return;
    report("> PC=%06lX | NOT EMULATED = %02X", decode.first_byte);
}

void report_not_emulated_op() {
    cpu.pc -= 1;
    if (profile_hooks.execute_unknown && profile_hooks.execute_unknown(true)) return;
    report("> PC=%06lX | NOT EMULATED = %02X %02X", decode.first_byte, decode.op_byte);
}

uint32_t not_emulated_row() {
    report_not_emulated_op();
    return cpu.pc;
}

// Register codes 0x40-0xCF name no register: each lookup below returns null
// for them, and the instruction is reported with PC on the offending byte.
// The code comes as a full-width word (0-FF), so that its shift needs no
// widening after it.
static uint32_t* long_register(unsigned code) { return maps.long_map[code >> 2]; }

// The signed byte or word register that (r32+r8) and (r32+r16) add to the
// base, sign-extended; false when the code names no register.
static bool signed_index(unsigned code, bool word, int32_t& value) {
    if (word) {
        uint8_t* r = maps.word_map[code >> 1];
        if (!r) return false;
        value = static_cast<int16_t>(load16(r));
    } else {
        uint8_t* r = maps.byte_map[code];
        if (!r) return false;
        value = static_cast<int8_t>(*r);
    }
    return true;
}

// The bytes after the first byte, in the order the C3 family's decoding
// asks for them: fetched one by one, which reads no byte beyond the ones
// asked for and leaves PC on the last; or taken from the code page when
// the longest form and its operation byte lie in it: plain bytes, which a
// read ahead leaves as they are, and PC is stepped over the ones taken.
struct FetchedBytes {
    uint8_t byte() { return fetch8(); }
    uint16_t word() { return fetch16(); }
};

struct PageBytes {
    const uint8_t* bytes;
    uint32_t taken;
    uint8_t byte() { return bytes[taken++]; }
    uint16_t word() {
        uint16_t v = load16(bytes + taken);
        taken += 2;
        return v;
    }
};

// The C3 family: a mode byte selects (r32), (r32+d16), (r32+r8), (r32+r16),
// or for F3 13 the PC-relative form of LDAR.
template <class Bytes>
static bool decode_register_indirect(Bytes& in) {
    uint8_t m = in.byte();
    // Low bits 3 first: (r32+r8) and (r32+r16), the forms met most, with
    // one test of the mode.
    if ((m & 3) == 3) [[likely]] {
        // 13 has low bits 3: only here is it looked for.
        if (m == 0x13 && decode.first_byte == 0xF3) {
            int16_t d = static_cast<int16_t>(in.word());
            decode.effective_address = decode.start_pc + 4 + static_cast<uint32_t>(int32_t(d));
            return true;
        }
        uint32_t* base = long_register(in.byte());
        if (!base) return false;
        int32_t index;
        if (!signed_index(in.byte(), m != 0x03, index)) return false;
        decode.effective_address = *base + static_cast<uint32_t>(index);
        return true;
    }
    // Low bits 2 name no mode; 0 and 1 are (r32) and (r32+d16).
    if (m & 2) return false;
    uint32_t* base = long_register(m);
    if (!base) return false;
    decode.effective_address = *base;
    if (m & 1) decode.effective_address += static_cast<uint32_t>(int32_t(static_cast<int16_t>(in.word())));
    return true;
}

// (-R) and (R+): the register named by the code byte m, stepped by 1, 2, 4
// (or 8 for the undefined size bits 3) by memory_form. Both steps are set,
// the other form's to 0 (cpu/cpu.h).
static bool decode_stepped(uint8_t m, bool pre) {
    uint32_t* reg = long_register(m);
    uint32_t step = reg ? 1u << (m & 3) : 0;
    decode.predec_step = pre ? step : 0;
    decode.postinc_step = pre ? 0 : step;
    if (!reg) return false;
    decode.reg32_ref = reg;
    decode.effective_address = *reg;
    return true;
}

// The addressing forms of the memory groups, by the first byte: 80-87 (R),
// 88-8F (R+d8), and for C0-C5 (D0-D5, E0-E5, F0-F5) the low three bits.
enum class Addressing { plain, displaced, absolute8, absolute16, absolute24, indirect, predecrement, postincrement };

// The forms whose addressing bytes have a fixed length, (R+d8), (n), (nn)
// and (nnn), read them together with the operation byte, with one test of
// the code page: 2, 3 or 4 bytes, low first.
template <Addressing mode>
constexpr uint32_t fixed_length = mode == Addressing::absolute16 ? 3 : mode == Addressing::absolute24 ? 4 : 2;

// The fixed bytes at `address` outside the code page (or across its end):
// the bytes of the read one by one.
template <Addressing mode>
[[gnu::cold]] static uint32_t fixed_bytes_elsewhere(uint32_t address) {
    if constexpr (fixed_length<mode> == 2) return mem_read16_bytes(address);
    else if constexpr (fixed_length<mode> == 3) return mem_read24_bytes(address);
    else return mem_read32_bytes(address);
}

// The decoded address from the addressing bytes (low first), into the
// executor with the operation byte. Inlined into both ways of the form's
// read, so that each ends in its own jump to the executor: only the read
// elsewhere is a call, and the way through the code page keeps no stack
// frame.
template <uint32_t (*executor)(uint32_t, size_t), Addressing mode>
[[gnu::always_inline]] static inline uint32_t enter_fixed(uint32_t operand, size_t op, size_t first_byte) {
    uint32_t address = operand;
    if constexpr (mode == Addressing::displaced)
        address = *maps.r32_map[first_byte & 7] + static_cast<uint32_t>(int32_t(static_cast<int8_t>(operand)));
    decode.effective_address = address;
    return executor(address, op);
}

// PC is stepped past the operation byte before the read (no read of the
// code looks at it). The code page is tested with the offset of the first
// byte, which the form has at hand (as for operation_byte below: where the
// bytes after it wrap to 0, the read elsewhere takes the same plain bytes).
// Through the code page, the operation byte is taken on its own, and (nnn)
// reads its three bytes with the operation byte.
template <uint32_t (*executor)(uint32_t, size_t), Addressing mode>
static uint32_t fixed_form(uint32_t pc, size_t first_byte) {
    constexpr uint32_t length = fixed_length<mode>;
    cpu.pc = pc + 1 + length;
    uint64_t offset = code_page_offset(pc);
    if (offset <= bus_page_size - 1 - length) [[likely]] {
        // The first byte at 0, its addressing bytes from 1.
        const uint8_t* bytes = code_page.bytes + offset;
        uint32_t operand;
        if constexpr (length == 2) operand = bytes[1];
        else if constexpr (length == 3) operand = load16(bytes + 1);
        else {
            std::memcpy(&operand, bytes + 1, 4);
            operand &= 0xFFFFFF;
        }
        return enter_fixed<executor, mode>(operand, bytes[length], first_byte);
    }
    // The first byte from decode after the read elsewhere, a call, rather
    // than kept across it in a saved register.
    uint32_t v = fixed_bytes_elsewhere<mode>(pc + 1);
    constexpr uint32_t operand_bits = 8 * (length - 1);
    return enter_fixed<executor, mode>(v & ((1u << operand_bits) - 1), v >> operand_bits, decode.first_byte);
}

// Decodes the addressing bytes of the other memory forms into
// effective_address. False when an addressing byte names no register or
// mode; PC is then on it.
template <Addressing mode>
static bool decode_memory_operand(size_t first_byte) {
    if constexpr (mode == Addressing::plain) {
        decode.effective_address = *maps.r32_map[first_byte & 7];
    } else if constexpr (mode == Addressing::indirect) {
        FetchedBytes in;
        return decode_register_indirect(in);
    } else {
        return decode_stepped(fetch8(), mode == Addressing::predecrement);
    }
    return true;
}

// The operation byte after the byte at `last` (the first byte or the last
// addressing byte), with PC stepped past it for the executor. The code page
// is tested with the offset of `last` itself, which the form has at hand:
// the byte after it lies in the page when that offset is below
// bus_page_size - 1. Otherwise it lies outside, except when `last + 1`
// wraps to 0 in a page at 0, where the read elsewhere takes the same byte
// of the same page and leaves the code page as it is.
static size_t operation_byte(uint32_t last) {
    cpu.pc = last + 2;
    uint64_t offset = code_page_offset(last);
    if (offset < bus_page_size - 1) [[likely]] return code_page.bytes[offset + 1];
    return read_code_byte_elsewhere(last + 1);
}

// The report of an addressing byte that names nothing, with PC on it.
[[gnu::cold, gnu::noinline]] static uint32_t not_emulated_at(uint32_t pc) {
    cpu.pc = pc;
    report_not_emulated();
    return cpu.pc;
}

// The executor and the addressing form are template arguments, so that each
// first byte reaches its group through its own decoding with no further
// test of the form. The (-R) and (R+) forms step their register around the
// executor: (-R) after the operation byte is read, the address then being
// the stepped register, and (R+) on every way out of the executor. The
// forms stay out of line, so that the dispatcher needs no saved registers
// and each first byte is one jump into its form.
template <uint32_t (*executor)(uint32_t, size_t), Addressing mode>
[[gnu::noinline]] static uint32_t memory_form(uint32_t pc, size_t first_byte) {
    if constexpr (mode == Addressing::displaced || mode == Addressing::absolute8 ||
                  mode == Addressing::absolute16 || mode == Addressing::absolute24)
        return fixed_form<executor, mode>(pc, first_byte);
    if constexpr (mode == Addressing::indirect) {
        // The mode byte, at most two more and the operation byte: from the
        // code page when all four lie in it (tested with the offset of the
        // first byte, as in operation_byte), else fetched below. The way
        // through the page makes no call but the jump into the executor or
        // into the report, and so keeps no stack frame.
        uint64_t offset = code_page_offset(pc);
        if (offset <= bus_page_size - 5) [[likely]] {
            PageBytes in{code_page.bytes + offset + 1, 0};
            if (!decode_register_indirect(in)) [[unlikely]]
                return not_emulated_at(pc + in.taken);
            cpu.pc = pc + in.taken + 2;
            return executor(decode.effective_address, in.byte());
        }
    }
    size_t op;
    if constexpr (mode == Addressing::predecrement || mode == Addressing::postincrement) {
        // The code byte and the operation byte: from the code page when both
        // lie in it, else fetched.
        uint64_t offset = code_page_offset(pc);
        if (offset <= bus_page_size - 3) [[likely]] {
            const uint8_t* bytes = code_page.bytes + offset;
            if (!decode_stepped(bytes[1], mode == Addressing::predecrement)) [[unlikely]]
                return not_emulated_at(pc + 1);
            cpu.pc = pc + 3;
            op = bytes[2];
        } else {
            if (!decode_memory_operand<mode>(first_byte)) return not_emulated_at(cpu.pc);
            op = operation_byte(cpu.pc);
        }
    } else {
        if (!decode_memory_operand<mode>(first_byte)) return not_emulated_at(cpu.pc);
        // Only (R) has no addressing bytes: the fetches of the C3 family
        // have left PC on the last of them.
        op = operation_byte(mode == Addressing::plain ? pc : cpu.pc);
    }
    if constexpr (mode == Addressing::predecrement) {
        *decode.reg32_ref -= decode.predec_step;
        decode.effective_address = *decode.reg32_ref;
    }
    uint32_t next = executor(decode.effective_address, op);
    if constexpr (mode == Addressing::postincrement) *decode.reg32_ref += decode.postinc_step;
    return next;
}

// The size of a register group's operand, which its forms decode.
enum class RegisterSize { byte, word, long_size };

// C7, D7, E7: a full register code byte names the register of the group's
// size. False when it names no register; no reference is then changed.
template <RegisterSize size>
static bool decode_register_code(uint8_t code) {
    if constexpr (size == RegisterSize::byte) {
        if (!maps.byte_map[code]) return false;
        decode.ext_code = code;
        decode.reg8_ref = maps.byte_map[code];
    } else if constexpr (size == RegisterSize::word) {
        if (!maps.word_map[code >> 1]) return false;
        decode.reg16_ref = maps.word_map[code >> 1];
    } else {
        if (!maps.long_map[code >> 2]) return false;
        decode.reg32_ref = maps.long_map[code >> 2];
    }
    return true;
}

// The code byte and the operation byte after the first byte at `pc`: from
// the code page when both lie in it, else read one by one. A code that names
// no register is reported with PC on it.
template <uint32_t (*executor)(size_t), RegisterSize size>
[[gnu::noinline]] static uint32_t register_code_form(uint32_t pc, size_t) {
    uint64_t offset = code_page_offset(pc);
    if (offset <= bus_page_size - 3) [[likely]] {
        const uint8_t* bytes = code_page.bytes + offset;
        if (!decode_register_code<size>(bytes[1])) [[unlikely]] return not_emulated_at(pc + 1);
        cpu.pc = pc + 3;
        return executor(bytes[2]);
    }
    // PC on the code byte before its read, and taken from there after it:
    // no value outlives the read, whose slow path is a call.
    cpu.pc = pc + 1;
    if (!decode_register_code<size>(read_code_byte(pc + 1))) return not_emulated_at(cpu.pc);
    return executor(operation_byte(cpu.pc));
}

// SWI 0 and SWI 2-7 are ignored.
static uint32_t ignored_first_byte(uint32_t pc, size_t) { return cpu.pc = pc + 1; }

// HALT, EX F,F', JR F, JRL F and the unused bytes.
uint32_t not_emulated_first_byte(uint32_t, size_t) {
    report_not_emulated();
    return cpu.pc;
}

// One load and one jump take the dispatcher into the form of the first
// byte, with no further test of the byte.
constexpr std::array<FirstByteHandler, 256> first_byte_handlers = [] {
    std::array<FirstByteHandler, 256> t{};
    // 02-1E, 20-4F, 58-5F, F9: first-byte instructions
    t.fill(execute_first_byte_instruction);
    // 61-6F, 71-7F: JR cc,d and JRL cc,dd
    for (unsigned b = 0x61; b <= 0x6F; ++b) t[b] = execute_jump_relative;
    for (unsigned b = 0x71; b <= 0x7F; ++b) t[b] = execute_jump_relative_long;

    for (unsigned b : {0x00, 0xF8, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF}) t[b] = ignored_first_byte;
    // No meaning here: HALT, EX F,F', JR F, JRL F and the unused bytes.
    for (unsigned b : {0x01, 0x04, 0x05, 0x16, 0x1F, 0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57,
                       0x60, 0x70, 0xC6, 0xD6, 0xE6, 0xF6, 0xF7})
        t[b] = not_emulated_first_byte;

    for (unsigned r = 0; r < 8; ++r) {
        // 80-87, 88-8F: byte source memory by (R), (R+d8)
        t[0x80 + r] = memory_form<execute_byte_source_memory_group, Addressing::plain>;
        t[0x88 + r] = memory_form<execute_byte_source_memory_group, Addressing::displaced>;
        // 90-97, 98-9F: word source memory by (R), (R+d8)
        t[0x90 + r] = memory_form<execute_word_source_memory_group, Addressing::plain>;
        t[0x98 + r] = memory_form<execute_word_source_memory_group, Addressing::displaced>;
        // A0-A7, A8-AF: long source memory by (R), (R+d8)
        t[0xA0 + r] = memory_form<execute_long_source_memory_group, Addressing::plain>;
        t[0xA8 + r] = memory_form<execute_long_source_memory_group, Addressing::displaced>;
        // B0-B7, B8-BF: destination memory by (R), (R+d8)
        t[0xB0 + r] = memory_form<execute_destination_memory_group, Addressing::plain>;
        t[0xB8 + r] = memory_form<execute_destination_memory_group, Addressing::displaced>;
        // C8-CF, D8-DF, E8-EF: byte, word and long register
        t[0xC8 + r] = execute_byte_register_form;
        t[0xD8 + r] = execute_word_register_form;
        t[0xE8 + r] = execute_long_register_form;
    }

    // C0-C5, D0-D5, E0-E5, F0-F5: byte, word and long source memory and
    // destination memory by (n), (nn), (nnn), the mode byte, (-R), (R+)
    t[0xC0] = memory_form<execute_byte_source_memory_group, Addressing::absolute8>;
    t[0xC1] = memory_form<execute_byte_source_memory_group, Addressing::absolute16>;
    t[0xC2] = memory_form<execute_byte_source_memory_group, Addressing::absolute24>;
    t[0xC3] = memory_form<execute_byte_source_memory_group, Addressing::indirect>;
    t[0xC4] = memory_form<execute_byte_source_memory_group, Addressing::predecrement>;
    t[0xC5] = memory_form<execute_byte_source_memory_group, Addressing::postincrement>;
    t[0xD0] = memory_form<execute_word_source_memory_group, Addressing::absolute8>;
    t[0xD1] = memory_form<execute_word_source_memory_group, Addressing::absolute16>;
    t[0xD2] = memory_form<execute_word_source_memory_group, Addressing::absolute24>;
    t[0xD3] = memory_form<execute_word_source_memory_group, Addressing::indirect>;
    t[0xD4] = memory_form<execute_word_source_memory_group, Addressing::predecrement>;
    t[0xD5] = memory_form<execute_word_source_memory_group, Addressing::postincrement>;
    t[0xE0] = memory_form<execute_long_source_memory_group, Addressing::absolute8>;
    t[0xE1] = memory_form<execute_long_source_memory_group, Addressing::absolute16>;
    t[0xE2] = memory_form<execute_long_source_memory_group, Addressing::absolute24>;
    t[0xE3] = memory_form<execute_long_source_memory_group, Addressing::indirect>;
    t[0xE4] = memory_form<execute_long_source_memory_group, Addressing::predecrement>;
    t[0xE5] = memory_form<execute_long_source_memory_group, Addressing::postincrement>;
    t[0xF0] = memory_form<execute_destination_memory_group, Addressing::absolute8>;
    t[0xF1] = memory_form<execute_destination_memory_group, Addressing::absolute16>;
    t[0xF2] = memory_form<execute_destination_memory_group, Addressing::absolute24>;
    t[0xF3] = memory_form<execute_destination_memory_group, Addressing::indirect>;
    t[0xF4] = memory_form<execute_destination_memory_group, Addressing::predecrement>;
    t[0xF5] = memory_form<execute_destination_memory_group, Addressing::postincrement>;

    // C7, D7, E7: byte, word and long register by a full register code
    t[0xC7] = register_code_form<execute_byte_register_group, RegisterSize::byte>;
    t[0xD7] = register_code_form<execute_word_register_group, RegisterSize::word>;
    t[0xE7] = register_code_form<execute_long_register_group, RegisterSize::long_size>;
    return t;
}();
