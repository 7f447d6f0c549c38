// Placeholder until the frame driver is implemented.
#include "cpu/cpu.h"
#include "timing/timing.h"

uint32_t frame_counter = 0;

void run_frame() {
    for (unsigned i = 0; i < 2 * ticks_per_line * lines_per_frame; ++i) execute_instruction();
    ++frame_counter;
}
