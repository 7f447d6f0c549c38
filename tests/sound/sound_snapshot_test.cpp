// The sound section of a snapshot: values no sound system can hold are
// refused with a reason and change nothing, and a sound clock far from the
// machine's is taken as the machine's instead of being caught up.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "snapshot/snapshot.h"
#include "sound/sound.h"
#include "tests/hardware/full_machine.h"

namespace {

using namespace asm900;

// Where the payload of the section tagged `tag` starts.
size_t payload_of(const std::vector<uint8_t>& s, const char* tag) {
    auto it = std::search(s.begin(), s.end(), tag, tag + 4);
    return static_cast<size_t>(it - s.begin()) + 8;
}

void seal(std::vector<uint8_t>& s) {
    uint32_t crc = static_cast<uint32_t>(crc32(crc32(0, Z_NULL, 0), s.data(), uInt(s.size() - 4)));
    for (int i = 0; i < 4; ++i) s[s.size() - 4 + i] = static_cast<uint8_t>(crc >> (8 * i));
}

// Offsets into the payload: dividers (3 x 2), counters (4 x 2), outputs (4),
// volumes (8), noise control, noise register (2), noise clock, latches (2),
// mixer sums (2 x 4), mixer ticks (4), DACs (2), switches (4), Z80 time (8),
// chip time (8), Z80 registers (18 x 2), halt.
constexpr size_t divider_at = 0;
constexpr size_t volume_at = 18;
constexpr size_t noise_register_at = 27;
constexpr size_t latch_at = 30;
constexpr size_t ticks_at = 40;
constexpr size_t z80_time_at = 50;
constexpr size_t im_at = 66 + 2 * 15;

class SoundSnapshotTest : public FullMachineTest {};

TEST_F(SoundSnapshotTest, ImpossibleValuesAreRefused) {
    Program p;
    p << jr(Cond::T, -2);
    start(p);
    frames(1);
    const std::vector<uint8_t> good = save_state();
    size_t payload = payload_of(good, "SND ");
    struct Case {
        const char* name;
        size_t at;
        uint8_t value;
        const char* reason;
    };
    const Case cases[] = {
        {"divider", divider_at + 1, 0x04, "sound divider is out of range"},
        {"volume", volume_at, 16, "sound volume is out of range"},
        {"noise register", noise_register_at + 1, 0x80, "noise register is wider than its stages"},
        {"latch", latch_at, 0x81, "sound latch names no register"},
        {"mixer ticks", ticks_at, 4, "sound sample is past its ticks"},
        {"interrupt mode", im_at, 3, "Z80 interrupt mode is out of range"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bad = good;
        bad[payload + c.at] = c.value;
        seal(bad);
        std::vector<uint8_t> before = save_state();
        std::string reason;
        EXPECT_FALSE(load_state(bad, reason)) << c.name;
        EXPECT_NE(reason.find(c.reason), std::string::npos) << c.name << ": " << reason;
        EXPECT_EQ(save_state(), before) << c.name << ": the machine changed";
    }
}

TEST_F(SoundSnapshotTest, FarSoundClockIsTakenAsTheMachines) {
    Program p;
    p << ld_n(z80_control_register, sound_switch_on) << jr(Cond::T, -2);
    start(p);
    frames(2);
    std::vector<uint8_t> s = save_state();
    size_t payload = payload_of(s, "SND ");
    for (int i = 0; i < 8; ++i) s[payload + z80_time_at + i] = 0;   // the Z80 far behind
    seal(s);
    std::string reason;
    ASSERT_TRUE(load_state(s, reason)) << reason;
    EXPECT_GT(sound.z80_time, 0u);
    frames(1);   // ends at once rather than running the Z80 from time 0
    EXPECT_LT(sound_samples.frames, sample_buffer_frames);
}

}  // namespace
