// The joypad byte: button bits, autofire by frame count, the button
// assignment it goes through, and its address on the bus.
#include <cstring>
#include <vector>

#include "input/input.h"
#include "tests/support/machine.h"
#include "timing/timing.h"

namespace {

class JoypadTest : public MachineTest {
protected:
    // Key states, the button assignment and the frame counter are globals that outlive a test, so
    // each test starts from released keys, the default assignment and frame 0.
    void SetUp() override {
        MachineTest::SetUp();
        std::memset(key_state, 0, sizeof key_state);
        assign_buttons();
        frame_counter = 0;
    }
    void TearDown() override {
        std::memset(key_state, 0, sizeof key_state);
        MachineTest::TearDown();
    }
};

TEST_F(JoypadTest, HeldButtonsSetTheirBits) {
    struct Case {
        const char* name;
        std::vector<unsigned> held;
        uint8_t joypad;
    };
    // Bits combine by OR: up 0x01 and a 0x10 give 0x11. The last row presses ten numbers, yet only
    // seven bits may appear, so the surplus ones must add nothing.
    const Case cases[] = {
        {"nothing", {}, 0x00},
        {"up", {NGPKEY_UP}, 0x01},
        {"down", {NGPKEY_DOWN}, 0x02},
        {"left", {NGPKEY_LEFT}, 0x04},
        {"right", {NGPKEY_RIGHT}, 0x08},
        {"a", {NGPKEY_A}, 0x10},
        {"b", {NGPKEY_B}, 0x20},
        {"option", {NGPKEY_OPTION}, 0x40},
        {"up and a", {NGPKEY_UP, NGPKEY_A}, 0x11},
        {"left and right together", {NGPKEY_LEFT, NGPKEY_RIGHT}, 0x0C},
        {"everything: bit 7 stays 0", {0, 1, 2, 3, 4, 5, 6, 7, 200, 255}, 0x7F},
    };
    for (const Case& c : cases) {
        // Presses accumulate in key_state, so without this a row would inherit the buttons of the
        // rows before it.
        std::memset(key_state, 0, sizeof key_state);
        for (unsigned b : c.held) press_button(b);
        EXPECT_EQ(read_joypad(), c.joypad) << c.name;
    }
}

TEST_F(JoypadTest, AutofireOneFrameInEight) {
    struct Case {
        const char* name;
        int32_t autofire_a, autofire_b;
        std::vector<unsigned> held;
        uint32_t frame;
        uint8_t joypad;
    };
    // Autofire presses its button on frames divisible by 8: frame 16 fires, frame 7 does not, and
    // 0xFFFFFFF8 still does at the top of the unsigned range. A held button keeps its bit on the
    // frames between.
    const Case cases[] = {
        {"off, frame 0", 0, 0, {}, 0, 0x00},
        {"a on, frame 0", 1, 0, {}, 0, 0x10},
        {"a on, frame 1", 1, 0, {}, 1, 0x00},
        {"a on, frame 7", 1, 0, {}, 7, 0x00},
        {"a on, frame 16", 1, 0, {}, 16, 0x10},
        {"a on and held, frame 3", 1, 0, {NGPKEY_A}, 3, 0x10},
        {"b on, frame 8", 0, 1, {}, 8, 0x20},
        {"b on, frame 9, a held", 0, 1, {NGPKEY_A}, 9, 0x10},
        {"both on, any non-zero value, frame 24", -5, 2, {}, 24, 0x30},
        {"both on, frame 0xFFFFFFF8", 1, 1, {NGPKEY_UP}, 0xFFFFFFF8u, 0x31},
        {"autofire does not reach the other buttons", 1, 1, {}, 0, 0x30},
    };
    for (const Case& c : cases) {
        std::memset(key_state, 0, sizeof key_state);
        settings.autofire_a = c.autofire_a;
        settings.autofire_b = c.autofire_b;
        // The counter is set directly, so a row can test a late frame without running the ones
        // before it.
        frame_counter = c.frame;
        for (unsigned b : c.held) press_button(b);
        EXPECT_EQ(read_joypad(), c.joypad) << c.name;
    }
}

TEST_F(JoypadTest, BitsFollowTheButtonAssignment) {
    // B now serves two roles, so one press gives 0x01 for up and 0x20 for b, together 0x21.
    // Restoring the assignment drops the up bit while B is still held.
    button_assignment[role_up] = NGPKEY_B;
    press_button(NGPKEY_B);
    EXPECT_EQ(read_joypad(), 0x21);
    assign_buttons();
    EXPECT_EQ(read_joypad(), 0x20);
}

TEST_F(JoypadTest, ButtonNumbersAreMaskedToAByte) {
    // Only the low byte selects the key, so 0x100, 0xFF00 and 0x200 on top of the number all reach
    // the same entry.
    press_button(0x100 + NGPKEY_A);
    EXPECT_EQ(key_state[NGPKEY_A], 1);
    EXPECT_TRUE(button_down(0xFF00 + NGPKEY_A));
    EXPECT_EQ(read_joypad(), 0x10);
    release_button(0x200 + NGPKEY_A);
    EXPECT_EQ(key_state[NGPKEY_A], 0);
    // Only the value 1 counts as pressed.
    key_state[NGPKEY_A] = 2;
    EXPECT_FALSE(button_down(NGPKEY_A));
    EXPECT_EQ(read_joypad(), 0x00);
}

TEST_F(JoypadTest, BusReadsOfTheJoypadAddress) {
    press_button(NGPKEY_UP);
    press_button(NGPKEY_A);
    mem_write8(joypad_address, 0xFF);   // stored like any I/O byte, never read back
    EXPECT_EQ(low_memory[joypad_address], 0xFF);
    EXPECT_EQ(mem_read8(joypad_address), 0x11);
    EXPECT_EQ(mem_read8(0xFF000000 | joypad_address), 0x11) << "the bus uses the low 24 bits";
    // A 16-bit read is little-endian: starting one byte lower, the joypad byte 0x11 lands in the
    // high half as 0x1100.
    EXPECT_EQ(mem_read16(joypad_address - 1), 0x1100 | low_memory[joypad_address - 1]);
    release_button(NGPKEY_A);
    EXPECT_EQ(mem_read8(joypad_address), 0x01) << "read afresh every time";
    EXPECT_EQ(mem_read8(joypad_address + 1), low_memory[joypad_address + 1]);
}

}  // namespace
