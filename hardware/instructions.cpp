// The instructions the processor has and the core leaves to a profile:
// HALT, EX F,F', the never-taken jumps JR F and JRL F, LDX and LDC r,cr;
// the other register-group and memory-group forms are in
// group_instructions.cpp and memory_instructions.cpp.
// Each is entered with PC where the core stopped (on the first byte, or on
// the operation byte of a register group) and leaves PC on the next
// instruction.
#include "core/machine.h"
#include "cpu/cpu.h"
#include "hardware/dma.h"
#include "hardware/group_instructions.h"
#include "hardware/machine.h"

namespace {

constexpr uint8_t halt_opcode = 0x05;
constexpr uint8_t exchange_flags_opcode = 0x16;
constexpr uint8_t jr_never_opcode = 0x60;
constexpr uint8_t jrl_never_opcode = 0x70;
constexpr uint8_t ldx_opcode = 0xF7;
constexpr uint8_t ldc_from_control_op = 0x2F;

bool in_register_group(uint8_t first, uint8_t low, uint8_t high) { return first >= low && first <= high; }

// LDC r,cr: the register the group's first byte named gets the control
// register of the group's size.
bool load_from_control() {
    uint8_t first = decode.first_byte;
    uint8_t code = fetch8();
    if (in_register_group(first, 0xC7, 0xCF)) {
        *decode.reg8_ref = static_cast<uint8_t>(read_control_register(code, 1));
    } else if (in_register_group(first, 0xD7, 0xDF)) {
        store16(decode.reg16_ref, static_cast<uint16_t>(read_control_register(code, 2)));
    } else {
        *decode.reg32_ref = read_control_register(code, 4);
    }
    cpu.pc += 1;
    return true;
}

// LDX (n),n is F7 00 n 00 n 00.
void load_extended() {
    fetch8();
    uint8_t address = fetch8();
    fetch8();
    uint8_t value = fetch8();
    fetch8();
    mem_write8(address, value);
    cpu.pc += 1;
}

}  // namespace

bool execute_full_instruction(bool at_operation_byte) {
    uint8_t first = decode.first_byte;
    if (at_operation_byte) {
        bool register_group = in_register_group(first, 0xC7, 0xCF) || in_register_group(first, 0xD7, 0xDF) ||
                              in_register_group(first, 0xE7, 0xEF);
        if (!register_group) return execute_memory_instruction();
        return decode.op_byte == ldc_from_control_op ? load_from_control() : execute_group_instruction();
    }
    if (cpu.pc != decode.start_pc) return false;   // an addressing byte named nothing
    switch (first) {
    case halt_opcode:
        full_hardware.clock.halted = true;
        cpu.pc += 1;
        return true;
    case exchange_flags_opcode: {
        uint8_t f = flags();
        set_flags(full_hardware.clock.alternate_flags);
        full_hardware.clock.alternate_flags = f;
        cpu.pc += 1;
        return true;
    }
    case jr_never_opcode:
        cpu.pc += 2;
        return true;
    case jrl_never_opcode:
        cpu.pc += 3;
        return true;
    case ldx_opcode:
        load_extended();
        return true;
    default:
        return false;
    }
}
