// The cartridge flash as a snapshot section: each chip's command state and
// protection, and in the full-hardware profile the chips' whole contents,
// since a game may have written anywhere in them. The default model has no
// flash, so its snapshots carry only the empty state. A file from before
// this section leaves the chips' contents as they are, in read mode.
#pragma once

#include <cstddef>

#include "snapshot/state_io.h"

size_t flash_section_length();
void save_flash_section(StateWriter& w);
const char* check_flash_section(StateReader r);
void load_flash_section(StateReader& r);
void flash_section_absent();
