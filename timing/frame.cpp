// The frame driver: runs instructions until enough instruction ends have
// passed at the vertical-blank line, delivering the vertical-blank interrupt
// at the first of them in a frame and clearing the priority buffer while the
// raster is at line 0. A pass that does not get there within its tick bound
// ends on the bound.
#include <algorithm>

#include "bios/bios.h"
#include "core/machine.h"
#include "core/profile_hooks.h"
#include "cpu/cpu.h"
#include "timing/idle_loop.h"
#include "timing/timing.h"
#include "video/video.h"

uint32_t frame_counter = 0;
void (*before_instruction_hook)() = nullptr;
void (*after_step_hook)() = nullptr;

// 2^(frame_skip - 1) line-151 instruction ends make one call; 0 or less
// means one. The exponent is capped so that the shift stays defined.
uint64_t ends_per_call() {
    if (settings.frame_skip <= 1) return 1;
    return uint64_t{1} << std::min(settings.frame_skip - 1, 63);
}

// For a program that ends an instruction on line 151 in every frame, a pass
// of N line-151 ends lasts N frames at most (with one-tick instructions the
// line holds 16 ends, so usually far fewer). A program can keep the raster
// away from 151 (the register is plain memory) or have every instruction end
// miss the line; its pass ends on a bound of this many frames per needed end
// instead, which a program that reaches line 151 at least once in that many
// frames never hits, so that the caller always gets control back.
constexpr uint64_t pass_bound_frames_per_end = 4;

