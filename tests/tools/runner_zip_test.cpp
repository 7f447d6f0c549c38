// The runner on zipped cartridges and on images that do not look like one.
#include "tests/support/zip_fixture.h"
#include "tests/tools/runner_fixture.h"

namespace {

using namespace asm900;

// Each char becomes one uint8_t with its bit pattern kept, so image bytes of 0x80 and above pass
// into the zip entry unchanged.
std::vector<uint8_t> bytes_of(const fs::path& path) {
    std::string text = read_file(path);
    return {text.begin(), text.end()};
}

TEST_F(RunnerTest, AZippedCartridgeRunsAsItsImageDoes) {
    fs::path plain = nops();
    // The text entry comes first, so a runner that simply took the first entry would load two
    // bytes of text in place of the image.
    ASSERT_TRUE(write_zip(file("game.zip").string(), {{"notes.txt", {'h', 'i'}}, {"game.ngc", bytes_of(plain)}}));
    Result from_plain = run(plain.string() + " --frames 3 --dump-ram " + file("plain.bin").string());
    Result from_zip = run(file("game.zip").string() + " --frames 3 --dump-ram " + file("zip.bin").string());
    ASSERT_EQ(from_plain.status, 0) << from_plain.err;
    ASSERT_EQ(from_zip.status, 0) << from_zip.err;
    // Empty error output also means that unpacking adds no warning of its own.
    EXPECT_EQ(from_zip.err, "");
    EXPECT_EQ(read_file(file("zip.bin")), read_file(file("plain.bin")));
}

TEST_F(RunnerTest, AZipWithoutACartridgeOrDamagedIsRefused) {
    ASSERT_TRUE(write_zip(file("none.zip").string(), {{"readme.txt", {'x'}}}));
    // The four signature bytes make the file pass for a zip, and no valid header follows them. The
    // unnamed stream closes at the end of the statement, so the bytes are on disk before the
    // runner starts.
    std::ofstream(file("broken.zip"), std::ios::binary) << "PK\x03\x04 and then nothing of a zip";
    const struct { const char* name; const char* reason; } cases[] = {
        {"none.zip", "refused: the zip file holds no cartridge image"},
        {"broken.zip", "refused: damaged zip file: "},
    };
    for (const auto& c : cases) {
        Result r = run(file(c.name).string() + " --frames 1 --png " + file("out.png").string());
        EXPECT_EQ(r.status, 2) << c.name;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
        // Both cases name the same output, so a picture left by the first would also fail the
        // second.
        EXPECT_FALSE(fs::exists(file("out.png")));
    }
}

TEST_F(RunnerTest, AnImageThatDoesNotLookLikeACartridgeRunsWithOneWarning) {
    Program outside(0x400000);   // starts past the cartridge areas
    Result r = run(cartridge("odd.ngp", outside).string() + " --frames 1");
    EXPECT_EQ(r.status, 0);
    // Comparing the whole list of lines, not searching for a part, is what holds the runner to
    // exactly one warning.
    EXPECT_EQ(lines_of(r.err), std::vector<std::string>{"quillfrog-run: " + file("odd.ngp").string() +
                                                        ": warning: does not look like a cartridge image (no licence "
                                                        "text, and the start address lies outside the image)"});
    // The counterpart: an ordinary test cartridge draws no warning at all.
    EXPECT_EQ(run(nops().string() + " --frames 1").err, "");
}

}  // namespace
