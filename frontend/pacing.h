// Pacing the emulation to the console's own speed: the console runs at
// 6.144 MHz with 515 cycles a line, and the scanline clock ticks 16 times a
// line, so a frame of 3,168 ticks lasts 16.6 ms (about 60.25 frames a
// second).
#pragma once

#include <cstdint>

#include "platform/platform.h"

constexpr uint64_t console_clock_hz = 6'144'000;
constexpr uint64_t cycles_per_line = 515;
// Further behind than this, the pacer gives up catching up and starts anew.
constexpr Ticks max_pacing_lag = std::chrono::milliseconds(100);

// Wall time of a number of scanline ticks.
Ticks console_time(uint64_t ticks);

struct Pacer {
    Ticks origin{0};
    uint64_t ticks = 0;          // run since origin
    uint32_t last_counter = 0;   // tick_counter when last looked at
    unsigned speed = 1;          // times the console's speed
};

// Starts counting anew at the same speed.
void pacer_restart(Pacer& pacer, Ticks now, uint32_t tick_counter);
// Counts the ticks run since the last call (tick_counter wraps) and returns
// when they are due; a pacer too far behind restarts at now.
Ticks pacer_deadline(Pacer& pacer, Ticks now, uint32_t tick_counter);
