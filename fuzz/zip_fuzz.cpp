// A zipped cartridge: the bytes of a zip file through the zip reader, and
// the image found in it loaded as the front ends load it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "cart/cartridge_file.h"
#include "core/machine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = core_init();
    if (!ready) std::abort();
    std::vector<uint8_t> image;
    std::string reason;
    if (!read_zipped_cartridge(data, size, image, reason)) {
        if (reason.empty()) std::abort();   // every refusal says why
        return 0;
    }
    if (image.empty() || image.size() > cart_rom_size) std::abort();
    load_cartridge_data(data, size, reason);
    return 0;
}
