#include "cpu/source_memory.h"

#include <cstdio>

void report_wrong_instruction() {
    cpu.pc -= 1;
    std::snprintf(status_text, status_text_size, "PC=%06lX | WRONG INSTRUCTION = %02X %02X",
                  static_cast<unsigned long>(cpu.pc), unsigned(decode.first_byte), unsigned(decode.op_byte));
    cpu.pc = decode.start_pc;
    cpu.interrupts_enabled = false;
}
