// The snapshot container. Layout, little-endian throughout:
//
//   magic "QFSTATE\x1A", u32 format version, u32 length of the whole,
//   u32 cartridge size, u64 cartridge hash,
//   sections: 4-character tag, u32 payload length, payload,
//   u32 CRC-32 of every byte before it.
//
// A reader skips sections it does not know, and restores a record whose
// section is missing from its row's default when it has one.
#include <zlib.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "cart/cart.h"
#include "core/machine.h"
#include "snapshot/sections.h"
#include "snapshot/snapshot.h"
#include "util/safe_file.h"
#include "video/video.h"

namespace {

constexpr char state_magic[8] = {'Q', 'F', 'S', 'T', 'A', 'T', 'E', '\x1A'};
constexpr uint32_t state_version = 1;
// 8 + 4 + 4 + 4 + 8 = 28 bytes. The identity_length in snapshot/rewind.cpp covers the same bytes,
// so a change to the header has to be made there as well.
constexpr size_t header_length = sizeof state_magic + 4 + 4 + 4 + 8;
constexpr size_t section_header_length = 4 + 4;
constexpr size_t crc_length = 4;
// The size of the Payloads array. load_state refuses a longer table before check_state indexes the
// array by row.
constexpr size_t max_sections = 64;
// Far above any snapshot; a bigger file is not read into memory at all.
constexpr uintmax_t largest_state_file = 64u << 20;

uint32_t crc_of(std::span<const uint8_t> bytes) {
    uLong crc = crc32(0L, Z_NULL, 0);
    // zlib takes lengths as unsigned int; snapshots are far below that.
    return static_cast<uint32_t>(crc32(crc, bytes.data(), static_cast<uInt>(bytes.size())));
}

// The caller must have made sure that four bytes are there.
uint32_t read32(const uint8_t* p) { return StateReader({p, 4}).u32(); }

// Drops the spaces that pad a short tag, for use in messages.
std::string tag_text(const char* tag) {
    std::string text(tag, 4);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

std::string hex64(uint64_t v) {
    char text[20];
    std::snprintf(text, sizeof text, "%016llX", static_cast<unsigned long long>(v));
    return text;
}

// The known sections found in a snapshot, by table row.
struct Found {
    // The payload is a view into the snapshot, not a copy, so it is valid only as long as the
    // snapshot's bytes are.
    bool present;
    std::span<const uint8_t> payload;
};
using Payloads = std::array<Found, max_sections>;

// Checks everything about a snapshot without changing anything; fills the
// payloads of the sections it holds. False with the reason.
bool check_state(std::span<const uint8_t> s, std::span<const StateSection> table, Payloads& found,
                 std::string& reason) {
    if (s.size() < sizeof state_magic) {
        // Input shorter than the magic counts as truncated if it matches so far, as the three
        // bytes "QFS" do, and as a wrong magic otherwise. The empty case is settled before memcmp.
        bool prefix = s.empty() || std::memcmp(s.data(), state_magic, s.size()) == 0;
        reason = prefix ? "truncated (" + std::to_string(s.size()) + " bytes)" : "not a snapshot (wrong magic)";
        return false;
    }
    if (std::memcmp(s.data(), state_magic, sizeof state_magic) != 0) {
        reason = "not a snapshot (wrong magic)";
        return false;
    }
    // The smallest possible snapshot has 28 + 4 = 32 bytes; below that the header and CRC cannot
    // both be read.
    if (s.size() < header_length + crc_length) {
        reason = "truncated (" + std::to_string(s.size()) + " bytes)";
        return false;
    }
    StateReader header(s.subspan(sizeof state_magic, header_length - sizeof state_magic));
    uint32_t version = header.u32();
    uint32_t length = header.u32();
    uint32_t size = header.u32();
    uint64_t hash = header.u64();
    if (version != state_version) {
        reason = "unknown format version " + std::to_string(version) + " (this build reads version " +
                 std::to_string(state_version) + ")";
        return false;
    }
    if (s.size() < length) {
        reason = "truncated (" + std::to_string(s.size()) + " of " + std::to_string(length) + " bytes)";
        return false;
    }
    // After this test the real size and the stated length are equal and at least 32, so the
    // subtractions of crc_length below cannot wrap around.
    if (s.size() > length || length < header_length + crc_length) {
        reason = "wrong length (" + std::to_string(s.size()) + " bytes, the header says " +
                 std::to_string(length) + ")";
        return false;
    }
    if (crc_of(s.first(length - crc_length)) != read32(s.data() + length - crc_length)) {
        reason = "bad CRC (the file is damaged)";
        return false;
    }
    // Compared only after the CRC has matched, so a damaged header is reported as damage and not
    // as another cartridge.
    if (size != static_cast<uint32_t>(cartridge_size) || hash != cartridge_hash) {
        reason = "made for another cartridge (size " + std::to_string(size) + ", hash " + hex64(hash) +
                 "; loaded: size " + std::to_string(cartridge_size) + ", hash " + hex64(cartridge_hash) + ")";
        return false;
    }

    size_t at = header_length;
    size_t end = length - crc_length;
    while (at < end) {
        if (end - at < section_header_length) {
            reason = "truncated section header at byte " + std::to_string(at);
            return false;
        }
        const char* tag = reinterpret_cast<const char*>(s.data() + at);
        uint32_t payload = read32(s.data() + at + 4);
        at += section_header_length;
        // Compared with what is left instead of adding to the position, which never passes the
        // end, so a huge length cannot overflow the test.
        if (payload > end - at) {
            reason = "truncated section at byte " + std::to_string(at - section_header_length);
            return false;
        }
        for (size_t row = 0; row < table.size(); ++row) {
            // A tag that matches no row falls through this loop and its payload is skipped, but
            // its length has been checked like the others.
            if (std::memcmp(table[row].tag, tag, 4) != 0) continue;
            std::string name = tag_text(table[row].tag);
            if (found[row].present) {
                reason = "section " + name + " appears twice";
                return false;
            }
            if (payload != table[row].length()) {
                reason = "section " + name + " has " + std::to_string(payload) + " bytes, expected " +
                         std::to_string(table[row].length());
                return false;
            }
            found[row] = {true, s.subspan(at, payload)};
            // The check has a reader of its own, so load_state later starts again at the beginning
            // of the payload. A row without a check is accepted on its length alone.
            if (const char* bad = table[row].check ? table[row].check(StateReader(found[row].payload)) : nullptr) {
                reason = "section " + name + ": " + bad;
                return false;
            }
        }
        at += payload;
    }
    for (size_t row = 0; row < table.size(); ++row) {
        // A missing section is allowed only if its row has an absent function, so load_state can
        // call that without testing it.
        if (!found[row].present && !table[row].absent) {
            reason = "no " + tag_text(table[row].tag) + " section";
            return false;
        }
    }
    return true;
}

}  // namespace

// Must agree byte for byte with what save_state writes. Two sections of 100 and 50 bytes give 32 +
// 108 + 58 = 198.
size_t state_size() {
    size_t n = header_length + crc_length;
    for (const StateSection& section : state_sections()) n += section_header_length + section.length();
    return n;
}

void save_state(std::vector<uint8_t>& out) {
    // A vector that is reused keeps its capacity, so repeated saves into it, as in
    // RewindHistory::record, need no new memory while the size stays the same.
    out.resize(state_size());
    StateWriter w(out);
    w.bytes(reinterpret_cast<const uint8_t*>(state_magic), sizeof state_magic);
    w.u32(state_version);
    // The buffer already has its final size, so the length can be written before the sections and
    // includes the CRC.
    w.u32(static_cast<uint32_t>(out.size()));
    w.u32(static_cast<uint32_t>(cartridge_size));
    w.u64(cartridge_hash);
    for (const StateSection& section : state_sections()) {
        w.bytes(reinterpret_cast<const uint8_t*>(section.tag), 4);
        size_t length = section.length();
        w.u32(static_cast<uint32_t>(length));
        // Each section writes through its own writer over just the bytes reserved for it, which
        // keeps its contents apart from the next section's header.
        StateWriter payload(w.reserve(length));
        section.save(payload);
    }
    // Everything but the CRC has been written by now, so this covers the header and all sections.
    w.u32(crc_of(std::span<const uint8_t>(out).first(w.written())));
}

std::vector<uint8_t> save_state() {
    std::vector<uint8_t> out;
    save_state(out);
    return out;
}

bool load_state(std::span<const uint8_t> snapshot, std::string& reason) {
    std::span<const StateSection> table = state_sections();
    Payloads found{};
    if (table.size() > max_sections) {
        reason = "too many sections in this build";
        return false;
    }
    // The whole snapshot is checked before the first section is loaded, so one that is refused
    // leaves the machine as it was.
    if (!check_state(snapshot, table, found, reason)) return false;
    for (size_t row = 0; row < table.size(); ++row) {
        if (!found[row].present) {
            table[row].absent();
        } else {
            StateReader r(found[row].payload);
            table[row].load(r);
        }
    }
    // The picture is derived from the restored frame buffer and palettes.
    convert_whole_frame();
    return true;
}

bool save_state_file(const std::string& path, std::string& error) {
    std::vector<uint8_t> bytes = save_state();
    if (write_file_safely(path, bytes.data(), bytes.size(), error)) return true;
    // On failure error holds only the reason, which is wrapped here with the path.
    error = path + ": cannot write: " + error;
    return false;
}

bool load_state_file(const std::string& path, std::string& error) {
    std::error_code ec;
    // On Linux, fopen can open a folder for reading and only the read then fails, so folders are
    // caught first. If the query itself fails, fopen reports the reason.
    if (std::filesystem::is_directory(path, ec)) {
        error = path + ": cannot read: is a folder";
        return false;
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        error = path + ": cannot open: " + std::strerror(errno);
        return false;
    }
    // One byte more than the largest accepted file shows a bigger one
    // without reading it whole.
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    size_t n;
    // The size is tested before each chunk is added, so the buffer passes the limit by at most one
    // chunk of 64 KiB.
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0 && bytes.size() <= largest_state_file)
        bytes.insert(bytes.end(), chunk, chunk + n);
    // fread returns 0 both at the end and on an error. Only ferror tells them apart, and it must
    // be asked while the stream is still open.
    bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        error = path + ": cannot read: " + std::strerror(errno);
        return false;
    }
    if (bytes.size() > largest_state_file) {
        error = path + ": not a snapshot (larger than " + std::to_string(largest_state_file >> 20) + " MiB)";
        return false;
    }
    std::string reason;
    if (!load_state(bytes, reason)) {
        error = path + ": " + reason;
        return false;
    }
    return true;
}
