// Game saves in RetroArch: in the full-hardware profile, what a game writes
// to its cartridge flash is kept as TITLE-HASH.flash in the front end's save
// folder, the same file the desktop application keeps in its data folder.
#pragma once

#include <libretro.h>

// After a start of the cartridge: replays its save over the chips when the
// profile has flash and this is not a restart (which keeps the chips). A save
// that cannot be used is renamed with .bad, and the log says why. The
// content's path names the save when the header has no title; null keeps
// the one given at the load.
void take_up_flash_save(retro_environment_t environment, retro_log_printf_t log, const char* content_path);
// After each pass: writes the save once the game has changed its flash and a
// second of play has passed since; `now` writes at once (unload, reset).
void keep_flash_save(bool now);
// Before the cartridge goes: writes what is not written yet.
void forget_flash_save();
