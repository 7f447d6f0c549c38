// The device screen: painting with erase, bitmap copies and text clipped to
// the window and the screen, every display layout, the game display's
// rules, and resources.
#include <gtest/gtest.h>

#include "platform/headless/headless.h"

namespace {

// Paints through a window and through the game display, then judges the result by single pixels.
// ScreenTest's paint() runs a drawing callback between begin_paint and end_paint and returns a
// copy of the screen, which at() reads by column and row. Colours are chosen so that a pixel tells
// its source: small numbers for the bitmap, 0x1234 for the window's background, white for
// untouched screen. Tests call set_screen_layout to start again from a white screen. The last test
// looks up resources and needs no window.
intptr_t plain_proc(Window* window, Message message, uintptr_t wparam, intptr_t lparam) {
    return default_window_proc(window, message, wparam, lparam);
}

// A 4x3 bitmap whose pixel (x, y) is 0x100 * y + x + 1.
Bitmap numbered_bitmap() {
    // The rows are 1 to 4, 0x101 to 0x104 and 0x201 to 0x204. No two pixels are equal, so a
    // shifted or mirrored copy shows, and pixel (1, 1) is 0x102.
    Bitmap b;
    b.width = 4;
    b.height = 3;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) b.pixels.push_back(Colour(0x100 * y + x + 1));
    return b;
}

class ScreenTest : public ::testing::Test {
protected:
    HeadlessBackend headless;
    Window* window = nullptr;

    void SetUp() override {
        WindowClass c;
        c.procedure = plain_proc;
        // Above 0x1000, so the copy test, which counts smaller values as bitmap pixels, does not
        // count the background.
        c.background = 0x1234;
        c.class_name = "TEST";
        register_class(c);
        window = create_window("TEST", "t", true, nullptr);
    }

    // Paints with the callback and returns the whole screen.
    template <class F>
    std::vector<Colour> paint(F draw) {
        // A pending erase is done within this pair, even if the callback draws nothing.
        PaintContext* context = begin_paint(window);
        draw(context);
        end_paint(window, context);
        return copy_screen();
    }

    // Rows are stored top to bottom without gaps, whatever the layout of the display. There is no
    // range check: x and y must lie on the screen.
    static Colour at(const std::vector<Colour>& screen, int x, int y) {
        return screen[size_t(y) * device_screen_width + x];
    }
};

TEST_F(ScreenTest, AnEraseFillsTheWindowWithItsBackgroundOnly) {
    auto screen = paint([](PaintContext*) {});
    EXPECT_EQ(at(screen, 0, taskbar_height - 1), white);
    EXPECT_EQ(at(screen, 0, taskbar_height), 0x1234);
    EXPECT_EQ(at(screen, 239, 319), 0x1234);
    // Painted once, the next paint does not erase.
    set_screen_layout(2, 480, 16);
    // The layout change left the screen white, and no erase is pending since the first paint, so
    // the window's area stays white.
    screen = paint([](PaintContext*) {});
    EXPECT_EQ(at(screen, 0, taskbar_height), white);
}

