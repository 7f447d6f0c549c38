// The chip on its own: which port takes which register, how latch and data
// bytes build a divider, the tone and noise periods in ticks, and the noise
// register's cycles.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sound/psg.h"
#include "tests/sound/sound_fixture.h"

namespace {

// One byte sent to one port. The order in a list matters, because a data byte goes to whatever
// register that port's last latch byte chose.
struct Write {
    PsgPort port;
    uint8_t value;
};

// Builds a freshly reset chip and applies the writes in order. It is returned by value, so each
// case starts from reset and cannot inherit a latch or volume from the one before.
PsgState written(const std::vector<Write>& writes) {
    PsgState psg;
    psg_reset(psg);
    for (const Write& w : writes) psg_write(psg, w.port, w.value);
    return psg;
}

TEST(Psg, EachPortTakesItsOwnRegisters) {
    struct Case {
        std::string name;
        std::vector<Write> writes;
        // Expected state of channel 0 and the noise control after the writes. What the writes
        // leave alone is expected at its reset value: divider 0, control 0 and both volumes 15.
        uint16_t divider0;
        uint8_t noise_control;
        uint8_t left_volume0, right_volume0;
    };
    // A latch byte carries the low four divider bits and a data byte the upper six: 0x8A gives
    // 0xA, 0x0D gives 0x0D << 4 = 208, together 218. In the last case 0x8F and 0x3F build 0x3FF,
    // then 0x81 replaces only the low four bits, leaving 0x3F1.
    const Case cases[] = {
        {"divider through the tone port", {{psg_tone_port, 0x8A}, {psg_tone_port, 0x0D}}, 218, 0, 15, 15},
        {"divider through the noise port is ignored", {{psg_noise_port, 0x8A}, {psg_noise_port, 0x0D}}, 0, 0, 15, 15},
        {"noise control through the noise port", {{psg_noise_port, 0xE5}}, 0, 5, 15, 15},
        {"noise control through the tone port is ignored", {{psg_tone_port, 0xE5}}, 0, 0, 15, 15},
        {"tone port volume is the left one", {{psg_tone_port, 0x93}}, 0, 0, 3, 15},
        {"noise port volume is the right one", {{psg_noise_port, 0x96}}, 0, 0, 15, 6},
        {"a data byte after a volume latch sets the volume", {{psg_tone_port, 0x90}, {psg_tone_port, 0x07}}, 0, 0, 7, 15},
        {"each port keeps its own latch",
         {{psg_tone_port, 0x8A}, {psg_noise_port, 0x92}, {psg_tone_port, 0x0D}}, 218, 0, 15, 2},
        {"a latch byte alone sets the low bits only",
         {{psg_tone_port, 0x8F}, {psg_tone_port, 0x3F}, {psg_tone_port, 0x81}}, 0x3F1, 0, 15, 15},
    };
    for (const Case& c : cases) {
        PsgState psg = written(c.writes);
        EXPECT_EQ(psg.divider[0], c.divider0) << c.name;
        EXPECT_EQ(psg.noise_control, c.noise_control) << c.name;
        EXPECT_EQ(psg.attenuation[tone_port_side][0], c.left_volume0) << c.name;
        EXPECT_EQ(psg.attenuation[noise_port_side][0], c.right_volume0) << c.name;
    }
}

// Ticks between the first two output changes of a channel after `ticks` of
// running in; 0 when the output never changes.
unsigned half_period(PsgState& psg, unsigned channel, unsigned limit) {
    // Waits for up to three changes, so `limit` has to leave room for three half periods.
    unsigned changes = 0, since = 0, measured = 0;
    uint8_t last = psg.output[channel];
    for (unsigned t = 0; t < limit && changes < 3; ++t) {
        psg_tick(psg);
        ++since;
        if (psg.output[channel] != last) {
            // The first change only starts the count, since the time before it depends on where
            // the channel's counter stood. A third change overwrites the second's measurement.
            if (++changes >= 2) measured = since;
            since = 0;
            last = psg.output[channel];
        }
    }
    return measured;
}

TEST(Psg, ToneOutputChangesEveryDividerTicks) {
    // Dividers 0 and 1 are left to the next test because they never toggle. The limit of 5000
    // covers three half periods of the longest divider, 3 x 1023 = 3069 ticks.
    for (uint16_t divider : {2, 3, 100, 218, 1023}) {
        PsgState psg = written({});
        for (uint8_t b : tone_divider(1, divider)) psg_write(psg, psg_tone_port, b);
        EXPECT_EQ(half_period(psg, 1, 5000), divider) << "divider " << divider;
    }
}

TEST(Psg, DividersZeroAndOneHoldTheOutputHigh) {
    for (uint16_t divider : {0, 1}) {
        PsgState psg = written({});
        for (uint8_t b : tone_divider(2, divider)) psg_write(psg, psg_tone_port, b);
        EXPECT_EQ(half_period(psg, 2, 1000), 0u) << "divider " << divider;
        // A half period of 0 only says that fewer than two changes were seen, so the level itself
        // has to be checked as well.
        EXPECT_EQ(psg.output[2], 1) << "divider " << divider;
    }
}

// Ticks from one noise shift to the next, by the register's changes.
unsigned ticks_per_shift(PsgState& psg) {
    // Sees a shift only when the register's value changes, so it suits sequences in which no shift
    // leaves the value as it was. Returns 0 if two shifts do not come within the loop's limit.
    uint16_t start = psg.noise_register;
    unsigned first = 0;
    for (unsigned t = 1; t < 100000; ++t) {
        psg_tick(psg);
        if (psg.noise_register != start) {
            if (first) return t - first;
            first = t;
            start = psg.noise_register;
        }
    }
    return 0;
}

TEST(Psg, NoiseShiftsAtTheChosenRate) {
    struct Case {
        uint8_t control;
        // Written to channel index 2. It sets the rate only for control 0x03, where a shift takes
        // twice the divider: 100 gives 200 ticks and 7 gives 14.
        uint16_t tone3_divider;
        unsigned ticks;
    };
    // Periodic noise, whose register always changes on a shift.
    const Case cases[] = {{0x00, 0, 32}, {0x01, 0, 64}, {0x02, 0, 128}, {0x03, 100, 200}, {0x03, 7, 14}};
    for (const Case& c : cases) {
        PsgState psg = written({});
        for (uint8_t b : tone_divider(2, c.tone3_divider)) psg_write(psg, psg_tone_port, b);
        psg_write(psg, psg_noise_port, static_cast<uint8_t>(0xE0 | c.control));
        EXPECT_EQ(ticks_per_shift(psg), c.ticks) << "control " << int(c.control) << " divider " << c.tone3_divider;
    }
}

// Shifts until the register comes back to where it started.
unsigned noise_cycle(uint8_t control, unsigned& ones) {
    PsgState psg = written({{psg_noise_port, static_cast<uint8_t>(0xE0 | control)}});
    uint16_t start = psg.noise_register;
    ones = 0;
    for (unsigned shifts = 1; shifts <= 70000; ++shifts) {
        uint16_t before = psg.noise_register;
        while (psg.noise_register == before) psg_tick(psg);
        // Sampled once per shift rather than once per tick, so the count does not depend on the
        // noise rate.
        ones += psg.output[psg_noise_channel];
        if (psg.noise_register == start) return shifts;
    }
    return 0;
}

TEST(Psg, NoiseCycles) {
    unsigned ones = 0;
    // Periodic noise: one high output in every 15 shifts.
    EXPECT_EQ(noise_cycle(0x00, ones), noise_register_stages);
    EXPECT_EQ(ones, 1u);
    // White noise: the longest sequence 15 stages allow, balanced.
    EXPECT_EQ(noise_cycle(noise_white_bit, ones), 32767u);
    // The cycle visits all 2^15 - 1 nonzero states. A given stage is set in 2^14 = 16,384 of them,
    // and the absent all-zero state leaves the lows one short, at 16,383.
    EXPECT_EQ(ones, 16384u);
}

TEST(Psg, NoiseControlWriteRestartsTheRegister) {
    PsgState psg = written({{psg_noise_port, 0xE4}});
    for (int t = 0; t < 1000; ++t) psg_tick(psg);
    // Proves that the register has moved, about 31 shifts at 32 ticks each; otherwise the final
    // check would pass even if the write did nothing.
    ASSERT_NE(psg.noise_register, noise_register_start);
    // The same value is written again, so the restart must come from the write itself and not from
    // a change of control.
    psg_write(psg, psg_noise_port, 0xE4);
    EXPECT_EQ(psg.noise_register, noise_register_start);
}

TEST(Psg, LevelSumsTheChannelsOnEachSide) {
    PsgState psg = written({{psg_tone_port, volume(0, 0)},
                            {psg_tone_port, volume(1, 2)},
                            {psg_noise_port, volume(3, 5)}});
    // Outputs are set by hand and the chip is not ticked, so the levels are exact. A high output
    // adds its curve value and a low one subtracts it. Channels left at attenuation 15 add
    // nothing, which is why the noise channel is missing on the left and the tones on the right.
    psg.output[0] = 1;
    psg.output[1] = 0;
    psg.output[3] = 1;
    EXPECT_EQ(psg_level(psg, tone_port_side), psg_volume_curve[0] - psg_volume_curve[2]);
    EXPECT_EQ(psg_level(psg, noise_port_side), psg_volume_curve[5]);
}

}  // namespace
