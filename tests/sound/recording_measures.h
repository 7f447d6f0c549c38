// Measures of recorded stereo sound for the tests: level, dominant
// frequency and how tonal a side is.
#pragma once

#include <cstdint>
#include <vector>

#include "sound/psg.h"

// Interleaved left, right frames at the output rate.
using Recording = std::vector<int16_t>;

std::vector<double> side_of(const Recording& frames, Side side);
double rms(const std::vector<double>& signal);
// The frequency (Hz) of the strongest component above 20 Hz.
double dominant_frequency(const std::vector<double>& signal);
// The strongest component's power over the mean power, both between
// `from_hz` and `to_hz`: large for a tone, small for noise.
double peak_to_mean_power(const std::vector<double>& signal, double from_hz, double to_hz);
