// The mixer: averages the chip's ticks into samples, adds the DACs, never
// clips, is silent with the output off and counts what it cannot keep.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "sound/mixer.h"

namespace {

// Every channel at full volume with all outputs at `output`.
PsgState loud_chip(uint8_t output) {
    PsgState psg;
    psg_reset(psg);
    for (auto& side : psg.attenuation)
        for (uint8_t& a : side) a = 0;
    for (uint8_t& o : psg.output) o = output;
    return psg;
}

struct Mix {
    MixerState mixer{};
    std::unique_ptr<SampleBuffer> out = std::make_unique<SampleBuffer>();
    void tick(const PsgState& psg, uint8_t left_dac, uint8_t right_dac, bool on = true) {
        const uint8_t dac[sides] = {left_dac, right_dac};
        mixer_tick(mixer, psg, dac, on, *out);
    }
    void sample(const PsgState& psg, uint8_t left_dac, uint8_t right_dac, bool on = true) {
        for (unsigned t = 0; t < psg_ticks_per_sample; ++t) tick(psg, left_dac, right_dac, on);
    }
};

TEST(Mixer, ChipAndDacsSumWithoutClipping) {
    struct Case {
        std::string name;
        uint8_t output, left_dac, right_dac;
        int16_t left, right;
    };
    const Case cases[] = {
        {"all high", 1, 0xFF, 0xFF, 16384 + 127 * 128, 16384 + 127 * 128},
        {"all low", 0, 0x00, 0x00, -32768, -32768},
        {"chip against the DACs", 1, 0x00, 0x80, 0, 16384},
    };
    for (const Case& c : cases) {
        Mix m;
        m.sample(loud_chip(c.output), c.left_dac, c.right_dac);
        ASSERT_EQ(m.out->frames, 1u) << c.name;
        EXPECT_EQ(m.out->data[0], c.left) << c.name;
        EXPECT_EQ(m.out->data[1], c.right) << c.name;
    }
}

TEST(Mixer, SampleIsTheMeanOfItsTicks) {
    Mix m;
    PsgState high = loud_chip(1), low = loud_chip(0);
    // A tone at half the tick rate averages out instead of aliasing.
    m.tick(high, 0x80, 0x80);
    m.tick(low, 0x80, 0x80);
    m.tick(high, 0x80, 0x80);
    m.tick(low, 0x80, 0x80);
    // Three high ticks and one low: half of full scale.
    m.tick(high, 0x80, 0x80);
    m.tick(high, 0x80, 0x80);
    m.tick(high, 0x80, 0x80);
    m.tick(low, 0x80, 0x90);
    ASSERT_EQ(m.out->frames, 2u);
    EXPECT_EQ(m.out->data[0], 0);
    EXPECT_EQ(m.out->data[2], 8192);
    EXPECT_EQ(m.out->data[3], 8192 + 16 * 128 / 4);
}

TEST(Mixer, OutputOffIsSilent) {
    Mix m;
    m.sample(loud_chip(1), 0xFF, 0x00, false);
    ASSERT_EQ(m.out->frames, 1u);
    EXPECT_EQ(m.out->data[0], 0);
    EXPECT_EQ(m.out->data[1], 0);
}

TEST(Mixer, FullBufferDropsAndCounts) {
    Mix m;
    PsgState psg = loud_chip(1);
    for (size_t i = 0; i < sample_buffer_frames + 3; ++i) m.sample(psg, 0x80, 0x80);
    EXPECT_EQ(m.out->frames, sample_buffer_frames);
    EXPECT_EQ(m.out->dropped_frames, 3u);
}

}  // namespace
