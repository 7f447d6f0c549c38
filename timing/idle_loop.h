// The idle-loop skip of the plain pass. Programs spend most of a frame in a
// short loop that waits for a byte the vertical-blank handler or the raster
// changes. An iteration that comes back to its first instruction with every
// register as it was, having changed no byte of memory (it may store what a
// byte holds already, as a call does with its return address, but not into
// the clocked pages, whose bytes the clock changes under it) and read
// nothing that may change by itself, is a fixed point: each further
// iteration does exactly
// the same, until the clock changes a byte it reads, which happens at a
// line advance at the earliest, and never if the loop reads none of the
// clocked pages. The watch finds such an iteration and moves the clock over
// the repetitions that follow in one step, advancing (and drawing) the
// lines they span at their ticks as the instructions would have, so that
// every output stays the same.
#pragma once

#include <cstdint>

#include "core/machine.h"

struct IdleLoopWatch {
    uint32_t pc;           // the instruction the watch waits to come back to
    uint32_t tick;         // tick_counter when the program was there
    BusCounts counts;      // bus_counts then
    bool registers_kept;   // registers holds the registers of that moment
    CpuState registers;
    uint32_t looks_left;   // instruction ends the watch still looks at, this one too; 1 at rest
};

// The frame loop's plain pass runs its instructions without looking at
// them, and now and then looks at every instruction end for a while, to
// keep the cost of the watch off the instructions of a program that is not
// idle: it rests `idle_rest_ticks`, then looks at `idle_look_ends` ends in a
// row (or more, while the loop it found keeps repeating). A loop is found
// only when one whole iteration falls inside the looks, so their number
// bounds the loops the watch sees: 16 ends take in the waits of compiled
// code, which pass the value they wait on through stack slots in a dozen
// instructions or so.
constexpr uint32_t idle_rest_ticks = 128;
constexpr uint32_t idle_look_ends = 16;

// The pc of a watch at rest, which no instruction has: PC is 24 bits wide
// wherever the program puts it.
constexpr uint32_t no_watched_pc = UINT32_MAX;

// Ticks the plain passes have moved the clock over without running their
// instructions, since the start of the process; for measurements and tests.
extern uint64_t idle_ticks_moved;

// Sets up the watch of a pass; returns the ticks until the first look.
uint32_t start_watch(IdleLoopWatch& watch);

// Called at an instruction end of the plain pass that the watch asked to
// look at, when the frame loop has done that end's work, with the ticks
// left before the pass's bound. Watches the instruction at PC, or, when PC
// is back at the watched one after a fixed-point iteration, repeats that
// iteration as often as it can without reaching an instruction end the
// frame loop acts on (line 151, the entry to line 0) or the bound.
// Returns the ticks until the next look, at most those left and at most
// idle_rest_ticks (the frame loop relies on a look lying that near).
//
// Most looks find PC away from the watched instruction with further ends
// left to look at, and only count down; that part is inline in the frame
// loop, which passes PC (cpu.pc) from the register it keeps it in, and the
// rest of the watch (idle_loop.cpp) is a call. A look away from the watched
// instruction counts itself before the call, one at it is counted by the
// call: the count of a watch at rest runs out at its first look.
uint32_t look_further_for_idle_loop(IdleLoopWatch& watch, uint32_t ticks_left);
inline uint32_t look_for_idle_loop(IdleLoopWatch& watch, uint32_t pc, uint32_t ticks_left) {
    if (pc != watch.pc && --watch.looks_left != 0) return 1;
    return look_further_for_idle_loop(watch, ticks_left);
}
