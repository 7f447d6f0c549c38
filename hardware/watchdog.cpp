/*
 * Counts master clocks up to a limit, in state shared through full_hardware. The clear code
 * restarts the count; reaching the limit records the frame and stops the counting.
 */
#include "hardware/watchdog.h"

#include "core/machine.h"
#include "hardware/machine.h"
#include "timing/timing.h"

constexpr uint8_t watchdog_enable_bit = 0x80;

static WatchdogState& state() { return full_hardware.watchdog; }

void reset_watchdog() {
    state() = {};
    low_memory[watchdog_mode_register] = watchdog_enable_bit;
}

void write_watchdog_register(uint32_t address, uint8_t value) {
    low_memory[address] = value;
    if (address == watchdog_mode_register) {
        if (value & watchdog_enable_bit) state().disabled = false;
        return;
    }
    if (value == watchdog_clear_code) restart_watchdog();
    // Disabling takes two writes, the mode with bit 7 clear and then this code; clearing the bit
    // alone leaves the count running.
    if (value == watchdog_disable_code && !(low_memory[watchdog_mode_register] & watchdog_enable_bit))
        state().disabled = true;
}

void advance_watchdog(uint32_t clocks) {
    if (state().disabled || state().ran_out) return;
    state().elapsed += clocks;
    if (state().elapsed < watchdog_timeout_clocks) return;
    state().ran_out = true;
    state().ran_out_frame = frame_counter;
}

void restart_watchdog() { state().elapsed = 0; }
