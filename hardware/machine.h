// The full-hardware profile's machine: its clock in CPU states, the frame
// driver that draws and converts each line as it comes, and the state of
// every peripheral, in one block.
#pragma once

#include <cstdint>
#include <string>

#include "hardware/dma.h"
#include "hardware/interrupts.h"
#include "hardware/rtc.h"
#include "hardware/timers.h"
#include "hardware/watchdog.h"

// A line is 515 master clocks, a frame 199 lines (0-151 drawn, 152-198 blank).
constexpr uint32_t clocks_per_line = 515;
constexpr unsigned full_lines_per_frame = 199;
constexpr unsigned first_blank_line = 152;
// The HBlank pulse for line n comes at the start of line n - 1, the one for
// line 0 at the start of the last line; line 151 has none.
constexpr unsigned last_pulse_line = 150;
constexpr unsigned highest_clock_gear = 4;   // 6.144 MHz >> gear

struct ClockState {
    uint32_t line_clocks;   // master clocks into the current line
    uint8_t line;           // 0-198
    uint8_t gear;           // 0-4: a state takes 2 << gear master clocks
    bool gear_back_on_press;   // a joypad press restores gear 0 (the gear call's RC3)
    bool halted;            // HALT: waiting for the next accepted interrupt
    bool frame_done;        // the blank has begun since run_frame started
    uint8_t alternate_flags;   // F' of EX F,F'
    uint64_t states;        // CPU states since the start
    uint64_t clocks;        // master clocks since the start
};

struct FullHardware {
    ClockState clock;
    TimerState timers;
    InterruptState interrupts;
    DmaState dma;
    WatchdogState watchdog;
    RtcAlarm alarm;
};

extern FullHardware full_hardware;

// Installs the profile's switch points, bus routing and I/O handlers, or
// takes them all away again.
void install_full_hardware();
void remove_full_hardware();
// The start state, after the cartridge's start state is set up.
void reset_full_hardware();
// One frame: from where the clock stands to the start of the next blank.
void run_full_frame();
// Lets `clocks` master clocks pass: peripherals, lines, the frame.
void advance_clock(uint32_t clocks);

// What the profile has to tell the user (the watchdog ran out), or empty.
std::string full_hardware_notice();

// The instructions the core leaves to a profile, and its BIOS services.
bool execute_full_instruction(bool at_operation_byte);
bool serve_full_bios(uint8_t selector);
