#include "hardware/timers.h"

#include "core/machine.h"
#include "hardware/interrupts.h"
#include "hardware/machine.h"

void (*flip_flop3_changed)(bool level) = nullptr;

namespace {

constexpr uint8_t prescaler_run_bit = 0x80;
constexpr uint8_t mode_field = 0xC0;   // of T01MOD/T23MOD: 00 two 8-bit timers
constexpr uint8_t mode_16bit = 0x40;

// The clock a timer counts, from the two bits of its mode register field.
enum TimerClock : uint8_t { clock_none, clock_pulse, clock_partner, clock_t1, clock_t4, clock_t16, clock_t256 };

// Even timers: 00 TI0 (timer 0) or nothing (timer 2), 01 T1, 10 T4, 11 T16.
// Odd timers: 00 the even timer's matches, 01 T1, 10 T16, 11 T256.
TimerClock timer_clock(unsigned n) {
    uint8_t mode = low_memory[n < 2 ? timer01_mode_register : timer23_mode_register];
    unsigned field = (n % 2 == 0) ? mode & 3 : (mode >> 2) & 3;
    static constexpr TimerClock even[] = {clock_none, clock_t1, clock_t4, clock_t16};
    static constexpr TimerClock odd[] = {clock_partner, clock_t1, clock_t16, clock_t256};
    if (n == 0 && field == 0) return clock_pulse;
    return (n % 2 == 0) ? even[field] : odd[field];
}

TimerState& state() { return full_hardware.timers; }

bool running(unsigned n) { return (low_memory[timer_run_register] >> n) & 1; }

bool joined(unsigned pair) {
    return (low_memory[pair == 0 ? timer01_mode_register : timer23_mode_register] & mode_field) == mode_16bit;
}

uint8_t compare_register(unsigned n) { return low_memory[n < 2 ? timer0_compare + n : timer2_compare + n - 2]; }

// A compare value of 0 lets the counter run through all 256 counts.
unsigned compare_value(unsigned n) {
    uint8_t v = compare_register(n);
    return v == 0 ? 256 : v;
}

void set_flip_flop3(bool level) {
    if (state().flip_flop3 == level) return;
    state().flip_flop3 = level;
    if (flip_flop3_changed) flip_flop3_changed(level);
}

// TFFCR: per flip-flop, a 2-bit command (00 invert, 01 set, 10 clear), a
// toggle-enable bit and the timer whose matches toggle it (FF1: bit 0, 0 =
// timer 0, 1 = timer 1; FF3: bit 4, 0 = timer 2, 1 = timer 3).
void toggle_flip_flops(unsigned n) {
    uint8_t control = low_memory[flip_flop_control];
    if (n < 2 && (control & 0x02) && ((control & 0x01) != 0) == (n == 1))
        state().flip_flop1 = !state().flip_flop1;
    if (n >= 2 && (control & 0x20) && ((control & 0x10) != 0) == (n == 3)) set_flip_flop3(!state().flip_flop3);
}

void count(unsigned n, uint32_t ticks);

void match(unsigned n) {
    raise_interrupt(static_cast<InterruptSource>(int_timer0 + n));
    toggle_flip_flops(n);
    if (n % 2 == 0 && running(n + 1) && timer_clock(n + 1) == clock_partner) count(n + 1, 1);
}

// In 16-bit mode the even timer's clock drives the pair, compared with the
// odd register as the high byte; a match raises the odd timer's interrupt.
void count_joined(unsigned pair, uint32_t ticks) {
    unsigned even = 2 * pair;
    uint32_t compare = compare_register(even) | uint32_t{compare_register(even + 1)} << 8;
    if (compare == 0) compare = 0x10000;
    uint32_t c = state().counter16[pair] + ticks;
    while (c >= compare) {
        c -= compare;
        raise_interrupt(static_cast<InterruptSource>(int_timer0 + even + 1));
        toggle_flip_flops(even + 1);
    }
    state().counter16[pair] = static_cast<uint16_t>(c);
}

void count(unsigned n, uint32_t ticks) {
    if (n % 2 == 0 && joined(n / 2)) {
        count_joined(n / 2, ticks);
        return;
    }
    unsigned compare = compare_value(n);
    uint32_t c = state().counter[n] + ticks;
    while (c >= compare) {
        c -= compare;
        match(n);
    }
    state().counter[n] = static_cast<uint8_t>(c);
}

uint32_t ticks_between(uint32_t from, uint32_t to, uint32_t period) { return to / period - from / period; }

}  // namespace

void reset_timers() { state() = {}; }

void write_timer_register(uint32_t address, uint8_t value) {
    if (address == timer_run_register) {
        // A stopped timer's counter goes back to 0.
        for (unsigned n = 0; n < 4; ++n)
            if (!((value >> n) & 1)) state().counter[n] = 0;
        if (!(value & 1)) state().counter16[0] = 0;
        if (!(value & 4)) state().counter16[1] = 0;
        if (!(value & prescaler_run_bit)) state().prescaler = 0;
    }
    low_memory[address] = value;
    if (address == flip_flop_control) {
        switch ((value >> 2) & 3) {
        case 0: state().flip_flop1 = !state().flip_flop1; break;
        case 1: state().flip_flop1 = true; break;
        case 2: state().flip_flop1 = false; break;
        default: break;
        }
        switch ((value >> 6) & 3) {
        case 0: set_flip_flop3(!state().flip_flop3); break;
        case 1: set_flip_flop3(true); break;
        case 2: set_flip_flop3(false); break;
        default: break;
        }
    }
}

void advance_timers(uint32_t clocks) {
    if (!(low_memory[timer_run_register] & prescaler_run_bit)) return;
    uint32_t from = state().prescaler;
    uint32_t to = from + clocks;
    state().prescaler = to % t256_period_clocks;
    if (to / t1_period_clocks == from / t1_period_clocks) return;   // no prescaler output moved
    for (unsigned n = 0; n < 4; ++n) {
        if (!running(n) || (n % 2 == 1 && joined(n / 2))) continue;
        uint32_t ticks = 0;
        switch (timer_clock(n)) {
        case clock_t1: ticks = ticks_between(from, to, t1_period_clocks); break;
        case clock_t4: ticks = ticks_between(from, to, t4_period_clocks); break;
        case clock_t16: ticks = ticks_between(from, to, t16_period_clocks); break;
        case clock_t256: ticks = ticks_between(from, to, t256_period_clocks); break;
        default: break;
        }
        if (ticks) count(n, ticks);
    }
}

void pulse_timer0_input() {
    if (running(0) && timer_clock(0) == clock_pulse) count(0, 1);
}
