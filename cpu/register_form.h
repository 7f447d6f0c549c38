// The register forms C8-CF, D8-DF and E8-EF (the register of the current
// bank in the low three bits of the first byte): run by each register group
// at the top of an entry of its own, so that the operation byte goes into
// the group's switch with no jump between the form and the executor, and
// the rows that make no call before they use the register take it from the
// register the form looked it up into, not from decode. The group's rows
// are then compiled twice: into this entry and into the group's executor,
// which C7, D7 and E7 enter after their register code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/machine.h"
#include "cpu/cpu.h"

// The bytes a row reads after the operation byte (an immediate, a count, a
// displacement or a control register code), each leaving PC past the bytes
// it read. The executor fetches them (next8, next16, next32). The form's
// entry takes them from the code page with no test, having found there the
// longest instruction of its group: the first byte, the operation byte and
// up to four more. No row makes a bus access before its read, so the code
// page is still the one the entry tested, and the bytes are those the
// fetches would read. With no call on that way, the entry's rows that make
// none of their own keep no stack frame.
struct FetchedCode {
    uint8_t next8() { return ::next8(); }
    uint16_t next16() { return ::next16(); }
    uint32_t next32() { return ::next32(); }
    // A relative jump from the end of the instruction.
    void jump(uint32_t displacement) { cpu.pc += displacement; }
    // PC after the row, as the row left it.
    uint32_t pc() const { return cpu.pc; }
};

// The entry's reads keep PC in a register as well as in cpu.pc, so that a
// row hands it back with no load of what it has just stored.
struct PageCode {
    const uint8_t* bytes;   // the byte after the operation byte
    uint32_t next;          // PC, past the bytes read
    void step(uint32_t n) {
        next += n;
        cpu.pc = next;
    }
    uint8_t next8() {
        step(1);
        return *bytes++;
    }
    uint16_t next16() {
        step(2);
        uint16_t v = load16(bytes);
        bytes += 2;
        return v;
    }
    uint32_t next32() {
        step(4);
        uint32_t v;
        std::memcpy(&v, bytes, 4);
        bytes += 4;
        return v;
    }
    void jump(uint32_t displacement) { step(displacement); }
    uint32_t pc() const { return next; }
};

// The operation byte after the first byte at `pc`, with PC stepped past it
// for the rows; `length` is the longest instruction of the group. The read
// elsewhere, and an instruction that may cross the end of the code page, go
// through the executor, so that no way into this entry's switch has a call
// on it and the register looked up is known in every row.
template <uint32_t length, uint32_t (*rows)(size_t, PageCode), uint32_t (*executor)(size_t)>
[[gnu::always_inline]] inline uint32_t enter_register_form(uint32_t pc) {
    cpu.pc = pc + 2;
    uint64_t offset = code_page_offset(pc);
    if (offset <= bus_page_size - length) [[likely]] {
        const uint8_t* bytes = code_page.bytes + offset;
        return rows(bytes[1], PageCode{bytes + 2, pc + 2});
    }
    return executor(read_code_byte(pc + 1));
}
