// The core options the player sets in the front end's menu.
#pragma once

#include <libretro.h>

#include "hardware/profile.h"

enum class ColourChoice { automatic, colour, monochrome };

struct CoreOptions {
    int console_frames_per_pass = 1;   // 1: every frame, 2: every second frame
    ColourChoice colour = ColourChoice::automatic;
    HardwareProfile hardware = HardwareProfile::design;
};

// Offers the options through the version 2 interface; an older front end
// shows none and the core runs with the defaults.
void offer_options(retro_environment_t environment);
// The options' current values; a value the front end does not give, or one
// the core does not know, counts as the default.
CoreOptions read_options(retro_environment_t environment);