TEST_F(ScreenTest, BitmapCopiesAreClippedToTheBitmapTheWindowAndTheScreen) {
    Bitmap b = numbered_bitmap();
    // The counts are what survives clipping of the 4x3 bitmap. Drawn at (-1, -1), it loses a
    // column and a row: 3 * 2 = 6 pixels, with pixel (1, 1) in the window's corner. With the
    // window at x = 238, columns 238 and 239 remain: 2 * 3 = 6. A window two rows high keeps 4 * 2
    // = 8.
    const struct {
        const char* name;
        Rect window;
        int x, y, width, height, source_x, source_y;
        int screen_x, screen_y;   // where bitmap pixel (1, 1) lands, or -1
        int changed;              // pixels that change
    } cases[] = {
        {"area larger than the bitmap", {0, 26, 240, 320}, 0, 0, 10, 10, 0, 0, 1, 27, 12},
        {"left of and above the window", {0, 26, 240, 320}, -1, -1, 4, 3, 0, 0, 0, 26, 6},
        {"source offset", {0, 26, 240, 320}, 0, 0, 4, 3, 1, 1, 0, 26, 6},
        {"source beyond the bitmap", {0, 26, 240, 320}, 0, 0, 4, 3, 4, 0, -1, -1, 0},
        {"past the screen's right edge", {238, 0, 478, 294}, 0, 0, 4, 3, 0, 0, 239, 1, 6},
        {"past the window's bottom", {0, 0, 240, 2}, 0, 0, 4, 3, 0, 0, 1, 1, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        move_window(window, c.window.left, c.window.top, c.window.width(), c.window.height(), false);
        // Starts from white, so pixels of the previous case are not counted again.
        set_screen_layout(2, 480, 16);
        auto screen = paint([&](PaintContext* p) {
            draw_bitmap(p, c.x, c.y, c.width, c.height, &b, c.source_x, c.source_y);
        });
        int changed = 0;
        for (Colour v : screen) changed += v < 0x1000;   // bitmap pixels are small numbers
        EXPECT_EQ(changed, c.changed);
        if (c.screen_x >= 0) {
            EXPECT_EQ(at(screen, c.screen_x, c.screen_y), 0x0102);
        }
    }
}

TEST_F(ScreenTest, TextIsCentredAndClippedToItsArea) {
    // At 8 pixels a character the text is 80 wide; centred on x = 40 it would reach from 0 to 80,
    // so it has to be cut on both sides.
    const Rect area{20, 30, 60, 45};   // 40 wide: five of ten characters fit
    auto screen = paint([&](PaintContext* p) { draw_text_centred(p, "MMMMMMMMMM", area); });
    int inside = 0, outside = 0;
    for (int y = 0; y < device_screen_height; ++y)
        for (int x = 0; x < device_screen_width; ++x) {
            if (at(screen, x, y) != black) continue;
            // The area is relative to the window, which starts at the left edge below the taskbar,
            // so only the rows are shifted. Right and bottom are exclusive.
            bool in = x >= area.left && x < area.right && y >= area.top + taskbar_height &&
                      y < area.bottom + taskbar_height;
            (in ? inside : outside) += 1;
        }
    EXPECT_GT(inside, 0);
    EXPECT_EQ(outside, 0);
}

TEST_F(ScreenTest, EveryLayoutShowsTheSamePicture) {
    Bitmap b = numbered_bitmap();
    auto draw = [&](PaintContext* p) { draw_bitmap(p, 0, 0, 240, 320, &b, 0, 0); };
    set_screen_layout(2, 480, 16);
    invalidate_window(window, true);
    std::vector<Colour> standard = paint(draw);
    // The pitches are the bytes from a pixel to its right and lower neighbours, at 2 bytes a
    // pixel: 480 is a row of 240, 600 adds 120 unused bytes, and 640 is a line of 320 when the
    // picture lies on its side. A negative pitch runs backwards through memory.
    const struct { const char* name; int x_pitch, y_pitch; } layouts[] = {
        {"rows upwards", 2, -480}, {"padded", 2, 600}, {"rotated", -640, 2}, {"both negative", -2, -480},
    };
    for (const auto& l : layouts) {
        SCOPED_TRACE(l.name);
        set_screen_layout(l.x_pitch, l.y_pitch, 16);
        // The new layout lost the picture and the last paint used up the erase; without a new
        // request the background would stay white and differ from the standard picture.
        invalidate_window(window, true);
        EXPECT_EQ(paint(draw), standard);
        GXDisplayProperties p = GXGetDisplayProperties();
        EXPECT_EQ(p.x_pitch, l.x_pitch);
        EXPECT_EQ(p.y_pitch, l.y_pitch);
        // Width and height stay those of the upright screen, also when rotated.
        EXPECT_EQ(p.width, 240u);
        EXPECT_EQ(p.height, 320u);
    }
}

TEST_F(ScreenTest, TheGameDisplayGivesMemoryOnlyWhileOpen) {
    EXPECT_EQ(GXBeginDraw(), nullptr);
    EXPECT_EQ(GXEndDraw(), 0);
    ASSERT_NE(GXOpenDisplay(window, gx_full_screen), 0);
    EXPECT_EQ(GXOpenDisplay(window, gx_full_screen), 0);   // one owner at a time
    auto* memory = static_cast<uint8_t*>(GXBeginDraw());
    ASSERT_NE(memory, nullptr);
    // The low byte comes first, so 0x00 and 0xF8 make the pixel 0xF800 at the start of the memory,
    // which is the top left corner.
    memory[0] = 0x00;
    memory[1] = 0xF8;
    EXPECT_EQ(GXEndDraw(), 1);
    EXPECT_EQ(screen_pixel(0, 0), 0xF800);
    EXPECT_EQ(headless.frames_presented(), 1);
    EXPECT_EQ(GXCloseDisplay(), 1);
    EXPECT_EQ(GXBeginDraw(), nullptr);
    // Set after the close, so that the refusal below comes from this switch and not from a display
    // still open.
    headless.fail_display_open(true);
    EXPECT_EQ(GXOpenDisplay(window, gx_full_screen), 0);
}

TEST_F(ScreenTest, TheDefaultKeysAreTheBackends) {
    GXKeyList keys = standard_key_list();
    keys.c.code = 'P';
    headless.set_key_list(keys);
    EXPECT_EQ(GXGetDefaultKeys(gx_normal_keys).c.code, 'P');
    EXPECT_EQ(GXGetDefaultKeys(gx_normal_keys).up.code, key_up);
}

TEST(Resources, LookUpsByIdAndPicturesThatAreNotPictures) {
    const uint8_t not_png[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H'};
    const uint8_t too_short[] = {0x89, 'P'};
    const StringResource strings[] = {{7, "a rather long text"}};
    const PictureResource bitmaps[] = {{1, not_png}, {2, too_short}};
    const ResourceTable table{strings, bitmaps, {}, {}, {}, {}, {}};
    HeadlessBackend headless;
    EXPECT_EQ(load_string(&table, 7, 100), "a rather long text");
    // The limit counts characters: "a rather" is exactly 8.
    EXPECT_EQ(load_string(&table, 7, 8), "a rather");
    EXPECT_EQ(load_string(&table, 8, 100), "");
    // A missing table is treated like a missing id and gives an empty string.
    EXPECT_EQ(load_string(nullptr, 7, 100), "");
    EXPECT_EQ(load_bitmap(&table, 1), nullptr);   // a truncated header
    EXPECT_EQ(load_bitmap(&table, 2), nullptr);
    EXPECT_EQ(load_bitmap(&table, 3), nullptr);
    EXPECT_EQ(load_icon(&table, 1), nullptr);
    EXPECT_EQ(find_dialog(&table, 1), nullptr);
}

}  // namespace
