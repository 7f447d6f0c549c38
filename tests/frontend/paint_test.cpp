// What the window shows: the splash picture with its two centred lines
// before a file is chosen, white after a choice, the skin while running;
// and the pictures themselves.
#include <gtest/gtest.h>

#include "bios/bios.h"
#include "tests/frontend/frontend_fixture.h"

namespace {

class PaintTest : public FrontendTest {
protected:
    Colour at(int x, int y) const { return screen_pixel(x, y); }
    // The window's client point (x, y) on the screen.
    Colour client(int x, int y) const {
        Rect r = get_window_rect(main_window);
        return screen_pixel(r.left + x, r.top + y);
    }

    // Whether glyph pixel (col, row) of character ch is ink.
    static bool ink(char ch, int col, int row) {
        const uint8_t* glyph = &system_font[16 * static_cast<uint8_t>(ch)];
        unsigned bits = glyph[2 * row] | (glyph[2 * row + 1] << 8);
        return ((bits >> (14 - 2 * col)) & 3) != 0;
    }

    // Checks the band of client rows [top, top + 15): black exactly where
    // the text's glyphs have ink, centred in the band, white elsewhere.
    void expect_centred_line(const std::string& text, int top) {
        SCOPED_TRACE(text);
        int left = (device_screen_width - 8 * int(text.size())) / 2;
        int text_top = top + (15 - 8) / 2;
        int wrong = 0, inked = 0;
        for (int y = top; y < top + 15; ++y)
            for (int x = 0; x < device_screen_width; ++x) {
                int i = (x - left) >> 3, col = (x - left) & 7, row = y - text_top;
                bool black_here = x >= left && i < int(text.size()) && row >= 0 && row < 8 &&
                                  ink(text[size_t(i)], col, row);
                inked += black_here;
                wrong += client(x, y) != (black_here ? black : white);
            }
        EXPECT_EQ(wrong, 0);
        EXPECT_GT(inked, 0);
    }
};

TEST_F(PaintTest, BeforeAChoiceTheSplashAndTwoCentredLines) {
    const Bitmap* splash = load_bitmap(&program_resources, bitmap_splash);
    ASSERT_NE(splash, nullptr);
    int wrong = 0;
    for (int y = 0; y < splash->height; ++y)
        for (int x = 0; x < splash->width; ++x)
            wrong += client(x, y) != splash->pixels[size_t(y) * splash->width + x];
    EXPECT_EQ(wrong, 0);
    // Beyond the picture's 176 rows the white background stays.
    for (int y = splash->height; y < 180; ++y) EXPECT_EQ(client(120, y), white) << y;
    expect_centred_line(load_string(&program_resources, string_version_line, 100), 180);
    expect_centred_line(load_string(&program_resources, string_web_line, 100), 195);
}

TEST_F(PaintTest, AfterAChoiceOnlyWhiteAndAfterACancelTheSplashAgain) {
    open(write_cartridge(endless_loop));
    invalidate_window(main_window, true);
    pump();
    Rect r = get_window_rect(main_window);
    int not_white = 0;
    for (int y = 0; y < r.height(); ++y)
        for (int x = 0; x < r.width(); ++x) not_white += client(x, y) != white;
    EXPECT_EQ(not_white, 0);

    headless.cancel_file_dialog();
    command(command_open_rom);
    invalidate_window(main_window, true);
    pump();
    const Bitmap* splash = load_bitmap(&program_resources, bitmap_splash);
    EXPECT_EQ(client(120, 60), splash->pixels[60 * 240 + 120]);
}

TEST_F(PaintTest, WhileRunningTheSkinCoversTheScreen) {
    open_and_run();   // no frame yet: the start pause has not passed
    const Bitmap* skin = load_bitmap(&program_resources, bitmap_skin);
    ASSERT_NE(skin, nullptr);
    std::vector<Colour> screen = copy_screen();
    EXPECT_EQ(screen, skin->pixels);
    key_down(key_list.c.code);
    pump();
    EXPECT_EQ(client(120, 100), white);
}

TEST_F(PaintTest, TheSkinAppearsAlsoWhenTheWindowNeedsNoMove) {
    // A window that already has the screen's size and place stays where it
    // is when entering full screen; it must still repaint with the skin.
    open(write_cartridge(endless_loop));
    move_window(main_window, 0, 0, device_screen_width, device_screen_height, true);
    pump();
    ASSERT_EQ(screen_pixel(120, 10), white);
    command(command_run_rom);
    ASSERT_TRUE(emulation_running);
    EXPECT_EQ(copy_screen(), load_bitmap(&program_resources, bitmap_skin)->pixels);
}

TEST_F(PaintTest, ThePicturesHaveTheirSizesAndTheSkinItsHole) {
    const struct { const char* name; const Bitmap* bitmap; int width, height; } cases[] = {
        {"icon", load_icon(&program_resources, icon_application), 60, 64},
        {"splash", load_bitmap(&program_resources, bitmap_splash), 240, 176},
        {"about logo", load_bitmap(&program_resources, bitmap_about_logo), 240, 55},
        {"skin", load_bitmap(&program_resources, bitmap_skin), 240, 320},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.bitmap, nullptr);
        EXPECT_EQ(c.bitmap->width, c.width);
        EXPECT_EQ(c.bitmap->height, c.height);
    }
    const Bitmap& skin = *cases[3].bitmap;
    auto pixel = [&](int x, int y) { return skin.pixels[size_t(y) * skin.width + x]; };
    Colour hole = pixel(picture_x, picture_y);
    int differing = 0;
    for (int y = picture_y; y < picture_y + 152; ++y)
        for (int x = picture_x; x < picture_x + 160; ++x) differing += pixel(x, y) != hole;
    EXPECT_EQ(differing, 0);
    // The frame starts right at the hole's edges.
    for (int x = picture_x; x < picture_x + 160; ++x) {
        EXPECT_NE(pixel(x, picture_y - 1), hole) << x;
        EXPECT_NE(pixel(x, picture_y + 152), hole) << x;
    }
    for (int y = picture_y; y < picture_y + 152; ++y) {
        EXPECT_NE(pixel(picture_x - 1, y), hole) << y;
        EXPECT_NE(pixel(picture_x + 160, y), hole) << y;
    }
}

}  // namespace
