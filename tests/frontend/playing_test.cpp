// Pause, reset and fast forward around a running cartridge, the window
// title, and which menu commands can be chosen in each state.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "cart/cart.h"
#include "core/machine.h"
#include "input/input.h"
#include "tests/frontend/frontend_fixture.h"
#include "timing/timing.h"

namespace {

using std::chrono::milliseconds;

constexpr uint32_t cartridge_start = 0x200040;
constexpr uint32_t work_ram_byte = 0x4000;

class PlayingTest : public FrontendTest {
protected:
    bool thread_at_its_wait() {
        return wait_for([] { return event_state(run_event).waiters == 1 && !event_state(run_event).set; });
    }
    bool any_button_down() {
        for (unsigned n = 0; n < 256; ++n)
            if (key_state[n]) return true;
        return false;
    }
    // Frames keep coming while the clock moves.
    bool frames_come() {
        int before = headless.frames_presented();
        return wait_for([&] {
            advance_clock(milliseconds(20));
            return headless.frames_presented() > before + 1;
        });
    }
};

TEST_F(PlayingTest, PauseKeepsThePictureAndTheMenuUntilPausedAgain) {
    open_and_run();
    run_until_presented(2);
    GXKeyList keys = standard_key_list();
    key_down(keys.a.code);   // held across the pause: released by it
    const struct { const char* name; int16_t key; int command; } ways[] = {
        {"the P key", 'P', 0},
        {"the Pause key", key_pause, 0},
        {"the menu", 0, command_pause},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        auto toggle = [&] { way.command ? command(way.command) : key_down(way.key); };
        toggle();
        EXPECT_TRUE(emulation_paused);
        ASSERT_TRUE(thread_at_its_wait());
        EXPECT_EQ(headless.status(), "Paused");
        EXPECT_TRUE(headless.command_checked(command_pause));
        EXPECT_TRUE(headless.menu_bar_visible());
        EXPECT_TRUE(display_open());   // the last picture stays
        EXPECT_TRUE(headless.full_screen());
        EXPECT_FALSE(any_button_down());
        int frames = headless.frames_presented();
        advance_clock(milliseconds(500));
        key_down(keys.b.code);   // a paused console sees no buttons
        EXPECT_FALSE(any_button_down());
        key_up(keys.b.code);
        EXPECT_EQ(headless.frames_presented(), frames);

        toggle();
        EXPECT_FALSE(emulation_paused);
        EXPECT_EQ(headless.status(), "");
        EXPECT_FALSE(headless.command_checked(command_pause));
        EXPECT_FALSE(headless.menu_bar_visible());
        EXPECT_TRUE(frames_come());
    }
}

TEST_F(PlayingTest, RunRomContinuesAndTheStopKeyStopsAPausedCartridge) {
    open_and_run();
    run_until_presented(1);
    key_down('P');
    command(command_run_rom);
    EXPECT_FALSE(emulation_paused);
    EXPECT_TRUE(frames_come());

    key_down('P');
    key_down(key_list.c.code);
    EXPECT_FALSE(emulation_running);
    EXPECT_FALSE(emulation_paused);
    EXPECT_FALSE(display_open());
    EXPECT_EQ(headless.status(), "");
    EXPECT_FALSE(headless.command_enabled(command_pause));
    key_down('P');   // nothing to pause while stopped
    EXPECT_FALSE(emulation_paused);
}

TEST_F(PlayingTest, ResetRestartsTheCartridgeWithoutReadingItsFileAgain) {
    std::string path = write_cartridge(endless_loop);
    open(path);
    ASSERT_TRUE(rom_loaded);
    std::filesystem::remove(path);
    const struct { const char* name; bool run; bool pause; } states[] = {
        {"stopped", false, false},
        {"paused", true, true},
        {"running", true, false},
    };
    for (const auto& state : states) {
        SCOPED_TRACE(state.name);
        if (state.run && !emulation_running) {
            command(command_run_rom);
            run_until_presented(1);
        }
        if (state.pause != emulation_paused) key_down('P');
        if (state.run && !state.pause) halt_emulation_thread();   // the test's own look at the machine
        cpu.pc = 0x200050;
        low_memory[work_ram_byte] = 0x55;
        if (state.run && !state.pause) set_event(run_event);
        size_t notes = headless.notes().size();
        key_down('R', true);
        if (state.run && !state.pause) halt_emulation_thread();
        EXPECT_EQ(cpu.pc, cartridge_start);   // the loop never leaves its start
        EXPECT_EQ(low_memory[work_ram_byte], 0);
        EXPECT_EQ(cart_rom[0x40], endless_loop[0]);
        ASSERT_EQ(headless.notes().size(), notes + 1);
        EXPECT_EQ(headless.notes().back(), "Reset");
        EXPECT_EQ(emulation_paused, state.pause);
        if (state.run && !state.pause) {
            set_event(run_event);
            EXPECT_TRUE(frames_come());
        }
    }
}

TEST_F(PlayingTest, NothingToResetBeforeACartridgeIsLoaded) {
    EXPECT_FALSE(headless.command_enabled(command_reset));
    key_down('R', true);
    EXPECT_TRUE(headless.notes().empty());
}

TEST_F(PlayingTest, FastForwardFromTheMenuStaysOnUntilChosenAgain) {
    open_and_run();
    command(command_fast_forward);
    EXPECT_TRUE(fast_forward_locked);
    EXPECT_TRUE(headless.command_checked(command_fast_forward));
    EXPECT_EQ(headless.status(), ">>");
    key_down(fast_forward_key);   // the key held and let go leaves it on
    key_up(fast_forward_key);
    EXPECT_EQ(headless.status(), ">>");
    command(command_fast_forward);
    EXPECT_FALSE(fast_forward_locked);
    EXPECT_EQ(headless.status(), "");
    key_down(fast_forward_key);
    EXPECT_EQ(headless.status(), ">>");
    key_up(fast_forward_key);
    EXPECT_EQ(headless.status(), "");
}

TEST_F(PlayingTest, RunRomCanBeChosenOnlyWithACartridgeLoaded) {
    EXPECT_FALSE(headless.command_enabled(command_run_rom));
    open(write_cartridge(endless_loop));
    EXPECT_TRUE(headless.command_enabled(command_run_rom));
    open(write_file("too-large.ngc", 5 * 1024 * 1024));   // refused: too large
    EXPECT_FALSE(headless.command_enabled(command_run_rom));
    headless.cancel_file_dialog();
    command(command_open_rom);
    EXPECT_FALSE(headless.command_enabled(command_run_rom));
}

TEST_F(PlayingTest, TheWindowTitleNamesTheCartridge) {
    const struct { const char* name; std::string title_field; std::string shown; } cases[] = {
        {"padded with spaces", "  FROG GAME  ", "FROG GAME - quillfrog"},
        {"padded with zeros", std::string("QUILL\0\0\0\0\0\0\0", 12), "QUILL - quillfrog"},
        {"all twelve bytes", "ABCDEFGHIJKL", "ABCDEFGHIJKL - quillfrog"},
        {"blank: the file's name", std::string(12, ' '), "cart0.ngc - quillfrog"},
        {"unprintable: the file's name", "\x01\x02GAME", "cart0.ngc - quillfrog"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = write_cartridge(endless_loop);
        {
            std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
            out.seekp(0x24);
            out.write(c.title_field.data(), std::streamsize(c.title_field.size()));
        }
        open(path);
        std::string expected = c.shown;
        if (expected.starts_with("cart0.ngc"))
            expected = std::filesystem::path(path).filename().string() + " - quillfrog";
        EXPECT_EQ(window_title(main_window), expected);
        std::filesystem::remove(path);
    }
    headless.cancel_file_dialog();
    command(command_open_rom);
    EXPECT_EQ(window_title(main_window), "quillfrog");
}

TEST_F(PlayingTest, AnOpenedCartridgeGoesToTheRecentDocuments) {
    std::string path = write_cartridge(endless_loop);
    open(path);
    open(write_file("too-large.ngc", 5 * 1024 * 1024));
    EXPECT_EQ(headless.recent_documents(), std::vector<std::string>{path});
}

TEST_F(PlayingTest, SettingsAreTakenUpWhenTheEmulationRunsAgain) {
    open_and_run();
    run_until_presented(1);
    EXPECT_EQ(settings.frame_skip, 6);
    key_down('P');
    command(command_settings);
    EXPECT_EQ(headless.preferences_edited(), 1);
    // What the dialog changed: every frame shown, Space for A.
    show_every_frame = true;
    GXKeyList keys = standard_key_list();
    keys.a.code = key_space;
    headless.set_key_list(keys);
    key_down('P');
    EXPECT_EQ(settings.frame_skip, 5);
    key_down(key_space);
    EXPECT_TRUE(button_down(NGPKEY_A));
    key_up(key_space);
    key_down(key_list.c.code);
    show_every_frame = false;
    command(command_run_rom);
    EXPECT_EQ(settings.frame_skip, 6);
}

TEST(EveryFrame, TwoOneFramePassesRunTheProgramAsOneTwoFramePass) {
    // INC 1,(0x4000) then JR T back to it: a count of the loops in RAM.
    const uint8_t program[] = {0xC1, 0x00, 0x40, 0x61, 0x68, 0xFA};
    ASSERT_TRUE(core_init());
    std::vector<std::string> states;
    for (int32_t skip : {6, 5}) {
        clear_memory();
        cart_rom[0x1C] = 0x40;
        cart_rom[0x1E] = 0x20;
        std::copy(std::begin(program), std::end(program), cart_rom + 0x40);
        read_header_info();
        start_cartridge();
        tick_counter = 0;
        settings.frame_skip = skip;
        for (int pass = 0; pass < (skip == 6 ? 3 : 6); ++pass) run_frame();
        std::string state(reinterpret_cast<const char*>(low_memory), low_memory_size);
        for (uint32_t value : {cpu.pc, uint32_t{cpu.sr}, cpu.xsp, cpu.xwa[0], tick_counter})
            state += std::to_string(value) + " ";
        states.push_back(std::move(state));
    }
    settings.frame_skip = 6;
    core_release();
    EXPECT_GT(states[0].size(), 0u);
    EXPECT_TRUE(states[0] == states[1]) << "the machine differs after the same console time";
}

}  // namespace

namespace {

// The hardware setting reaches the machine at the next start of the
// cartridge, by loading or by Reset; the running one keeps its model.
TEST_F(PlayingTest, HardwareChoiceTakesEffectAtTheNextStart) {
    std::string path = write_cartridge(endless_loop);
    hardware_choice = HardwareProfile::full;
    open(path);
    ASSERT_TRUE(rom_loaded);
    EXPECT_EQ(hardware_profile(), HardwareProfile::full);
    hardware_choice = HardwareProfile::design;
    EXPECT_EQ(hardware_profile(), HardwareProfile::full) << "not before the next start";
    key_down('R', true);
    EXPECT_EQ(hardware_profile(), HardwareProfile::design);
}

}  // namespace
