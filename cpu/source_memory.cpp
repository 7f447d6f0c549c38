/*
 * Writes a wrong instruction's two decoded bytes as status text, then rewinds PC to its start.
 */
#include "cpu/source_memory.h"

void report_wrong_instruction() {
    cpu.pc -= 1;
    write_status_text("PC=%06lX | WRONG INSTRUCTION = %02X %02X", static_cast<unsigned long>(cpu.pc),
                      unsigned(decode.first_byte), unsigned(decode.op_byte));
    cpu.pc = decode.start_pc;
    cpu.interrupts_enabled = false;
}

uint32_t wrong_instruction_row() {
    report_wrong_instruction();
    // Equals decode.start_pc, as the report has rewound PC.
    return cpu.pc;
}
