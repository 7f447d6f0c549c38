/*
 * Saves what a program changed in the cartridge flash and puts it back later.
 * capture_flash_original keeps a copy of cart_rom, encode_flash_save compares each block with that
 * copy and stores the ones that differ, and apply_flash_save checks such a save and copies its
 * blocks into cart_rom. The two file functions wrap these with disk access. The copy has to be
 * taken before the program changes the flash, and the chips in flash must already be set up for
 * the loaded image when a save is applied.
 */
#include "hardware/flash_save.h"

#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "cart/cart.h"
#include "core/machine.h"
#include "hardware/flash.h"
#include "util/safe_file.h"

namespace {

constexpr char magic[8] = {'Q', 'F', 'F', 'L', 'A', 'S', 'H', '\0'};
// Magic, version, image size, image hash, one protection mask per chip, record count.
// apply_flash_save reads these at fixed offsets 8, 12, 16 and 24, with the count in the last four
// bytes, so a change here must be made there too.
constexpr size_t header_size = 8 + 4 + 4 + 8 + 8 * flash_chip_count + 4;
constexpr size_t record_header_size = 8;
constexpr size_t crc_size = 4;

// The largest save: every block of both chips, with its record header.
constexpr size_t max_save_size = header_size + crc_size + 2 * (flash_max_blocks * record_header_size + 0x200000);

std::unique_ptr<uint8_t[]> original;

// Low byte first whatever the host's byte order: 0x1234 becomes 34 12 00 00.
void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void put64(std::vector<uint8_t>& out, uint64_t v) {
    put32(out, static_cast<uint32_t>(v));
    put32(out, static_cast<uint32_t>(v >> 32));
}
// The top byte is widened to unsigned before the shift, since a value of 0x80 or more would not
// fit a signed int there.
uint32_t get32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t{p[3]} << 24; }
uint64_t get64(const uint8_t* p) { return get32(p) | uint64_t{get32(p + 4)} << 32; }

uint32_t crc_of(const uint8_t* data, size_t size) {
    return static_cast<uint32_t>(crc32(crc32(0, nullptr, 0), data, static_cast<uInt>(size)));
}

// True when [offset, offset + length) lies inside one present chip.
bool inside_chips(uint32_t offset, uint32_t length) {
    for (unsigned chip = 0; chip < flash_chip_count; ++chip) {
        uint32_t base = flash_chip_offset[chip];
        uint32_t size = flash.chips[chip].size;
        // Comparing with the space left avoids a sum that could overflow. With a 2 MiB first chip,
        // offset 0x1F0000 and length 0x20000 fail because only 0x10000 bytes remain, even though
        // the second chip follows directly in cart_rom.
        if (offset >= base && offset - base <= size && length <= size - (offset - base)) return true;
    }
    return false;
}

}  // namespace

bool capture_flash_original() {
    // The buffer is allocated once and reused for later cartridges; a failed allocation gives
    // false instead of an exception.
    if (!original) original.reset(new (std::nothrow) uint8_t[cart_rom_size]);
    if (!original) return false;
    std::memcpy(original.get(), cart_rom, cart_rom_size);
    return true;
}

void release_flash_original() { original.reset(); }

std::vector<uint8_t> encode_flash_save(uint32_t image_size, uint64_t image_hash) {
    std::vector<uint8_t> out(magic, magic + sizeof magic);
    put32(out, flash_save_version);
    put32(out, image_size);
    put64(out, image_hash);
    for (const FlashChip& c : flash.chips) put64(out, c.protected_blocks);
    size_t count_at = out.size();
    put32(out, 0);
    uint32_t records = 0;
    for (unsigned chip = 0; chip < flash_chip_count; ++chip) {
        uint32_t size = flash.chips[chip].size;
        // Without the original there is nothing to compare with, so the save carries the
        // protection masks and no blocks.
        if (size == 0 || !original) continue;
        for (unsigned n = 0; n < flash_block_count(size); ++n) {
            FlashBlock b = flash_block(size, n);
            uint32_t at = flash_chip_offset[chip] + b.offset;
            if (std::memcmp(cart_rom + at, original.get() + at, b.size) == 0) continue;
            put32(out, at);
            put32(out, b.size);
            out.insert(out.end(), cart_rom + at, cart_rom + at + b.size);
            ++records;
        }
    }
    // The count is known only now, so it replaces the zero placeholder. This must come before the
    // CRC, which covers it.
    for (int i = 0; i < 4; ++i) out[count_at + i] = static_cast<uint8_t>(records >> (8 * i));
    put32(out, crc_of(out.data(), out.size()));
    return out;
}

