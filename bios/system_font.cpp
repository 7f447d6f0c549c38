// Placeholder until the font is committed.
#include "bios/bios.h"

const uint8_t system_font[system_font_size] = {};
