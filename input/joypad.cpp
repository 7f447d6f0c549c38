// Console buttons and the joypad byte. key_state is written by whoever
// routes keys (the user-interface thread) and read here while an instruction
// runs on the emulation thread; every access is a single relaxed atomic byte,
// so no lock is needed and no ordering between buttons is implied.
#include <atomic>

#include "core/machine.h"
#include "input/input.h"
#include "timing/timing.h"

uint8_t key_state[256];
uint8_t button_assignment[key_role_count];

namespace {

// Joypad bits by key role.
constexpr uint8_t joypad_bits[key_role_count] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40};

// With autofire on, an unheld button reads as pressed on one frame in eight.
bool autofire_pressed(int32_t autofire) { return autofire != 0 && frame_counter % 8 == 0; }

}  // namespace

static std::atomic_ref<uint8_t> key(unsigned n) { return std::atomic_ref<uint8_t>(key_state[n & 0xFF]); }

void press_button(unsigned n) { key(n).store(1, std::memory_order_relaxed); }
void release_button(unsigned n) { key(n).store(0, std::memory_order_relaxed); }
bool button_down(unsigned n) { return key(n).load(std::memory_order_relaxed) == 1; }

void assign_buttons() {
    button_assignment[role_up] = NGPKEY_UP;
    button_assignment[role_down] = NGPKEY_DOWN;
    button_assignment[role_left] = NGPKEY_LEFT;
    button_assignment[role_right] = NGPKEY_RIGHT;
    button_assignment[role_a] = NGPKEY_A;
    button_assignment[role_b] = NGPKEY_B;
    button_assignment[role_start] = NGPKEY_OPTION;
}

uint8_t read_joypad() {
    uint8_t joypad = 0;
    for (unsigned role = 0; role < key_role_count; ++role) {
        bool pressed = button_down(button_assignment[role]);
        if (role == role_a) pressed = pressed || autofire_pressed(settings.autofire_a);
        if (role == role_b) pressed = pressed || autofire_pressed(settings.autofire_b);
        if (pressed) joypad |= joypad_bits[role];
    }
    return joypad;
}
