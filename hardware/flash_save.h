// Save files of the cartridge flash: the blocks that differ from the image as
// it was loaded, so a game's saves survive a restart while the image file
// itself is never written.
//
// Layout, little-endian:
//   8 bytes   magic "QFFLASH\0"
//   u32       format version (1)
//   u32       image size, u64 image hash (the cartridge the save belongs to)
//   u64 x 2   protected blocks of chip 0 and chip 1 (bit n = block n)
//   u32       record count, then per record: u32 offset in the cartridge
//             area (chip 1 starts at 0x200000), u32 length, the bytes
//   u32       CRC-32 of everything before it
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t flash_save_version = 1;

// Keeps a copy of the cartridge area as loaded, against which a save is
// taken. Call after the image is loaded and before the program runs.
bool capture_flash_original();
void release_flash_original();

// The save of the current flash contents: one record per block that differs
// from the captured image.
std::vector<uint8_t> encode_flash_save(uint32_t image_size, uint64_t image_hash);

// Checks a save completely before changing anything; on success writes its
// blocks over the cartridge area and restores the protection bits. False with
// the reason in `error` for a file of another cartridge, a damaged or
// truncated file, or records outside the cartridge's chips.
bool apply_flash_save(const uint8_t* data, size_t size, uint32_t image_size, uint64_t image_hash,
                      std::string& error);

// The same for files, for the loaded cartridge (cartridge_size and
// cartridge_hash). A save is written the safe way: a failed write keeps the
// file that was there. Errors name the file and the reason.
bool load_flash_save_file(const std::string& path, std::string& error);
bool write_flash_save_file(const std::string& path, std::string& error);
