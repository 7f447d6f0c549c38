// The sound system's state as a snapshot section: the chip, the mixer, the
// DACs and switches, the pending Z80 interrupts, the sound clock and the
// Z80's registers. Kept in either hardware model (only the full one runs
// it); a file from before this section restores the sound system's start
// state.
#pragma once

#include <cstddef>

#include "snapshot/state_io.h"

size_t sound_section_length();
void save_sound_section(StateWriter& w);
const char* check_sound_section(StateReader r);
void load_sound_section(StateReader& r);
void sound_section_absent();
