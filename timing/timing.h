// Time in the core is counted in instructions: the scanline clock advances
// the raster every 16 ticks, and the frame driver runs instructions until
// enough line-151 instruction ends have passed.
#pragma once

#include <cstdint>

#include "core/machine.h"
#include "core/profile_hooks.h"

constexpr uint32_t raster_register = 0x8009;       // current line 0-197
constexpr uint32_t video_status_register = 0x8010; // bit 6: in a visible line
constexpr uint32_t plane_order_register = 0x8030;  // bit 7: plane 2 in front
constexpr uint8_t plane2_front_bit = 0x80;
constexpr uint32_t vbl_vector_address = 0x6FCC;    // 24-bit handler address
constexpr uint32_t cleared_io_byte = 0x00BC;       // reads 0 after every instruction
constexpr uint32_t sound_counter_a = 0x70C3;       // advanced once per line
constexpr uint32_t sound_counter_b = 0x70DE;

static_assert(in_clocked_page(raster_register) && in_clocked_page(video_status_register) &&
                  in_clocked_page(sound_counter_a) && in_clocked_page(sound_counter_b),
              "the bus counts reads of every byte the clock changes");

constexpr unsigned ticks_per_line = 16;
constexpr unsigned lines_per_frame = 198;
constexpr unsigned visible_lines = 152;
constexpr unsigned vblank_line = 151;

extern uint32_t tick_counter;
extern uint32_t frame_counter;

// The tick from which on the plain pass of the frame loop looks up from its
// instructions at their ends (timing/frame.cpp). It sets the tick itself
// for the looks of its idle-loop watch; whatever changes what an instruction
// end must act on asks for a look at the end of the instruction running,
// by setting the tick to now and frame_look_asked: the line advance into
// line 0 or line 151, a store into the raster register or the 0x00BC byte,
// a BIOS service, a status text written.
extern uint32_t frame_look_tick;
extern bool frame_look_asked;
inline void look_at_instruction_end() {
    frame_look_tick = tick_counter;
    frame_look_asked = true;
}

// One tick of the clock, inline since every instruction makes one; every
// 16th advances the raster line (and draws it when it is visible). The
// advance into line 0 or line 151 asks for a look at the end of the
// instruction running.
void advance_line();
// `count` advances in a row with no instruction between them (the idle-loop
// watch's, over repetitions that read nothing an advance changes): the
// bytes of `count` advance_line calls.
void advance_lines(uint32_t count);
inline void scanline_tick() {
    if (++tick_counter % ticks_per_line == 0) advance_line();
}

// Each element of a repeated block transfer or compare is a tick of its own.
// A profile that keeps its own clock counts the elements instead and charges
// their time when the instruction is done (and clears the count).
extern uint32_t block_elements;
inline void block_element_tick() {
    if (profile_hooks.owns_clock)
        ++block_elements;
    else
        scanline_tick();
}

// How a pass of run_frame ended: at the line-151 instruction end that
// completed it, or on its tick bound, which only a program that keeps away
// from line 151 reaches.
enum class PassEnd : uint8_t { vertical_blank, tick_bound };
PassEnd run_frame();
// Line-151 instruction ends that one run_frame call waits for: 2^(frame_skip - 1), at least 1.
uint64_t ends_per_call();
// The scroll planes of the line in the raster register, back plane first.
void draw_planes();

// Watchers of the frame driver's loop, used by the headless runner for its
// trace and report: before_instruction_hook runs right before each
// execute_instruction call, after_step_hook after each step (the
// instruction, the 0x00BC clear and a vertical-blank delivery). Null when
// nobody watches. run_frame reads them at the start of each pass: set or
// clear them between passes, or from inside a hook.
extern void (*before_instruction_hook)();
extern void (*after_step_hook)();
