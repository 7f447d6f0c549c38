// Each option is one row of the definitions table and one case in
// read_options.
#include "libretro/options.h"

#include <cstring>

namespace {

// Each key is used twice, in the table and in read_options; sharing the constant keeps the two in
// step.
constexpr const char* pictures_key = "quillfrog_pictures_per_pass";
constexpr const char* colour_key = "quillfrog_colour_mode";
constexpr const char* hardware_key = "quillfrog_hardware";

// The value strings are matched letter for letter in read_options, so a rewording here must be
// made there too. A null pair ends each value list and the empty row ends the table; the front end
// relies on both to find the end.
retro_core_option_v2_definition definitions[] = {
    {pictures_key, "Pictures per pass", nullptr,
     "One picture for every console frame (60 per second, what the front end expects of one run), or "
     "one for every second frame (30 per second) as the stand-alone emulator shows them.",
     nullptr, nullptr,
     {{"every frame", "every frame (60 per second)"},
      {"every second frame", "every second frame (30 per second)"},
      {nullptr, nullptr}},
     "every frame"},
    {colour_key, "Colour mode", nullptr,
     "Colour or monochrome as the cartridge header says, or forced. The program reads the mode at the "
     "start of the cartridge, so a change is complete after a restart.",
     nullptr, nullptr,
     {{"automatic", "automatic (from the cartridge header)"},
      {"colour", nullptr},
      {"monochrome", nullptr},
      {nullptr, nullptr}},
     "automatic"},
    {hardware_key, "Hardware", nullptr,
     "The hardware model: design, the emulator's own model, or full, which adds the console's timers, "
     "interrupt controller, micro-DMA, line-by-line video and a clock in processor states. The model is "
     "chosen when the cartridge starts, so a change is complete after a restart.",
     nullptr, nullptr,
     {{"design", nullptr}, {"full", nullptr}, {nullptr, nullptr}},
     "design"},
    {},
};

// The null is the category list: the options are shown without groups.
retro_core_options_v2 options_v2 = {nullptr, definitions};

// The front end's value of one key, or null.
const char* value_of(retro_environment_t environment, const char* key) {
    // The key goes in and the front end fills in the value, which stays null if it has none.
    retro_variable variable{key, nullptr};
    if (!environment(RETRO_ENVIRONMENT_GET_VARIABLE, &variable)) return nullptr;
    return variable.value;
}

// Null matches nothing, so a missing value needs no check in read_options.
bool is(const char* value, const char* expected) { return value && std::strcmp(value, expected) == 0; }

}  // namespace

void offer_options(retro_environment_t environment) {
    unsigned version = 0;
    // If the query fails, nothing is offered, whatever version holds.
    if (environment(RETRO_ENVIRONMENT_GET_CORE_OPTIONS_VERSION, &version) && version >= 2)
        environment(RETRO_ENVIRONMENT_SET_CORE_OPTIONS_V2, &options_v2);
}

CoreOptions read_options(retro_environment_t environment) {
    // Starts from the defaults and tests only for the other values. "every frame", null or an
    // unknown string all leave console_frames_per_pass at 1; "every second frame" makes it 2.
    CoreOptions options;
    if (is(value_of(environment, pictures_key), "every second frame")) options.console_frames_per_pass = 2;
    const char* colour = value_of(environment, colour_key);
    if (is(colour, "colour")) options.colour = ColourChoice::colour;
    if (is(colour, "monochrome")) options.colour = ColourChoice::monochrome;
    if (is(value_of(environment, hardware_key), "full")) options.hardware = HardwareProfile::full;
    return options;
}
