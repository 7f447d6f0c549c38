// Cartridge images: loading a file into cart_rom and reading its header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// Header fields, as offsets into the image.
constexpr uint32_t header_text_offset = 0x00;      // 28 bytes of text
constexpr uint32_t header_text_length = 28;
constexpr uint32_t header_start_address = 0x1C;    // 24 bits, low byte first
constexpr uint32_t header_catalogue = 0x20;        // 16 bits, low byte first
constexpr uint32_t header_colour_flag = 0x23;      // 0 monochrome, else colour
constexpr uint32_t header_title_offset = 0x24;     // 12 bytes of text
constexpr uint32_t header_title_length = 12;

// Largest image: both halves of cart_rom.
constexpr int32_t max_cartridge_size = 0x400000;

// Texts describing the loaded cartridge, each in a buffer of fixed capacity.
struct CartridgeInfo {
    char* game_title;          // 150 bytes
    char* header_text;         // 150 bytes
    char* start_address_text;  // 10 bytes
    char* catalogue_text;      // 10 bytes
    char* system_text;         // 40 bytes
    char* size_text;           // 50 bytes
};

extern CartridgeInfo cartridge_info;
// Size of the image file last opened, also when it was refused as too large.
extern int32_t cartridge_size;

// The identity of an image: 64-bit FNV-1a over its bytes. With the size it
// names a cartridge wherever something belongs to one (snapshots, save
// files, state slots), so it must never change for the same bytes.
uint64_t image_hash(const uint8_t* image, size_t size);
// image_hash of the image last loaded, as loaded (before the program runs).
extern uint64_t cartridge_hash;

// Why the last load_cartridge or load_cartridge_image call refused its
// image, for every front end to show the same reason; none after a load
// that worked.
enum class CartridgeRefusal : uint8_t { none, cannot_open, not_a_file, unknown_size, empty, too_large };
extern CartridgeRefusal cartridge_refusal;
// "the file is empty" and so on; "" for none.
const char* refusal_text(CartridgeRefusal refusal);

// The loaded cartridge's title from its header, trimmed, or the file name
// of `path` when the header has none.
std::string cartridge_title(const std::string& path);
// TITLE-HASH: that title made a plain file name, and the image's identity
// hash in 16 hexadecimal digits, so two cartridges never share a file.
std::string cartridge_file_stem(const std::string& path);

// The file dialog's name (UTF-16); converted to UTF-8 before loading. False
// when the name holds a lone surrogate or the image cannot be loaded.
bool open_cartridge(const char16_t* path);
// Clears all emulated memory, reads the image into cart_rom and derives the
// header information. False when the file cannot be opened, is a directory,
// its size cannot be found, is empty, or is larger than 4 MiB; only the last
// of these clears the machine.
bool load_cartridge(const char* path);
// The same for an image handed over in memory (a front end that reads the
// file itself): the same checks and placement as for a file, and the same
// refusals in cartridge_refusal.
bool load_cartridge_image(const uint8_t* data, size_t size);
// Size of an open file, leaving its position where it was; -1 when the size
// cannot be found, INT32_MAX for anything larger.
int32_t file_size(std::FILE* file);
void read_header_info();

bool alloc_info_texts();
void free_info_texts();
