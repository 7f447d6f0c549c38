// Cartridge images: loading a file into cart_rom and reading its header.
#pragma once

#include <cstdint>
#include <cstdio>

struct CartridgeInfo {
    char* game_title;          // 150 bytes
    char* header_text;         // 150 bytes
    char* start_address_text;  // 10 bytes
    char* catalogue_text;      // 10 bytes
    char* system_text;         // 40 bytes
    char* size_text;           // 50 bytes
};

extern CartridgeInfo cartridge_info;
extern int32_t cartridge_size;

// The file dialog's name (UTF-16); converted to the platform's multibyte
// encoding (UTF-8 here) before loading.
bool open_cartridge(const char16_t* path);
bool load_cartridge(const char* path);
int32_t file_size(std::FILE* file);
void read_header_info();

bool alloc_info_texts();
void free_info_texts();
