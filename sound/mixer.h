// The mixer: the chip's output and the two 8-bit DACs, averaged over the
// chip ticks of each output sample, as 16-bit stereo at 48 kHz.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sound/psg.h"

constexpr uint32_t output_rate = 48000;
// The sound clock over the output rate: 3,072,000 / 48,000.
constexpr uint32_t tstates_per_sample = 64;
constexpr uint32_t tstates_per_psg_tick = 16;
constexpr uint32_t psg_ticks_per_sample = tstates_per_sample / tstates_per_psg_tick;

// The DACs take unsigned samples; 0x80 is silence. One DAC step is 128
// output units, so a DAC at either end swings 16256 and, with the chip's
// 16384 at full volume, the sum stays inside 16 bits without clipping.
constexpr uint8_t dac_silence = 0x80;
constexpr int32_t dac_step = 128;
static_assert(psg_channels * psg_volume_curve[0] + (0xFF - dac_silence) * dac_step <= INT16_MAX);
static_assert(psg_channels * psg_volume_curve[0] + dac_silence * dac_step <= -INT16_MIN);

struct MixerState {
    int32_t sum[sides];   // of the ticks of the sample being built
    uint32_t ticks;       // in it so far
};

// Samples made since the consumer last took them, interleaved left, right.
// The buffer holds a second of sound; what does not fit is dropped and
// counted, so a consumer that stops taking samples loses the newest ones.
constexpr size_t sample_buffer_frames = output_rate;
struct SampleBuffer {
    int16_t data[sample_buffer_frames * sides];
    size_t frames;
    uint64_t dropped_frames;
};

void mixer_reset(MixerState& mixer);
// Adds one chip tick with the DACs' current values; every fourth tick
// completes a sample into `out`. With the output off, the tick adds silence.
void mixer_tick(MixerState& mixer, const PsgState& psg, const uint8_t dac[sides], bool output_on,
                SampleBuffer& out);
