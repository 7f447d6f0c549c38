// State slots and rewind: ten numbered snapshots per cartridge in the
// user's data folder, saved and loaded between passes, and a history of
// the last passes that Backspace steps back through while held.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "cart/cart.h"
#include "core/machine.h"
#include "frontend/frontend.h"
#include "snapshot/rewind.h"
#include "snapshot/snapshot.h"
#include "timing/timing.h"
#include "video/video.h"

namespace fs = std::filesystem;

std::atomic<bool> rewind_held = false;
std::atomic<bool> machine_restored = false;
unsigned state_slot = 0;

namespace {

// Written by the emulation thread every pass; the user-interface thread
// clears it only while the thread waits.
RewindHistory rewind_history;

std::string slot_text(unsigned slot) { return std::to_string(slot); }

// Runs `work` with the emulation thread at its wait, and lets it go on
// afterwards if it was running.
template <typename Work>
void between_passes(Work work) {
    bool was_running = emulation_running && !emulation_paused;
    if (was_running) halt_emulation_thread();
    work();
    if (was_running) set_event(run_event);
}

}  // namespace

std::string user_data_folder() {
    // The base directory specification allows only absolute paths here.
    const char* data_home = std::getenv("XDG_DATA_HOME");
    if (data_home && data_home[0] == '/') return (fs::path(data_home) / "quillfrog").string();
    const char* home = std::getenv("HOME");
    if (!home || !home[0]) return {};
    return (fs::path(home) / ".local" / "share" / "quillfrog").string();
}

std::string state_slot_path(unsigned slot) {
    std::string folder = user_data_folder();
    if (folder.empty()) return {};
    return (fs::path(folder) / "states" / (cartridge_file_stem(rom_path) + ".state" + slot_text(slot))).string();
}

void save_state_command(Window* window) {
    if (!rom_loaded) return;
    std::string path = state_slot_path(state_slot);
    std::string error;
    bool saved = false;
    if (path.empty()) {
        error = "no home folder to keep it in";
    } else {
        std::error_code ec;
        fs::create_directories(fs::path(path).parent_path(), ec);
        between_passes([&] { saved = save_state_file(path, error); });
    }
    shell_show_note(saved ? "State " + slot_text(state_slot) + " saved"
                          : "State " + slot_text(state_slot) + " not saved: " + error);
    show_state(window);
}

void load_state_command(Window* window) {
    if (!rom_loaded) return;
    std::string path = state_slot_path(state_slot);
    std::error_code ec;
    if (path.empty() || !fs::exists(path, ec)) {
        shell_show_note("No state in slot " + slot_text(state_slot));
        return;
    }
    std::string error;
    bool loaded = false;
    between_passes([&] {
        loaded = load_state_file(path, error);
        if (loaded) machine_restored = true;
    });
    if (!loaded) {
        // The loader names the file; over the picture the slot says which.
        std::string prefix = path + ": ";
        std::string reason = error.starts_with(prefix) ? error.substr(prefix.size()) : error;
        shell_show_note("State " + slot_text(state_slot) + ": " + reason);
        return;
    }
    // A paused game shows the loaded moment at once; a running one with
    // its next pass.
    if (emulation_paused) present_frame(window, rgb_frame, picture_x, picture_y, screen_width, screen_height);
    shell_show_note("State " + slot_text(state_slot) + " loaded");
}

void choose_slot_command(int step) {
    state_slot = static_cast<unsigned>((static_cast<int>(state_slot) + step + state_slot_count) % state_slot_count);
    shell_show_note("Slot " + slot_text(state_slot));
}

void record_pass_for_rewind() { rewind_history.record(); }

void clear_rewind_history() { rewind_history.clear(); }

uint32_t rewind_step() {
    uint32_t before = tick_counter;
    if (!rewind_history.step_back()) return 0;
    return before - tick_counter;
}
