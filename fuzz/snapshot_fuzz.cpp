// The snapshot loader. A real snapshot is far longer than a fuzzer's inputs,
// so an input is read as changes to one, taken of a small cartridge after a
// few passes, unless it asks to be a snapshot itself:
//
//   byte 0    bit 0: the rest is the snapshot as it stands
//             bit 1: afterwards the length field and the CRC are made right,
//                    so that the checks behind them are reached
//             bit 2: the full-hardware model's snapshot and machine
//   then      without bit 0, changes of 5 bytes each: a 32-bit offset
//             (low byte first) and a byte; an offset past the end grows the
//             snapshot, one with the top bit set cuts it there instead.
//
// A snapshot the loader takes is run for a pass; every input starts from
// the same machine.
#include <sys/mman.h>
#include <unistd.h>
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "cart/cart.h"
#include "core/machine.h"
#include "hardware/profile.h"
#include "snapshot/snapshot.h"
#include "timing/timing.h"
#include "video/video.h"

namespace {

constexpr uint8_t as_it_stands = 1;
constexpr uint8_t seal = 2;
constexpr uint8_t full_model = 4;
constexpr size_t change_length = 5;
constexpr uint32_t cut_bit = 0x80000000;
constexpr size_t length_field = 12;
constexpr size_t largest_growth = 64;

// A cartridge of NOPs: whatever the registers say, the program runs on.
void load_small_cartridge() {
    int image = memfd_create("cartridge", MFD_CLOEXEC);
    std::vector<uint8_t> bytes(0x400);
    bytes[header_start_address] = 0x40;
    bytes[header_start_address + 2] = 0x20;
    bytes[header_colour_flag] = 0x10;
    if (image < 0 || pwrite(image, bytes.data(), bytes.size(), 0) != ssize_t(bytes.size())) std::abort();
    std::string path = "/proc/self/fd/" + std::to_string(image);
    if (!load_cartridge(path.c_str())) std::abort();
    close(image);
}

std::vector<uint8_t> start_machine(HardwareProfile profile) {
    select_hardware_profile(profile);
    start_cartridge();
    // One line-151 end makes a pass, so that a restored clock that never
    // gets there costs four frames rather than 128.
    settings.frame_skip = 1;
    for (unsigned pass = 0; pass < 3; ++pass) {
        run_frame();
        compose_frame();
        convert_frame();
    }
    return save_state();
}

void put32(std::vector<uint8_t>& s, size_t at, uint32_t v) {
    for (unsigned i = 0; i < 4; ++i) s[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = core_init();
    if (!ready) std::abort();
    static const std::vector<uint8_t> bases[2] = {
        (load_small_cartridge(), start_machine(HardwareProfile::design)),
        start_machine(HardwareProfile::full),
    };
    if (size == 0) return 0;
    uint8_t flags = data[0];
    const std::vector<uint8_t>& base = bases[(flags & full_model) ? 1 : 0];
    // A model's snapshot fits only a machine started in that model.
    HardwareProfile model = (flags & full_model) ? HardwareProfile::full : HardwareProfile::design;
    if (hardware_profile() != model) {
        select_hardware_profile(model);
        start_cartridge();
    }
    std::string reason;
    if (!load_state(base, reason)) std::abort();

    std::vector<uint8_t> snapshot;
    if (flags & as_it_stands) {
        snapshot.assign(data + 1, data + size);
    } else {
        snapshot = base;
        for (size_t at = 1; at + change_length <= size; at += change_length) {
            uint32_t offset = data[at] | data[at + 1] << 8 | data[at + 2] << 16 | uint32_t(data[at + 3]) << 24;
            size_t place = (offset & ~cut_bit) % (snapshot.size() + largest_growth);
            if (offset & cut_bit) {
                snapshot.resize(std::min(place, snapshot.size()));
                continue;
            }
            if (place >= snapshot.size()) snapshot.resize(place + 1);
            snapshot[place] = data[at + 4];
        }
    }
    if ((flags & seal) && snapshot.size() >= length_field + 4 + 4) {
        put32(snapshot, length_field, static_cast<uint32_t>(snapshot.size()));
        uLong crc = crc32(crc32(0L, Z_NULL, 0), snapshot.data(), static_cast<uInt>(snapshot.size() - 4));
        put32(snapshot, snapshot.size() - 4, static_cast<uint32_t>(crc));
    }
    if (load_state(snapshot, reason)) {
        run_frame();
        compose_frame();
        convert_frame();
    } else if (reason.empty()) {
        std::abort();   // a refusal always says why
    }
    return 0;
}
