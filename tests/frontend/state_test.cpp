// The states Start, Chosen and Running, and the commands between them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "cart/cart.h"
#include "core/machine.h"
#include "timing/timing.h"
#include "tests/frontend/frontend_fixture.h"

namespace {

// Sends menu commands and key presses to the front end under a headless platform, then checks the
// state flags, the run event, the display and the window. A cartridge has to be opened before the
// run command has any effect, and the stop key brings the machine back to the chosen state. Most
// tests follow that path and compare values taken before and after a command, because the headless
// records accumulate within a test. This rectangle is what the main window must cover while a
// cartridge runs.
const Rect full_screen_rect{0, 0, device_screen_width, device_screen_height};

class StateTest : public FrontendTest {
protected:
    // The trace text tells apart two calls within one test. The rectangle check needs an earlier
    // run, since the run command is what stores the window's place in saved_window_rect.
    void expect_chosen_and_stopped(const char* when) {
        SCOPED_TRACE(when);
        EXPECT_TRUE(rom_chosen);
        EXPECT_FALSE(emulation_running);
        EXPECT_FALSE(event_state(run_event).set);
        EXPECT_FALSE(display_open());
        EXPECT_FALSE(headless.full_screen());
        EXPECT_TRUE(headless.menu_bar_visible());
        EXPECT_EQ(get_window_rect(main_window), saved_window_rect);
    }
};

TEST_F(StateTest, StartsWithNothingChosenAndTheThreadAtItsWait) {
    EXPECT_FALSE(rom_chosen);
    EXPECT_FALSE(emulation_running);
    // The thread reaches its wait in its own time, so this polls instead of checking once.
    EXPECT_TRUE(wait_for([] { return event_state(run_event).waiters == 1; }));
    EXPECT_FALSE(event_state(run_event).set);
}

TEST_F(StateTest, RunRomBeforeAnyFileDoesNothing) {
    // Counting moves also catches a window that was moved and put back, which comparing rectangles
    // would miss.
    size_t moves = headless.window_moves().size();
    command(command_run_rom);
    EXPECT_FALSE(emulation_running);
    EXPECT_FALSE(headless.full_screen());
    EXPECT_FALSE(display_open());
    EXPECT_FALSE(event_state(run_event).set);
    EXPECT_EQ(headless.window_moves().size(), moves);
}

TEST_F(StateTest, TheFileDialogAsksForCartridgesAndOffersTheLastName) {
    std::string path = write_cartridge(endless_loop);
    open(path);
    // The open above made the first request; this makes the second dialog end without a file, yet
    // its request is still recorded with the name it offered.
    headless.cancel_file_dialog();
    command(command_open_rom);
    auto requests = headless.file_requests();
    ASSERT_EQ(requests.size(), 2u);
    const auto& r = requests[0];
    EXPECT_EQ(r.title, "Please choose a ROM file to load...");
    EXPECT_EQ(r.initial_dir, ".");
    EXPECT_EQ(r.default_ext, "ngp");
    EXPECT_TRUE(r.path_must_exist);
    EXPECT_EQ(r.filter_index, 1);
    EXPECT_EQ(r.offered_file, "");   // nothing chosen yet in this run
    using Filter = std::pair<std::string, std::string>;
    EXPECT_EQ(r.filters, (std::vector<Filter>{{"NGP or NGPC Files (*.ngp;*.ngc)", "*.ngp;*.ngc"},
                                              {"Zipped ROM Files (*.zip)", "*.zip"},
                                              {"All Files (*.*)", "*.*"}}));
    EXPECT_EQ(requests[1].offered_file, path);
}

TEST_F(StateTest, ACancelledDialogReturnsToStartEvenAfterAChoice) {
    open(write_cartridge(endless_loop));
    ASSERT_TRUE(rom_chosen);
    headless.cancel_file_dialog();
    command(command_open_rom);
    // Cancelling drops the earlier choice instead of keeping the last cartridge, so the run
    // command below has nothing to start.
    EXPECT_FALSE(rom_chosen);
    command(command_run_rom);
    EXPECT_FALSE(emulation_running);
    EXPECT_FALSE(headless.full_screen());
}

TEST_F(StateTest, AFileThatCannotBeLoadedIsReportedAndCannotBeRun) {
    struct Case {
        const char* name;
        bool exists;
        size_t size;
        const char* reason;
    };
    const Case cases[] = {
        {"missing file", false, 0, "No such file or directory"},
        {"empty file", true, 0, "the file is empty"},
        {"one byte over 4 MiB", true, cart_rom_size + 1, "the image is larger than 4 MiB"},
        {"empty file", true, 0, "the file is empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each pass leaves rom_loaded false, so a good load has to set it again; otherwise the
        // check after the bad file would prove nothing.
        open(write_cartridge(endless_loop));   // a good one first
        ASSERT_TRUE(rom_loaded);
        size_t shown = headless.messages().size();
        std::string path = write_file("bad.ngp", c.size);
        // The missing file is first created and then removed, which yields a path in a real
        // directory where only the file itself is absent.
        if (!c.exists) std::filesystem::remove(path);
        open(path);
        // A failed load still counts as chosen. The two flags differ here, so the run command
        // cannot rely on rom_chosen alone.
        EXPECT_TRUE(rom_chosen);
        EXPECT_FALSE(rom_loaded);
        auto messages = headless.messages();
        ASSERT_EQ(messages.size(), shown + 1);
        EXPECT_NE(messages.back().text.find(path), std::string::npos) << messages.back().text;
        EXPECT_NE(messages.back().text.find(c.reason), std::string::npos) << messages.back().text;
        command(command_run_rom);
        EXPECT_FALSE(emulation_running);
        EXPECT_FALSE(display_open());
    }
}

TEST_F(StateTest, RunRomTakesTheScreenAndReleasesTheThread) {
    open(write_cartridge(endless_loop));
    // Taken before the run, because afterwards the window has the full-screen rectangle and only
    // saved_window_rect still holds the old one.
    Rect window = get_window_rect(main_window);
    command(command_run_rom);
    EXPECT_TRUE(emulation_running);
    EXPECT_TRUE(start_pause_pending);
    EXPECT_TRUE(event_state(run_event).set);
    EXPECT_TRUE(display_open());
    EXPECT_TRUE(headless.input_open());
    EXPECT_TRUE(headless.full_screen());
    EXPECT_FALSE(headless.menu_bar_visible());
    EXPECT_EQ(saved_window_rect, window);
    EXPECT_EQ(get_window_rect(main_window), full_screen_rect);

    size_t moves = headless.window_moves().size();
    command(command_run_rom);   // while running: nothing
    EXPECT_EQ(headless.window_moves().size(), moves);
    EXPECT_TRUE(display_open());
}

TEST_F(StateTest, ADisplayThatWillNotOpenLeavesTheWindowAsItWas) {
    open(write_cartridge(endless_loop));
    Rect window = get_window_rect(main_window);
    headless.fail_display_open(true);
    command(command_run_rom);
    EXPECT_FALSE(emulation_running);
    EXPECT_FALSE(event_state(run_event).set);
    EXPECT_FALSE(headless.full_screen());
    EXPECT_TRUE(headless.menu_bar_visible());
    EXPECT_EQ(get_window_rect(main_window), window);

    // No file is opened again: the failed attempt must leave the cartridge loaded, so that the
    // same command works once the display opens.
    headless.fail_display_open(false);
    command(command_run_rom);
    EXPECT_TRUE(emulation_running);
}

TEST_F(StateTest, TheStopKeyReturnsToChosenAndRunRomResumesWithoutAReset) {
    open_and_run();
    run_until_presented(1);
    key_down(key_list.c.code);
    expect_chosen_and_stopped("after the stop key");
    // Checked without polling, so the thread must already be back at its wait when key_down
    // returns. The test reads and changes machine state below on the strength of that.
    EXPECT_EQ(event_state(run_event).waiters, 1);
    uint32_t ticks = tick_counter;
    cpu.xwa[0] = 0x12345678;   // a reset would clear it

    command(command_run_rom);
    EXPECT_TRUE(emulation_running);
    EXPECT_TRUE(start_pause_pending);
    // The frame count runs on across stops, so the wait is for one frame more than the count read
    // here.
    int frames = headless.frames_presented();
    run_until_presented(frames + 1);
    key_down(key_list.c.code);
    expect_chosen_and_stopped("after the second stop");
    EXPECT_GT(tick_counter, ticks);
    EXPECT_EQ(cpu.xwa[0], 0x12345678u);
}

TEST_F(StateTest, OpeningAnotherCartridgeResetsTheMachine) {
    open_and_run();
    run_until_presented(1);
    key_down(key_list.c.code);
    cpu.xwa[0] = 0x12345678;
    // Moves the program counter off the entry point, so that 0x200040 below can only come from the
    // reset.
    cpu.pc = 0x200100;
    open(write_cartridge(endless_loop, false));
    EXPECT_TRUE(rom_loaded);
    EXPECT_EQ(cpu.pc, 0x200040u);
    EXPECT_EQ(settings.colour_mode, 0);
    EXPECT_NE(cpu.xwa[0], 0x12345678u);
}

TEST_F(StateTest, AFileThatDoesNotLookLikeACartridgeRunsOnlyWhenTheUserSaysSo) {
    // No licence text, and a start address past the end of the image.
    std::string path = write_file("notes.ngc", 0x40);
    {
        // The inner scope closes the stream, which flushes the bytes to disk before the file is
        // opened as a cartridge.
        std::ofstream out(path, std::ios::binary);
        std::string text(0x40, 'x');
        // The start address is stored low byte first: 00 10 20 gives 0x201000, while an image of
        // 0x40 bytes at 0x200000 ends at 0x20003F.
        text[0x1C] = 0x00, text[0x1D] = 0x10, text[0x1E] = 0x20;
        out << text;
    }
    std::string name = std::filesystem::path(path).filename().string();
    // The refusal goes first because it leaves nothing running. Only the second pass starts the
    // machine, which is why one stop key after the loop is enough.
    for (bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "yes" : "no");
        headless.answer_questions(yes);
        open(path);
        ASSERT_FALSE(headless.questions().empty());
        EXPECT_EQ(headless.questions().back(), name + " does not look like a cartridge image. Run it anyway?");
        EXPECT_EQ(rom_loaded, yes);
        EXPECT_EQ(headless.command_enabled(command_run_rom), yes);
        command(command_run_rom);
        EXPECT_EQ(emulation_running, yes);
    }
    key_down(key_list.c.code);
    size_t asked = headless.questions().size();
    open(write_cartridge(endless_loop));   // starts inside itself: no question
    EXPECT_EQ(headless.questions().size(), asked);
}

}  // namespace
