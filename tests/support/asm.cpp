/*
 * Builds the byte sequences that the mnemonic files share. An addressing function turns an operand
 * into a Mem, which holds a mode number and the addressing bytes; mem_op merges the mode with the
 * instruction group into the first byte, then appends those bytes and the operation. The reg_op
 * overloads do the same for register operands, and Program collects the results in order.
 */
#include "tests/support/asm.h"

namespace asm900 {

Bytes imm16(uint16_t v) { return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)}; }
// The top 8 bits of v are dropped without a check.
Bytes imm24(uint32_t v) {
    return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16)};
}
Bytes imm32(uint32_t v) {
    return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
            static_cast<uint8_t>(v >> 24)};
}

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Steps 4, 2 and 1 become 2, 1 and 0; an unsupported step also becomes 0.
static uint8_t step_bits(unsigned step) { return step == 4 ? 2 : step == 2 ? 1 : 0; }

Mem ind(R32 r) { return {r, {}}; }
Mem ind(R32 r, int8_t d) { return {static_cast<uint8_t>(8 + r), {static_cast<uint8_t>(d)}}; }
Mem abs8(uint8_t address) { return {0x10, {address}}; }
Mem abs16(uint16_t address) { return {0x11, imm16(address)}; }
Mem abs24(uint32_t address) { return {0x12, imm24(address)}; }
// The low two bits of the code byte select the form, so they are cleared here and set to 1 when a
// 16-bit displacement follows.
Mem ind(Code32 r) { return {0x13, {static_cast<uint8_t>(r.value & 0xFC)}}; }
Mem ind(Code32 r, int16_t d) {
    return {0x13, cat({{static_cast<uint8_t>((r.value & 0xFC) | 1)}, imm16(static_cast<uint16_t>(d))})};
}
// With an index, the byte after the first is a fixed selector, and both register codes follow
// unmasked.
Mem ind(Code32 r, Code8 index) { return {0x13, {0x03, r.value, index.value}}; }
Mem ind(Code32 r, Code16 index) { return {0x13, {0x07, r.value, index.value}}; }
Mem pc_relative(int16_t d) { return {0x13, cat({{0x13}, imm16(static_cast<uint16_t>(d))})}; }
// The step takes the low two bits of the code: XIX (0xF0) with step 4 gives 0xF2.
Mem pre_dec(Code32 r, unsigned step) {
    return {0x14, {static_cast<uint8_t>((r.value & 0xFC) | step_bits(step))}};
}
Mem post_inc(Code32 r, unsigned step) {
    return {0x15, {static_cast<uint8_t>((r.value & 0xFC) | step_bits(step))}};
}

Bytes mem_op(Group group, const Mem& m, const Bytes& op) {
    uint8_t base = static_cast<uint8_t>(group);
    // Modes below 0x10 add straight to the group, the rest land 0x40 higher: a destination with
    // abs16 (0x11) gives 0xB0 + 0x40 + 1 = 0xF1.
    uint8_t first = m.mode < 0x10 ? static_cast<uint8_t>(base + m.mode)
                                  : static_cast<uint8_t>(base + 0x40 + (m.mode - 0x10));
    return cat({{first}, m.extra, op});
}

Bytes reg_op(R8 r, const Bytes& op) { return cat({{static_cast<uint8_t>(0xC8 + r)}, op}); }
Bytes reg_op(Code8 r, const Bytes& op) { return cat({{0xC7, r.value}, op}); }
Bytes reg_op(R16 r, const Bytes& op) { return cat({{static_cast<uint8_t>(0xD8 + r)}, op}); }
Bytes reg_op(Code16 r, const Bytes& op) { return cat({{0xD7, r.value}, op}); }
Bytes reg_op(R32 r, const Bytes& op) { return cat({{static_cast<uint8_t>(0xE8 + r)}, op}); }
Bytes reg_op(Code32 r, const Bytes& op) { return cat({{0xE7, r.value}, op}); }

Program& Program::operator<<(const Bytes& instruction) {
    bytes.insert(bytes.end(), instruction.begin(), instruction.end());
    return *this;
}

}  // namespace asm900
