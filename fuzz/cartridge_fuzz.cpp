// A cartridge image: handed to the file loader through an in-memory file,
// started and run for a few passes with the pictures composed, as a front
// end does. Bit 0 of header byte 0x2F, which no cartridge uses, runs it in
// the full-hardware profile instead of the default model.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "cart/cart.h"
#include "core/machine.h"
#include "hardware/profile.h"
#include "timing/timing.h"
#include "video/video.h"

namespace {

constexpr unsigned fuzz_passes = 3;
constexpr size_t profile_byte = 0x2F;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = core_init();
    static const int image = memfd_create("cartridge", MFD_CLOEXEC);
    static const std::string path = "/proc/self/fd/" + std::to_string(image);
    if (!ready || image < 0 || ftruncate(image, 0) != 0) std::abort();
    for (size_t done = 0; done < size;) {
        ssize_t n = pwrite(image, data + done, size - done, static_cast<off_t>(done));
        if (n <= 0) std::abort();
        done += static_cast<size_t>(n);
    }
    if (!load_cartridge(path.c_str())) return 0;
    bool full = size > profile_byte && (data[profile_byte] & 1) != 0;
    select_hardware_profile(full ? HardwareProfile::full : HardwareProfile::design);
    start_cartridge();
    // The clock's phase against the raster would otherwise carry over from
    // the input before. One line-151 end makes a pass, so that a program
    // that never gets there costs four frames rather than 128; the passes
    // run the same code.
    tick_counter = 0;
    settings.frame_skip = 1;
    for (unsigned pass = 0; pass < fuzz_passes; ++pass) {
        run_frame();
        compose_frame();
        convert_frame();
    }
    return 0;
}
