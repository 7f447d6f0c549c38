// Screenshots: the 160x152 game picture as a PNG file named after the
// cartridge and the time, in the user's pictures folder. The file is
// written under a temporary name in that folder and then linked to its
// name, which never replaces a file that is there.
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "cart/cart.h"
#include "frontend/frontend.h"
#include "video/video.h"

namespace {

constexpr int max_same_name = 100;

// A title as part of a file name: no folder separators, no control
// characters, no leading dot.
std::string file_name_part(const std::string& title) {
    std::string part;
    for (char c : title) part += (c == '/' || static_cast<unsigned char>(c) < 0x20) ? '_' : c;
    if (part.empty() || part[0] == '.') part.insert(0, "quillfrog");
    return part;
}

std::string time_stamp() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d_%H-%M-%S", &local);
    return text;
}

// Writes the picture under a temporary name in `folder`; its path, or an
// empty one with the reason in `error`.
std::string write_temporary_png(const std::filesystem::path& folder, const uint8_t* bgr,
                                std::string& error) {
    std::string name = (folder / ".quillfrog-XXXXXX").string();
    int descriptor = mkstemp(name.data());
    if (descriptor < 0) {
        error = std::strerror(errno);
        return {};
    }
    // mkstemp makes the file the user's alone; a picture gets the usual
    // mode of a new file.
    mode_t mask = umask(0);
    umask(mask);
    fchmod(descriptor, 0666 & ~mask);
    std::FILE* file = fdopen(descriptor, "wb");
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = screen_width;
    image.height = screen_height;
    image.format = PNG_FORMAT_BGR;
    bool written = file && png_image_write_to_stdio(&image, file, 0, bgr, 0, nullptr) != 0;
    if (!written) error = file ? image.message : std::strerror(errno);
    png_image_free(&image);
    bool closed = file ? std::fclose(file) == 0 : close(descriptor) == 0;
    if (written && !closed) {
        written = false;
        error = std::strerror(errno);
    }
    if (!written) {
        std::remove(name.c_str());
        return {};
    }
    return name;
}

}  // namespace

std::string screenshot_folder() {
    const char* pictures = std::getenv("XDG_PICTURES_DIR");
    const char* home = std::getenv("HOME");
    std::filesystem::path base = pictures && *pictures ? std::filesystem::path(pictures)
                                                       : std::filesystem::path(home ? home : ".") / "Pictures";
    return (base / "quillfrog").string();
}

void screenshot_command() {
    if (!emulation_running) return;
    // rgb_frame is the emulation thread's while it runs.
    bool was_running = !emulation_paused;
    if (was_running) halt_emulation_thread();
    std::vector<uint8_t> picture(rgb_frame, rgb_frame + rgb_frame_size);
    if (was_running) set_event(run_event);

    std::filesystem::path folder = screenshot_folder();
    std::error_code made;
    std::filesystem::create_directories(folder, made);
    std::string error = made ? made.message() : "";
    std::string temporary = made ? "" : write_temporary_png(folder, picture.data(), error);
    if (temporary.empty()) {
        shell_show_note("Screenshot not saved: " + error);
        return;
    }
    std::string stem = file_name_part(cartridge_title(rom_path)) + "_" + time_stamp();
    for (int n = 1; n <= max_same_name; ++n) {
        std::filesystem::path target = folder / (stem + (n > 1 ? "_" + std::to_string(n) : "") + ".png");
        if (link(temporary.c_str(), target.c_str()) == 0) {
            std::remove(temporary.c_str());
            shell_show_note("Screenshot saved to " + target.string());
            return;
        }
        if (errno != EEXIST) break;
    }
    error = std::strerror(errno);
    std::remove(temporary.c_str());
    shell_show_note("Screenshot not saved: " + error);
}
