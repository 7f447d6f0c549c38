// A pass in the console's own time: its rate in passes per second and, for
// the silence of the default model, the number of audio samples it covers.
#pragma once

#include <cstdint>

#include "hardware/machine.h"
#include "hardware/profile.h"
#include "sound/mixer.h"
#include "timing/timing.h"

// The console's master clock. A line is 515 of its clocks; a frame is 198
// lines in the default model and 199 in the full-hardware profile.
constexpr uint64_t console_clock_hz = 6144000;

constexpr uint64_t clocks_per_frame(HardwareProfile profile) {
    return uint64_t{clocks_per_line} * (profile == HardwareProfile::full ? full_lines_per_frame : lines_per_frame);
}

// About 60.25 for one frame of the default model per pass, 59.95 in the
// full-hardware profile.
constexpr double passes_per_second(int console_frames_per_pass, HardwareProfile profile) {
    return double(console_clock_hz) / double(clocks_per_frame(profile) * uint64_t(console_frames_per_pass));
}

// A frame of the default model is 796.640625 samples long: the fraction is
// carried from pass to pass, so that any run of passes gets exactly the
// samples its time holds.
class SampleClock {
public:
    unsigned samples_for_pass(int console_frames_per_pass) {
        remainder_ += output_rate * clocks_per_frame(HardwareProfile::design) * uint64_t(console_frames_per_pass);
        auto samples = static_cast<unsigned>(remainder_ / console_clock_hz);
        remainder_ %= console_clock_hz;
        return samples;
    }
    void restart() { remainder_ = 0; }

private:
    uint64_t remainder_ = 0;
};
