/*
 * Loads a cartridge from a path or from bytes in memory, unpacking it first when it comes in a zip
 * archive. An archive's entry is read whole into a vector before load_cartridge_image touches the
 * machine, so a failure while unpacking leaves the loaded cartridge as it was. The step that fails
 * writes the reason, and its callers only pass the false on. looks_like_cartridge works on what a
 * load left in cart_rom and cartridge_size, so it belongs after one.
 */
#include "cart/cartridge_file.h"

#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdint>
#include <memory>

#include "cart/cart.h"
#include "core/machine.h"

namespace {

constexpr uint8_t zip_signature[] = {'P', 'K', 3, 4};
// Lower case is required here, because ends_with_case_blind lowers only the name's characters:
// "GAME.NGP" matches ".ngp", but nothing would match ".NGP".
constexpr const char* cartridge_suffixes[] = {".ngp", ".ngc", ".ngpc", ".npc"};
constexpr const char* licence_texts[] = {" LICENSED BY SNK CORPORATION", "COPYRIGHT BY SNK CORPORATION"};

bool ends_with_case_blind(const std::string& name, const char* suffix) {
    size_t n = std::strlen(suffix);
    if (name.size() < n) return false;
    // The length test above keeps name.end() - n inside the string. The cast to unsigned char is
    // needed because tolower is undefined for negative values, which a plain char of a non-ASCII
    // name can have.
    return std::equal(name.end() - ptrdiff_t(n), name.end(), suffix,
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

bool is_cartridge_name(const std::string& name) {
    return std::any_of(std::begin(cartridge_suffixes), std::end(cartridge_suffixes),
                       [&](const char* s) { return ends_with_case_blind(name, s); });
}

// Discarding closes the archive without writing anything back.
struct ArchiveCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct EntryCloser {
    void operator()(zip_file_t* entry) const { zip_fclose(entry); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

// Takes over the error: the text is copied before zip_error_fini releases it, and the caller must
// not finish the error again.
std::string zip_reason(zip_error_t* error) {
    std::string text = zip_error_strerror(error);
    zip_error_fini(error);
    return "damaged zip file: " + text;
}

// The first cartridge entry of an open archive, read whole.
bool read_entry(zip_t* archive, std::vector<uint8_t>& image, std::string& reason) {
    zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t info;
        zip_stat_init(&info);
        if (zip_stat_index(archive, zip_uint64_t(i), 0, &info) != 0 || !(info.valid & ZIP_STAT_NAME)) continue;
        std::string name = info.name;
        // The first entry with a fitting name decides: if it is too large, empty or unreadable the
        // archive is refused, and later entries are not tried.
        if (!is_cartridge_name(name)) continue;
        if ((info.valid & ZIP_STAT_SIZE) && info.size > zip_uint64_t(max_cartridge_size)) {
            reason = name + " in the zip file is larger than 4 MiB";
            return false;
        }
        std::unique_ptr<zip_file_t, EntryCloser> entry(zip_fopen_index(archive, zip_uint64_t(i), 0));
        if (!entry) {
            reason = name + " in the zip file cannot be read: " + zip_strerror(archive);
            return false;
        }
        // One byte more than the largest image shows a size the directory
        // did not tell.
        image.assign(size_t(max_cartridge_size) + 1, 0);
        size_t got = 0;
        for (;;) {
            // One call may deliver less than was asked for, so reading goes on until 0 marks the
            // end. An image of exactly max_cartridge_size leaves one spare byte for that last
            // call; filling the spare byte too proves the entry too large.
            zip_int64_t n = zip_fread(entry.get(), image.data() + got, image.size() - got);
            if (n < 0) {
                reason = name + " in the zip file cannot be read: " + zip_file_strerror(entry.get());
                return false;
            }
            if (n == 0) break;
            got += size_t(n);
            if (got == image.size()) {
                reason = name + " in the zip file is larger than 4 MiB";
                return false;
            }
        }
        image.resize(got);
        if (image.empty()) {
            reason = name + " in the zip file is empty";
            return false;
        }
        return true;
    }
    reason = "the zip file holds no cartridge image (.ngp, .ngc, .ngpc or .npc)";
    return false;
}

bool read_zip_file(const char* path, std::vector<uint8_t>& image, std::string& reason) {
    int code = 0;
    Archive archive(zip_open(path, ZIP_RDONLY | ZIP_CHECKCONS, &code));
    if (!archive) {
        // zip_open reports only a number, which is wrapped in an error object to get its text.
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        reason = zip_reason(&error);
        return false;
    }
    return read_entry(archive.get(), image, reason);
}

// load_cartridge_image with its refusal in words.
bool load_image(const std::vector<uint8_t>& image, std::string& reason) {
    if (load_cartridge_image(image.data(), image.size())) return true;
    // Must be read straight after the failed load, since the next load overwrites
    // cartridge_refusal.
    reason = refusal_text(cartridge_refusal);
    return false;
}

bool named_as_zip(const char* path) { return ends_with_case_blind(path, ".zip"); }

bool file_starts_as_zip(const char* path) {
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return false;
    uint8_t start[sizeof zip_signature] = {};
    size_t n = std::fread(start, 1, sizeof start, file);
    std::fclose(file);
    // A file shorter than the signature gives a small n and so counts as no zip.
    return starts_as_zip(start, n);
}

}  // namespace

bool starts_as_zip(const uint8_t* data, size_t size) {
    return size >= sizeof zip_signature && std::equal(std::begin(zip_signature), std::end(zip_signature), data);
}

bool read_zipped_cartridge(const uint8_t* data, size_t size, std::vector<uint8_t>& image, std::string& reason) {
    zip_error_t error;
    zip_error_init(&error);
    // The 0 keeps ownership of the bytes with the caller; they must stay valid until the archive
    // is closed at the end of this function.
    zip_source_t* source = zip_source_buffer_create(data, size, 0, &error);
    if (!source) {
        reason = zip_reason(&error);
        return false;
    }
    Archive archive(zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error));
    if (!archive) {
        // An archive that opens takes over the source; after a failed open it is still ours to
        // free.
        zip_source_free(source);
        reason = zip_reason(&error);
        return false;
    }
    zip_error_fini(&error);
    return read_entry(archive.get(), image, reason);
}

CartridgeLoad load_cartridge_file(const char* path) {
    CartridgeLoad load;
    struct stat info {};
    if (stat(path, &info) != 0) {
        load.reason = std::strerror(errno);
        return load;
    }
    if (S_ISDIR(info.st_mode)) {
        load.reason = std::strerror(EISDIR);
        return load;
    }
    // Devices and pipes hold no image (and a pipe would block the reading).
    if (!S_ISREG(info.st_mode)) {
        load.reason = refusal_text(CartridgeRefusal::not_a_file);
        return load;
    }
    // Opened once just to learn whether it can be, while errno still holds the system's words for
    // the failure.
    std::FILE* file = std::fopen(path, "rb");
    if (!file) {
        load.reason = std::strerror(errno);
        return load;
    }
    std::fclose(file);
    load.opened = true;
    // Either sign is enough: a zip under another name is found by its first bytes, and a file
    // named .zip that is none gets the zip library's refusal.
    if (named_as_zip(path) || file_starts_as_zip(path)) {
        std::vector<uint8_t> image;
        load.loaded = read_zip_file(path, image, load.reason) && load_image(image, load.reason);
        return load;
    }
    load.loaded = load_cartridge(path);
    if (!load.loaded) load.reason = refusal_text(cartridge_refusal);
    return load;
}

bool load_cartridge_data(const uint8_t* data, size_t size, std::string& reason) {
    std::vector<uint8_t> image;
    // Without a path only the first bytes decide. Empty input is no zip, becomes an empty image
    // and is refused by the loader as empty.
    if (!starts_as_zip(data, size)) image.assign(data, data + size);
    else if (!read_zipped_cartridge(data, size, image, reason)) return false;
    return load_image(image, reason);
}

// Needs allocated memory, as cart_rom is null otherwise. Either licence text is enough; the start
// address is only consulted when neither matches.
bool looks_like_cartridge() {
    const char* text = reinterpret_cast<const char*>(cart_rom + header_text_offset);
    for (const char* licence : licence_texts)
        if (std::memcmp(text, licence, header_text_length) == 0) return true;
    uint32_t start = cart_rom[header_start_address] | cart_rom[header_start_address + 1] << 8 |
                     cart_rom[header_start_address + 2] << 16;
    // Image offset of the start in either cartridge area.
    uint64_t offset = start >= cart_low_start && start <= cart_low_end     ? start - cart_low_start
                      : start >= cart_high_start && start <= cart_high_end ? start - cart_high_start + cart_half_size
                                                                           : UINT64_MAX;
    // For an image of 0x80000 bytes, start 0x200040 gives offset 0x40 and passes, while 0x280000
    // gives 0x80000, one past the end, and fails. Start 0x800000 gives 0x200000, the second half.
    // An address in neither area becomes UINT64_MAX, which no size exceeds.
    return offset < uint64_t(cartridge_size);
}
