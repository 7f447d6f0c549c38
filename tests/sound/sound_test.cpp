// The sound system driven as the console drives it: Z80 programs writing the
// chip, the main CPU's registers, the mailbox and both interrupts, and the
// recorded output's pitch, side and level.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "core/machine.h"
#include "sound/sound.h"
#include "sound/z80.h"
#include "tests/sound/sound_fixture.h"

namespace {

constexpr uint16_t divider_440hz = 218;   // 96,000 / 218 = 440.4 Hz
constexpr double a440 = 440.0;
constexpr uint16_t stack_top = 0x1000;
constexpr uint16_t counter_address = 0x0800;
constexpr uint16_t nmi_entry = 0x0066;
constexpr uint16_t im1_entry = 0x0038;

Z80Program with_stack() { return Z80Program().raw({0x31, stack_top & 0xFF, stack_top >> 8}); }

// A tone on channel 0 at 440 Hz whose volume is set through the given ports
// (the other side's volume stays at its reset value, silent).
struct SideCase {
    std::string name;
    bool through_z80;
    PsgPort volume_port;
    Side loud, quiet;
};

class SoundSides : public SoundTest {};

TEST_F(SoundSides, ToneIsHeardOnlyOnTheSideWhoseVolumeIsSet) {
    const SideCase cases[] = {
        {"Z80, tone port", true, psg_tone_port, tone_port_side, noise_port_side},
        {"Z80, noise port", true, psg_noise_port, noise_port_side, tone_port_side},
        {"main CPU, tone port", false, psg_tone_port, tone_port_side, noise_port_side},
        {"main CPU, noise port", false, psg_noise_port, noise_port_side, tone_port_side},
    };
    for (const SideCase& c : cases) {
        clear_memory();
        sound_reset();
        now = 0;
        std::vector<uint8_t> bytes = tone_divider(0, divider_440hz);
        if (c.through_z80) {
            load_z80(with_stack().psg_bytes(psg_tone_port, bytes).psg(c.volume_port, volume(0, 0)).spin());
            start_z80();
        } else {
            for (uint8_t b : bytes) sound_io_write(psg_tone_register, b, now);
            sound_io_write(c.volume_port == psg_tone_port ? psg_tone_register : psg_noise_register, volume(0, 0), now);
        }
        Recording r = record_seconds(1.0);
        ASSERT_EQ(r.size(), 2 * output_rate) << c.name;
        std::vector<double> loud = side_of(r, c.loud), quiet = side_of(r, c.quiet);
        EXPECT_NEAR(dominant_frequency(loud), a440, a440 * 0.01) << c.name;
        EXPECT_GT(rms(loud), 3000) << c.name;
        EXPECT_EQ(rms(quiet), 0) << c.name;
    }
}

TEST_F(SoundTest, WhiteNoiseHasNoPitchAndPeriodicNoiseHasOne) {
    struct Case {
        std::string name;
        uint8_t control;
        double max_peak_to_mean, min_peak_to_mean;
    };
    const Case cases[] = {
        {"white", 0x04, 30, 0},
        {"periodic", 0x00, 1e9, 100},
    };
    for (const Case& c : cases) {
        clear_memory();
        sound_reset();
        now = 0;
        load_z80(with_stack()
                     .psg(psg_noise_port, static_cast<uint8_t>(0xE0 | c.control))
                     .psg(psg_tone_port, volume(psg_noise_channel, 0))
                     .spin());
        start_z80();
        std::vector<double> left = side_of(record_seconds(1.0), tone_port_side);
        EXPECT_GT(rms(left), 2000) << c.name;
        // Below 2 kHz, where noise shifted at 6 kHz has a nearly flat spectrum.
        double ratio = peak_to_mean_power(left, 20, 2000);
        EXPECT_LT(ratio, c.max_peak_to_mean) << c.name;
        EXPECT_GT(ratio, c.min_peak_to_mean) << c.name;
    }
    // Periodic noise at the fastest rate repeats every 15 shifts of 6 kHz.
    EXPECT_NEAR(dominant_frequency(side_of(record_seconds(1.0), tone_port_side)), 400, 4);
}

// The Z80 steps the volume of a 440 Hz tone every tenth of a second; each
// step's level follows the curve.
TEST_F(SoundTest, VolumeStepsFollowTheCurve) {
    const uint8_t steps[] = {0, 1, 2, 3, 5, 8, 11, 14, 15};
    // HL counts down a delay of about 0.1 s per step: DEC HL, LD A,H, OR L
    // and JP NZ take 6 + 4 + 4 + 10 = 24 T-states per round.
    Z80Program p = with_stack();
    p.psg_bytes(psg_tone_port, tone_divider(0, divider_440hz));
    for (uint8_t a : steps) {
        p.psg(psg_tone_port, volume(0, a));
        constexpr uint16_t rounds = sound_clock_hz / 10 / 24;
        uint16_t loop = static_cast<uint16_t>(p.here() + 3);
        p.raw({0x21, rounds & 0xFF, rounds >> 8})   // LD HL,rounds
            .raw({0x2B, 0x7C, 0xB5})                  // loop: DEC HL; LD A,H; OR L
            .raw({0xC2, static_cast<uint8_t>(loop), static_cast<uint8_t>(loop >> 8)});   // JP NZ,loop
    }
    p.spin();
    load_z80(p);
    start_z80();
    Recording r = record_seconds(0.1 * std::size(steps));
    std::vector<double> left = side_of(r, tone_port_side);
    double full = 0;
    for (size_t i = 0; i < std::size(steps); ++i) {
        // The middle half of each step, well clear of the changes.
        size_t from = i * output_rate / 10 + output_rate / 40, to = from + output_rate / 20;
        double level = rms(std::vector<double>(left.begin() + static_cast<std::ptrdiff_t>(from),
                                               left.begin() + static_cast<std::ptrdiff_t>(to)));
        if (i == 0) full = level;
        double expected = steps[i] == 15 ? 0 : std::pow(10.0, -psg_volume_step_db * steps[i] / 20);
        EXPECT_NEAR(level / full, expected, 0.01) << "attenuation " << int(steps[i]);
    }
}

// A command through the mailbox and an NMI: the Z80's handler answers with
// the command's complement and raises the main CPU's interrupt.
int main_interrupts = 0;
void count_main_interrupt() { ++main_interrupts; }

TEST_F(SoundTest, NmiHandlerAnswersThroughTheMailboxAndTheMainInterrupt) {
    Z80Program p = with_stack();
    p.raw({0xFB}).raw({0x18, 0xFE});   // EI; JR $
    p.bytes.resize(nmi_entry, 0);
    p.raw({0x3A, 0x00, 0x80})          // LD A,(0x8000)
        .raw({0x2F})                   // CPL
        .raw({0x32, 0x00, 0x80})       // LD (0x8000),A
        .raw({0x32, 0x00, 0xC0})       // LD (0xC000),A
        .raw({0xED, 0x45});            // RETN
    load_z80(p);
    main_interrupts = 0;
    z80_main_interrupt_hook = count_main_interrupt;
    EXPECT_EQ(low_memory[mailbox_register], mailbox_reset_value);
    start_z80();
    record(1000);
    low_memory[mailbox_register] = 0x37;
    sound_io_write(z80_nmi_register, 0, now);
    record(10);
    EXPECT_EQ(low_memory[mailbox_register], 0x37) << "the handler has not run yet";
    record(1000);
    EXPECT_EQ(low_memory[mailbox_register], 0xC8);
    EXPECT_EQ(main_interrupts, 1);
    // A second command is answered the same way.
    low_memory[mailbox_register] = 0x05;
    sound_io_write(z80_nmi_register, 0, now);
    record(1000);
    EXPECT_EQ(low_memory[mailbox_register], 0xFA);
    EXPECT_EQ(main_interrupts, 2);
    z80_main_interrupt_hook = nullptr;
}

// IM 1: each timer pulse runs the handler at 0x0038 once, also from HALT;
// pulses while interrupts are disabled wait for EI.
TEST_F(SoundTest, TimerPulsesRunTheInterruptHandlerOncePerPulse) {
    Z80Program p = with_stack();
    p.raw({0xED, 0x56, 0xFB})          // IM 1; EI
        .raw({0x76, 0x18, 0xFD});      // loop: HALT; JR loop
    p.bytes.resize(im1_entry, 0);
    p.raw({0x21, counter_address & 0xFF, counter_address >> 8})   // LD HL,counter
        .raw({0x34, 0xFB, 0xED, 0x4D});                         // INC (HL); EI; RETI
    load_z80(p);
    start_z80();
    record(100);
    for (int i = 0; i < 5; ++i) {
        sound_timer3_pulse(now);
        record(2000);
    }
    EXPECT_EQ(low_memory[z80_ram_base + counter_address], 5);
    // Two pulses close together before the Z80 takes the first count once:
    // the request is a latch, not a queue.
    sound_timer3_pulse(now);
    sound_timer3_pulse(now);
    record(2000);
    EXPECT_EQ(low_memory[z80_ram_base + counter_address], 6);
}

TEST_F(SoundTest, InterruptWaitsForEi) {
    Z80Program p = with_stack();
    // IM 1; DI; LD (0x0801),A after a delay of 256 DJNZ rounds; EI; spin
    p.raw({0xED, 0x56, 0xF3, 0x06, 0x00, 0x10, 0xFE})
        .store(counter_address + 1, 1)
        .raw({0xFB})
        .spin();
    p.bytes.resize(im1_entry, 0);
    p.raw({0x21, counter_address & 0xFF, counter_address >> 8, 0x34, 0xFB, 0xED, 0x4D});
    load_z80(p);
    start_z80();
    record(50);
    sound_timer3_pulse(now);
    record(1000);
    EXPECT_EQ(low_memory[z80_ram_base + counter_address], 0) << "taken while disabled";
    record(5000);
    EXPECT_EQ(low_memory[z80_ram_base + counter_address + 1], 1);
    EXPECT_EQ(low_memory[z80_ram_base + counter_address], 1);
}

// LD HL,0 (10 T-states), then rounds of INC HL (6), LD (counter),HL (16),
// JR (12): the count at a given time shows that the Z80 runs 3.072 million
// T-states a second, and only while released.
TEST_F(SoundTest, Z80RunsOnlyWhileReleasedAndAtTheSoundClock) {
    Z80Program p;
    p.raw({0x21, 0x00, 0x00})                                    // LD HL,0
        .raw({0x23, 0x22, counter_address & 0xFF, counter_address >> 8})   // loop: INC HL; LD (counter),HL
        .raw({0x18, 0xFA});                                        // JR loop
    load_z80(p);
    auto count = [] { return low_memory[z80_ram_base + counter_address] | low_memory[z80_ram_base + counter_address + 1] << 8; };
    record(100000);
    EXPECT_EQ(count(), 0) << "ran while held";
    start_z80();
    record(10 + 34 * 1000);
    EXPECT_EQ(count(), 1000);
    record(34 * 500);
    EXPECT_EQ(count(), 1500);
    sound_io_write(z80_control_register, sound_switch_off, now);
    record(100000);
    EXPECT_EQ(count(), 1500) << "ran after the stop";
    // Released again, it starts over from 0x0000.
    start_z80();
    record(10 + 34 * 7);
    EXPECT_EQ(count(), 7);
}

TEST_F(SoundTest, MainCpuDacWritesAndTheOutputSwitch) {
    Recording before = record(64 * 100);
    sound_io_write(dac_left_register, 0xC0, now);
    sound_io_write(dac_right_register, 0x70, now);
    Recording on = record(64 * 100);
    sound_io_write(sound_output_register, sound_switch_off, now);
    Recording off = record(64 * 100);
    sound_io_write(sound_output_register, sound_switch_on, now);
    Recording again = record(64 * 100);
    EXPECT_EQ(rms(side_of(before, side_left)), 0);
    for (const Recording* r : {&on, &again}) {
        ASSERT_EQ(r->size(), 200u);
        EXPECT_EQ((*r)[0], 0x40 * dac_step);
        EXPECT_EQ((*r)[1], -0x10 * dac_step);
        EXPECT_EQ(rms(side_of(*r, side_left)), 0x40 * dac_step);
    }
    EXPECT_EQ(rms(side_of(off, side_left)), 0);
    EXPECT_EQ(rms(side_of(off, side_right)), 0);
}

}  // namespace