bool apply_flash_save(const uint8_t* data, size_t size, uint32_t image_size, uint64_t image_hash,
                      std::string& error) {
    // The size check comes first so that the fixed header offsets and the CRC can be read. A short
    // file that starts with the magic is reported as truncated, other short ones as not a save.
    if (size < header_size + crc_size || std::memcmp(data, magic, sizeof magic) != 0) {
        error = size < sizeof magic || std::memcmp(data, magic, sizeof magic) != 0
                    ? "not a quillfrog flash save"
                    : "the file is truncated";
        return false;
    }
    // Tested ahead of the CRC, so a save with another version number is reported as that and not
    // as damage.
    if (get32(data + 8) != flash_save_version) {
        error = "unknown save format version " + std::to_string(get32(data + 8));
        return false;
    }
    if (get32(data + size - crc_size) != crc_of(data, size - crc_size)) {
        error = "the file is damaged (CRC mismatch)";
        return false;
    }
    if (get32(data + 12) != image_size || get64(data + 16) != image_hash) {
        error = "the save belongs to another cartridge";
        return false;
    }
    // Walk the records once to check them, then once more to apply them.
    const uint8_t* end = data + size - crc_size;
    uint32_t records = get32(data + header_size - 4);
    // The first pass copies nothing, so a bad record late in the file leaves cart_rom untouched.
    for (int pass = 0; pass < 2; ++pass) {
        const uint8_t* p = data + header_size;
        for (uint32_t r = 0; r < records; ++r) {
            if (static_cast<size_t>(end - p) < record_header_size) {
                error = "the file is truncated";
                return false;
            }
            uint32_t offset = get32(p), length = get32(p + 4);
            p += record_header_size;
            if (!inside_chips(offset, length)) {
                error = "a record lies outside the cartridge's flash";
                return false;
            }
            if (static_cast<size_t>(end - p) < length) {
                error = "the file is truncated";
                return false;
            }
            if (pass == 1) std::memcpy(cart_rom + offset, p, length);
            p += length;
        }
        if (pass == 0 && p != end) {
            error = "the file has bytes after its last record";
            return false;
        }
    }
    for (unsigned chip = 0; chip < flash_chip_count; ++chip) {
        unsigned blocks = flash.chips[chip].size ? flash_block_count(flash.chips[chip].size) : 0;
        // Drops mask bits beyond the chip's last block. A 4 Mbit chip has 8 - 1 + 4 = 11 blocks,
        // so the mask is 0x7FF; an absent chip has 0 blocks and ends with an empty mask.
        uint64_t valid = (uint64_t{1} << blocks) - 1;
        flash.chips[chip].protected_blocks = get64(data + 24 + 8 * chip) & valid;
    }
    return true;
}

bool load_flash_save_file(const std::string& path, std::string& error) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        error = path + ": cannot open: " + std::strerror(errno);
        return false;
    }
    // One byte more than the largest save tells a file that is too large.
    std::vector<uint8_t> bytes(max_save_size + 1);
    size_t size = std::fread(bytes.data(), 1, bytes.size(), file);
    bool failed = std::ferror(file) != 0;
    std::fclose(file);
    std::string reason;
    if (failed)
        reason = "cannot read it";
    else if (size > max_save_size)
        reason = "too large for a flash save";
    else if (apply_flash_save(bytes.data(), size, static_cast<uint32_t>(cartridge_size), cartridge_hash, reason))
        return true;
    error = path + ": " + reason;
    return false;
}

bool write_flash_save_file(const std::string& path, std::string& error) {
    std::vector<uint8_t> bytes = encode_flash_save(static_cast<uint32_t>(cartridge_size), cartridge_hash);
    if (write_file_safely(path, bytes.data(), bytes.size(), error)) return true;
    // The reason that write_file_safely left in error is kept and gets the path put in front.
    error = path + ": cannot write: " + error;
    return false;
}
