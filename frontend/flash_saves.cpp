// Game saves of the full-hardware profile: what a game writes to its
// cartridge flash is kept in the user's data folder, replayed when the
// cartridge starts, and written back a moment after each change, at a stop
// and at exit. The cartridge image file is never written.
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "cart/cart.h"
#include "frontend/frontend.h"
#include "hardware/flash.h"
#include "hardware/flash_save.h"
#include "hardware/profile.h"

namespace fs = std::filesystem;

namespace {

// Between the first change and its write at most this long passes, so a game
// that writes its flash in many small steps makes one file write.
constexpr Ticks save_delay = std::chrono::seconds(1);

// Whether the chips of the loaded cartridge hold its save (a restart keeps
// them), the count of changes last written, and when they began to differ.
bool flash_live = false;
uint32_t written_changes = 0;
Ticks first_unsaved = Ticks::zero();
bool unsaved = false;

void write_now() {
    std::string path = flash_save_path();
    std::string error;
    std::error_code ec;
    if (path.empty()) {
        error = "no home folder to keep the game's save in";
    } else {
        fs::create_directories(fs::path(path).parent_path(), ec);
        if (write_flash_save_file(path, error)) {
            written_changes = flash.changes;
            unsaved = false;
            return;
        }
    }
    // Tried again after the next change; the chips keep the save meanwhile.
    std::fprintf(stderr, "quillfrog: %s\n", error.c_str());
    written_changes = flash.changes;
    unsaved = false;
}

}  // namespace

std::string flash_save_path() {
    std::string folder = user_data_folder();
    if (folder.empty()) return {};
    return (fs::path(folder) / "saves" / (cartridge_file_stem(rom_path) + ".flash")).string();
}

void take_up_flash_save() {
    if (hardware_profile() != HardwareProfile::full) {
        flash_live = false;
        return;
    }
    if (flash_live) return;
    flash_live = true;
    unsaved = false;
    std::string path = flash_save_path();
    std::error_code ec;
    if (!path.empty() && fs::exists(path, ec)) {
        std::string error;
        if (!load_flash_save_file(path, error)) {
            // Set aside, not deleted: the player may still want it.
            fs::rename(path, path + ".bad", ec);
            shell_show_note(error + "; kept as " + fs::path(path).filename().string() + ".bad");
        }
    }
    written_changes = flash.changes;
}

void forget_flash_save() {
    keep_flash_save(true);
    flash_live = false;
}

void keep_flash_save(bool now) {
    if (!flash_live || flash.changes == written_changes) return;
    Ticks time = clock_now();
    if (!unsaved) {
        unsaved = true;
        first_unsaved = time;
    }
    if (now || time - first_unsaved >= save_delay) write_now();
}
