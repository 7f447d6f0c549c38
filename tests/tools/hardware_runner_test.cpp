// quillfrog-run --hardware full end to end: pictures that only per-line
// video gives, read back from the PNG, and the shared cartridges in both
// hardware models.
#include <png.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/asm.h"
#include "tests/support/asm_destination.h"
#include "tests/support/asm_first_byte.h"
#include "tests/support/asm_memory.h"
#include "tests/support/machine.h"

namespace fs = std::filesystem;
using namespace asm900;

namespace {

constexpr unsigned width = 160;
constexpr unsigned height = 152;

class HardwareRunnerTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "quillfrog-hardware-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override { fs::remove_all(dir); }

    // An image with the start address in its header and the programs at
    // their places in the cartridge area.
    std::string cartridge(const std::vector<Program>& programs) {
        std::string image(0x20000, '\0');
        image[0x1C] = static_cast<char>(programs[0].origin);
        image[0x1D] = static_cast<char>(programs[0].origin >> 8);
        image[0x1E] = static_cast<char>(programs[0].origin >> 16);
        image[0x23] = 0x10;
        for (const Program& p : programs)
            for (size_t i = 0; i < p.bytes.size(); ++i) image.at(p.origin - 0x200000 + i) = static_cast<char>(p.bytes[i]);
        fs::path path = fs::path(dir) / "test.ngp";
        std::ofstream(path, std::ios::binary) << image;
        return path.string();
    }

    // Runs the runner; stderr comes back.
    std::string run(const std::string& arguments, int& status) {
        fs::path err = fs::path(dir) / "stderr.txt";
        std::string command = std::string(QUILLFROG_RUN) + " " + arguments + " >/dev/null 2>" + err.string();
        int raw = std::system(command.c_str());
        status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        std::ifstream in(err);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // The pixels of the PNG the runner wrote, RGB.
    std::vector<uint8_t> picture(const std::string& rom, unsigned passes) {
        std::string png = (fs::path(dir) / "shot.png").string();
        int status = 0;
        std::string err = run(rom + " --hardware full --frames " + std::to_string(passes) + " --png " + png, status);
        EXPECT_EQ(status, 0) << err;
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (png_image_begin_read_from_file(&image, png.c_str()) == 0) return {};
        image.format = PNG_FORMAT_RGB;
        std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
        if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) return {};
        return pixels;
    }

    std::string dir;
};

// Waits until the raster register holds `line`.
void wait_for_line(Program& p, uint8_t line) {
    uint32_t top = p.here();
    p << alu_imm(Alu::cp, abs16(0x8009), line);
    p << jr(Cond::NZ, static_cast<int8_t>(top - (p.here() + 2)));
}

// A program that polls the raster register and sets the background colour
// to red in the blank and to blue when line 76 has begun: the picture is
// red down to line 76 and blue below.
TEST_F(HardwareRunnerTest, PaletteChangeAtLine76SplitsThePicture) {
    Program p;
    p << st_imm8(abs16(0x8118), 0x80);
    uint32_t loop = p.here();
    wait_for_line(p, 152);
    p << st_imm16(abs16(0x83E0), 0x000F);
    wait_for_line(p, 76);
    p << st_imm16(abs16(0x83E0), 0x0F00);
    p << jrl(Cond::T, static_cast<int16_t>(loop - (p.here() + 3)));
    std::vector<uint8_t> pixels = picture(cartridge({p}), 3);
    ASSERT_EQ(pixels.size(), width * height * 3);
    for (unsigned y = 0; y < height; ++y) {
        bool red = y <= 76;
        for (unsigned x = 0; x < width; x += 53) {
            const uint8_t* px = &pixels[3 * (y * width + x)];
            ASSERT_EQ(px[0], red ? 0xF0 : 0) << "line " << y;
            ASSERT_EQ(px[2], red ? 0 : 0xF0) << "line " << y;
        }
    }
}

