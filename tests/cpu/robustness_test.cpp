// Malformed input must never crash the emulator or reach outside its
// arrays: random cartridge images run from random start addresses, and
// every two-byte instruction start executed once. The checks here are
// deliberately few; the sanitizer build is what catches a stray access.
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "cart/cart.h"
#include "cpu/cpu.h"
#include "timing/timing.h"
#include "tests/support/machine.h"
#include "video/video.h"

namespace {

// A small fast generator (splitmix64): the images are megabytes of noise,
// and a fixed seed makes every failure reproducible.
class Noise {
public:
    explicit Noise(uint64_t seed) : state_(seed) {}
    uint64_t next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    uint32_t below(uint32_t n) { return static_cast<uint32_t>(next() % n); }
    void fill(uint8_t* bytes, size_t count) {
        for (size_t i = 0; i < count; i += 8) {
            uint64_t v = next();
            std::memcpy(bytes + i, &v, count - i < 8 ? count - i : 8);
        }
    }

private:
    uint64_t state_;
};

constexpr uint32_t header_start_address = 0x1C;
constexpr uint32_t header_size = 0x30;

// Sizes from empty (which the loader refuses) to the largest image it
// accepts, weighted towards small images so that the whole run stays short.
uint32_t image_size(Noise& noise, unsigned index) {
    if (index == 0) return 0;
    if (index == 1) return cart_rom_size;
    switch (noise.below(4)) {
    case 0: return noise.below(header_size + 16);
    case 1: return noise.below(0x10000);
    case 2: return noise.below(cart_half_size + 0x100);
    default: return 1 + noise.below(cart_rom_size);
    }
}

// Start addresses inside and past the image, in RAM, in the unmapped gaps,
// in the BIOS area, and with bits above the 24-bit bus set.
uint32_t start_address(Noise& noise, uint32_t size) {
    switch (noise.below(7)) {
    case 0: return cart_low_start + noise.below(size > 0 ? size : 1);
    case 1: return cart_low_start + size + noise.below(0x1000);
    case 2: return cart_high_start + noise.below(cart_half_size);
    case 3: return noise.below(low_memory_size);
    case 4: return low_memory_size + noise.below(cart_low_start - low_memory_size);
    case 5: return bios_start + noise.below(bios_rom_size);
    default: return static_cast<uint32_t>(noise.next());
    }
}

// A reported instruction parks the program on itself, and in noise many
// images park early. Stepping over the reported first byte keeps the noise
// executing for the whole frame.
void skip_reported_instruction() {
    if (std::strstr(status_text, "NOT EMULATED") || std::strstr(status_text, "WRONG INSTRUCTION"))
        cpu.pc += 1;
}

class RobustnessTest : public MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        path_ = (std::filesystem::temp_directory_path() /
                 ("quillfrog-robustness-" + std::to_string(getpid()) + ".ngc")).string();
    }
    void TearDown() override {
        after_step_hook = nullptr;
        std::filesystem::remove(path_);
        MachineTest::TearDown();
    }

    bool write_image(const std::vector<uint8_t>& image) {
        std::FILE* f = std::fopen(path_.c_str(), "wb");
        if (!f) return false;
        bool ok = image.empty() || std::fwrite(image.data(), 1, image.size(), f) == image.size();
        return std::fclose(f) == 0 && ok;
    }

    // Invariants every instruction keeps, whatever it was: the bank and mask
    // copies match their SR fields and name a real bank, and the status
    // text is terminated inside its buffer.
    static bool sound_state() {
        return cpu.rfp < 4 && cpu.rfp == ((cpu.sr >> 8) & 7) && cpu.iff == ((cpu.sr >> 12) & 7) &&
               strnlen(status_text, status_text_size) < status_text_size;
    }

    std::string path_;
};

