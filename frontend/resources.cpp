// The resource table of the program: strings, menu, menu bar, accelerators,
// the about box and the pictures.
#include "frontend/resources.h"

#include "frontend/pictures.h"

namespace {

// Ties the ids of resources.h to texts, pictures, keys and layouts in constant tables, which
// program_resources gathers into one object. Code such as start_services and show_state then asks
// for an entry by its id. The tables refer to one another in two ways: by id, as a bar button
// names its label string, and by position, as it names its place in the main menu. Renumbering an
// id is therefore harmless as long as it stays unique within its kind, but reordering main_items
// is not. Which commands are enabled or checked is not kept here; show_state sets that at run
// time.
const StringResource strings[] = {
    {string_title, "quillfrog"},
    {string_class_name, "QUILLFROG"},
    {string_file, "&File"},
    {string_emulation, "&Emulation"},
    {string_state, "&State"},
    {string_about, "&About"},
    {string_debug, "&Debug"},
    {string_version_line, "quillfrog " QUILLFROG_VERSION " for Linux"},
    {string_web_line, "Neo Geo Pocket (Color) emulator"},
};

// The hole of the skin has to lie at picture_x, picture_y (40, 50), where present_frame is told to
// draw, so a skin with its hole elsewhere needs those constants changed too.
const PictureResource bitmaps[] = {
    {bitmap_splash, splash_picture},
    {bitmap_about_logo, about_logo_picture},
    {bitmap_skin, skin_picture},
};

const PictureResource icons[] = {{icon_application, icon_picture}};

// P and the Pause key both send command_pause, which pauses and resumes in turn. Tab and Backspace
// have no row because they act only while held, and a command carries no key release.
const Accelerator main_accelerators[] = {
    {accelerator_virtual_key | accelerator_control, 'A', command_about},
    {accelerator_virtual_key | accelerator_control, 'Q', command_exit},
    {accelerator_virtual_key | accelerator_control, 'O', command_open_rom},
    {accelerator_virtual_key | accelerator_control, 'R', command_reset},
    {accelerator_virtual_key | accelerator_control, 'M', command_mute},
    {accelerator_virtual_key, 'P', command_pause},
    {accelerator_virtual_key, key_pause, command_pause},
    {accelerator_virtual_key, function_key(12), command_screenshot},
    {accelerator_virtual_key, function_key(2), command_save_state},
    {accelerator_virtual_key, function_key(4), command_load_state},
    {accelerator_virtual_key, function_key(6), command_previous_slot},
    {accelerator_virtual_key, function_key(7), command_next_slot},
    {accelerator_virtual_key | accelerator_control, 'D', command_debug_debugger},
};
const AcceleratorTable accelerator_tables[] = {{accelerators_main, main_accelerators}};

// An '&' marks the letter that chooses an item with Alt; after a tab comes
// the accelerator the item shows.
const MenuItem file_items[] = {
    {"&Open ROM...\tCtrl+O", command_open_rom, {}},
    {"&Run ROM", command_run_rom, {}},
    {"Re&cent", recent_documents_command, {}},
    {"", 0, {}},
    {"&Settings...", command_settings, {}},
    {"", 0, {}},
    {"E&xit\tCtrl+Q", command_exit, {}},
};
// The key after the tab is only text: changing a shortcut means changing main_accelerators as
// well. Choosing Fast forward flips fast_forward_locked, which stays on until chosen again, while
// the Tab key sets the separate fast_forward_held.
const MenuItem emulation_items[] = {
    {"&Pause\tP", command_pause, {}},
    {"&Reset\tCtrl+R", command_reset, {}},
    {"&Fast forward\tTab", command_fast_forward, {}},
    {"&Mute\tCtrl+M", command_mute, {}},
    {"", 0, {}},
    {"Screens&hot\tF12", command_screenshot, {}},
};
const MenuItem state_items[] = {
    {"&Save state\tF2", command_save_state, {}},
    {"&Load state\tF4", command_load_state, {}},
    {"", 0, {}},
    {"&Previous slot\tF6", command_previous_slot, {}},
    {"&Next slot\tF7", command_next_slot, {}},
};
const MenuItem debug_items[] = {
    {"&Debugger...\tCtrl+D", command_debug_debugger, {}},
    {"", 0, {}},
    {"&Characters...", command_debug_characters, {}},
    {"Scroll &planes...", command_debug_planes, {}},
    {"&Sprites...", command_debug_sprites, {}},
    {"Pa&lettes...", command_debug_palettes, {}},
};
// A new menu: its items above, a popup here and a button in the menu bar
// below with the string of its label.
const MenuItem main_items[] = {
    {"&File", 0, file_items},
    {"&Emulation", 0, emulation_items},
    {"&State", 0, state_items},
    {"&Debug", 0, debug_items},
    {"&About", command_about, {}},
};
const MenuResource menus[] = {{menu_main, main_items}};

// The last number is the button's index in main_items: State is 2 because File and Emulation come
// before it. A menu inserted in the middle shifts the number of each button after it.
const MenuBarButton main_bar_buttons[] = {
    {command_file_menu, MenuBarButtonStyle::drop_down, string_file, 0},
    {command_emulation_menu, MenuBarButtonStyle::drop_down, string_emulation, 1},
    {command_state_menu, MenuBarButtonStyle::drop_down, string_state, 2},
    {command_debug_menu, MenuBarButtonStyle::drop_down, string_debug, 3},
    {command_about, MenuBarButtonStyle::button, string_about, 4},
};
const MenuBarResource menu_bars[] = {{menu_bar_main, menu_main, main_bar_buttons}};

// Positions and sizes are in the dialog's units, 160 by 141. The logo starts at 15 and is 34 high,
// so it ends at 49, above the text at 55; the last text ends at 97 + 34 = 131.
const DialogControl about_controls[] = {
    {DialogControlKind::bitmap, 0, 15, 160, 34, "", bitmap_about_logo},
    {DialogControlKind::text, 0, 5, 155, 8, "quillfrog " QUILLFROG_VERSION, 0},
    {DialogControlKind::text, 0, 55, 155, 8, "An emulator of the Neo Geo Pocket and Neo Geo Pocket Color.", 0},
    {DialogControlKind::text, 0, 65, 155, 8, "Licence: all rights reserved.", 0},
    {DialogControlKind::text, 0, 82, 124, 8, "Version " QUILLFROG_VERSION " by the quillfrog team", 0},
    {DialogControlKind::text, 0, 97, 130, 34,
     "Thanks to everyone who took the console apart and wrote down how it works.", 0},
};
const DialogResource dialogs[] = {
    {dialog_about, "About quillfrog", 160, 141, "System", 8, about_controls},
};

}  // namespace

// Filled by position, so the order must follow the members of ResourceTable. Take care with
// bitmaps and icons, which have the same element type.
const ResourceTable program_resources{strings, bitmaps, icons, accelerator_tables,
                                      menus, menu_bars, dialogs};