// Saving the sound state and the Z80's registers between passes and
// restoring them gives the same sound and memory again, also when the save
// falls while the Z80 waits in HALT or right after an indexed (prefixed)
// instruction began.
TEST_F(SoundTest, RestoredStateRunsTheSameAgain) {
    Z80Program p = with_stack();
    p.psg_bytes(psg_tone_port, tone_divider(0, divider_440hz)).psg(psg_tone_port, volume(0, 0));
    p.raw({0xED, 0x56, 0xFB})                                     // IM 1; EI
        .raw({0xDD, 0x21, counter_address & 0xFF, counter_address >> 8})   // LD IX,counter
        .raw({0x76, 0xDD, 0x34, 0x01, 0x18, 0xFA});                // loop: HALT; INC (IX+1); JR loop
    p.bytes.resize(im1_entry, 0);
    // The handler moves the divider by the count, so the sound depends on
    // every register and memory byte involved.
    p.raw({0xDD, 0x34, 0x00, 0xDD, 0x7E, 0x00, 0xE6, 0x0F, 0xF6, 0x80, 0x32, 0x01, 0x40, 0xFB, 0xED, 0x4D});
    load_z80(p);
    start_z80();
    auto pulse_and_record = [this](int pulses) {
        Recording r;
        for (int i = 0; i < pulses; ++i) {
            sound_timer3_pulse(now + 777);
            Recording part = record(3001);
            r.insert(r.end(), part.begin(), part.end());
        }
        return r;
    };
    pulse_and_record(5);
    // From a pulse on, the saves fall in the interrupt entry, in and between
    // the handler's indexed instructions and back in HALT.
    for (uint64_t offset = 0; offset < 120; offset += 3) {
        sound_timer3_pulse(now);
        record(offset);
        SoundState saved_state = sound;
        Z80Registers saved_registers = z80_save_registers();
        std::vector<uint8_t> saved_ram(low_memory + z80_ram_base, low_memory + z80_ram_base + z80_ram_size);
        uint64_t saved_now = now;
        Recording first = pulse_and_record(8);
        std::vector<uint8_t> first_ram(low_memory + z80_ram_base, low_memory + z80_ram_base + z80_ram_size);

        sound = saved_state;
        z80_restore_registers(saved_registers);
        std::copy(saved_ram.begin(), saved_ram.end(), low_memory + z80_ram_base);
        now = saved_now;
        Recording second = pulse_and_record(8);
        EXPECT_EQ(first, second) << "offset " << offset;
        EXPECT_TRUE(std::equal(first_ram.begin(), first_ram.end(), low_memory + z80_ram_base)) << "offset " << offset;
    }
}

