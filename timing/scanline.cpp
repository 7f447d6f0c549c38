// Placeholder until the scanline clock is implemented.
#include "timing/timing.h"

uint32_t tick_counter = 0;

void scanline_tick() { ++tick_counter; }
