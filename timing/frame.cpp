// The frame driver: runs instructions until enough instruction ends have
// passed at the vertical-blank line, delivering the vertical-blank interrupt
// at the first of them in a frame and clearing the priority buffer while the
// raster is at line 0.
#include <algorithm>

#include "bios/bios.h"
#include "core/machine.h"
#include "cpu/cpu.h"
#include "timing/timing.h"
#include "video/video.h"

uint32_t frame_counter = 0;
void (*before_instruction_hook)() = nullptr;
void (*after_step_hook)() = nullptr;

// 2^(frame_skip - 1) line-151 instruction ends make one call; 0 or less
// means one. The exponent is capped so that the shift stays defined.
static uint64_t ends_per_call() {
    if (settings.frame_skip <= 1) return 1;
    return uint64_t{1} << std::min(settings.frame_skip - 1, 63);
}

// The handler returns with RETI, which pops PC, then SR. SR itself stays as
// it is: the interrupt mask and bank do not change at delivery.
static void deliver_vertical_blank() {
    cpu.interrupts_enabled = false;
    uint32_t vector = uint32_t{mem_read8(vbl_vector_address + 2)} << 16 |
                      uint32_t{mem_read8(vbl_vector_address + 1)} << 8 | mem_read8(vbl_vector_address);
    bios_call(vector);
    push16(cpu.sr);
    push32(cpu.pc);
    cpu.pc = vector;
}

void run_frame() {
    uint64_t needed = ends_per_call();
    uint64_t passes = 0;
    bool done = false;
    while (!done) {
        if (before_instruction_hook) before_instruction_hook();
        execute_instruction();
        // A value the program writes to this I/O byte is gone before its next instruction.
        low_memory[cleared_io_byte] = 0;
        uint8_t line = low_memory[raster_register];
        if (line == 0) {
            clear_priority_buffer();
        } else if (line == vblank_line) {
            if (cpu.interrupts_enabled) deliver_vertical_blank();
            done = ++passes >= needed;
        }
        if (after_step_hook) after_step_hook();
    }
    ++frame_counter;
}
