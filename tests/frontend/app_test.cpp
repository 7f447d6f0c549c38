// The program from its entry: single instance, the menu bar and the window
// size, the accelerators, the about box, and the exit status.
#include <gtest/gtest.h>

#include "core/machine.h"
#include "frontend/frontend.h"
#include "frontend/resources.h"
#include "platform/headless/headless.h"

namespace {

// The tests run the whole program through app_main, so everything they do inside it is queued
// beforehand with on_idle. The callbacks run one per idle moment, in the order queued, and the
// checks after app_main see what the program left behind.
class AppTest : public ::testing::Test {
protected:
    HeadlessBackend headless;
};

TEST_F(AppTest, ASecondInstanceBringsTheFirstToTheFrontAndEnds) {
    headless.set_other_instance(true);
    EXPECT_EQ(app_main(&program_resources, ShowCommand::show_normal), 0);
    EXPECT_TRUE(headless.other_instance_activated());
    EXPECT_FALSE(headless.menu_bar_created());
    EXPECT_EQ(low_memory, nullptr);   // the core it set up is released
}

TEST_F(AppTest, CtrlQEndsTheProgramWithStatusZero) {
    headless.on_idle([&] {
        EXPECT_TRUE(headless.menu_bar_visible());
        EXPECT_EQ(window_title(main_window), "quillfrog");
        headless.press('Q', true);
    });
    // Reached only if the program goes idle again after Ctrl+Q, so a key that does nothing shows
    // up as a failure here.
    headless.on_idle([] { ADD_FAILURE() << "Ctrl+Q did not end the program"; });
    EXPECT_EQ(app_main(&program_resources, ShowCommand::show_normal), 0);
    EXPECT_FALSE(is_window_alive(main_window));
    EXPECT_EQ(low_memory, nullptr);
}

TEST(AppShell, TheMenuBarTakesItsHeightFromTheWindow) {
    const struct { const char* name; bool refuse; int height; } cases[] = {
        // The window was placed below the taskbar; its new height is its
        // bottom coordinate less the menu bar's 26.
        {"with a menu bar", false, device_screen_height - 26},
        {"refused", true, device_screen_height - taskbar_height},
    };
    // Each case builds its own backend, since the refusal must be set before app_main creates the
    // window.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HeadlessBackend backend;
        backend.refuse_menu_bar(c.refuse);
        Rect window{};
        // The rectangle is copied while the program is idle because the window no longer exists
        // once app_main has returned.
        backend.on_idle([&] { window = get_window_rect(main_window); });
        EXPECT_EQ(app_main(&program_resources, ShowCommand::show_normal), 0);
        EXPECT_EQ(window.top, taskbar_height);
        // On the 320-row screen the first case expects 320 - 26 = 294.
        EXPECT_EQ(window.height(), c.height);
        if (!c.refuse) {
            EXPECT_EQ(backend.menu_bar_labels(),
                      (std::vector<std::string>{"&File", "&Emulation", "&State", "&Debug", "&About"}));
        }
    }
}

TEST_F(AppTest, CtrlAShowsTheAboutBoxWhichOkCloses) {
    headless.on_idle([&] { headless.press('A', true); });
    // The dialog is looked for one idle later than the key press, after the program has had its
    // turn to handle the accelerator.
    headless.on_idle([&] {
        Window* dialog = headless.open_dialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog_has_done_button(dialog));
        headless.press('A');   // keys go to the dialog, which ignores them
        deliver_dialog_command(dialog, dialog_ok);
    });
    headless.on_idle([&] { EXPECT_EQ(headless.open_dialog(), nullptr); });
    EXPECT_EQ(app_main(&program_resources, ShowCommand::show_normal), 0);
    EXPECT_EQ(headless.dialogs_shown(), std::vector<std::string>{"About quillfrog"});
}

TEST_F(AppTest, TheMenuCommandsReachTheWindow) {
    // Set before the run so that Open ROM gets an answer at once and loads nothing; the request
    // itself is still recorded and proves that the command arrived.
    headless.cancel_file_dialog();
    headless.on_idle([&] { headless.choose(command_about); });
    headless.on_idle([&] { deliver_dialog_command(headless.open_dialog(), dialog_ok); });
    headless.on_idle([&] { headless.choose(command_open_rom); });
    headless.on_idle([&] {
        EXPECT_EQ(headless.file_requests().size(), 1u);
        headless.choose(command_exit);
    });
    EXPECT_EQ(app_main(&program_resources, ShowCommand::show_normal), 0);
    // Only the about box counts here; the file dialog is recorded in file_requests instead.
    EXPECT_EQ(headless.dialogs_shown().size(), 1u);
}

}  // namespace
