#include "libretro/flash_saves.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "cart/cart.h"
#include "hardware/flash.h"
#include "hardware/flash_save.h"
#include "hardware/profile.h"

namespace fs = std::filesystem;

namespace {

// About a second of play between the first change and its write, so that a
// game writing its flash in many steps makes one file write.
constexpr unsigned save_delay_passes = 60;

retro_log_printf_t log_message = nullptr;
std::string content;            // the loaded file's path, for a title-less header
std::string save_path;          // empty while the chips hold no save to keep
uint32_t written_changes = 0;
unsigned passes_unsaved = 0;

}  // namespace

void take_up_flash_save(retro_environment_t environment, retro_log_printf_t log, const char* content_path) {
    log_message = log;
    if (content_path) content = content_path;
    if (hardware_profile() != HardwareProfile::full) {
        save_path.clear();
        return;
    }
    if (!save_path.empty()) return;
    const char* folder = nullptr;
    if (!environment(RETRO_ENVIRONMENT_GET_SAVE_DIRECTORY, &folder) || !folder || !folder[0]) {
        log(RETRO_LOG_WARN, "no save folder: the game's flash saves are not kept\n");
        return;
    }
    save_path = (fs::path(folder) / (cartridge_file_stem(content) + ".flash")).string();
    std::error_code ec;
    std::string error;
    if (fs::exists(save_path, ec) && !load_flash_save_file(save_path, error)) {
        fs::rename(save_path, save_path + ".bad", ec);
        log(RETRO_LOG_WARN, "%s; kept as %s.bad\n", error.c_str(), save_path.c_str());
    }
    written_changes = flash.changes;
    passes_unsaved = 0;
}

void keep_flash_save(bool now) {
    if (save_path.empty() || flash.changes == written_changes) return;
    if (!now && ++passes_unsaved < save_delay_passes) return;
    std::string error;
    if (!write_flash_save_file(save_path, error)) log_message(RETRO_LOG_ERROR, "%s\n", error.c_str());
    // A failed write is tried again after the next change; the chips keep the save meanwhile.
    written_changes = flash.changes;
    passes_unsaved = 0;
}

void forget_flash_save() {
    keep_flash_save(true);
    save_path.clear();
}
