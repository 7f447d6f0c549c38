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

#include "core/machine.h"
#include "cpu/cpu.h"

// The operation byte after the first byte at `pc`, read and tested as the
// memory forms' operation_byte (cpu/decode.cpp) reads it, with PC stepped
// past it for the rows. The read elsewhere is a call: after it the rows go
// through the executor, so that no way into this entry's switch has a call
// on it and the register looked up is known in every row.
template <uint32_t (*rows)(size_t), uint32_t (*executor)(size_t)>
[[gnu::always_inline]] inline uint32_t enter_register_form(uint32_t pc) {
    cpu.pc = pc + 2;
    uint64_t offset = code_page_offset(pc);
    if (offset < bus_page_size - 1) [[likely]] return rows(code_page.bytes[offset + 1]);
    return executor(read_code_byte_elsewhere(pc + 1));
}
