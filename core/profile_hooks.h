// The switch points through which an optional hardware profile takes over
// parts of the machine. Every entry is null in the default profile, whose
// path then runs exactly as without them: each switch point is one test of
// a pointer or flag, taken per frame, per instruction or only on a cold
// path. The bus has its own: a profile routes pages through bus_read_slow
// and bus_write_slow (core/machine.h).
#pragma once

#include <cstdint>

struct ProfileHooks {
    // Per frame: replaces run_frame, and makes compose_frame and
    // convert_frame no-ops (the profile composes and converts each line).
    void (*run_frame)();
    // Cold paths. An instruction the core does not execute: true when the
    // profile ran it (PC then on the next instruction). `at_operation_byte`
    // tells a group's operation byte (PC on it) from a first byte or an
    // addressing byte. A BIOS service by its selector (vector number times
    // 4), before the core's own: true when the profile served it.
    bool (*execute_unknown)(bool at_operation_byte);
    bool (*bios_service)(uint8_t selector);
    // LDC cr,r: the control register code and the value of the r operand
    // (1, 2 or 4 bytes).
    void (*load_control)(uint8_t code, uint32_t value, unsigned size);
    // After start_cartridge has set up the start state.
    void (*start)();
    // True while the profile's own clock runs, which its run_frame drives:
    // execute_instruction then leaves the instruction-counting scanline
    // clock alone. The frame driver's loop, which such a profile replaces,
    // ticks it without a look at this flag.
    bool owns_clock;
};

extern ProfileHooks profile_hooks;
