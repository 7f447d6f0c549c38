// Everything quillfrog-run shows for the shared cartridges, pinned: each
// cartridge runs 600 passes with a few button presses, and the CRC-32 of
// the whole trace, the RAM dump, the --regs text, the --report text and the
// picture's pixels must equal the values recorded from the interpreter as
// it was before any speed work. A change to any of them is a change in
// behaviour, whatever the reason.
//
// The values were recorded on the commit that added this test, from the
// repository root, with
//   make build && QUILLFROG_PRINT_CRCS=1 build/tools_tests --gtest_filter='SharedCartridges/*'
// which prints each cartridge's row of the table below. The runner command
// line it hashes is the one built in the test.
#include <png.h>
#include <sys/wait.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/machine.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* presses =
    "--press a@100-110 --press right@200-300 --press option@400-405 "
    "--press b@450-460 --press up@500-540 --press left@520-560";

struct Crcs {
    uint32_t trace;
    uint32_t ram;
    uint32_t regs;
    uint32_t report;
    uint32_t picture;
};

struct Cartridge {
    const char* name;
    Crcs expected;
};

void PrintTo(const Cartridge& c, std::ostream* os) { *os << c.name; }

const Cartridge cartridges[] = {
    {"POCKETRACE.ngp", {0x9543A418, 0x370FF900, 0x322B8F5B, 0x2395EB8A, 0xB3AC7AC2}},
    {"SAMPLE_CC900.ngp", {0x8F364527, 0x7A2081CE, 0xC8D8C907, 0x5B820264, 0x73AE1B92}},
    {"SAMPLE_LLVM.ngp", {0x99DE7608, 0xA818AD29, 0xBCB366A3, 0x5B820264, 0x73AE1B92}},
    {"PSGLIB_TEST.ngp", {0x4155678D, 0xA360A126, 0x2615A27A, 0x2395EB8A, 0x0ADB30C2}},
};

// The trace runs to some 300 MB, so files are read in pieces.
uint32_t file_crc(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> piece(1 << 20);
    uLong crc = crc32(0, nullptr, 0);
    while (in) {
        in.read(piece.data(), static_cast<std::streamsize>(piece.size()));
        crc = crc32_z(crc, reinterpret_cast<const Bytef*>(piece.data()), static_cast<size_t>(in.gcount()));
    }
    return static_cast<uint32_t>(crc);
}

// The decoded pixels rather than the file, so that a change in how the PNG
// is compressed is no change of picture. 0 when the file cannot be read.
uint32_t picture_crc(const fs::path& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return 0;
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) return 0;
    return static_cast<uint32_t>(crc32_z(crc32(0, nullptr, 0), pixels.data(), pixels.size()));
}

class RegressionTest : public ::testing::TestWithParam<Cartridge> {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "quillfrog-regression-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path dir;
};

TEST_P(RegressionTest, SixHundredPassesShowWhatTheyShowedBefore) {
    const Cartridge& c = GetParam();
    std::string rom = shared_rom(c.name);
    if (rom.empty()) GTEST_SKIP() << c.name << " is not among the shared cartridges";

    std::string command = std::string(QUILLFROG_RUN) + " " + rom + " --frames 600 " + presses +
                          " --trace " + (dir / "t.txt").string() + " --dump-ram " + (dir / "ram.bin").string() +
                          " --png " + (dir / "shot.png").string() + " --regs --report >" +
                          (dir / "regs.txt").string() + " 2>" + (dir / "report.txt").string();
    int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;

    Crcs got{file_crc(dir / "t.txt"), file_crc(dir / "ram.bin"), file_crc(dir / "regs.txt"),
             file_crc(dir / "report.txt"), picture_crc(dir / "shot.png")};
    if (std::getenv("QUILLFROG_PRINT_CRCS")) {
        std::printf("    {\"%s\", {0x%08X, 0x%08X, 0x%08X, 0x%08X, 0x%08X}},\n", c.name, got.trace, got.ram,
                    got.regs, got.report, got.picture);
    }
    EXPECT_EQ(got.trace, c.expected.trace) << "trace";
    EXPECT_EQ(got.ram, c.expected.ram) << "RAM dump";
    EXPECT_EQ(got.regs, c.expected.regs) << "registers";
    EXPECT_EQ(got.report, c.expected.report) << "report";
    EXPECT_EQ(got.picture, c.expected.picture) << "picture";
}

// Without --trace and --report nothing watches the passes, so the frame
// loop runs its plain pass, which moves the clock over idle loops instead
// of running them: the memory, registers and picture must still be those
// recorded.
TEST_P(RegressionTest, UnwatchedPassesEndWhereWatchedOnesDo) {
    const Cartridge& c = GetParam();
    std::string rom = shared_rom(c.name);
    if (rom.empty()) GTEST_SKIP() << c.name << " is not among the shared cartridges";

    std::string command = std::string(QUILLFROG_RUN) + " " + rom + " --frames 600 " + presses + " --dump-ram " +
                          (dir / "ram.bin").string() + " --png " + (dir / "shot.png").string() + " --regs >" +
                          (dir / "regs.txt").string();
    int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;

    EXPECT_EQ(file_crc(dir / "ram.bin"), c.expected.ram) << "RAM dump";
    EXPECT_EQ(file_crc(dir / "regs.txt"), c.expected.regs) << "registers";
    EXPECT_EQ(picture_crc(dir / "shot.png"), c.expected.picture) << "picture";
}

INSTANTIATE_TEST_SUITE_P(SharedCartridges, RegressionTest, ::testing::ValuesIn(cartridges),
                         [](const ::testing::TestParamInfo<Cartridge>& info) {
                             std::string name = info.param.name;
                             return name.substr(0, name.find('.'));
                         });

}  // namespace
