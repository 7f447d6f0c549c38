// A pass in the console's own time: its rate in passes per second and the
// number of audio samples it covers.
#pragma once

#include <cstdint>

#include "timing/timing.h"

// The console's master clock and a frame of its lines of 515 clocks.
constexpr uint64_t console_clock_hz = 6144000;
constexpr uint64_t clocks_per_line = 515;
constexpr uint64_t clocks_per_frame = clocks_per_line * lines_per_frame;

constexpr unsigned audio_sample_rate = 48000;

// About 60.25 for one console frame per pass.
constexpr double passes_per_second(int console_frames_per_pass) {
    return double(console_clock_hz) / double(clocks_per_frame * uint64_t(console_frames_per_pass));
}

// A frame is 796.640625 samples long: the fraction is carried from pass
// to pass, so that any run of passes gets exactly the samples its time
// holds.
class SampleClock {
public:
    unsigned samples_for_pass(int console_frames_per_pass) {
        remainder_ += audio_sample_rate * clocks_per_frame * uint64_t(console_frames_per_pass);
        auto samples = static_cast<unsigned>(remainder_ / console_clock_hz);
        remainder_ %= console_clock_hz;
        return samples;
    }
    void restart() { remainder_ = 0; }

private:
    uint64_t remainder_ = 0;
};
