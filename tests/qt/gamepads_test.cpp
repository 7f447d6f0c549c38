// Gamepads through SDL's virtual joystick: the default map, the left stick
// with its dead zone, a remapped button, several pads at once, and pads
// connected and disconnected while the program runs.
#include <gtest/gtest.h>

#include <csignal>
#include <vector>

#include "platform/qt/desktop_settings.h"
#include "platform/qt/gamepads.h"

namespace {

using Change = std::pair<int, bool>;   // role, down

// Runs a real Gamepads object against virtual pads and compares the role changes it reports. SetUp
// hooks its callbacks to two vectors, attach() adds a pad, and after() changes a pad's state,
// polls, and returns the changes that step caused. The tests thus read results after a poll, and a
// pad's buttons and axes keep their values from one step to the next until they are set again.
class GamepadsTest : public testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here makes the test framework skip the test body; TearDown still runs,
        // with no pads to detach.
        ASSERT_TRUE(pads.available()) << SDL_GetError();
        pads.set_map(DesktopSettings::default_pad_buttons());
        pads.on_role = [&](int role, bool down) { changes.emplace_back(role, down); };
        pads.on_button = [&](int button) { buttons.push_back(button); };
    }
    void TearDown() override {
        for (int index : attached) SDL_JoystickDetachVirtual(index);
        pads.poll();
    }
    // A virtual pad with the game controller's axes and buttons.
    SDL_Joystick* attach() {
        // The pad has no hats (the last 0), so its d-pad can be pressed only through the four
        // d-pad buttons.
        int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                              SDL_CONTROLLER_BUTTON_MAX, 0);
        EXPECT_GE(index, 0) << SDL_GetError();
        attached.push_back(index);
        // SDL finds a joystick by instance ID only once it is open, and nothing in attach() opens
        // it, so this poll has to come before the lookup below. The callers check the result for
        // null.
        pads.poll();
        return SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(index));
    }
    // Clearing first limits the result to this one action. The vector of raw buttons is not
    // cleared, so it grows through the whole test.
    std::vector<Change> after(const std::function<void()>& action) {
        changes.clear();
        action();
        pads.poll();
        return changes;
    }

    Gamepads pads;
    std::vector<Change> changes;
    std::vector<int> buttons;
    std::vector<int> attached;
};

// With SDL started for the pads, the program still stops on SIGINT and
// SIGTERM: SDL took neither for its own quit event.
TEST_F(GamepadsTest, SignalsStayWithTheProgram) {
    for (int signal_number : {SIGINT, SIGTERM}) {
        struct sigaction now {};
        // A null new action only reads the current handler and leaves it in place.
        sigaction(signal_number, nullptr, &now);
        EXPECT_EQ(now.sa_handler, SIG_DFL) << signal_number;
    }
}

TEST_F(GamepadsTest, TheDefaultMapAndTheStick) {
    SDL_Joystick* pad = attach();
    ASSERT_TRUE(pad);
    EXPECT_EQ(pads.connected(), 1);
    const struct { const char* name; int button; int role; } buttons_of[] = {
        {"south", SDL_CONTROLLER_BUTTON_A, role_a},         {"east", SDL_CONTROLLER_BUTTON_B, role_b},
        {"start", SDL_CONTROLLER_BUTTON_START, role_start}, {"d-pad up", SDL_CONTROLLER_BUTTON_DPAD_UP, role_up},
        {"d-pad down", SDL_CONTROLLER_BUTTON_DPAD_DOWN, role_down},
        {"d-pad left", SDL_CONTROLLER_BUTTON_DPAD_LEFT, role_left},
        {"d-pad right", SDL_CONTROLLER_BUTTON_DPAD_RIGHT, role_right},
    };
    // Each row lets its button go again, so every press starts with nothing held and must give
    // exactly one change.
    for (const auto& b : buttons_of) {
        SCOPED_TRACE(b.name);
        EXPECT_EQ(after([&] { SDL_JoystickSetVirtualButton(pad, b.button, 1); }), (std::vector<Change>{{b.role, true}}));
        EXPECT_EQ(after([&] { SDL_JoystickSetVirtualButton(pad, b.button, 0); }), (std::vector<Change>{{b.role, false}}));
    }
    EXPECT_EQ(after([&] { SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_Y, 1); }), std::vector<Change>{});
    // Not polled here: the first stick row's poll picks up this release, and it too must report
    // nothing.
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_Y, 0);

    // The rows build on each other, since the stick stays where the last row put it. A value of
    // exactly the dead zone still counts as centred. When the stick crosses over, left is reported
    // before right and up before down, whichever of them is the press. In the last row down is
    // still held and is not reported again.
    const struct { const char* name; int axis; int value; std::vector<Change> changes; } sticks[] = {
        {"within the dead zone", SDL_CONTROLLER_AXIS_LEFTX, -stick_dead_zone, {}},
        {"left", SDL_CONTROLLER_AXIS_LEFTX, -30000, {{role_left, true}}},
        {"back to the centre", SDL_CONTROLLER_AXIS_LEFTX, 0, {{role_left, false}}},
        {"right", SDL_CONTROLLER_AXIS_LEFTX, 30000, {{role_right, true}}},
        {"over to the left", SDL_CONTROLLER_AXIS_LEFTX, -30000, {{role_left, true}, {role_right, false}}},
        {"centre", SDL_CONTROLLER_AXIS_LEFTX, 0, {{role_left, false}}},
        {"up", SDL_CONTROLLER_AXIS_LEFTY, -30000, {{role_up, true}}},
        {"down", SDL_CONTROLLER_AXIS_LEFTY, 30000, {{role_up, false}, {role_down, true}}},
        {"the right stick moves nothing", SDL_CONTROLLER_AXIS_RIGHTX, -30000, {}},
    };
    for (const auto& s : sticks) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(after([&] { SDL_JoystickSetVirtualAxis(pad, s.axis, Sint16(s.value)); }), s.changes);
    }
}

