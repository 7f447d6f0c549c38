// RetroPad buttons and the left analog stick to the console's buttons.
#pragma once

#include <libretro.h>

// Presses and releases the console buttons as the RetroPad on port 0 holds
// them now; the caller polls the front end's input once before.
void apply_retropad(retro_input_state_t input_state);
// The button map for the front end's remapping menu.
const retro_input_descriptor* input_descriptors();
