// Placeholder until this group is implemented: every operation byte is
// reported as not emulated.
#include "core/machine.h"
#include "cpu/cpu.h"

void execute_destination_memory_group() {
    apply_predecrement();
    decode.op_byte = mem_read8(cpu.pc);
    report_not_emulated_op();
    apply_postincrement();
}
