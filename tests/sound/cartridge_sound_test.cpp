// The shared sound-library cartridge in the full-hardware profile: over 600
// passes its music is heard, and its "next BGM" button changes it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cart/cart.h"
#include "core/machine.h"
#include "hardware/profile.h"
#include "input/input.h"
#include "snapshot/snapshot.h"
#include "sound/sound.h"
#include "tests/sound/recording_measures.h"
#include "tests/support/machine.h"
#include "timing/timing.h"
#include "video/video.h"

namespace {

constexpr unsigned passes = 600;
constexpr unsigned press_pass = 300;

class CartridgeSoundTest : public MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        select_hardware_profile(HardwareProfile::full);
    }
    void TearDown() override {
        select_hardware_profile(HardwareProfile::design);
        MachineTest::TearDown();
    }

    // The runner's loop for `count` passes from where the machine stands,
    // with every sample made.
    Recording passes_from_here(unsigned count) {
        Recording out;
        std::vector<int16_t> chunk(sample_buffer_frames * sides);
        for (unsigned pass = 0; pass < count; ++pass) {
            run_frame();
            compose_frame();
            convert_frame();
            size_t n = sound_take_samples(chunk.data(), sample_buffer_frames);
            out.insert(out.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(n * sides));
        }
        return out;
    }

    // The runner's loop, with A held from pass `press_from` for 10 passes
    // (0: never), and every sample made.
    Recording run(const std::string& rom, unsigned press_from) {
        EXPECT_TRUE(load_cartridge(rom.c_str()));
        start_cartridge();
        assign_buttons();
        Recording out;
        std::vector<int16_t> chunk(sample_buffer_frames * sides);
        for (unsigned pass = 1; pass <= passes; ++pass) {
            if (pass == press_from) press_button(NGPKEY_A);
            if (pass == press_from + 10) release_button(NGPKEY_A);
            run_frame();
            compose_frame();
            convert_frame();
            size_t n = sound_take_samples(chunk.data(), sample_buffer_frames);
            out.insert(out.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(n * sides));
        }
        EXPECT_STREQ(status_text, "");
        return out;
    }
};

TEST_F(CartridgeSoundTest, MusicPlaysAndNextBgmChangesIt) {
    std::string rom = shared_rom("PSGLIB_TEST.ngp");
    if (rom.empty()) GTEST_SKIP() << "shared cartridges absent";
    Recording plain = run(rom, 0);
    Recording pressed = run(rom, press_pass);
    ASSERT_EQ(plain.size(), pressed.size());
    ASSERT_GT(plain.size(), sides * output_rate * 19) << "600 passes are about 20 seconds";
    for (Side side : {side_left, side_right}) EXPECT_GT(rms(side_of(plain, side)), 500) << "side " << int(side);
    // The same up to the press, then another tune.
    auto at = [](Recording& r, unsigned pass) {
        return r.begin() + static_cast<std::ptrdiff_t>(r.size() / sides * (pass - 1) / passes * sides);
    };
    EXPECT_TRUE(std::equal(plain.begin(), at(plain, press_pass - 1), pressed.begin()));
    Recording after_plain(at(plain, press_pass + 20), plain.end());
    Recording after_pressed(at(pressed, press_pass + 20), pressed.end());
    EXPECT_NE(after_plain, after_pressed);
    EXPECT_GT(rms(side_of(after_pressed, side_left)), 500);
}

// A snapshot taken while the music plays restores the Z80, the chip and
// the clock with the rest: the sound after it is the same again.
TEST_F(CartridgeSoundTest, SnapshotRestoresTheSound) {
    std::string rom = shared_rom("PSGLIB_TEST.ngp");
    if (rom.empty()) GTEST_SKIP() << "shared cartridges absent";
    ASSERT_TRUE(load_cartridge(rom.c_str()));
    start_cartridge();
    passes_from_here(100);
    std::vector<uint8_t> snapshot = save_state();
    Recording first = passes_from_here(60);
    std::string reason;
    ASSERT_TRUE(load_state(snapshot, reason)) << reason;
    Recording again = passes_from_here(60);
    EXPECT_GT(rms(side_of(first, side_left)), 500);
    EXPECT_EQ(first, again);
}

}  // namespace
