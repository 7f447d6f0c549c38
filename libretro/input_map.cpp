// The console's A is the lower left of its two buttons and B the upper
// right, so they take the RetroPad's bottom (B) and right (A) buttons by
// position; Start is Option.
#include "libretro/input_map.h"

#include "input/input.h"

namespace {

enum class Stick { none, x, y };

// A RetroPad button and, for the d-pad, the stick direction that also
// presses it (-1 left or up, +1 right or down).
struct PadButton {
    unsigned retropad;
    uint8_t console;
    Stick axis;
    int direction;
};

constexpr PadButton pad_buttons[] = {
    {RETRO_DEVICE_ID_JOYPAD_UP, NGPKEY_UP, Stick::y, -1},
    {RETRO_DEVICE_ID_JOYPAD_DOWN, NGPKEY_DOWN, Stick::y, +1},
    {RETRO_DEVICE_ID_JOYPAD_LEFT, NGPKEY_LEFT, Stick::x, -1},
    {RETRO_DEVICE_ID_JOYPAD_RIGHT, NGPKEY_RIGHT, Stick::x, +1},
    {RETRO_DEVICE_ID_JOYPAD_B, NGPKEY_A, Stick::none, 0},
    {RETRO_DEVICE_ID_JOYPAD_A, NGPKEY_B, Stick::none, 0},
    {RETRO_DEVICE_ID_JOYPAD_START, NGPKEY_OPTION, Stick::none, 0},
};

const retro_input_descriptor descriptors[] = {
    {0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_UP, "Up"},
    {0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_DOWN, "Down"},
    {0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_LEFT, "Left"},
    {0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_RIGHT, "Right"},
    {0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_B, "A"},
    {0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_A, "B"},
    {0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_START, "Option"},
    {0, RETRO_DEVICE_ANALOG, RETRO_DEVICE_INDEX_ANALOG_LEFT, RETRO_DEVICE_ID_ANALOG_X, "D-pad X"},
    {0, RETRO_DEVICE_ANALOG, RETRO_DEVICE_INDEX_ANALOG_LEFT, RETRO_DEVICE_ID_ANALOG_Y, "D-pad Y"},
    {0, 0, 0, 0, nullptr},
};

// Half of the stick's travel (full is 0x7FFF) counts as a press, so a
// resting stick that is slightly off centre presses nothing.
constexpr int stick_threshold = 0x4000;

}  // namespace

void apply_retropad(retro_input_state_t input_state) {
    int x = input_state(0, RETRO_DEVICE_ANALOG, RETRO_DEVICE_INDEX_ANALOG_LEFT, RETRO_DEVICE_ID_ANALOG_X);
    int y = input_state(0, RETRO_DEVICE_ANALOG, RETRO_DEVICE_INDEX_ANALOG_LEFT, RETRO_DEVICE_ID_ANALOG_Y);
    for (const PadButton& b : pad_buttons) {
        int stick = b.axis == Stick::x ? x : b.axis == Stick::y ? y : 0;
        bool held = input_state(0, RETRO_DEVICE_JOYPAD, 0, b.retropad) != 0 ||
                    (b.axis != Stick::none && stick * b.direction >= stick_threshold);
        if (held)
            press_button(b.console);
        else
            release_button(b.console);
    }
}

const retro_input_descriptor* input_descriptors() { return descriptors; }