TEST_F(GamepadsTest, ARemappedButtonAndEveryPressForTheDialog) {
    SDL_Joystick* pad = attach();
    ASSERT_TRUE(pad);
    std::array<int, key_role_count> map = DesktopSettings::default_pad_buttons();
    // Role A moves to X, so button A is left without a role: the new map replaces the old one
    // instead of adding to it.
    map[role_a] = SDL_CONTROLLER_BUTTON_X;
    pads.set_map(map);
    EXPECT_EQ(after([&] { SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, 1); }), std::vector<Change>{});
    EXPECT_EQ(after([&] { SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_X, 1); }),
              (std::vector<Change>{{role_a, true}}));
    // Both presses are here, in order, although A had no role: raw presses are reported whatever
    // the map says.
    EXPECT_EQ(buttons, (std::vector<int>{SDL_CONTROLLER_BUTTON_A, SDL_CONTROLLER_BUTTON_X}));
}

TEST_F(GamepadsTest, AnyPadDrivesTheConsoleAndAPadThatGoesReleasesItsButtons) {
    SDL_Joystick* first = attach();
    SDL_Joystick* second = attach();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(pads.connected(), 2);
    EXPECT_EQ(after([&] { SDL_JoystickSetVirtualButton(first, SDL_CONTROLLER_BUTTON_A, 1); }),
              (std::vector<Change>{{role_a, true}}));
    // A role changes with its first holder and its last. The second pad's press adds a holder to a
    // role that is already down, so nothing is reported.
    EXPECT_EQ(after([&] { SDL_JoystickSetVirtualButton(second, SDL_CONTROLLER_BUTTON_A, 1); }), std::vector<Change>{});
    EXPECT_EQ(after([&] { SDL_JoystickSetVirtualButton(first, SDL_CONTROLLER_BUTTON_A, 0); }), std::vector<Change>{})
        << "the second pad still holds A";
    EXPECT_EQ(after([&] { SDL_JoystickSetVirtualButton(second, SDL_CONTROLLER_BUTTON_B, 1); }),
              (std::vector<Change>{{role_b, true}}));
    // Unplugged with A and B held: both let go.
    EXPECT_EQ(after([&] {
                  // The last index belongs to the second pad. Taking it off the list keeps
                  // TearDown from detaching it again.
                  SDL_JoystickDetachVirtual(attached.back());
                  attached.pop_back();
              }),
              (std::vector<Change>{{role_a, false}, {role_b, false}}));
    EXPECT_EQ(pads.connected(), 1);
    // A pad plugged in later works at once.
    SDL_Joystick* third = attach();
    ASSERT_TRUE(third);
    EXPECT_EQ(after([&] { SDL_JoystickSetVirtualButton(third, SDL_CONTROLLER_BUTTON_START, 1); }),
              (std::vector<Change>{{role_start, true}}));
}

}  // namespace
