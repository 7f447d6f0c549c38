// Placeholder until cartridge loading is implemented.
#include "cart/cart.h"

CartridgeInfo cartridge_info;
int32_t cartridge_size = 0;

bool open_cartridge(const char16_t*) { return false; }
bool load_cartridge(const char*) { return false; }
int32_t file_size(std::FILE*) { return 0; }
void read_header_info() {}
bool alloc_info_texts() { return true; }
void free_info_texts() {}
