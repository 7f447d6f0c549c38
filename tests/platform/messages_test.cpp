// Windows and the message loop: the order of posted messages, paints and
// timers; accelerators; close and quit; modal dialogs; input delivery.
#include <gtest/gtest.h>

#include "platform/headless/headless.h"

namespace {

using std::chrono::milliseconds;

// Drives windows and their message queue through the headless backend and checks what arrives, in
// which order and with which wparam. The two recording procedures append to the global received
// before they handle a message; pump() empties that record, dispatches what is ready and returns
// the message kinds, leaving the full records for the test to read. Timer callbacks bypass the
// record and count in timer_calls. SetUp resets both globals, because they outlive the fixture.
// Tests that compare orders pump once first, so that messages left from creation don't mix with
// their own.
struct Received {
    Window* window;
    Message message;
    uintptr_t wparam;
};
std::vector<Received> received;
int timer_calls = 0;

// Recording comes before the default handling, so a message sent from inside that handling is
// listed after the one that caused it.
intptr_t recording_proc(Window* window, Message message, uintptr_t wparam, intptr_t lparam) {
    received.push_back({window, message, wparam});
    return default_window_proc(window, message, wparam, lparam);
}

// A command with wparam 1 ends the dialog with result 42; after any other message it stays open.
bool recording_dialog(Window* dialog, Message message, uintptr_t wparam, intptr_t) {
    received.push_back({dialog, message, wparam});
    if (message == Message::command && wparam == 1) end_dialog(dialog, 42);
    return true;
}

void count_timer() { ++timer_calls; }

class MessagesTest : public ::testing::Test {
protected:
    HeadlessBackend headless;
    Window* window = nullptr;

    void SetUp() override {
        // Cleared before the window exists, so that the creation messages stay in the record for
        // the first test.
        received.clear();
        timer_calls = 0;
        WindowClass c;
        c.procedure = recording_proc;
        c.class_name = "TEST";
        // The class must be registered before create_window names it: an unknown class name yields
        // a null window.
        ASSERT_TRUE(register_class(c));
        window = create_window("TEST", "test window", true, nullptr);
        ASSERT_NE(window, nullptr);
    }

