// The program's resources: their ids, the command ids of the menu, and the
// texts of the file dialog.
#pragma once

#include <array>
#include <string_view>

#include "platform/platform.h"

// Numbers the resources and commands, so that the tables in resources.cpp and the code that uses
// them agree on one name for each. Each kind of resource has a table of its own, so a number may
// serve twice across kinds, as 102 does for the menu and the menu bar. Within one kind, and among
// the commands, a number must stay unique.
constexpr int icon_application = 101;
constexpr int menu_main = 102;
constexpr int menu_bar_main = 102;
constexpr int accelerators_main = 3;
constexpr int dialog_about = 103;
constexpr int bitmap_splash = 104;
constexpr int bitmap_about_logo = 105;
constexpr int bitmap_skin = 106;

constexpr int string_title = 1;
constexpr int string_class_name = 3;
constexpr int string_file = 40004;
constexpr int string_about = 40008;
constexpr int string_version_line = 40009;
constexpr int string_web_line = 40010;
constexpr int string_emulation = 40011;
constexpr int string_state = 40012;

constexpr int command_exit = 1;
constexpr int command_about = 40003;
constexpr int command_file_menu = 40005;
constexpr int command_open_rom = 40009;
constexpr int command_run_rom = 40010;
constexpr int command_emulation_menu = 40006;
constexpr int command_pause = 40011;
constexpr int command_reset = 40012;
constexpr int command_fast_forward = 40013;
constexpr int command_screenshot = 40014;
constexpr int command_settings = 40015;
constexpr int command_state_menu = 40020;
constexpr int command_save_state = 40021;
constexpr int command_load_state = 40022;
constexpr int command_previous_slot = 40023;
constexpr int command_next_slot = 40024;
// Follows command_settings in number though not in place; 40017 to 40019 are still free before the
// State menu's 40020.
constexpr int command_mute = 40016;
// Has the same value as command_exit, so a handler must know whether a dialog or the main window
// sent it.
constexpr int dialog_ok = 1;

// The Debug menu and the commands its windows send.
constexpr int string_debug = 40100;
constexpr int command_debug_menu = 40100;
constexpr int command_debug_debugger = 40101;
constexpr int command_debug_characters = 40102;
constexpr int command_debug_planes = 40103;
constexpr int command_debug_sprites = 40104;
constexpr int command_debug_palettes = 40105;
// From here on the commands have no menu item or accelerator in resources.cpp.
constexpr int command_debug_views_closed = 40110;
constexpr int command_debug_step = 40111;
constexpr int command_debug_step_over = 40112;
constexpr int command_debug_step_pass = 40113;
constexpr int command_debug_run_to = 40114;
constexpr int command_debug_continue = 40115;
constexpr int command_debug_break = 40116;
constexpr int command_debug_edit = 40117;

// Strings are cut to this many characters when loaded.
constexpr size_t string_capacity = 100;

constexpr std::string_view rom_dialog_title = "Please choose a ROM file to load...";
// Relative, so it means the directory the process is in when the dialog opens.
constexpr std::string_view rom_dialog_folder = ".";
constexpr std::string_view rom_default_extension = "ngp";
// Each label repeats its patterns by hand, so change both together. The 3 must match the entries:
// one too few leaves an empty filter at the end, one too many does not compile.
constexpr std::array<FileFilter, 3> rom_file_filters{{
    {"NGP or NGPC Files (*.ngp;*.ngc)", "*.ngp;*.ngc"},
    {"Zipped ROM Files (*.zip)", "*.zip"},
    {"All Files (*.*)", "*.*"},
}};

extern const ResourceTable program_resources;
