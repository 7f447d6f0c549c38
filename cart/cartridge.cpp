// Cartridge images: the file is read whole into cart_rom (image byte k at
// cart_rom[k]) and its header gives colour_mode and the descriptive texts.
#include "cart/cart.h"

#include <climits>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <system_error>

#include "core/machine.h"

CartridgeInfo cartridge_info;
int32_t cartridge_size = 0;
uint64_t cartridge_hash = image_hash(nullptr, 0);
CartridgeRefusal cartridge_refusal = CartridgeRefusal::none;

const char* refusal_text(CartridgeRefusal refusal) {
    switch (refusal) {
    case CartridgeRefusal::none: return "";
    case CartridgeRefusal::cannot_open: return "the file cannot be opened";
    case CartridgeRefusal::not_a_file: return "not a regular file";
    case CartridgeRefusal::unknown_size: return "the size of the file cannot be found";
    case CartridgeRefusal::empty: return "the file is empty";
    case CartridgeRefusal::too_large: return "the image is larger than 4 MiB";
    }
    return "";
}

static bool refuse(CartridgeRefusal refusal, std::FILE* file = nullptr) {
    if (file) std::fclose(file);
    cartridge_refusal = refusal;
    return false;
}

constexpr size_t game_title_capacity = 150;
constexpr size_t header_text_capacity = 150;
constexpr size_t start_address_text_capacity = 10;
constexpr size_t catalogue_text_capacity = 10;
constexpr size_t system_text_capacity = 40;
constexpr size_t size_text_capacity = 50;

struct InfoText {
    char* CartridgeInfo::*field;
    size_t capacity;
};

// In the order they are allocated.
constexpr InfoText info_texts[] = {
    {&CartridgeInfo::game_title, game_title_capacity},
    {&CartridgeInfo::header_text, header_text_capacity},
    {&CartridgeInfo::start_address_text, start_address_text_capacity},
    {&CartridgeInfo::catalogue_text, catalogue_text_capacity},
    {&CartridgeInfo::system_text, system_text_capacity},
    {&CartridgeInfo::size_text, size_text_capacity},
};

// Every text starts out empty, so a reader before the first load finds a
// terminated text in each buffer.
bool alloc_info_texts() {
    free_info_texts();
    for (const InfoText& t : info_texts) {
        cartridge_info.*t.field = new (std::nothrow) char[t.capacity]();
        if (!(cartridge_info.*t.field)) return false;
    }
    return true;
}

void free_info_texts() {
    for (const InfoText& t : info_texts) {
        delete[] (cartridge_info.*t.field);
        cartridge_info.*t.field = nullptr;
    }
}

static void append_utf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