    // Dispatches what is ready; returns the messages in order.
    std::vector<Message> pump() {
        received.clear();
        Msg m;
        while (peek_message(m)) dispatch_message(m);
        std::vector<Message> order;
        for (const Received& r : received) order.push_back(r.message);
        return order;
    }
};

TEST_F(MessagesTest, CreationSendsCreateAndAWindowSitsBelowTheTaskbar) {
    ASSERT_FALSE(received.empty());
    EXPECT_EQ(received.front().message, Message::create);
    EXPECT_EQ(get_window_rect(window), (Rect{0, taskbar_height, 240, 320}));
    EXPECT_EQ(get_client_rect(window), (Rect{0, 0, 240, 320 - taskbar_height}));
    EXPECT_EQ(find_window("TEST", "test window"), window);
    EXPECT_EQ(find_window("TEST", "other"), nullptr);
    EXPECT_EQ(create_window("NO SUCH CLASS", "x", true, nullptr), nullptr);
}

// The requests are made in the reverse of their expected order (timer, paint, posted message), so
// the result cannot just follow the order of the calls. The timer leaves no entry in the list; its
// single call shows in timer_calls.
TEST_F(MessagesTest, PostedMessagesComeBeforePaintsAndPaintsBeforeTimers) {
    pump();
    set_timer(window, 1, 15, count_timer);
    advance_clock(milliseconds(15));
    invalidate_window(window, true);
    post_message(window, Message::command, 7, 0);
    EXPECT_EQ(pump(), (std::vector<Message>{Message::command, Message::paint}));
    EXPECT_EQ(timer_calls, 1);
}

// With a period of 15 ms, nothing is due at 14 and one call is due at 15. The jump to 115 passes
// the ends of six periods (30, 45, 60, 75, 90, 105), yet the count goes from 1 to 2, not to 7.
// Once killed, the timer adds nothing.
TEST_F(MessagesTest, TheTimerFiresEachPeriodWithoutPilingUp) {
    pump();
    set_timer(window, 1, 15, count_timer);
    advance_clock(milliseconds(14));
    pump();
    EXPECT_EQ(timer_calls, 0);
    advance_clock(milliseconds(1));
    pump();
    EXPECT_EQ(timer_calls, 1);
    advance_clock(milliseconds(100));   // missed periods make one call
    pump();
    EXPECT_EQ(timer_calls, 2);
    kill_timer(window, 1);
    advance_clock(milliseconds(100));
    pump();
    EXPECT_EQ(timer_calls, 2);
}

TEST_F(MessagesTest, AcceleratorsTurnMatchingKeyDownsIntoCommands) {
    const Accelerator entries[] = {
        {accelerator_virtual_key | accelerator_control, 'A', 40003},
        {accelerator_virtual_key | accelerator_control, 'Q', 1},
    };
    const AcceleratorTable table{3, entries};
    // In the row with high bits, wparam is 0x50051 and its low 16 bits are 0x51, 'Q', so the match
    // has to ignore what lies above them. Command 0 can stand for no match because neither entry
    // uses it.
    const struct {
        const char* name;
        Message message;
        uintptr_t wparam;
        intptr_t lparam;
        int command;   // 0: not an accelerator
    } cases[] = {
        {"Ctrl+A", Message::key_down, 'A', key_flag_control, 40003},
        {"Ctrl+Q", Message::key_down, 'Q', key_flag_control, 1},
        {"Ctrl+Q, high bits of wparam", Message::key_down, 0x50000 | 'Q', key_flag_control, 1},
        {"A alone", Message::key_down, 'A', 0, 0},
        {"Ctrl+B", Message::key_down, 'B', key_flag_control, 0},
        {"key-up of Ctrl+A", Message::key_up, 'A', key_flag_control, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        received.clear();
        // There is no pump before the checks: the command has to reach the window procedure during
        // this call, not wait in the queue.
        bool translated = translate_accelerator(window, &table, {window, c.message, c.wparam, c.lparam});
        EXPECT_EQ(translated, c.command != 0);
        if (c.command) {
            ASSERT_EQ(received.size(), 1u);
            EXPECT_EQ(received[0].message, Message::command);
            EXPECT_EQ(received[0].wparam, uintptr_t(c.command));
        } else {
            EXPECT_TRUE(received.empty());
        }
    }
}

TEST_F(MessagesTest, CloseDestroysAndNothingReachesADestroyedWindow) {
    pump();
    post_message(window, Message::close, 0, 0);
    EXPECT_EQ(pump(), (std::vector<Message>{Message::close, Message::destroy}));
    EXPECT_FALSE(is_window_alive(window));
    // Tries both ways of giving the destroyed window work, a posted message and a paint; the empty
    // pump below shows that neither is delivered.
    post_message(window, Message::command, 1, 0);
    invalidate_window(window, true);
    EXPECT_EQ(pump(), std::vector<Message>{});
    EXPECT_EQ(find_window("TEST", "test window"), nullptr);
}

TEST_F(MessagesTest, TheQuitMessageEndsTheLoopWithItsCode) {
    pump();
    post_quit_message(3);
    Msg m;
    // False is what ends a message loop; the code given to post_quit_message arrives in wparam.
    EXPECT_FALSE(get_message(m));
    EXPECT_EQ(m.wparam, 3u);
}

TEST_F(MessagesTest, TranslationAddsACharacterAfterAPrintableKeyDown) {
    pump();
    translate_message({window, Message::key_down, 'K', 0});
    // This key_up is the code of the up key, which has no character; the next line's
    // Message::key_up is the release of a key. Neither adds a message, so the pump finds just the
    // character for 'K'.
    translate_message({window, Message::key_down, key_up, 0});
    translate_message({window, Message::key_up, 'K', 0});
    ASSERT_EQ(pump(), std::vector<Message>{Message::character});
    EXPECT_EQ(received[0].wparam, uintptr_t('K'));
}

TEST_F(MessagesTest, ADialogRunsModallyAndTakesTheKeys) {
    pump();
    const DialogResource resource{9, "Caption", 100, 50, "System", 8, {}};
    // Runs while dialog_box waits for messages. The command is what makes recording_dialog call
    // end_dialog; without it the modal call would not return.
    headless.on_idle([&] {
        headless.press('K');
        deliver_dialog_command(headless.open_dialog(), 1);
    });
    // pump() leaves its own dispatched messages in the record, and the count of three below must
    // cover the dialog's alone.
    received.clear();
    EXPECT_EQ(dialog_box(nullptr, &resource, window, recording_dialog), 42);
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(received[0].message, Message::init_dialog);
    EXPECT_EQ(received[1].message, Message::key_down);
    // The key went to the dialog, not to its owner.
    EXPECT_NE(received[1].window, window);
    EXPECT_EQ(received[2].message, Message::command);
    EXPECT_EQ(headless.dialogs_shown(), std::vector<std::string>{"Caption"});
    EXPECT_EQ(headless.open_dialog(), nullptr);
    // Without a resource the result is -1, distinct from the 42 of end_dialog and the 0 of a
    // dialog ended by a quit.
    EXPECT_EQ(dialog_box(nullptr, nullptr, window, recording_dialog), -1);
}

TEST_F(MessagesTest, AQuitDuringADialogEndsItAndReachesTheOuterLoop) {
    pump();
    const DialogResource resource{9, "Caption", 100, 50, "System", 8, {}};
    headless.on_idle([] { post_quit_message(5); });
    // Nothing calls end_dialog here, so the result is 0. The dialog's loop must leave the quit
    // pending, or the get_message below would not see it and its code 5.
    EXPECT_EQ(dialog_box(nullptr, &resource, window, recording_dialog), 0);
    Msg m;
    EXPECT_FALSE(get_message(m));
    EXPECT_EQ(m.wparam, 5u);
}

TEST_F(MessagesTest, WithoutAMenuBarKeysAndCommandsGoToTheForegroundWindow) {
    pump();
    headless.press('K', true);
    headless.choose(40010);
    auto order = pump();
    ASSERT_EQ(order, (std::vector<Message>{Message::key_down, Message::command}));
    EXPECT_EQ(received[0].window, window);
    EXPECT_EQ(received[0].wparam, uintptr_t('K'));
    EXPECT_EQ(received[1].wparam, 40010u);
}

TEST_F(MessagesTest, AnotherInstancesWindowIsFoundAndBroughtForward) {
    headless.set_other_instance(true);
    // No window with this title was created here; the handle stands for the other instance's
    // window. It can be brought forward although is_window_alive denies it.
    Window* other = find_window("TEST", "elsewhere");
    ASSERT_NE(other, nullptr);
    EXPECT_FALSE(is_window_alive(other));
    set_foreground_window(other, true);
    EXPECT_TRUE(headless.other_instance_activated());
}

}  // namespace
