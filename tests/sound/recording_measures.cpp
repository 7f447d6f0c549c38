// A Hann window and a radix-2 FFT over the first power-of-two stretch of
// the signal, which is all these measures need.
#include "tests/sound/recording_measures.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <complex>
#include <numbers>

#include "sound/mixer.h"

namespace {

// Keeps a constant offset or slow drift, which gathers in the lowest bins, from being taken for
// the pitch.
constexpr double lowest_hz = 20;

// Transforms in place; the length must be a power of two.
void fft(std::vector<std::complex<double>>& a) {
    size_t n = a.size();
    // Puts the elements in bit-reversed order. `j` counts with its carry running down from the top
    // bit: for n = 8 it goes 4, 2, 6, 1, 5, 3, 7. Swapping only when i < j keeps a pair from being
    // swapped back.
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    // Each pass joins pairs of transforms of len / 2 into one of `len`, with `w` stepping round
    // the unit circle.
    for (size_t len = 2; len <= n; len <<= 1) {
        std::complex<double> step = std::polar(1.0, -2 * std::numbers::pi / static_cast<double>(len));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> w = 1;
            for (size_t k = 0; k < len / 2; ++k) {
                std::complex<double> u = a[i + k], v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                w *= step;
            }
        }
    }
}

struct Spectrum {
    std::vector<double> power;   // by bin
    double bin_hz;
};

Spectrum spectrum(const std::vector<double>& signal) {
    // Samples past the largest power of two are ignored: a second of 48,000 gives 32,768, so bins
    // lie about 1.46 Hz apart.
    size_t n = std::bit_floor(signal.size());
    std::vector<std::complex<double>> a(n);
    for (size_t i = 0; i < n; ++i) {
        // Fades both ends, so a tone that does not fit a whole number of periods spreads little
        // into distant bins.
        double window = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n));
        a[i] = signal[i] * window;
    }
    fft(a);
    Spectrum s{std::vector<double>(n / 2), static_cast<double>(output_rate) / static_cast<double>(n)};
    // The upper half mirrors the lower for a real signal.
    for (size_t i = 0; i < n / 2; ++i) s.power[i] = std::norm(a[i]);
    return s;
}

size_t bin_of(const Spectrum& s, double hz) {
    // Rounds down, and clamps so that a frequency beyond the spectrum still gives a valid index.
    return std::min(s.power.size() - 1, static_cast<size_t>(hz / s.bin_hz));
}

}  // namespace

std::vector<double> side_of(const Recording& frames, Side side) {
    std::vector<double> out;
    for (size_t i = side; i < frames.size(); i += sides) out.push_back(frames[i]);
    return out;
}

double rms(const std::vector<double>& signal) {
    double sum = 0;
    for (double v : signal) sum += v * v;
    return signal.empty() ? 0 : std::sqrt(sum / static_cast<double>(signal.size()));
}

double dominant_frequency(const std::vector<double>& signal) {
    Spectrum s = spectrum(signal);
    size_t from = bin_of(s, lowest_hz);
    auto peak = std::max_element(s.power.begin() + static_cast<std::ptrdiff_t>(from), s.power.end());
    size_t k = static_cast<size_t>(peak - s.power.begin());
    // A parabola through the peak and its neighbours places it between bins.
    double offset = 0;
    // A peak in the first or last bin lacks a neighbour and stays at its bin's centre.
    if (k > 0 && k + 1 < s.power.size()) {
        // The small term keeps the logarithm finite for an empty bin.
        double l = std::log(s.power[k - 1] + 1e-30), c = std::log(s.power[k] + 1e-30), r = std::log(s.power[k + 1] + 1e-30);
        double d = l - 2 * c + r;
        if (d != 0) offset = 0.5 * (l - r) / d;
    }
    return (static_cast<double>(k) + offset) * s.bin_hz;
}

double peak_to_mean_power(const std::vector<double>& signal, double from_hz, double to_hz) {
    Spectrum s = spectrum(signal);
    size_t from = bin_of(s, from_hz), to = bin_of(s, to_hz);
    double peak = 0, sum = 0;
    for (size_t k = from; k < to; ++k) {
        peak = std::max(peak, s.power[k]);
        sum += s.power[k];
    }
    // Silence or an empty range leaves the sum at 0 and returns 0 instead of dividing.
    return sum > 0 ? peak / (sum / static_cast<double>(to - from)) : 0;
}
