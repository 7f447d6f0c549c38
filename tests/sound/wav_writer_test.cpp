// WAV files: the header a player needs, the samples in order, and the
// target left alone until the file is complete.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "sound/wav_writer.h"

namespace {

namespace fs = std::filesystem;

// Gives each test an empty folder of its own, so that entries() counts exactly what the writer
// left there, temporary files included.
class WavWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps simultaneous runs apart, and the test name keeps the tests of one
        // run apart.
        folder = fs::temp_directory_path() /
                 ("quillfrog-wav-" + std::to_string(getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that died before TearDown may have left files under the same name, and they would
        // upset the entries() counts.
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    // A file that cannot be opened reads as an empty vector, so a missing target shows up as a
    // size mismatch.
    std::vector<uint8_t> read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // The stream is a temporary, so the text is flushed and the file closed before the function
    // returns.
    void write_text(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
    size_t entries() { return static_cast<size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator())); }

    fs::path folder;
};

// The top byte is widened before its shift because a value of 0x80 or more would otherwise reach
// the sign bit of an int. The caller must make sure that at + 3 is inside the buffer.
uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t{b[at + 3]} << 24;
}
uint16_t le16(const std::vector<uint8_t>& b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }

TEST_F(WavWriterTest, HeaderAndSamples) {
    fs::path target = folder / "out.wav";
    WavWriter w;
    std::string error;
    ASSERT_TRUE(w.open(target.string(), error)) << error;
    const int16_t first[] = {1, -1, 0x1234, -0x1234};
    const int16_t second[] = {32767, -32768};
    // The count is in stereo frames, not samples: 2 takes the four values of first and 1 the two
    // of second, which makes 3 * 4 = 12 data bytes.
    ASSERT_TRUE(w.append(first, 2));
    ASSERT_TRUE(w.append(second, 1));
    ASSERT_TRUE(w.finish(error)) << error;

    std::vector<uint8_t> b = read(target);
    // This has to be an ASSERT, since the checks below index up to byte 55 without a bounds check.
    ASSERT_EQ(b.size(), 44u + 12);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
    // The RIFF size leaves out the first 8 bytes of the file: 56 - 8 = 48.
    EXPECT_EQ(le32(b, 4), 36u + 12);
    EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(le32(b, 16), 16u);
    EXPECT_EQ(le16(b, 20), 1);          // PCM
    EXPECT_EQ(le16(b, 22), 2);          // stereo
    EXPECT_EQ(le32(b, 24), 48000u);
    EXPECT_EQ(le32(b, 28), 48000u * 4);
    EXPECT_EQ(le16(b, 32), 4);
    EXPECT_EQ(le16(b, 34), 16);
    EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data");
    EXPECT_EQ(le32(b, 40), 12u);
    const int16_t all[] = {1, -1, 0x1234, -0x1234, 32767, -32768};
    // The cast to int16_t brings the sign back, so bytes FF FF compare as -1.
    for (size_t i = 0; i < std::size(all); ++i) EXPECT_EQ(static_cast<int16_t>(le16(b, 44 + 2 * i)), all[i]) << i;
    EXPECT_EQ(entries(), 1u) << "the temporary file is gone";
}

TEST_F(WavWriterTest, TargetStaysUntilTheFileIsComplete) {
    fs::path target = folder / "keep.wav";
    write_text(target, "earlier take");
    const int16_t frame[] = {5, 6};
    std::string error;
    {
        // The inner scope destroys the writer without finish(), so the checks after it see what
        // its destructor leaves.
        WavWriter w;
        ASSERT_TRUE(w.open(target.string(), error)) << error;
        ASSERT_TRUE(w.append(frame, 1));
        EXPECT_EQ(read(target).size(), 12u);
        // Given up before finish, as when a run fails.
    }
    EXPECT_EQ(read(target), std::vector<uint8_t>({'e', 'a', 'r', 'l', 'i', 'e', 'r', ' ', 't', 'a', 'k', 'e'}));
    EXPECT_EQ(entries(), 1u) << "no temporary file is left behind";

    WavWriter w;
    ASSERT_TRUE(w.open(target.string(), error)) << error;
    ASSERT_TRUE(w.append(frame, 1));
    ASSERT_TRUE(w.finish(error)) << error;
    EXPECT_EQ(read(target).size(), 48u);
}

TEST_F(WavWriterTest, MissingFolderIsAnError) {
    WavWriter w;
    std::string error;
    EXPECT_FALSE(w.open((folder / "no" / "such.wav").string(), error));
    EXPECT_FALSE(error.empty());
    // After a failed open, finish must report failure too.
    EXPECT_FALSE(w.finish(error));
    EXPECT_EQ(entries(), 0u);
}

}  // namespace
