// The TLCS-900/H interpreter: one call runs one instruction. The dispatcher
// decodes the first byte and its addressing bytes into `decode`, then either
// executes a first-byte instruction or hands over to a group executor.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/machine.h"
#include "core/profile_hooks.h"
#include "timing/timing.h"

struct DecodeContext {
    uint32_t start_pc;
    uint8_t first_byte;
    uint8_t op_byte;
    uint32_t effective_address;
    uint32_t predec_step;
    uint32_t postinc_step;
    uint8_t* reg8_ref;
    uint8_t* reg16_ref;    // low byte of a 16-bit register (load16/store16)
    uint32_t* reg32_ref;
    uint8_t ext_code;
};

extern DecodeContext decode;

// The code that each first byte goes to: its form, which decodes the
// operand and hands over to the group executor, or the first-byte
// instructions' executor (cpu/decode.cpp). Each is entered with PC (also in
// cpu.pc) on the first byte and returns PC after the instruction, which it
// has also left in cpu.pc: the frame loop keeps it in a register for the
// next instruction instead of reading back what was just stored. The first
// byte comes along in a register too (it is also in decode.first_byte): the
// form's register look-up and the first-byte executor's jump take it from
// there rather than load the byte the dispatcher has just stored.
using FirstByteHandler = uint32_t (*)(uint32_t pc, size_t first_byte);
extern const std::array<FirstByteHandler, 256> first_byte_handlers;

// The (-R) and (R+) forms, C4/C5, D4/D5, E4/E5 and F4/F5, are the only
// ones that use decode.predec_step and decode.postinc_step. Each sets both
// (the other form's to 0, and both to 0 when its code byte names no
// register), and every other instruction leaves both at 0: an instruction
// run on its own (execute_instruction, or in the watched pass) clears them
// at its start. The plain pass of the frame loop, after which they are saved with
// a snapshot but which reads them nowhere else, clears them at its end
// instead, when its last instruction has none of these forms.
constexpr bool sets_steps(uint8_t first_byte) { return (first_byte & 0xCE) == 0xC4; }
inline void clear_steps() {
    decode.predec_step = 0;
    decode.postinc_step = 0;
}

// The instruction at `pc` once its first byte is read.
inline uint32_t execute_first_byte_at(uint8_t first_byte, uint32_t pc) {
    decode.first_byte = first_byte;
    return first_byte_handlers[first_byte](pc, first_byte);
}

// The instruction at `pc` (which is cpu.pc) after its tick of the clock,
// with the status text and the steps left as the instruction before left
// them: read the first byte and jump through the table; returns the new
// PC. Inline, so that the frame driver's loop runs it with no call of its
// own. Each of the two reads of the byte has a jump of its own: the byte
// the code page gives is indexed as loaded, while the one from the call is
// widened first.
inline uint32_t run_ticked_instruction_at(uint32_t pc) {
    decode.start_pc = pc;
    uint64_t offset = code_page_offset(pc);
    if (offset < bus_page_size) [[likely]] return execute_first_byte_at(code_page.bytes[offset], pc);
    return execute_first_byte_at(read_code_byte_elsewhere(pc), pc);
}

// The same with the status text emptied and the steps cleared first, for a
// caller that looks at them after every instruction.
inline uint32_t execute_ticked_instruction_at(uint32_t pc) {
    status_text[0] = '\0';
    clear_steps();
    return run_ticked_instruction_at(pc);
}

inline void execute_ticked_instruction() { execute_ticked_instruction_at(cpu.pc); }

// One instruction with its tick, unless a profile keeps its own clock.
inline void execute_instruction() {
    if (!profile_hooks.owns_clock) scanline_tick();
    execute_ticked_instruction();
}

// "> PC=%06lX | NOT EMULATED = %02X": PC back to the first byte, gate closed.
void report_not_emulated();
// A first byte that is not emulated: its report, then PC.
uint32_t not_emulated_first_byte(uint32_t pc, size_t first_byte);
// "> PC=%06lX | NOT EMULATED = %02X %02X" with the operation byte, from a
// group executor: PC is past the operation byte, the report (and a profile
// that executes the instruction instead) takes it back onto that byte.
void report_not_emulated_op();
// A row of an operation byte a group does not emulate: its report
// (report_not_emulated_op), as a call the row ends in, which returns PC.
uint32_t not_emulated_row();

// Runs the first-byte instruction in decode.first_byte (PC on that byte).
uint32_t execute_first_byte_instruction(uint32_t pc, size_t first_byte);
// 61-6F: JR cc,d and 71-7F: JRL cc,dd, entered from the table directly,
// with those first bytes alone.
uint32_t execute_jump_relative(uint32_t pc, size_t first_byte);
uint32_t execute_jump_relative_long(uint32_t pc, size_t first_byte);

// Group executors, entered with the operation byte `op`, which the form has
// read, and PC past it. The byte comes as a full-width word (0-FF), as the
// form's read of it leaves it: the executor's jump through its table takes
// it as it is, with no widening of its own. The bytes an instruction has
// after its operation byte are read by the next* reads below, each leaving
// PC past the bytes it read: PC is then on the next instruction when the
// row is done, and no row needs a step of PC of its own. The memory
// executors also get the decoded address (decode.effective_address) in a
// register, for a row's first access: it is not read back from memory the
// form has just stored it to. It comes first, in the register in which the
// bus accesses and the rows' helpers take their address, so that the
// executor's entry copies neither argument. The memory forms have applied
// the (-R) step already and apply the (R+) step when the executor returns.
uint32_t execute_byte_register_group(size_t op);
uint32_t execute_word_register_group(size_t op);
uint32_t execute_long_register_group(size_t op);
// The register forms C8-CF, D8-DF, E8-EF, each run by its group
// (cpu/register_form.h).
uint32_t execute_byte_register_form(uint32_t pc, size_t first_byte);
uint32_t execute_word_register_form(uint32_t pc, size_t first_byte);
uint32_t execute_long_register_form(uint32_t pc, size_t first_byte);
uint32_t execute_byte_source_memory_group(uint32_t address, size_t op);
uint32_t execute_word_source_memory_group(uint32_t address, size_t op);
uint32_t execute_long_source_memory_group(uint32_t address, size_t op);
uint32_t execute_destination_memory_group(uint32_t address, size_t op);

inline uint8_t next8() {
    uint8_t v = read_code_byte(cpu.pc);
    cpu.pc += 1;
    return v;
}

inline uint16_t next16() {
    uint16_t v = read_code16(cpu.pc);
    cpu.pc += 2;
    return v;
}

inline uint32_t next32() {
    uint32_t v = read_code32(cpu.pc);
    cpu.pc += 4;
    return v;
}
