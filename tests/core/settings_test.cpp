// Start-up of the core: the settings the system runs with and the buffers
// that start-up leaves allocated and cleared.
#include <algorithm>

#include "cart/cart.h"
#include "tests/support/machine.h"
#include "video/video.h"

namespace {

class SettingsTest : public MachineTest {};

// Every field of `settings` against the expected record, by name.
void expect_settings(const EmulatorSettings& e) {
    EXPECT_EQ(settings.autofire_a, e.autofire_a);
    EXPECT_EQ(settings.autofire_b, e.autofire_b);
    EXPECT_EQ(settings.show_plane1, e.show_plane1);
    EXPECT_EQ(settings.show_plane2, e.show_plane2);
    EXPECT_EQ(settings.show_sprites, e.show_sprites);
    EXPECT_EQ(settings.colour_mode, e.colour_mode);
    EXPECT_EQ(settings.english_language, e.english_language);
    EXPECT_EQ(settings.pace_with_timer, e.pace_with_timer);
    EXPECT_EQ(settings.frame_skip, e.frame_skip);
}

TEST_F(SettingsTest, InitSettingsGivesTheDefaults) {
    settings = EmulatorSettings{7, 7, 7, 7, 7, 7, 7, 7, 7};
    init_settings();
    expect_settings({0, 0, 1, 1, 1, 1, 1, 1, 4});
}

TEST_F(SettingsTest, CoreInitLeavesTheRunningValuesAndClearedBuffers) {
    // The fixture has run core_init: frame skip 6 and no pacing.
    expect_settings({0, 0, 1, 1, 1, 1, 1, 0, 6});

    ASSERT_NE(low_memory, nullptr);
    ASSERT_NE(cart_rom, nullptr);
    ASSERT_NE(bios_rom, nullptr);
    ASSERT_NE(line_screen, nullptr);
    ASSERT_NE(priority_buffer, nullptr);
    ASSERT_NE(rgb_frame, nullptr);
    EXPECT_EQ(std::count(low_memory, low_memory + low_memory_size, 0), low_memory_size);
    EXPECT_EQ(std::count(cart_rom, cart_rom + cart_rom_size, 0), cart_rom_size);
    EXPECT_EQ(std::count(bios_rom, bios_rom + bios_rom_size, 0), bios_rom_size);
    EXPECT_EQ(std::count(line_screen, line_screen + frame_buffer_size, 0), frame_buffer_size);
    ASSERT_NE(cartridge_info.game_title, nullptr);
    EXPECT_STREQ(cartridge_info.game_title, "");
}

// A second release finds nothing to release, and start-up runs again after
// a release.
TEST_F(SettingsTest, InitAndReleaseCanBeRepeated) {
    core_release();
    core_release();
    EXPECT_EQ(low_memory, nullptr);
    EXPECT_EQ(line_screen, nullptr);
    EXPECT_EQ(cartridge_info.size_text, nullptr);
    ASSERT_TRUE(core_init());
}

}  // namespace
