// The four 8-bit timers: each counts a prescaler output, the HBlank pulse
// (timer 0) or the matches of its partner (timers 1 and 3), raises its
// interrupt when the count reaches its compare register, and restarts.
// Timers 0 and 1 (and 2 and 3) also join into one 16-bit timer.
#pragma once

#include <cstdint>

constexpr uint32_t timer_run_register = 0x20;    // TRUN: bits 0-3 timers, bit 7 prescaler
constexpr uint32_t timer0_compare = 0x22;         // TREG0; TREG1 at 0x23
constexpr uint32_t timer01_mode_register = 0x24;  // T01MOD
constexpr uint32_t flip_flop_control = 0x25;      // TFFCR
constexpr uint32_t timer2_compare = 0x26;         // TREG2; TREG3 at 0x27
constexpr uint32_t timer23_mode_register = 0x28;  // T23MOD

// The prescaler's finest output T1, in master clocks (6.144 MHz) per count:
// 48 kHz. The sound library on the shared cartridges sets timer 2 to T1 with
// TREG2 = 6 for its 8 kHz sample rate (48000 / 6 = 8000), and every sample
// rate the homebrew kit uses (8, 16, 24 kHz) divides 48 kHz; the other
// reading, 768 kHz, would play those samples 16 times too fast. The
// prescaler runs from the master clock, whatever the clock gear.
constexpr uint32_t t1_period_clocks = 128;
constexpr uint32_t t4_period_clocks = 4 * t1_period_clocks;
constexpr uint32_t t16_period_clocks = 16 * t1_period_clocks;
constexpr uint32_t t256_period_clocks = 256 * t1_period_clocks;

struct TimerState {
    uint8_t counter[4];
    uint16_t counter16[2];    // timers 0+1 and 2+3 in 16-bit mode
    uint32_t prescaler;       // master clocks, modulo the T256 period
    bool flip_flop1;
    bool flip_flop3;
};

void reset_timers();
// Program writes to TRUN, the mode registers and TFFCR (the compare
// registers are read straight from memory).
void write_timer_register(uint32_t address, uint8_t value);
// Time passes on the prescaler.
void advance_timers(uint32_t clocks);
// One HBlank pulse on timer 0's input.
void pulse_timer0_input();

// Called on every change of flip-flop 3, whose output reaches the sound
// processor; null when nothing listens.
extern void (*flip_flop3_changed)(bool level);