// A driver that polls the mailbox, as the streaming drivers do: it takes
// each byte the main CPU writes and clears the mailbox to say so. The main
// CPU, polling for the clear, sees it within a few Z80 instructions rather
// than at the end of its line.
TEST_F(SoundTest, PollingDriverAnswersBetweenMainCpuReads) {
    Z80Program p = with_stack();
    uint16_t poll = p.here();
    p.raw({0x3A, 0x00, 0x80, 0xB7, 0x28, 0xFA})                       // poll: LD A,(0x8000); OR A; JR Z,poll
        .raw({0x32, counter_address & 0xFF, counter_address >> 8})     // LD (counter),A
        .raw({0xAF, 0x32, 0x00, 0x80})                                 // XOR A; LD (0x8000),A
        .raw({0x18, static_cast<uint8_t>(poll - (p.here() + 2))});
    load_z80(p);
    start_z80();
    record(100);
    for (uint8_t command : {0x01, 0x5A, 0xFE}) {
        sound_io_write(mailbox_register, command, now);
        uint64_t asked = now;
        while (sound_mailbox_read(now) != 0 && now < asked + 1000) now += 4;
        EXPECT_EQ(sound_mailbox_read(now), 0) << int(command);
        EXPECT_EQ(low_memory[z80_ram_base + counter_address], command);
        EXPECT_LT(now - asked, 100u) << int(command);
    }
}
