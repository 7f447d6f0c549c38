// The sound system seen from main-CPU programs in the full-hardware
// profile: a command through the mailbox and an NMI answered by the Z80
// through the mailbox and the interrupt it raises, and DAC samples fed by a
// timer-2 micro-DMA at the timer's rate.
#include <gtest/gtest.h>

#include <vector>

#include "sound/sound.h"
#include "tests/hardware/full_machine.h"
#include "tests/sound/sound_fixture.h"
#include "tests/support/asm_registers.h"

namespace {

using namespace asm900;

constexpr uint32_t int5_vector = 0x6FD0;
constexpr uint32_t answer_seen = 0x4F00;   // main-CPU flags
constexpr uint32_t interrupt_seen = 0x4F01;
constexpr uint32_t all_done = 0x4F02;
constexpr uint8_t command = 0x37;

class FullProfileSoundTest : public FullMachineTest {
protected:
    void load_z80(const Z80Program& program) {
        for (size_t i = 0; i < program.bytes.size(); ++i) low_memory[z80_ram_base + i] = program.bytes[i];
    }
    Recording take_samples() {
        std::vector<int16_t> out(sample_buffer_frames * sides);
        out.resize(sound_take_samples(out.data(), sample_buffer_frames) * sides);
        return out;
    }
};

// CP A,(m); JR NZ back to it: waits until the byte at m equals A.
Bytes wait_for(const Mem& m) {
    Bytes compare = cp(A, m);
    return cat({compare, jr(Cond::NZ, static_cast<int8_t>(-int(compare.size()) - 2))});
}

TEST_F(FullProfileSoundTest, MailboxCommandAndNmiAreAnsweredThroughMailboxAndInterrupt) {
    Program p;
    p << ld_n(0x71, 0x44)                             // INT5 and VBlank at level 4
      << ei(0)
      << ld_n(z80_control_register, sound_switch_on)
      << ld_n(mailbox_register, command)
      << ld_n(z80_nmi_register, 0)
      << ld(A, static_cast<uint8_t>(~command)) << wait_for(abs8(mailbox_register))
      << st_imm8(abs16(answer_seen), 1)
      << ld(A, 1) << wait_for(abs16(interrupt_seen))
      << st_imm8(abs16(all_done), 1)
      << jr(Cond::T, -2);
    start(p);
    Program h(handler_area);
    h << st_imm8(abs16(interrupt_seen), 1) << reti();
    handler(int5_vector, h);
    // The Z80 waits at its entry; its NMI handler answers with the
    // complement and raises the main CPU's interrupt.
    Z80Program z;
    z.raw({0x31, 0x00, 0x10}).spin();
    z.bytes.resize(0x66, 0);
    z.raw({0x3A, 0x00, 0x80, 0x2F, 0x32, 0x00, 0x80, 0x32, 0x00, 0xC0, 0xED, 0x45});
    load_z80(z);
    EXPECT_EQ(low_memory[mailbox_register], mailbox_reset_value);

    frames(2);
    EXPECT_EQ(low_memory[answer_seen], 1) << "the main CPU saw the answer in the mailbox";
    EXPECT_EQ(low_memory[interrupt_seen], 1) << "the Z80's interrupt reached the main CPU";
    EXPECT_EQ(low_memory[all_done], 1);
    EXPECT_EQ(low_memory[mailbox_register], static_cast<uint8_t>(~command));
}

// The Z80's program owns its memory: nothing else moves bytes there, and
// the mailbox keeps what was written to it.
TEST_F(FullProfileSoundTest, Z80MemoryAndMailboxAreLeftAlone) {
    Program p;
    p << ld_n(mailbox_register, 0x5A) << jr(Cond::T, -2);
    start(p);
    frames(3);
    EXPECT_EQ(low_memory[sound_counter_a], 0);
    EXPECT_EQ(low_memory[sound_counter_b], 0);
    EXPECT_EQ(low_memory[mailbox_register], 0x5A);
}

// 0xB8 and 0xB9 as one word: the Z80 switch in the low byte, the output
// switch in the high one.
TEST_F(FullProfileSoundTest, WordWritesSwitchTheZ80AndTheOutput) {
    struct Case {
        uint16_t word;
        bool z80_running, output_on;
    };
    const Case cases[] = {{0x5555, true, true}, {0xAAAA, false, false}, {0x55AA, false, true}, {0xAA55, true, false}};
    for (const Case& c : cases) {
        Program p;
        p << ldw_n(z80_control_register, 0xAAAA) << ldw_n(z80_control_register, c.word) << jr(Cond::T, -2);
        start(p);
        frames(1);
        EXPECT_EQ(sound.z80_running, c.z80_running) << std::hex << c.word;
        EXPECT_EQ(sound.output_on, c.output_on) << std::hex << c.word;
    }
}

// Timer 3 set up as the drivers do (T1, TREG3 = 0x62, TFFCR 0xB0, TRUN
// 0x88): every match changes flip-flop 3 and gives the Z80 one IM 1
// interrupt, 48,000 / 98 = 490 a second.
TEST_F(FullProfileSoundTest, TimerThreeInterruptsTheZ80AtItsRate) {
    Program p;
    p << ld_n(0x28, 0x04) << ld_n(0x27, 0x62) << ld_n(0x25, 0xB0) << ld_n(z80_control_register, sound_switch_on)
      << ld_n(0x20, 0x88) << jr(Cond::T, -2);
    start(p);
    Z80Program z;
    z.raw({0x31, 0x00, 0x10, 0xED, 0x56, 0xFB, 0x76, 0x18, 0xFD});   // IM 1; EI; loop: HALT; JR loop
    z.bytes.resize(0x38, 0);
    z.raw({0xE5, 0x2A, 0x00, 0x08, 0x23, 0x22, 0x00, 0x08, 0xE1, 0xFB, 0xED, 0x4D});   // count at 0x0800; EI; RETI
    load_z80(z);
    frames(60);   // 60 frames of 199 lines: 1.0008 s
    EXPECT_NEAR(word_at(z80_ram_base + 0x0800), 490, 2);
}

TEST_F(FullProfileSoundTest, TimerTwoMicroDmaPlaysATableThroughTheDacs) {
    constexpr uint32_t table = 0x4800;
    constexpr unsigned pairs = 16;
    constexpr uint8_t timer2_compare_value = 6;   // 48 kHz / 6 = 8 kHz
    Program p;
    p << ld(XWA, table) << ldc_cr(0x00, XWA)                     // DMAS0
      << ld(XWA, uint32_t{dac_left_register}) << ldc_cr(0x10, XWA)   // DMAD0
      << ld(WA, uint16_t{pairs}) << ldc_cr(0x20, WA)             // DMAC0
      << ld(A, 0x09) << ldc_cr(0x22, A)                          // DMAM0: pairs, source counting up
      << ld_n(0x7C, 0x12)                                        // DMA0V: timer 2
      << ld_n(0x74, 0x01)                                        // timer 2 at level 1
      << ld_n(0x26, timer2_compare_value)
      << ld_n(0x28, 0x01)                                        // T23MOD: timer 2 counts T1
      << ei(0)
      << ld_n(0x20, 0x84)                                        // TRUN: prescaler and timer 2
      << jr(Cond::T, -2);
    start(p);
    std::vector<uint8_t> left, right;
    for (unsigned i = 0; i < pairs; ++i) {
        left.push_back(static_cast<uint8_t>(0x88 + 7 * i));
        right.push_back(static_cast<uint8_t>(0x70 - 5 * i));
        low_memory[table + 2 * i] = left.back();
        low_memory[table + 2 * i + 1] = right.back();
    }
    frames(1);
    Recording r = take_samples();

    // Each sample pair is held for the timer's period, six output samples;
    // a sample where the DAC changed is the mean of the two values.
    for (Side side : {side_left, side_right}) {
        const std::vector<uint8_t>& expected = side == side_left ? left : right;
        std::vector<double> s = side_of(r, side);
        std::vector<int> levels;
        std::vector<size_t> starts;
        for (size_t i = 0; i + 3 < s.size(); ++i) {
            bool steady = s[i] == s[i + 1] && s[i] == s[i + 2] && s[i] == s[i + 3];
            if (steady && s[i] != 0 && (levels.empty() || s[i] != levels.back())) {
                levels.push_back(static_cast<int>(s[i]));
                starts.push_back(i);
            }
        }
        ASSERT_EQ(levels.size(), pairs) << "side " << int(side);
        for (unsigned i = 0; i < pairs; ++i) {
            EXPECT_EQ(levels[i], (int(expected[i]) - dac_silence) * dac_step) << "side " << int(side) << " pair " << i;
            if (i > 0) {
                EXPECT_NEAR(double(starts[i] - starts[i - 1]), double(timer2_compare_value), 1.0) << i;
            }
        }
        // After the last pair the DAC holds it.
        EXPECT_EQ(s.back(), (int(expected.back()) - dac_silence) * dac_step);
    }
}

}  // namespace
