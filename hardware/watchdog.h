// The watchdog: a countdown the program restarts by writing 0x4E to WDCR.
// When it runs out the console would restart; since the profile's timing is
// an estimate, it only records that it ran out, once.
#pragma once

#include <cstdint>

constexpr uint32_t watchdog_mode_register = 0x6E;     // WDMOD: bit 7 enables
constexpr uint32_t watchdog_control_register = 0x6F;  // WDCR
constexpr uint8_t watchdog_clear_code = 0x4E;
constexpr uint8_t watchdog_disable_code = 0xB1;       // with WDMOD bit 7 clear
// Master clocks until it runs out: 2^21 (341 ms). The timeout-select bits
// are not documented; games clear it at least every 100 ms, so the longest
// of the usual choices avoids reporting programs that work on the console.
// An estimate.
constexpr uint32_t watchdog_timeout_clocks = 1u << 21;

struct WatchdogState {
    uint32_t elapsed;     // master clocks since the last clear
    bool disabled;
    bool ran_out;         // reported once
    uint32_t ran_out_frame;
};

void reset_watchdog();
void write_watchdog_register(uint32_t address, uint8_t value);
void advance_watchdog(uint32_t clocks);
void restart_watchdog();
