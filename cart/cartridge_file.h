// Cartridge files as users have them: a plain image, or a zip file holding
// one (its first entry whose name ends in .ngp, .ngc, .ngpc or .npc, read
// in memory; nothing is extracted to disk). Every refusal says why in the
// words of the system, the zip library or the loader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct CartridgeLoad {
    bool loaded = false;
    // False when the file itself could not be read ("No such file or
    // directory", "Permission denied", "Is a directory").
    bool opened = false;
    std::string reason;
};

// Loads a plain image as load_cartridge does, or the cartridge of a zip
// file (one named .zip or starting as a zip file does) as
// load_cartridge_image does. A zip that is refused changes nothing.
CartridgeLoad load_cartridge_file(const char* path);
// The same for a file's bytes handed over in memory.
bool load_cartridge_data(const uint8_t* data, size_t size, std::string& reason);

// The cartridge image inside a zip file's bytes. False with the reason when
// the bytes are no zip file or a damaged one, hold no cartridge image, or
// its entry is empty, larger than 4 MiB or cannot be read.
bool read_zipped_cartridge(const uint8_t* data, size_t size, std::vector<uint8_t>& image,
                           std::string& reason);
// Whether bytes start as a zip file does.
bool starts_as_zip(const uint8_t* data, size_t size);

// Whether the loaded image looks like a cartridge: its header carries the
// licence text, or its start address lies inside the image. One that does
// not still loads; the front ends only warn.
bool looks_like_cartridge();
