// Averaging the chip's ticks down to the output rate keeps what lies between
// two output samples: a tone above the output's range comes out as its mean
// level instead of an alias of whatever tick a sample happened to fall on.
#include "sound/mixer.h"

void mixer_reset(MixerState& mixer) { mixer = MixerState{}; }

void mixer_tick(MixerState& mixer, const PsgState& psg, const uint8_t dac[sides], bool output_on,
                SampleBuffer& out) {
    if (output_on) {
        for (unsigned side = 0; side < sides; ++side)
            mixer.sum[side] += psg_level(psg, static_cast<Side>(side)) + (int32_t{dac[side]} - dac_silence) * dac_step;
    }
    if (++mixer.ticks < psg_ticks_per_sample) return;
    if (out.frames < sample_buffer_frames) {
        for (unsigned side = 0; side < sides; ++side)
            out.data[out.frames * sides + side] = static_cast<int16_t>(mixer.sum[side] / int32_t{psg_ticks_per_sample});
        ++out.frames;
    } else {
        ++out.dropped_frames;
    }
    mixer_reset(mixer);
}