// In ticks of the scanline clock, capped to what its 32-bit counter can
// measure; only frame skips far above the one the system runs with reach
// the cap.
static uint32_t pass_tick_bound(uint64_t ends) {
    constexpr uint64_t bound_ticks_per_end = pass_bound_frames_per_end * ticks_per_line * lines_per_frame;
    return static_cast<uint32_t>(std::min(ends, uint64_t{UINT32_MAX} / bound_ticks_per_end) * bound_ticks_per_end);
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

// Whether the clock has reached `tick`, when the two lie less than 2^31
// ticks apart (either way): the difference then tells before from after
// across the counter's wrap.
static bool reached(uint32_t tick) { return tick_counter - tick < uint32_t{1} << 31; }

uint32_t frame_look_tick = 0;
bool frame_look_asked = false;

// One pass of the loop. The plain instantiation runs when nobody watches,
// with no hook tests per instruction; the watched one calls the hooks that
// are set, looking each up afresh, since a hook may clear itself or the
// other (the debugger detaches from inside its stop).
//
// The watched pass does the work of an instruction end at every end: the
// 0x00BC clear, the raster line's work (below) and the test of the bound.
// The plain pass does it only at the ends it looks at, those from
// frame_look_tick on (timing/timing.h). The looks of its idle-loop watch
// (below), which lie at the bound at the latest, test the bound. The ends
// asked for also clear the 0x00BC byte, do the raster line's work and
// empty the status text: the first end of a pass, for whatever was changed
// between passes; each end at which something has changed the raster line,
// written the 0x00BC byte or written a status text since the last look; and
// the end after a look that finds the raster on line 0 or 151 or a status
// text written. Any other end follows one that had no work, with the
// raster on the same line, the 0x00BC byte still 0 and no status text
// written, and so has no work either.
//
// The status text: an instruction run on its own empties it at its start,
// and so after each instruction end it holds that instruction's report, if
// it wrote one, or nothing. The plain pass empties it at the first end it
// looks at that follows no write of one (any later end until the next
// write finds it empty already); nothing reads it inside the pass.
//
// The plain pass clears the priority buffer once per stay on line 0 rather
// than at each of its instruction ends: inside a plain pass only the clock's
// line drawing writes the buffer, and it draws only when the raster
// advances, so until tick_counter / ticks_per_line changes a further clear
// finds every byte already 0. The watched pass clears at every end, since a
// hook may compose a picture (which draws sprites into the buffer) between
// two of them.
//
// Nor does the plain pass write the zeros of a clear at once: the line
// drawing after it rewrites each row it reaches whole (all 256 bytes) and
// reads only the row it is drawing, so a row's zeros are needed only if no
// drawing reaches the row before the pass ends. The pass defers the clear
// and at its end zeroes just the rows not drawn since (after a whole frame
// rows 151-255; row 151 is drawn only when the raster leaves it, after the
// end), leaving every byte as the immediate clear would.
//
// The plain pass also moves the clock over the repetitions of an idle loop
// (timing/idle_loop.h); the watched one runs every instruction, since its
// hooks see each of them.
template <bool watched>
static PassEnd run_pass() {
    uint64_t needed = ends_per_call();
    uint32_t bound = pass_tick_bound(needed);
    uint32_t start_tick = tick_counter;
    uint64_t passes = 0;
    bool cleared = false;
    uint32_t cleared_in_line = 0;
    PassEnd end = PassEnd::vertical_blank;
    bool done = false;
    // The tick at which the plain pass next looks for an idle loop or, at
    // the latest, at its bound. The watched pass tests the elapsed ticks
    // against the bound, which may lie up to 2^32 ticks ahead. The plain
    // pass's look lies at most idle_rest_ticks ahead, and an instruction
    // runs past it by far fewer than 2^31 ticks, so reached() tells when it
    // has come.
    IdleLoopWatch idle;
    uint32_t idle_look_tick = 0;
    if constexpr (!watched) {
        idle_look_tick = start_tick + std::min(bound, start_watch(idle));
        status_text_written = false;
        look_at_instruction_end();
    }
    // cpu.pc, kept in a register from one instruction to the next; read
    // again after whatever else may set it (the vertical-blank delivery and
    // the hooks).
    uint32_t pc = cpu.pc;
    // The work of an instruction end on line 0 and on line 151; returns the
    // line it found.
    auto act_on_raster_line = [&] {
        uint8_t line = low_memory_bytes[raster_register];
        if (line == 0) {
            uint32_t line_advances = tick_counter / ticks_per_line;
            if (watched || !cleared || cleared_in_line != line_advances) {
                if constexpr (watched) {
                    clear_priority_buffer();
                } else {
                    defer_priority_clear();
                }
                cleared = true;
                cleared_in_line = line_advances;
            }
        } else if (line == vblank_line) {
            if (cpu.interrupts_enabled) {
                deliver_vertical_blank();
                pc = cpu.pc;
            }
            done = ++passes >= needed;
        }
        return line;
    };
    // The look of the plain pass's idle-loop watch, which also ends the
    // pass on its bound.
    auto watch_look = [&] {
        uint32_t elapsed = tick_counter - start_tick;
        if (elapsed >= bound) {
            end = PassEnd::tick_bound;
            done = true;
        } else {
            // The repetitions the watch moves the clock over leave the
            // raster short of line 0 and line 151. The next look counts
            // from the clock after them.
            uint32_t ticks = look_for_idle_loop(idle, pc, bound - elapsed);
            idle_look_tick = tick_counter + ticks;
        }
    };
    while (!done) {
        if constexpr (watched) {
            if (before_instruction_hook) {
                before_instruction_hook();
                pc = cpu.pc;
            }
        }
        // The frame driver runs the default profile's clock: a profile with
        // a clock of its own replaces run_frame.
        scanline_tick();
        // A pass runs only with the memory allocated, so low_memory is
        // low_memory_bytes.
        if constexpr (watched) {
            pc = execute_ticked_instruction_at(pc);
            // A value the program writes to this I/O byte is gone before its next instruction.
            low_memory_bytes[cleared_io_byte] = 0;
            act_on_raster_line();
            if (!done && tick_counter - start_tick >= bound) {
                end = PassEnd::tick_bound;
                done = true;
            }
            if (after_step_hook) {
                after_step_hook();
                pc = cpu.pc;
            }
        } else {
            pc = run_ticked_instruction_at(pc);
            if (reached(frame_look_tick)) [[unlikely]] {
                if (!frame_look_asked) [[likely]] {
                    // Without an ask, the look is the watch's.
                    watch_look();
                    frame_look_tick = idle_look_tick;
                } else {
                    frame_look_asked = false;
                    low_memory_bytes[cleared_io_byte] = 0;
                    if (!status_text_written) status_text[0] = '\0';
                    // The line before a delivery: one there is on line 151,
                    // and so looks again anyway.
                    uint8_t line = act_on_raster_line();
                    bool look_again = status_text_written || line == 0 || line == vblank_line;
                    status_text_written = false;
                    if (!done && reached(idle_look_tick)) watch_look();
                    if (look_again)
                        look_at_instruction_end();
                    else
                        frame_look_tick = idle_look_tick;
                }
            }
        }
    }
    if constexpr (!watched) {
        finish_priority_clear();
        if (!sets_steps(decode.first_byte)) clear_steps();
    }
    ++frame_counter;
    return end;
}

// The hooks are read once per pass: they are set from outside only between
// passes, while the emulation thread waits at its gate. The line cache
// serves plain passes only: inside one, nothing but the bus and the BIOS
// writes memory, and both tell the cache; a hook could write the maps
// directly. Writers of the maps and tiles between passes are found by
// start_line_cache_pass; the writers of the picture and priorities (the
// sprites and window fill, a restored snapshot) clear the marks of the rows
// they write, so that the cache writes those rows back (video/video.h).
PassEnd run_frame() {
    if (profile_hooks.run_frame) {
        profile_hooks.run_frame();
        ++frame_counter;
        return PassEnd::vertical_blank;   // the profile's clock always reaches the blank
    }
    bool watched = before_instruction_hook || after_step_hook;
    start_line_cache_pass(watched);
    PassEnd end = watched ? run_pass<true>() : run_pass<false>();
    line_cache_enabled = false;
    return end;
}
