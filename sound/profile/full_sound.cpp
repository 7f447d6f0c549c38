#include "sound/profile/full_sound.h"

#include "core/machine.h"
#include "hardware/interrupts.h"
#include "hardware/io.h"
#include "hardware/machine.h"
#include "hardware/timers.h"
#include "sound/sound.h"

namespace {

constexpr uint64_t clocks_per_tstate = 2;   // 6.144 MHz master clock, 3.072 MHz sound clock

constexpr uint8_t sound_write_registers[] = {
    psg_noise_register, psg_tone_register, dac_left_register, dac_right_register,
    z80_control_register, sound_output_register, z80_nmi_register, mailbox_register,
};

// The registers also keep the value written, as memory would, so a program
// reading one back sees its own write.
void write_sound_register(uint32_t address, uint8_t value) {
    low_memory[address] = value;
    sound_io_write(static_cast<uint8_t>(address), value, full_sound_time());
}

uint8_t read_mailbox(uint32_t) { return sound_mailbox_read(full_sound_time()); }

// Each change of the flip-flop is one interrupt request: with the control
// value the drivers write (0xB0), it changes on every timer-3 match.
void timer3_flip_flop_changed(bool) { sound_timer3_pulse(full_sound_time()); }

void raise_main_interrupt() { raise_interrupt(int_z80); }

}  // namespace

uint64_t full_sound_time() { return full_hardware.clock.clocks / clocks_per_tstate; }

void install_full_sound() {
    sound_init();
    for (uint8_t address : sound_write_registers) register_io_write(address, write_sound_register);
    register_io_read(mailbox_register, read_mailbox);
    flip_flop3_changed = timer3_flip_flop_changed;
    z80_main_interrupt_hook = raise_main_interrupt;
}

void remove_full_sound() {
    flip_flop3_changed = nullptr;
    z80_main_interrupt_hook = nullptr;
    sound_release();
}

void reset_full_sound() { sound_reset(); }

void full_sound_line() { sound_advance(full_sound_time()); }
