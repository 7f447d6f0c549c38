// Placeholder until the first-byte instructions are implemented.
#include "cpu/cpu.h"

void execute_first_byte_instruction() { report_not_emulated(); }
