// The main CPU's side of the sound system and the clock that keeps the Z80
// and the chip in step with it.
#include "sound/sound.h"

#include <algorithm>
#include <cstring>

#include "core/machine.h"
#include "sound/z80.h"

// Everything the Z80 and the chip share with the main CPU sits in this one object, apart from the
// RAM and the mailbox, which live in low_memory. The callbacks in z80.cpp change it directly.
SoundState sound;
SampleBuffer sound_samples;
void (*z80_main_interrupt_hook)() = nullptr;

bool sound_init() { return z80_init(); }

void sound_release() { z80_release(); }

void sound_reset() {
    // The blank state also puts z80_time and psg_time back to 0, so callers must count their times
    // from 0 again.
    sound = SoundState{};
    psg_reset(sound.psg);
    mixer_reset(sound.mixer);
    sound.dac[side_left] = sound.dac[side_right] = dac_silence;
    sound.output_on = true;
    sound_samples.frames = 0;
    sound_samples.dropped_frames = 0;
    low_memory[mailbox_register] = mailbox_reset_value;
}

void sound_run_chip(uint64_t time) {
    // A tick runs once its full length fits before `time`. The remainder waits for the next call,
    // and a time already passed adds nothing.
    while (sound.psg_time + tstates_per_psg_tick <= time) {
        psg_tick(sound.psg);
        mixer_tick(sound.mixer, sound.psg, sound.dac, sound.output_on, sound_samples);
        sound.psg_time += tstates_per_psg_tick;
    }
}

void sound_advance(uint64_t time) {
    // The Z80 goes first because its chip writes bring the chip up to their own moment. With the
    // chip already at `time`, those writes would come too late for their samples.
    z80_run(time);
    sound_run_chip(time);
}

// Values other than the two switch values leave a switch as it is.
static void switch_z80(uint8_t value) {
    // z80_start resets the Z80, so a repeated switch-on must not reach it while a program runs.
    if (value == sound_switch_on && !sound.z80_running) z80_start();
    if (value == sound_switch_off) {
        sound.z80_running = false;
        // Otherwise a request from before the stop would interrupt the next program as it starts.
        sound.nmi_pending = sound.interrupt_pending = false;
    }
}

static void switch_output(uint8_t value) {
    if (value == sound_switch_on) sound.output_on = true;
    if (value == sound_switch_off) sound.output_on = false;
}

void sound_io_write(uint8_t address, uint8_t value, uint64_t time) {
    sound_advance(time);
    switch (address) {
    case psg_noise_register: psg_write(sound.psg, psg_noise_port, value); break;
    case psg_tone_register: psg_write(sound.psg, psg_tone_port, value); break;
    case dac_left_register: sound.dac[side_left] = value; break;
    case dac_right_register: sound.dac[side_right] = value; break;
    case z80_control_register: switch_z80(value); break;
    case sound_output_register: switch_output(value); break;
    // A held Z80 loses the NMI; it isn't saved for the next start.
    case z80_nmi_register: sound.nmi_pending = sound.z80_running; break;
    case mailbox_register: low_memory[mailbox_register] = value; break;
    }
}

uint8_t sound_mailbox_read(uint64_t time) {
    sound_advance(time);
    return low_memory[mailbox_register];
}

void sound_timer3_pulse(uint64_t time) {
    sound_advance(time);
    // This is a flag, not a count: two pulses before the Z80 accepts one give a single interrupt.
    if (sound.z80_running) sound.interrupt_pending = true;
}

size_t sound_take_samples(int16_t* out, size_t max_frames) {
    size_t n = std::min(max_frames, sound_samples.frames);
    std::memcpy(out, sound_samples.data, n * sides * sizeof(int16_t));
    // The ranges can overlap, hence memmove: with 500 frames held and 200 taken, 300 move down by
    // 200.
    std::memmove(sound_samples.data, sound_samples.data + n * sides, (sound_samples.frames - n) * sides * sizeof(int16_t));
    sound_samples.frames -= n;
    return n;
}