// The raster recipe from a cartridge: timer 0 on the HBlank pulses, micro-
// DMA channel 0 moving one byte a pulse from a 152-entry table in the
// cartridge into plane 1's X scroll, re-armed in the vertical blank. One
// red column at map x 0 shows each line's scroll.
TEST_F(HardwareRunnerTest, HBlankDmaScrollTableShiftsEachLine) {
    constexpr uint32_t table = 0x201000;
    constexpr uint32_t blank_handler = 0x200800;
    Program arm(blank_handler);
    arm << ld(XWA, table) << reg_op(XWA, {0x2E, 0x00}) << ld(XWA, 0x8032) << reg_op(XWA, {0x2E, 0x10})
        << ld(WA, 152) << reg_op(WA, {0x2E, 0x20}) << ld(A, 0x08) << reg_op(A, {0x2E, 0x22}) << ld_n(0x73, 0x00)
        << ld_n(0x7C, 0x10) << reti();
    Program data(table);
    for (unsigned y = 0; y < height; ++y) data << Bytes{static_cast<uint8_t>(256 - (y * 3) % 150)};
    Program p;
    p << st_imm16(abs16(0x6FCC), static_cast<uint16_t>(blank_handler)) << st_imm16(abs16(0x6FCE), blank_handler >> 16);
    for (unsigned row = 0; row < 8; ++row) p << st_imm16(abs16(static_cast<uint16_t>(0xA010 + 2 * row)), 0x4000);
    for (unsigned r = 0; r < 32; ++r) p << st_imm16(abs16(static_cast<uint16_t>(0x9000 + 64 * r)), 1);
    p << st_imm16(abs16(0x8282), 0x000F);
    p << ld_n(0x22, 1) << ld_n(0x24, 0x00) << ld_n(0x20, 0x01) << ei(0) << jr(Cond::T, -2);
    std::vector<uint8_t> pixels = picture(cartridge({p, arm, data}), 3);
    ASSERT_EQ(pixels.size(), width * height * 3);
    for (unsigned y = 0; y < height; ++y) {
        std::vector<unsigned> red;
        for (unsigned x = 0; x < width; ++x)
            if (pixels[3 * (y * width + x)] == 0xF0) red.push_back(x);
        ASSERT_EQ(red, std::vector<unsigned>{(y * 3) % 150}) << "line " << y;
    }
}

// Each shared cartridge, 600 passes in each model: no not-emulated message,
// and the full model names itself in the report. One case per cartridge
// and model, so that they run side by side.
struct SharedRun {
    const char* cartridge;
    const char* model;
};

void PrintTo(const SharedRun& r, std::ostream* os) { *os << r.cartridge << " " << r.model; }

class SharedCartridgeModelTest : public HardwareRunnerTest, public ::testing::WithParamInterface<SharedRun> {};

TEST_P(SharedCartridgeModelTest, RunsWithoutNotEmulatedMessages) {
    std::string rom = shared_rom(GetParam().cartridge);
    if (rom.empty()) GTEST_SKIP() << "no shared cartridges";
    std::string model = GetParam().model;
    int status = 0;
    std::string err = run(rom + " --frames 600 --report --hardware " + model, status);
    EXPECT_EQ(status, 0) << err;
    EXPECT_NE(err.find("messages: 0\n"), std::string::npos) << err;
    EXPECT_EQ(err.find("NOT EMULATED"), std::string::npos) << err;
    EXPECT_EQ(err.find("hardware: full") != std::string::npos, model == "full") << err;
    EXPECT_EQ(err.find("notice:"), std::string::npos) << err;
}

const SharedRun shared_runs[] = {
    {"SAMPLE_CC900.ngp", "design"}, {"SAMPLE_CC900.ngp", "full"}, {"SAMPLE_LLVM.ngp", "design"},
    {"SAMPLE_LLVM.ngp", "full"},    {"POCKETRACE.ngp", "design"}, {"POCKETRACE.ngp", "full"},
    {"PSGLIB_TEST.ngp", "design"},  {"PSGLIB_TEST.ngp", "full"},
};

INSTANTIATE_TEST_SUITE_P(SharedCartridges, SharedCartridgeModelTest, ::testing::ValuesIn(shared_runs),
                         [](const ::testing::TestParamInfo<SharedRun>& info) {
                             std::string name = info.param.cartridge;
                             name = name.substr(0, name.find('.')) + "_" + info.param.model;
                             return name;
                         });

TEST_F(HardwareRunnerTest, UnknownModelIsRefused) {
    int status = 0;
    std::string err = run(cartridge({Program() << jr(Cond::T, -2)}) + " --hardware fast", status);
    EXPECT_EQ(status, 2);
    EXPECT_NE(err.find("--hardware expects design or full, got 'fast'"), std::string::npos) << err;
}

}  // namespace
