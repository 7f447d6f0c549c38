// The sound system inside the full-hardware profile: the main CPU's sound
// registers on the profile's I/O page, timer 3's flip-flop as the Z80's
// maskable interrupt, the Z80's interrupt to the main CPU (INT5), and the
// Z80 and the chip run up to the profile's clock at the start of every line.
// Built with the profile, which calls these as it installs, removes, resets
// and clocks its machine.
#pragma once

#include <cstdint>

void install_full_sound();
void remove_full_sound();
// The sound system's start state, with the profile's clock at 0.
void reset_full_sound();
// At the start of each line.
void full_sound_line();
// The profile's clock in sound-clock T-states: two master clocks each.
uint64_t full_sound_time();
