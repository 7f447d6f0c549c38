// The commands around running a cartridge: pause, reset and fast forward,
// and what the window shows of the state: its title, the menu commands that
// can be chosen, and the status over the picture.
#include <cstring>
#include <filesystem>

#include "cart/cart.h"
#include "core/machine.h"
#include "frontend/frontend.h"
#include "frontend/resources.h"

bool emulation_paused = false;
std::atomic<bool> fast_forward_locked = false;
std::atomic<unsigned> fast_forward_cap = default_fast_forward_cap;

namespace {

constexpr std::string_view paused_status = "Paused";
constexpr std::string_view fast_forward_status = ">>";
constexpr std::string_view rewind_status = "<<";

}  // namespace

void pause_command(Window* window) {
    if (!emulation_running) return;
    if (emulation_paused) {
        resume_emulation();
        return;
    }
    halt_emulation_thread();
    // Key-ups are not routed while paused.
    release_all_buttons();
    emulation_paused = true;
    show_menu_bar(menu_bar, true);
    show_state(window);
}

void resume_emulation() {
    emulation_paused = false;
    show_menu_bar(menu_bar, false);
    show_state(main_window);
    take_up_preferences();
    set_event(run_event);
}

void reset_command(Window* window) {
    if (!rom_loaded) return;
    bool was_running = emulation_running && !emulation_paused;
    if (was_running) halt_emulation_thread();
    // What a load clears and sets, with the image kept in cart_rom.
    std::memset(low_memory, 0, low_memory_size);
    std::memset(bios_rom, 0, bios_rom_size);
    read_header_info();
    start_in_chosen_hardware();
    if (was_running) set_event(run_event);
    shell_show_note("Reset");
    show_state(window);
}

void fast_forward_command(Window* window) {
    fast_forward_locked = !fast_forward_locked;
    show_state(window);
}

void show_state(Window* window) {
    std::string title = load_string(program_instance, string_title, string_capacity);
    set_window_text(window, rom_loaded ? cartridge_title(rom_path) + " - " + title : title);
    enable_menu_command(menu_bar, command_run_rom, rom_loaded);
    enable_menu_command(menu_bar, command_pause, emulation_running);
    check_menu_command(menu_bar, command_pause, emulation_paused);
    enable_menu_command(menu_bar, command_reset, rom_loaded);
    check_menu_command(menu_bar, command_fast_forward, fast_forward_locked);
    for (int c : {command_save_state, command_load_state}) enable_menu_command(menu_bar, c, rom_loaded);
    check_menu_command(menu_bar, command_mute, audio_muted);
    if (emulation_paused)
        shell_set_status(paused_status);
    else if (emulation_running && rewind_held)
        shell_set_status(rewind_status);
    else if (emulation_running && (fast_forward_held || fast_forward_locked))
        shell_set_status(fast_forward_status);
    else
        shell_set_status("");
}
