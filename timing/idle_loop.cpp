// The idle-loop watch: finding a fixed-point iteration and moving the clock
// over its repetitions.
#include "timing/idle_loop.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "timing/timing.h"

// The registers up to the vertical-blank gate, without the padding after it
// (the fields leave no gap between them).
constexpr size_t register_bytes = offsetof(CpuState, interrupts_enabled) + sizeof(bool);

uint64_t idle_ticks_moved = 0;

static void watch_from_here(IdleLoopWatch& watch) {
    watch.pc = cpu.pc;
    watch.tick = tick_counter;
    watch.counts = bus_counts;
    watch.registers_kept = true;
    watch.registers = cpu;
}

uint32_t start_watch(IdleLoopWatch& watch) {
    watch.pc = no_watched_pc;
    watch.looks_left = 1;
    return idle_rest_ticks;
}

// Ticks from now to the first tick the repetitions must leave to the
// instructions: the next line advance, or, for a loop that reads no clocked
// page, the advance that enters line 0 or line 151 (the frame loop clears
// the priority buffer at the first instruction end on line 0 and counts the
// ends on line 151). The raster byte may hold any value a program wrote;
// the advance takes it to (line + 1) % lines_per_frame.
static uint32_t ticks_to_the_instructions(bool reads_clocked_pages) {
    uint32_t ticks = ticks_per_line - tick_counter % ticks_per_line;
    if (reads_clocked_pages) return ticks;
    // The line the next advance enters, then the lines up to the first of
    // 0 and 151 after it, counting on from there: up to 151 from a line
    // below it, up to 198 (line 0) from one above it.
    unsigned line = (low_memory[raster_register] + 1u) % lines_per_frame;
    unsigned further = line == 0 ? 0 : line <= vblank_line ? vblank_line - line : lines_per_frame - line;
    return ticks + further * ticks_per_line;
}

// Advances the clock by `ticks` and the raster over the lines they span, as
// the repeated instructions would have: the program reads none of what an
// advance changes, so it cannot matter that the advances fall between two
// of them, nor that they are made together (an advance reads no tick).
// They lie at the next multiple of ticks_per_line and every ticks_per_line
// after it up to the last tick moved over, so their number is known before
// the first.
static void move_clock(uint32_t ticks) {
    uint32_t to_line = ticks_per_line - tick_counter % ticks_per_line;
    if (ticks >= to_line) advance_lines((ticks - to_line) / ticks_per_line + 1);
    tick_counter += ticks;
    idle_ticks_moved += ticks;
}

// At a return to the watched instruction: true when the stretch since the
// watch was set is a fixed point; the clock has then moved over as many
// repetitions as it may. Else the watch is set afresh here, or, after a
// stretch that changed memory, rests.
static bool revisit(IdleLoopWatch& watch, uint32_t ticks_left) {
    uint32_t period = tick_counter - watch.tick;
    bool memory_kept = bus_counts.changes == watch.counts.changes;
    bool clocked_reads = bus_counts.clocked_reads != watch.counts.clocked_reads;
    // An iteration that spanned a line advance says nothing of the next one
    // if it may have read a byte the advance changed.
    bool one_line = watch.tick / ticks_per_line == tick_counter / ticks_per_line;
    bool fixed_point = period > 0 && watch.registers_kept && memory_kept && (one_line || !clocked_reads) &&
                       bus_counts.volatile_reads == watch.counts.volatile_reads &&
                       std::memcmp(&watch.registers, &cpu, register_bytes) == 0;
    if (fixed_point && low_memory[raster_register] != vblank_line) {
        uint32_t limit = std::min(ticks_to_the_instructions(clocked_reads), ticks_left);
        move_clock((limit - 1) / period * period);
        watch.tick = tick_counter;
        return true;
    }
    // A stretch that changed memory is rarely followed by a fixed point at
    // the same instruction (and a loop that changes it on each iteration
    // never is one).
    if (memory_kept)
        watch_from_here(watch);
    else
        watch.pc = no_watched_pc;
    return false;
}

uint32_t look_further_for_idle_loop(IdleLoopWatch& watch, uint32_t ticks_left) {
    if (watch.pc == no_watched_pc) {
        watch_from_here(watch);
        watch.looks_left = idle_look_ends;
        return 1;
    }
    if (cpu.pc == watch.pc) {
        uint32_t before = tick_counter;
        if (revisit(watch, ticks_left)) watch.looks_left = idle_look_ends;
        ticks_left -= tick_counter - before;
        --watch.looks_left;
    }
    if (watch.pc == no_watched_pc || watch.looks_left == 0) {
        watch.pc = no_watched_pc;
        watch.looks_left = 1;
        return std::min(idle_rest_ticks, ticks_left);
    }
    return 1;
}
