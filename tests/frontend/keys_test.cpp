// Key routing: device keys press and release console buttons while the
// emulation runs; the C key stops it; nothing is held across a stop.
#include <gtest/gtest.h>

#include "core/machine.h"
#include "input/input.h"
#include "tests/frontend/frontend_fixture.h"

namespace {

class KeysTest : public FrontendTest {
protected:
    std::vector<int> pressed() const {
        std::vector<int> buttons;
        for (int n = 0; n < 256; ++n)
            if (key_state[n]) buttons.push_back(n);
        return buttons;
    }
};

using Buttons = std::vector<int>;

TEST_F(KeysTest, EachRolePressesAndReleasesItsButton) {
    open_and_run();
    GXKeyList k = standard_key_list();
    const struct { const char* name; int16_t code; int button; } cases[] = {
        {"up", k.up.code, NGPKEY_UP},       {"down", k.down.code, NGPKEY_DOWN},
        {"left", k.left.code, NGPKEY_LEFT}, {"right", k.right.code, NGPKEY_RIGHT},
        {"A", k.a.code, NGPKEY_A},          {"B", k.b.code, NGPKEY_B},
        {"start", k.start.code, NGPKEY_OPTION},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        key_down(c.code);
        EXPECT_EQ(pressed(), Buttons{c.button});
        key_up(c.code);
        EXPECT_EQ(pressed(), Buttons{});
    }
    key_down('Q');   // no role: ignored
    EXPECT_EQ(pressed(), Buttons{});
    EXPECT_TRUE(emulation_running);
}

TEST_F(KeysTest, RolesSharingACodeGoToTheEarlierRoleInRoutingOrder) {
    // The order is up, down, right, left, A, B, start. Each case gives a
    // later role the code of an earlier one and returns that code.
    const struct {
        const char* name;
        int16_t (*share)(GXKeyList&);
        int button;
    } cases[] = {
        {"right before left", [](GXKeyList& k) { return k.left.code = k.right.code; }, NGPKEY_RIGHT},
        {"left before A", [](GXKeyList& k) { return k.a.code = k.left.code; }, NGPKEY_LEFT},
        {"up before start", [](GXKeyList& k) { return k.start.code = k.up.code; }, NGPKEY_UP},
        {"A before B", [](GXKeyList& k) { return k.b.code = k.a.code; }, NGPKEY_A},
    };
    open(write_cartridge(endless_loop));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GXKeyList keys = standard_key_list();
        int16_t shared = c.share(keys);
        headless.set_key_list(keys);
        command(command_run_rom);   // the key list is read when the display opens
        ASSERT_TRUE(emulation_running);
        key_down(shared);
        EXPECT_EQ(pressed(), Buttons{c.button});
        key_up(shared);
        EXPECT_EQ(pressed(), Buttons{});
        key_down(keys.c.code);
        ASSERT_FALSE(emulation_running);
    }
}

TEST_F(KeysTest, KeysChangeNothingWhileStopped) {
    GXKeyList k = standard_key_list();
    key_down(k.a.code);   // before anything ran
    EXPECT_EQ(pressed(), Buttons{});
    open_and_run();
    key_down(k.c.code);
    ASSERT_FALSE(emulation_running);
    key_down(k.up.code);
    key_down(k.c.code);
    EXPECT_EQ(pressed(), Buttons{});
    EXPECT_FALSE(emulation_running);
    EXPECT_FALSE(display_open());
}

TEST_F(KeysTest, StoppingReleasesEveryButtonAndNothingIsHeldAfterResuming) {
    open_and_run();
    key_down(key_list.a.code);
    key_down(key_list.up.code);
    ASSERT_EQ(pressed(), (Buttons{NGPKEY_UP, NGPKEY_A}));
    key_down(key_list.c.code);
    EXPECT_EQ(pressed(), Buttons{});
    key_up(key_list.a.code);   // released while stopped: ignored, and harmless
    command(command_run_rom);
    EXPECT_EQ(pressed(), Buttons{});
    key_down(key_list.b.code);
    EXPECT_EQ(pressed(), Buttons{NGPKEY_B});
}

TEST_F(KeysTest, TheStopKeyActsOnKeyDownOnly) {
    open_and_run();
    key_down(key_list.a.code);
    key_up(key_list.c.code);
    EXPECT_TRUE(emulation_running);
    EXPECT_EQ(pressed(), Buttons{NGPKEY_A});
}

TEST_F(KeysTest, OnlyTheLowSixteenBitsOfTheKeyMessageCount) {
    open_and_run();
    uintptr_t code = static_cast<uint16_t>(key_list.down.code);
    EXPECT_EQ(send_message(main_window, Message::key_down, code | 0x70000, 0), 1);
    EXPECT_EQ(pressed(), Buttons{NGPKEY_DOWN});
    EXPECT_EQ(send_message(main_window, Message::key_up, code | 0x10000, 0), 1);
    EXPECT_EQ(pressed(), Buttons{});
}

TEST_F(KeysTest, TheFastForwardKeyIsHeldOnlyWhileDown) {
    open_and_run();
    key_down(fast_forward_key);
    EXPECT_TRUE(fast_forward_held);
    EXPECT_EQ(pressed(), Buttons{});
    key_up(fast_forward_key);
    EXPECT_FALSE(fast_forward_held);
    key_down(fast_forward_key);
    key_down(key_list.c.code);
    EXPECT_FALSE(fast_forward_held);
}

}  // namespace

TEST_F(KeysTest, TheProgramSeesAButtonHeldWhileItRuns) {
    // LD A,(0x6F82); LD (0x4000),A; JR T back: copies the joypad byte to RAM
    // on the emulation thread while the keys arrive on this thread.
    open(write_cartridge({0xC1, 0x82, 0x6F, 0x21, 0xF1, 0x00, 0x40, 0x41, 0x68, 0xF6}));
    command(command_run_rom);
    ASSERT_TRUE(emulation_running);
    key_down(key_list.a.code);
    run_until_presented(2);
    key_down(key_list.left.code);   // pressed while frames are being run
    int presented = headless.frames_presented();
    ASSERT_TRUE(wait_for([&] {
        if (headless.frames_presented() >= presented + 2) return true;
        advance_clock(std::chrono::milliseconds(20));
        return false;
    }));
    key_down(key_list.c.code);   // the stop waits for the thread to be back at its wait
    EXPECT_EQ(low_memory[0x4000], 0x14);   // A and left
}

TEST_F(KeysTest, AGamepadsRolesPressTheirButtonsApartFromTheKeyboard) {
    open_and_run();
    const struct { int role; int button; } roles[] = {
        {role_up, NGPKEY_UP},     {role_down, NGPKEY_DOWN}, {role_left, NGPKEY_LEFT}, {role_right, NGPKEY_RIGHT},
        {role_a, NGPKEY_A},       {role_b, NGPKEY_B},       {role_start, NGPKEY_OPTION},
    };
    for (const auto& r : roles) {
        SCOPED_TRACE(r.role);
        key_down(gamepad_key(r.role));
        EXPECT_EQ(pressed(), Buttons{r.button});
        key_up(gamepad_key(r.role));
        EXPECT_EQ(pressed(), Buttons{});
    }
    key_down(gamepad_key(key_role_count));   // past the roles: nothing
    EXPECT_EQ(pressed(), Buttons{});
}
