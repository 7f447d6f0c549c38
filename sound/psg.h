// The T6W28 sound chip: three square-wave tones and one noise channel, each
// with its own left and right volume. The chip has two write ports: the
// tone port sets the tone dividers and the left volumes, the noise port sets
// the noise control and the right volumes. It is stepped one tick at a time
// at its own rate (the 3.072 MHz sound clock over 16).
#pragma once

#include <array>
#include <cstdint>

constexpr unsigned psg_tone_channels = 3;
constexpr unsigned psg_channels = 4;   // the three tones, then the noise
constexpr unsigned psg_noise_channel = 3;

enum PsgPort : uint8_t { psg_noise_port = 0, psg_tone_port = 1 };
enum Side : uint8_t { side_left = 0, side_right = 1 };
constexpr unsigned sides = 2;

// Which side each port's volumes drive. The noise port is taken as the
// right side and the tone port as the left one, the reading of the only
// register table that names a side; every driver we have writes the same
// volumes through both ports, so a swap would only be heard in panned
// effects.
constexpr Side noise_port_side = side_right;
constexpr Side tone_port_side = side_left;

// Peak amplitude of one channel at each attenuation step. The steps are
// 2 dB apart (the usual curve of this chip family), and step 15 is silence.
// Four channels at full volume reach 16384, which leaves the other half of
// the 16-bit range to the DACs.
constexpr std::array<int32_t, 16> psg_volume_curve = {
    4096, 3254, 2584, 2053, 1631, 1295, 1029, 817, 649, 516, 410, 325, 258, 205, 163, 0};
constexpr double psg_volume_step_db = 2.0;

// The noise shift register has 15 stages: periodic noise repeats every 15
// shifts on this chip, where 16-stage parts give 16. White noise feeds back
// the exclusive or of the two lowest stages, which makes a maximal-length
// sequence (32767 shifts, about five seconds at the fastest rate), so white
// noise has no pitch.
constexpr unsigned noise_register_stages = 15;
constexpr uint16_t noise_white_taps = 0x0003;
constexpr uint16_t noise_register_start = uint16_t{1} << (noise_register_stages - 1);

// A tone divider of 0 or 1 holds the output high instead of toggling at
// 96 or 48 kHz, above anything a listener or the 48 kHz output could carry:
// drivers then play samples through the volume register alone.
constexpr uint16_t psg_held_divider_limit = 1;

// Noise control: bit 2 white (1) or periodic (0); bits 1-0 pick the rate.
constexpr uint8_t noise_white_bit = 0x04;
constexpr uint8_t noise_rate_mask = 0x03;
// The tone-3 rate follows tone 3's own divider: dividers reach the chip only
// through the tone port, so the noise side has no copy of its own to follow.
constexpr uint8_t noise_rate_tone3 = 0x03;
// The fixed rates are 16, 32 and 64 ticks per half cycle of the noise clock.
constexpr uint16_t noise_fixed_divider = 0x10;

struct PsgState {
    uint16_t divider[psg_tone_channels];   // 10-bit tone dividers
    uint16_t counter[psg_channels];        // ticks left until the next edge
    uint8_t output[psg_channels];          // current output bit of each channel
    uint8_t attenuation[sides][psg_channels];
    uint8_t noise_control;
    uint16_t noise_register;
    uint8_t noise_clock;                   // the noise divider's own flip-flop
    uint8_t latched[2];                    // per port: the register the last latch byte chose
};

void psg_reset(PsgState& psg);
// One byte written to a port: a latch byte (bit 7 set) or a data byte.
void psg_write(PsgState& psg, PsgPort port, uint8_t value);
// One tick of the chip's counters.
void psg_tick(PsgState& psg);
// The chip's current output on one side: the channels' levels summed, each
// +volume or -volume by its output bit.
int32_t psg_level(const PsgState& psg, Side side);
