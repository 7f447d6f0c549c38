// The full-hardware profile's state as a snapshot section: the clock, the
// timers, the interrupt controller, the micro-DMA channels, the watchdog and
// the alarm, with the model the snapshot was taken in. A snapshot of one
// model is refused by the other; a file from before this section restores
// the profile's start state.
#pragma once

#include <cstddef>

#include "snapshot/state_io.h"

size_t hardware_section_length();
void save_hardware_section(StateWriter& w);
const char* check_hardware_section(StateReader r);
void load_hardware_section(StateReader& r);
void hardware_section_absent();
