// quillfrog-run --wav: the whole run's sound as a WAV file in the
// full-hardware profile, refused in the default model, and a file that was
// there kept when the run refuses.
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/asm.h"
#include "tests/support/asm_first_byte.h"
#include "tests/tools/runner_fixture.h"

namespace fs = std::filesystem;
using namespace asm900;

namespace {

constexpr size_t header_bytes = 44;
constexpr size_t frame_bytes = 4;
// A pass of the default frame skip is two frames of 199 lines of 515 master
// clocks; the run starts at line 0 and its last pass ends where the blank
// begins, 47 lines short of a whole frame. The sound clock is half the
// master clock, 64 of its T-states a sample.
constexpr double samples_per_line = 515.0 / 2 / 64;
constexpr double lines_per_pass = 2 * 199;
constexpr double blank_lines = 47;

uint32_t le32(const std::string& b, size_t at) {
    return uint8_t(b[at]) | uint8_t(b[at + 1]) << 8 | uint8_t(b[at + 2]) << 16 | uint32_t(uint8_t(b[at + 3])) << 24;
}
int16_t le16(const std::string& b, size_t at) { return static_cast<int16_t>(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8); }

TEST_F(RunnerTest, WavHoldsTheWholeRunsSound) {
    // The main CPU sets the left DAC and waits.
    Program p;
    p << ld_n(0xA2, 0xC0) << jr(Cond::T, -2);
    fs::path rom = cartridge("dac.ngp", p);
    constexpr unsigned passes = 10;
    Result r = run(rom.string() + " --hardware full --frames " + std::to_string(passes) + " --wav " +
                   file("out.wav").string());
    ASSERT_EQ(r.status, 0) << r.err;
    std::string wav = read_file(file("out.wav"));
    ASSERT_GT(wav.size(), header_bytes);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(le32(wav, 24), 48000u);
    EXPECT_EQ(le32(wav, 40), wav.size() - header_bytes);
    double frames = double(wav.size() - header_bytes) / frame_bytes;
    EXPECT_NEAR(frames, (passes * lines_per_pass - blank_lines) * samples_per_line, 2);
    // After the first few samples: the DAC's level on the left, silence on the right.
    size_t last = wav.size() - frame_bytes;
    EXPECT_EQ(le16(wav, last), (0xC0 - 0x80) * 128);
    EXPECT_EQ(le16(wav, last + 2), 0);
}

TEST_F(RunnerTest, WavOnlyWithTheFullHardwareAndNeverOverAnEarlierFileOnRefusal) {
    fs::path rom = nops();
    std::ofstream(file("keep.wav")) << "an earlier take";
    struct Case {
        const char* name;
        std::string arguments;
        std::string message_part;
    };
    const Case cases[] = {
        {"default model", "--wav {dir}/keep.wav", "--wav: the sound hardware exists only with --hardware full"},
        {"empty name", "--hardware full --wav ''", "--wav: the value is empty"},
        {"over the input", "--hardware full --wav " + rom.string(), "it is the input"},
        {"beside a refused snapshot", "--hardware full --wav {dir}/keep.wav --load-state {dir}/absent.state",
         "absent.state"},
    };
    for (const Case& c : cases) {
        Result r = run(rom.string() + " " + expand(c.arguments, dir));
        EXPECT_EQ(r.status, 2) << c.name;
        EXPECT_NE(r.err.find(expand(c.message_part, dir)), std::string::npos) << c.name << ": " << r.err;
        EXPECT_EQ(read_file(file("keep.wav")), "an earlier take") << c.name;
        for (const auto& entry : fs::directory_iterator(dir))
            EXPECT_NE(entry.path().filename().string()[0], '.') << c.name << ": a temporary file left";
    }
}

}  // namespace
