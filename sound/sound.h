// The sound system of the full-hardware machine: the Z80 with its 4 KiB of
// RAM shared with the main CPU, the T6W28 chip, the two DACs and the mixer.
//
// Time is counted in sound-clock T-states (3.072 MHz) from the cartridge
// start; the main CPU's states at full speed tick at the same rate. Each
// entry point that takes a time first runs the Z80 and the chip up to it,
// so the main CPU's writes land between the right Z80 instructions.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sound/mixer.h"
#include "sound/psg.h"

constexpr uint32_t sound_clock_hz = 3072000;

// The main CPU's sound registers in its I/O page.
constexpr uint8_t psg_noise_register = 0xA0;   // straight into the noise port
constexpr uint8_t psg_tone_register = 0xA1;    // straight into the tone port
constexpr uint8_t dac_left_register = 0xA2;
constexpr uint8_t dac_right_register = 0xA3;
constexpr uint8_t z80_control_register = 0xB8;
constexpr uint8_t sound_output_register = 0xB9;
constexpr uint8_t z80_nmi_register = 0xBA;
constexpr uint8_t mailbox_register = 0xBC;      // the Z80 sees it at 0x8000
constexpr uint8_t sound_switch_on = 0x55;       // of 0xB8 and 0xB9
constexpr uint8_t sound_switch_off = 0xAA;
constexpr uint8_t mailbox_reset_value = 0xFE;

// Where the Z80's RAM sits in the main CPU's memory.
constexpr uint32_t z80_ram_base = 0x7000;
constexpr uint32_t z80_ram_size = 0x1000;

struct SoundState {
    PsgState psg;
    MixerState mixer;
    uint8_t dac[sides];
    bool z80_running;       // released from reset by 0xB8
    // 0xB9 switches the whole output, DACs included: programs that drive
    // the DACs themselves hold the Z80 and switch 0xB9 on (0x55AA to 0xB8).
    // It is on from the start, so a program that only releases the Z80 is
    // heard.
    bool output_on;
    bool nmi_pending;       // from a write to 0xBA
    bool interrupt_pending; // from timer 3, until the Z80 accepts it
    uint64_t z80_time;      // the Z80 has run up to here
    uint64_t psg_time;      // the chip's last tick
};

extern SoundState sound;
extern SampleBuffer sound_samples;

// Called when the Z80 writes 0xC000: the main CPU's interrupt from the
// sound processor. Null when nobody listens.
extern void (*z80_main_interrupt_hook)();

// Creates the Z80 once; false when that fails.
bool sound_init();
void sound_release();
// The state at a cartridge start: Z80 held, chip silent, DACs at rest,
// output on, mailbox at its reset value, no samples.
void sound_reset();

// Runs the Z80 and the chip up to `time`.
void sound_advance(uint64_t time);
// Runs the chip alone up to `time` (the Z80 does this before each of its
// writes to the chip).
void sound_run_chip(uint64_t time);
// A main-CPU write to one of its sound registers (0xA0-0xA3, 0xB8-0xBA,
// the mailbox 0xBC) at `time`.
void sound_io_write(uint8_t address, uint8_t value, uint64_t time);
// A main-CPU read of the mailbox at `time`: the Z80 first runs up to then,
// so a main CPU polling for its answer sees it as soon as it is written.
uint8_t sound_mailbox_read(uint64_t time);
// Timer 3's flip-flop toggled at `time`: a maskable interrupt for the Z80.
void sound_timer3_pulse(uint64_t time);

// Moves up to `max_frames` stereo frames made since the last call into
// `out` (interleaved left, right) and returns how many; frames left over
// stay for the next call.
size_t sound_take_samples(int16_t* out, size_t max_frames);
