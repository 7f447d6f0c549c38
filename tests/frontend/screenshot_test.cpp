// Screenshots: the game picture as a PNG file in the pictures folder, named
// after the cartridge and the time, never over a file that is there, and a
// note saying where it went or why it did not.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/frontend/frontend_fixture.h"
#include "video/video.h"

namespace {

namespace fs = std::filesystem;

// An environment variable set for the test's length.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedVariable() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

std::vector<uint8_t> read_png_bgr(const fs::path& path, unsigned& width, unsigned& height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
    image.format = PNG_FORMAT_BGR;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return {};
    width = image.width;
    height = image.height;
    return pixels;
}

std::vector<fs::path> files_in(const fs::path& folder) {
    std::vector<fs::path> found;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) found.push_back(entry.path());
    std::sort(found.begin(), found.end());
    return found;
}

class ScreenshotTest : public FrontendTest {
protected:
    void SetUp() override {
        FrontendTest::SetUp();
        base = fs::temp_directory_path() / ("quillfrog_shots_" + std::to_string(::getpid()));
        fs::remove_all(base);
        fs::create_directories(base);
    }
    void TearDown() override {
        FrontendTest::TearDown();
        fs::remove_all(base);
    }
    fs::path base;
};

TEST_F(ScreenshotTest, TheFolderFollowsThePicturesVariableOrTheHome) {
    {
        ScopedVariable pictures("XDG_PICTURES_DIR", "/somewhere/Bilder");
        EXPECT_EQ(screenshot_folder(), "/somewhere/Bilder/quillfrog");
    }
    ScopedVariable pictures("XDG_PICTURES_DIR", "");
    ScopedVariable home("HOME", "/home/someone");
    EXPECT_EQ(screenshot_folder(), "/home/someone/Pictures/quillfrog");
}

TEST_F(ScreenshotTest, F12WritesTheGamePictureAndSaysWhere) {
    ScopedVariable pictures("XDG_PICTURES_DIR", base.string());
    mode_t old_mask = umask(022);
    open_and_run();
    run_until_presented(1);
    key_down('P');   // the picture stands still for the comparison
    for (uint32_t i = 0; i < rgb_frame_size; ++i) rgb_frame[i] = static_cast<uint8_t>(i * 7);
    key_down(function_key(12));
    key_down(function_key(12));   // the same second: a second file beside the first

    fs::path folder = base / "quillfrog";
    std::vector<fs::path> shots = files_in(folder);
    ASSERT_EQ(shots.size(), 2u);
    std::string stem = fs::path(rom_path).filename().string();   // the test cartridge has no title
    for (const fs::path& shot : shots) {
        SCOPED_TRACE(shot.string());
        EXPECT_TRUE(shot.filename().string().starts_with(stem + "_"));
        EXPECT_EQ(shot.extension(), ".png");
        // Readable by others as any new file of the user is (umask 022 here).
        EXPECT_EQ(fs::status(shot).permissions() & fs::perms::others_read, fs::perms::others_read);
        unsigned width = 0, height = 0;
        std::vector<uint8_t> pixels = read_png_bgr(shot, width, height);
        EXPECT_EQ(width, screen_width);
        EXPECT_EQ(height, screen_height);
        EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), rgb_frame, rgb_frame + rgb_frame_size));
    }
    std::vector<std::string> notes = headless.notes();
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].rfind("Screenshot saved to " + folder.string() + "/", 0), 0u) << notes[0];
    EXPECT_NE(notes[0], notes[1]);
    umask(old_mask);
}

TEST_F(ScreenshotTest, AFolderThatCannotBeMadeIsReportedAndNothingIsWritten) {
    fs::path blocker = base / "not-a-folder";
    std::ofstream(blocker) << "x";
    ScopedVariable pictures("XDG_PICTURES_DIR", blocker.string());
    open_and_run();
    run_until_presented(1);
    key_down(function_key(12));
    ASSERT_EQ(headless.notes().size(), 1u);
    EXPECT_TRUE(headless.notes()[0].starts_with("Screenshot not saved: ")) << headless.notes()[0];
    EXPECT_EQ(files_in(base), std::vector<fs::path>{blocker});
    EXPECT_TRUE(emulation_running);
}

TEST_F(ScreenshotTest, NoPictureWhileStopped) {
    ScopedVariable pictures("XDG_PICTURES_DIR", base.string());
    open(write_cartridge(endless_loop));
    key_down(function_key(12));
    EXPECT_TRUE(headless.notes().empty());
    EXPECT_FALSE(fs::exists(base / "quillfrog"));
}

}  // namespace
