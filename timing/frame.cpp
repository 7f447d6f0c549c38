// Placeholder until the frame driver is implemented.
#include "cpu/cpu.h"
#include "timing/timing.h"

uint32_t frame_counter = 0;
void (*before_instruction_hook)() = nullptr;
void (*after_step_hook)() = nullptr;

void run_frame() {
    for (unsigned i = 0; i < 2 * ticks_per_line * lines_per_frame; ++i) {
        if (before_instruction_hook) before_instruction_hook();
        execute_instruction();
        if (after_step_hook) after_step_hook();
    }
    ++frame_counter;
}
