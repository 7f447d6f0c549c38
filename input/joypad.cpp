// Placeholder until the joypad is implemented.
#include "input/input.h"

uint8_t key_state[256];
uint8_t button_assignment[key_role_count];

void press_button(unsigned n) { key_state[n & 0xFF] = 1; }
void release_button(unsigned n) { key_state[n & 0xFF] = 0; }
bool button_down(unsigned n) { return key_state[n & 0xFF] == 1; }
void assign_buttons() {}
uint8_t read_joypad() { return 0; }
