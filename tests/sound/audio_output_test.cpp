// The desktop's audio output: the volume, the pacing correction around the
// 50 ms target, and a machine without a sound device, where every call is a
// harmless no-op.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "sound/mixer.h"
#include "sound/sdl/audio_output.h"

namespace {

using std::chrono::microseconds;
using std::chrono::nanoseconds;

TEST(AudioOutput, VolumeScalesEverySample) {
    struct Case {
        int volume;
        int16_t expected[4];
    };
    const Case cases[] = {
        {100, {32767, -32768, 1000, -1}},
        {50, {16383, -16384, 500, 0}},
        {0, {0, 0, 0, 0}},
        {-5, {0, 0, 0, 0}},
        {250, {32767, -32768, 1000, -1}},
    };
    for (const Case& c : cases) {
        int16_t frames[4] = {32767, -32768, 1000, -1};
        scale_volume(frames, 2, c.volume);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(frames[i], c.expected[i]) << "volume " << c.volume << " sample " << i;
    }
}

TEST(AudioOutput, PacingCorrectionPullsTheQueueTowardsTheTarget) {
    constexpr size_t target = output_rate / 1000 * audio_target_ms;
    struct Case {
        size_t queued;
        nanoseconds expected;
    };
    const Case cases[] = {
        {target, nanoseconds(0)},
        {target + 384, microseconds(1000)},    // 8 ms over: an eighth of it
        {target - 192, microseconds(-500)},    // 4 ms under
        {target * 4, microseconds(1000)},      // capped
        {0, microseconds(-1000)},              // capped
    };
    for (const Case& c : cases) EXPECT_EQ(pacing_correction(c.queued), c.expected) << c.queued << " frames queued";
}

TEST(AudioOutput, WithoutADeviceEverythingIsANoOp) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    std::string error;
    EXPECT_FALSE(audio_open(error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(audio_is_open());
    std::vector<int16_t> frames(2 * 480, 1000);
    audio_play(frames.data(), 480, audio_full_volume, false);
    audio_flush();
    EXPECT_EQ(audio_pacing_correction(), nanoseconds(0));
    audio_close();
    unsetenv("SDL_AUDIODRIVER");
}

TEST(AudioOutput, DummyDeviceTakesThePasses) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::string error;
    ASSERT_TRUE(audio_open(error)) << error;
    EXPECT_TRUE(audio_is_open());
    // The program still stops on SIGINT and SIGTERM: SDL took neither.
    for (int signal_number : {SIGINT, SIGTERM}) {
        struct sigaction now {};
        sigaction(signal_number, nullptr, &now);
        EXPECT_EQ(now.sa_handler, SIG_DFL) << signal_number;
    }
    std::vector<int16_t> frames(2 * sample_buffer_frames, 1000);
    // More than a pass can hold is cut, not read past.
    audio_play(frames.data(), sample_buffer_frames + 10, 40, false);
    audio_play(frames.data(), 480, audio_full_volume, true);
    audio_flush();
    audio_close();
    EXPECT_FALSE(audio_is_open());
    unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
