// Full-screen output: 5-6-5 conversion, placement by the display's pitches,
// and the switch of the window into and out of full screen.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/frontend/frontend_fixture.h"
#include "video/video.h"

namespace {

// Presents hand-made frames straight to the display, without the emulation thread, and then looks
// at display memory or at the screen.
class DisplayTest : public FrontendTest {
protected:
    // Three bytes per pixel in the order blue, green, red, with rows from the top down. It keeps
    // its pixels between the cases of a test.
    std::vector<uint8_t> frame = std::vector<uint8_t>(rgb_frame_size, 0);

    void set_pixel(int i, int j, uint8_t blue, uint8_t green, uint8_t red) {
        uint8_t* p = &frame[3 * (size_t(j) * screen_width + i)];
        p[0] = blue;
        p[1] = green;
        p[2] = red;
    }

    // The layout is set before the display is opened, and the display is closed again so that the
    // next case can open it with other pitches. A failed ASSERT_TRUE leaves only this helper, not
    // the calling test.
    void present_with_layout(int x_pitch, int y_pitch, int bits = 16) {
        set_screen_layout(x_pitch, y_pitch, bits);
        ASSERT_TRUE(open_game_display(main_window));
        present_frame(main_window, frame.data(), picture_x, picture_y, screen_width, screen_height);
        close_game_display();
    }