static bool is_high_surrogate(uint32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
static bool is_low_surrogate(uint32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// False when a surrogate is not part of a pair: such a name has no UTF-8 form.
static bool utf16_to_utf8(const char16_t* s, std::string& out) {
    for (; *s != 0; ++s) {
        uint32_t c = *s;
        if (is_high_surrogate(c)) {
            // s[1] is at worst the terminator, which is no low surrogate.
            if (!is_low_surrogate(s[1])) return false;
            c = 0x10000 + ((c - 0xD800) << 10) + (uint32_t(s[1]) - 0xDC00);
            ++s;
        } else if (is_low_surrogate(c)) {
            return false;
        }
        append_utf8(out, c);
    }
    return true;
}

bool open_cartridge(const char16_t* path) {
    if (!path) return false;
    std::string name;
    if (!utf16_to_utf8(path, name)) return false;
    return load_cartridge(name.c_str());
}

// The check both loaders share once the size is known. A refused image
// leaves a cleared machine, not the previous cartridge.
static bool take_image_size(uint64_t size) {
    clear_memory();
    cartridge_size = size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(size);
    cartridge_hash = image_hash(nullptr, 0);
    return size <= static_cast<uint64_t>(max_cartridge_size);
}

bool load_cartridge(const char* path) {
    if (!path) return refuse(CartridgeRefusal::cannot_open);
    // A directory opens for reading on some systems but holds no image.
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) return refuse(CartridgeRefusal::not_a_file);
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return refuse(CartridgeRefusal::cannot_open);

    // A file whose size cannot be found, or an empty one, is treated as one
    // that cannot be opened: nothing changes.
    int32_t size = file_size(file);
    if (size < 0) return refuse(CartridgeRefusal::unknown_size, file);
    if (size == 0) return refuse(CartridgeRefusal::empty, file);
    if (!take_image_size(static_cast<uint64_t>(size))) return refuse(CartridgeRefusal::too_large, file);

    // A short read leaves the rest of cart_rom zero; the load still counts.
    uint32_t n = static_cast<uint32_t>(size);
    if (n <= cart_half_size) {
        (void)std::fread(cart_rom, 1, n, file);
    } else {
        (void)std::fread(cart_rom, 1, cart_half_size, file);
        (void)std::fread(cart_rom + cart_half_size, 1, n - cart_half_size, file);
    }
    std::fclose(file);
    cartridge_hash = image_hash(cart_rom, n);
    read_header_info();
    cartridge_refusal = CartridgeRefusal::none;
    return true;
}

uint64_t image_hash(const uint8_t* image, size_t size) {
    constexpr uint64_t offset_basis = 0xCBF29CE484222325;
    constexpr uint64_t prime = 0x100000001B3;
    uint64_t h = offset_basis;
    for (size_t k = 0; k < size; ++k) h = (h ^ image[k]) * prime;
    return h;
}

bool load_cartridge_image(const uint8_t* data, size_t size) {
    if (size == 0 || !data) return refuse(CartridgeRefusal::empty);
    if (!take_image_size(size)) return refuse(CartridgeRefusal::too_large);
    // Both halves of cart_rom are one array, so image byte k lands at
    // cart_rom[k] in one copy.
    std::memcpy(cart_rom, data, size);
    cartridge_hash = image_hash(cart_rom, size);
    read_header_info();
    cartridge_refusal = CartridgeRefusal::none;
    return true;
}

int32_t file_size(std::FILE* file) {
    long here = std::ftell(file);
    if (here < 0 || std::fseek(file, 0, SEEK_END) != 0) return -1;
    long end = std::ftell(file);
    if (std::fseek(file, here, SEEK_SET) != 0 || end < 0) return -1;
    // Saturated, so that a file of 4 GiB and a few bytes is not taken for a
    // small one.
    return end > INT32_MAX ? INT32_MAX : static_cast<int32_t>(end);
}

static void copy_text(char* to, uint32_t offset, uint32_t length) {
    std::memcpy(to, cart_rom + offset, length);
    to[length] = 0;
}

void read_header_info() {
    const uint8_t* h = cart_rom;
    std::snprintf(cartridge_info.catalogue_text, catalogue_text_capacity, "%02X%02X",
                  h[header_catalogue + 1], h[header_catalogue]);
    copy_text(cartridge_info.header_text, header_text_offset, header_text_length);
    copy_text(cartridge_info.game_title, header_title_offset, header_title_length);
    unsigned long start = h[header_start_address] | (h[header_start_address + 1] << 8) |
                          (h[header_start_address + 2] << 16);
    std::snprintf(cartridge_info.start_address_text, start_address_text_capacity, "%06lX", start);

    bool colour = h[header_colour_flag] != 0;
    settings.colour_mode = colour ? 1 : 0;
    std::snprintf(cartridge_info.system_text, system_text_capacity, "%s",
                  colour ? "Neogeo Pocket Color ROM" : "Neogeo Pocket Classic (Black/White) ROM");

    constexpr int64_t mebibyte = 1048576;
    std::snprintf(cartridge_info.size_text, size_text_capacity, "%d Mbits (%d MB)",
                  static_cast<int>(int64_t(cartridge_size) * 8 / mebibyte),
                  static_cast<int>(cartridge_size / mebibyte));
}
