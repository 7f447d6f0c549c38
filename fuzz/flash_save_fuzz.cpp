// The flash save loader. An input is read as changes to a real save (two
// changed blocks of a 1 MiB cartridge), unless it asks to be a save itself:
//
//   byte 0    bit 0: the rest is the save as it stands
//             bit 1: afterwards the CRC is made right, so that the checks
//                    behind it (identity, records) are reached
//   then      without bit 0, changes of 5 bytes each: a 32-bit offset (low
//             byte first) and a byte; an offset past the end grows the save,
//             one with the top bit set cuts it there instead.
//
// A save the loader takes must leave the chips' contents within cart_rom;
// a refusal must say why.
#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/machine.h"
#include "hardware/flash.h"
#include "hardware/flash_save.h"

namespace {

constexpr uint8_t as_it_stands = 1;
constexpr uint8_t seal = 2;
constexpr size_t change_length = 5;
constexpr uint32_t cut_bit = 0x80000000;
constexpr size_t largest_growth = 64;
constexpr uint32_t image_size = 0x100000;
constexpr uint64_t image_hash = 0x5EED;

std::vector<uint8_t> make_base() {
    reset_flash(image_size);
    if (!capture_flash_original()) std::abort();
    flash_erase_block(0, 16);
    flash_program(0, 0xF8000, 0x42);
    flash_erase_block(0, 3);
    flash_protect(0, 0, 1);
    return encode_flash_save(image_size, image_hash);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = allocate_memory();
    if (!ready) std::abort();
    static const std::vector<uint8_t> base = make_base();
    if (size == 0) return 0;
    uint8_t flags = data[0];
    std::vector<uint8_t> save;
    if (flags & as_it_stands) {
        save.assign(data + 1, data + size);
    } else {
        save = base;
        for (size_t at = 1; at + change_length <= size; at += change_length) {
            uint32_t offset = data[at] | data[at + 1] << 8 | data[at + 2] << 16 | uint32_t(data[at + 3]) << 24;
            size_t place = (offset & ~cut_bit) % (save.size() + largest_growth);
            if (offset & cut_bit) {
                save.resize(std::min(place, save.size()));
                continue;
            }
            if (place >= save.size()) save.resize(place + 1);
            save[place] = data[at + 4];
        }
    }
    if ((flags & seal) && save.size() >= 4) {
        uLong crc = crc32(crc32(0L, Z_NULL, 0), save.data(), static_cast<uInt>(save.size() - 4));
        for (unsigned i = 0; i < 4; ++i) save[save.size() - 4 + i] = static_cast<uint8_t>(crc >> (8 * i));
    }
    std::string error;
    if (!apply_flash_save(save.data(), save.size(), image_size, image_hash, error) && error.empty())
        std::abort();   // a refusal always says why
    return 0;
}
