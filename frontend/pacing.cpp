// The pacer: emulated ticks against wall time.
#include "frontend/pacing.h"

#include <numeric>

#include "timing/timing.h"

namespace {

// ns per tick = 1e9 * cycles_per_line / (console_clock_hz * ticks_per_line),
// reduced so that the product below stays in 64 bits.
constexpr uint64_t time_numerator = 1'000'000'000 * cycles_per_line;
constexpr uint64_t time_denominator = console_clock_hz * ticks_per_line;
constexpr uint64_t common = std::gcd(time_numerator, time_denominator);

}  // namespace

Ticks console_time(uint64_t ticks) {
    return Ticks(static_cast<int64_t>(ticks * (time_numerator / common) /
                                      (time_denominator / common)));
}

void pacer_restart(Pacer& pacer, Ticks now, uint32_t tick_counter) {
    pacer = {now, 0, tick_counter, pacer.speed};
}

Ticks pacer_deadline(Pacer& pacer, Ticks now, uint32_t tick_counter) {
    pacer.ticks += static_cast<uint32_t>(tick_counter - pacer.last_counter);
    pacer.last_counter = tick_counter;
    Ticks due = pacer.origin + console_time(pacer.ticks) / pacer.speed;
    if (now - due > max_pacing_lag) {
        pacer_restart(pacer, now, tick_counter);
        return now;
    }
    return due;
}