TEST_F(RobustnessTest, RandomCartridgeImagesRunWithoutFault) {
    constexpr unsigned images = 40;
    constexpr unsigned frames = 3;
    Noise noise(0x51A7C0DE);
    std::vector<uint8_t> image;
    after_step_hook = skip_reported_instruction;
    for (unsigned i = 0; i < images; ++i) {
        uint32_t size = image_size(noise, i);
        uint32_t start = start_address(noise, size);
        char trace[80];
        std::snprintf(trace, sizeof trace, "image %u, size 0x%X, start 0x%X", i, size, start);
        SCOPED_TRACE(trace);
        image.resize(size);
        noise.fill(image.data(), image.size());
        for (uint32_t k = 0; k < 3 && header_start_address + k < size; ++k)
            image[header_start_address + k] = static_cast<uint8_t>(start >> (8 * k));
        ASSERT_TRUE(write_image(image));

        ASSERT_EQ(load_cartridge(path_.c_str()), size > 0);
        if (size == 0) continue;
        start_cartridge();
        // Images too short for a header start wherever their zero bytes
        // say; give them the chosen address too.
        if (size < header_start_address + 3) cpu.pc = start;
        // Every other image also runs over random RAM, video registers and
        // registers, so that rendering and the interrupt vector see noise.
        if (i % 2 == 1) {
            noise.fill(low_memory, low_memory_size);
            uint32_t* regs[] = {&cpu.xwa[0], &cpu.xbc[0], &cpu.xde[0], &cpu.xhl[0],
                                &cpu.xix, &cpu.xiy, &cpu.xiz, &cpu.xsp};
            for (uint32_t* r : regs) *r = static_cast<uint32_t>(noise.next());
            cpu.interrupts_enabled = true;
        }

        for (unsigned f = 0; f < frames; ++f) {
            run_frame();
            compose_frame();
            convert_frame();
        }
        EXPECT_TRUE(sound_state()) << "rfp " << unsigned(cpu.rfp) << ", sr " << std::hex << cpu.sr;
    }
}

// Every first byte followed by every operation byte, with random trailing
// bytes, executed once from the start state. This reaches every row of the
// first-byte table and of each group executor's table.
TEST_F(RobustnessTest, EveryTwoByteStartExecutes) {
    Noise noise(0x0DDC0FFE);
    asm900::Program p;
    load(p);
    const uint32_t at = p.origin - cart_low_start;   // image offset of the program
    for (unsigned first = 0; first < 256; ++first) {
        for (unsigned op = 0; op < 256; ++op) {
            cart_rom[at] = static_cast<uint8_t>(first);
            cart_rom[at + 1] = static_cast<uint8_t>(op);
            noise.fill(cart_rom + at + 2, 8);
            start_cartridge();
            execute_instruction();
            if (!sound_state()) {
                ADD_FAILURE() << "unsound state after " << std::hex << first << " " << op << ": rfp "
                              << unsigned(cpu.rfp) << ", sr " << cpu.sr;
                return;
            }
        }
    }
}

// The frame loop runs the next instruction from the PC an instruction's
// code returns, not from cpu.pc: the two agree after every first byte and
// operation byte (with random trailing bytes), also where the instruction
// is split by the end of its page, so that its bytes are read one by one.
TEST_F(RobustnessTest, EveryTwoByteStartReturnsThePcItLeaves) {
    Noise noise(0x5EED900);
    asm900::Program p;
    load(p);
    for (uint32_t at : {p.origin, cart_low_start + 0xFFFE}) {
        const uint32_t offset = at - cart_low_start;   // image offset of the instruction
        for (unsigned first = 0; first < 256; ++first) {
            for (unsigned op = 0; op < 256; ++op) {
                cart_rom[offset] = static_cast<uint8_t>(first);
                cart_rom[offset + 1] = static_cast<uint8_t>(op);
                noise.fill(cart_rom + offset + 2, 8);
                start_cartridge();
                cpu.pc = at;
                scanline_tick();
                uint32_t returned = execute_ticked_instruction_at(cpu.pc);
                if (returned != cpu.pc) {
                    ADD_FAILURE() << std::hex << first << " " << op << " at " << at << " returns " << returned
                                  << ", leaves " << cpu.pc;
                    return;
                }
            }
        }
    }
}

}  // namespace
