/*
 * Walks the loaded cartridge image from one address to another, decoding an instruction at a time
 * and printing it to stdout; each decoded length gives the next address.
 */
#include "tools/listing.h"

#include <algorithm>
#include <cstdio>
#include <span>

#include "cart/cart.h"
#include "core/machine.h"
#include "debug/disassembler.h"

namespace {

std::string hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%06X", value);
    return text;
}

}  // namespace

bool print_listing(uint32_t from, std::optional<uint32_t> to, std::string& error) {
    // The window at 0x200000 shows the first 2 MiB of the image.
    uint32_t size = std::min<uint32_t>(uint32_t(std::max(cartridge_size, 0)), cart_half_size);
    uint32_t last = cart_low_start + size - 1;
    if (size == 0 || from < cart_low_start || from > last) {
        error = "--disassemble: " + hex(from) + " is outside the image (" + hex(cart_low_start) + "-" + hex(last) + ")";
        return false;
    }
    // A `to` past the image is cut to its last byte; one below `from` prints nothing and still
    // succeeds.
    uint32_t end = std::min(to.value_or(last), last);
    std::span<const uint8_t> image(cart_rom, size);
    for (uint32_t address = from; address <= end;) {
        uint32_t offset = address - cart_low_start;
        dis::Disassembly d = dis::disassemble(image.subspan(offset), address);
        // The bytes in a column as wide as the longest instruction's.
        char bytes[3 * dis::max_instruction_length + 1] = {};
        // Size 4 holds two digits, a space and the terminator, which the next byte overwrites.
        for (unsigned i = 0; i < d.length; ++i) std::snprintf(bytes + 3 * i, 4, "%02X ", image[offset + i]);
        // Drops the trailing space: three bytes fill 0-8, so index 8 ends the text.
        bytes[3 * d.length - 1] = '\0';
        std::printf("%06X  %-*s  %s\n", address, int(3 * dis::max_instruction_length - 1), bytes, d.text.c_str());
        address += d.length;
    }
    return true;
}
