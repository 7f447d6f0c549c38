// Console buttons and the joypad byte that the program reads at 0x6F82.
#pragma once

#include <cstdint>

enum : uint8_t {
    NGPKEY_UP = 0,
    NGPKEY_DOWN = 1,
    NGPKEY_LEFT = 2,
    NGPKEY_RIGHT = 3,
    NGPKEY_OPTION = 4,
    NGPKEY_A = 5,
    NGPKEY_B = 6,
};

// Device key roles, in the order of the display library's key list
// (the C key, role 6 there, is the stop key and has no button).
enum KeyRole : uint8_t {
    role_up, role_down, role_left, role_right, role_a, role_b, role_start,
    key_role_count
};

extern uint8_t key_state[256];
extern uint8_t button_assignment[key_role_count];

void press_button(unsigned n);
void release_button(unsigned n);
bool button_down(unsigned n);
void assign_buttons();
uint8_t read_joypad();
