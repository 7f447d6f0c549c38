// Names made from the loaded cartridge, for the window title and for the
// files that belong to it (state slots, game saves).
#include <cinttypes>
#include <cstdio>
#include <filesystem>

#include "cart/cart.h"

namespace {

bool printable(char c) { return c >= 0x20 && c <= 0x7E; }

// Anything but letters, digits, space, dot, dash and underscore becomes an
// underscore, and so does a leading dot, so a title is always one plain
// file name.
std::string file_name_part(const std::string& text) {
    std::string out;
    for (char c : text) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' ||
                     c == '.' || c == '-' || c == '_';
        out += plain ? c : '_';
    }
    if (!out.empty() && out[0] == '.') out[0] = '_';
    return out;
}

}  // namespace

std::string cartridge_title(const std::string& path) {
    // The title field is padded with spaces or zeros; anything unprintable
    // ends it.
    std::string title;
    for (const char* c = cartridge_info.game_title; *c && printable(*c); ++c) title += *c;
    size_t first = title.find_first_not_of(' ');
    if (first == std::string::npos) return std::filesystem::path(path).filename().string();
    return title.substr(first, title.find_last_not_of(' ') - first + 1);
}

std::string cartridge_file_stem(const std::string& path) {
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016" PRIX64, cartridge_hash);
    return file_name_part(cartridge_title(path)) + "-" + hash;
}