    // The copy through memcpy works at odd offsets too. A negative offset turns into a huge
    // size_t, which at() rejects with an exception.
    static uint16_t word_at(const std::vector<uint8_t>& memory, ptrdiff_t offset) {
        uint16_t v;
        std::memcpy(&v, &memory.at(size_t(offset)), 2);
        return v;
    }
};

// Each colour keeps its top five bits: red goes to bits 15-11, green to bits 10-6 and blue to bits
// 4-0, leaving bit 5 clear. Green 0x08 gives 1 << 6 = 0x0040, and white gives 0xF800 | 0x07C0 |
// 0x001F = 0xFFDF.
TEST_F(DisplayTest, PixelsBecomeFiveSixFiveWithGreensLowestBitClear) {
    const struct {
        const char* name;
        uint8_t blue, green, red;
        uint16_t expected;
    } cases[] = {
        {"white", 0xFF, 0xFF, 0xFF, 0xFFDF},
        {"red 0xF0", 0x00, 0x00, 0xF0, 0xF000},
        {"blue 0x08", 0x08, 0x00, 0x00, 0x0001},
        {"green 0x08", 0x00, 0x08, 0x00, 0x0040},
        {"below one step", 0x07, 0x07, 0x07, 0x0000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        set_pixel(0, 0, c.blue, c.green, c.red);
        present_with_layout(2, 480);
        // 24080 is 50 * 480 + 40 * 2, the byte offset of column 40 in row 50 when the screen
        // starts at byte 0.
        EXPECT_EQ(word_at(copy_display_memory(), 24080), c.expected);
        EXPECT_EQ(screen_pixel(picture_x, picture_y), c.expected);
    }
}

TEST_F(DisplayTest, ThePictureLandsByTheRoundedPitchesAlsoUpwards) {
    // Pixel (0, 0) of the picture is white, (1, 0) red, (0, 1) blue.
    set_pixel(0, 0, 0xFF, 0xFF, 0xFF);
    set_pixel(1, 0, 0x00, 0x00, 0xFF);
    set_pixel(0, 1, 0xFF, 0x00, 0x00);
    // A pixel is a two-byte word, so odd pitches are rounded to even ones, towards zero: 3 becomes
    // 2, 483 becomes 482 and -481 becomes -480.
    const struct {
        const char* name;
        int x_pitch, y_pitch;
        ptrdiff_t px, py;   // what the pitches round to
    } cases[] = {
        {"portrait rows", 2, 480, 2, 480},
        {"rows upwards", 2, -480, 2, -480},
        {"padded rows", 2, 512, 2, 512},
        {"odd pitches", 3, 483, 2, 482},
        {"odd negative pitch", 2, -481, 2, -480},
        {"rotated", -640, 2, -640, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        present_with_layout(c.x_pitch, c.y_pitch);
        std::vector<uint8_t> memory = copy_display_memory();
        // The origin is read anew for each layout, as a negative pitch puts the screen's first
        // pixel further into the memory. With rows upwards, the blue pixel one row down then lies
        // 480 bytes before the white one.
        ptrdiff_t top_left = ptrdiff_t(display_origin()) + picture_y * c.py + picture_x * c.px;
        EXPECT_EQ(word_at(memory, top_left), 0xFFDF);
        EXPECT_EQ(word_at(memory, top_left + c.px), 0xF800);
        EXPECT_EQ(word_at(memory, top_left + c.py), 0x001F);
    }
}

TEST_F(DisplayTest, TheWholePictureFillsTheHoleAndNothingElse) {
    for (int j = 0; j < int(screen_height); ++j)
        for (int i = 0; i < int(screen_width); ++i) set_pixel(i, j, 0x00, 0x00, 0xF8);
    for (int y_pitch : {480, -480}) {
        SCOPED_TRACE(y_pitch);
        present_with_layout(2, y_pitch);
        std::vector<Colour> screen = copy_screen();
        // Counting both regions catches missing pixels as well as stray ones: of 240 * 320 = 76800
        // pixels, 160 * 152 = 24320 must be red and the other 52480 still white.
        int inside = 0, outside = 0;
        for (int y = 0; y < device_screen_height; ++y)
            for (int x = 0; x < device_screen_width; ++x) {
                bool hole = x >= picture_x && x < picture_x + int(screen_width) && y >= picture_y &&
                            y < picture_y + int(screen_height);
                Colour c = screen[size_t(y) * device_screen_width + x];
                if (hole) inside += c == 0xF800;
                else outside += c == white;
            }
        EXPECT_EQ(inside, int(screen_width * screen_height));
        EXPECT_EQ(outside, device_screen_width * device_screen_height -
                               int(screen_width * screen_height));
    }
}

TEST_F(DisplayTest, ADisplayOfAnotherDepthGetsNothing) {
    set_pixel(0, 0, 0x00, 0x00, 0xF8);
    // Opening an 8-bit display still succeeds, as the helper asserts; it is the presentation that
    // draws nothing and is not counted.
    present_with_layout(2, 480, 8);
    EXPECT_EQ(screen_pixel(picture_x, picture_y), white);
    EXPECT_EQ(headless.frames_presented(), 0);
}

TEST_F(DisplayTest, DisplayMemoryThatCannotBeHadEndsTheProgram) {
    // The emulation thread already exists after SetUp, and this style starts the test binary
    // afresh for the child instead of going on from a bare fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The failure is switched on inside the statement, so it affects only the child process and
    // the parent can tear down normally.
    EXPECT_EXIT(
        {
            headless.fail_begin_draw(true);
            ASSERT_TRUE(open_game_display(main_window));
            present_frame(main_window, frame.data(), picture_x, picture_y, screen_width,
                          screen_height);
        },
        ::testing::ExitedWithCode(1), "display memory cannot be obtained");
}

TEST_F(DisplayTest, FullScreenMovesTheWindowToTheScreenAndBack) {
    open(write_cartridge(endless_loop));
    Rect window = get_window_rect(main_window);
    // A window that already had the screen's height could make the move unnecessary, as the next
    // test shows, and the counts below would prove nothing.
    ASSERT_NE(window.height(), device_screen_height);
    size_t moves = headless.window_moves().size();
    command(command_run_rom);
    auto after_run = headless.window_moves();
    ASSERT_EQ(after_run.size(), moves + 1);
    EXPECT_EQ(after_run.back(), (Rect{0, 0, device_screen_width, device_screen_height}));
    // This key stops the emulation, which leaves full screen and must restore the rectangle saved
    // above.
    key_down(key_list.c.code);
    EXPECT_EQ(headless.window_moves().back(), window);
    EXPECT_EQ(get_window_rect(main_window), window);
}

TEST_F(DisplayTest, AWindowOfTheScreensSizeIsNotMovedIntoFullScreen) {
    open(write_cartridge(endless_loop));
    // The screen's size, though not at its origin.
    move_window(main_window, 0, 10, device_screen_width, device_screen_height, true);
    // Counted after the move above, so that only moves made by Run ROM would show.
    size_t moves = headless.window_moves().size();
    command(command_run_rom);
    ASSERT_TRUE(emulation_running);
    EXPECT_EQ(headless.window_moves().size(), moves);
    EXPECT_EQ(get_window_rect(main_window), (Rect{0, 10, 240, 330}));
    EXPECT_TRUE(headless.full_screen());
}

}  // namespace
