// The keyboard's mapping onto device key codes, keys held when the focus
// goes, and the placement of the scaled screen in the window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>

#include "platform/backend.h"
#include "platform/platform.h"
#include "platform/qt/screen_view.h"

namespace {

// Letters and digits map to their own character codes, and the table tests both ends of each
// range; the bracket comes directly after Z in Qt's codes and must give nothing. F11 gives nothing
// although F1 and F12 map, so the function keys are not one unbroken range. Return and keypad
// Enter share one code.
TEST(VirtualKey, MapsTheKeysTheDeviceHas) {
    struct Case {
        const char* name;
        int qt_key;
        std::optional<int16_t> code;
    } cases[] = {
        {"left", Qt::Key_Left, key_left},
        {"up", Qt::Key_Up, key_up},
        {"right", Qt::Key_Right, key_right},
        {"down", Qt::Key_Down, key_down},
        {"return", Qt::Key_Return, key_return},
        {"keypad enter", Qt::Key_Enter, key_return},
        {"escape", Qt::Key_Escape, key_escape},
        {"tab", Qt::Key_Tab, key_tab},
        {"space", Qt::Key_Space, key_space},
        {"letter A", Qt::Key_A, 'A'},
        {"letter Z", Qt::Key_Z, 'Z'},
        {"digit 0", Qt::Key_0, '0'},
        {"digit 9", Qt::Key_9, '9'},
        {"F1", Qt::Key_F1, function_key(1)},
        {"F12", Qt::Key_F12, function_key(12)},
        {"F11 is the window's own", Qt::Key_F11, std::nullopt},
        {"pause", Qt::Key_Pause, key_pause},
        {"shift alone", Qt::Key_Shift, key_shift},
        {"delete", Qt::Key_Delete, key_delete},
        {"back tab", Qt::Key_Backtab, std::nullopt},
        {"beyond Z", Qt::Key_BracketLeft, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(virtual_key(c.qt_key), c.code) << c.name;
}

TEST(ScreenViewKeys, KeysStillHeldAreReleasedWhenTheViewLosesTheFocus) {
    // The platform without a backend and one window to receive the keys.
    install_backend(nullptr);
    WindowClass c;
    c.procedure = default_window_proc;
    c.class_name = "KEYS";
    ASSERT_TRUE(register_class(c));
    ASSERT_TRUE(create_window("KEYS", "keys", true, nullptr));

    ScreenView view;
    // Delivers the event to the view directly, before returning, so the order of the calls is the
    // order of the keys.
    auto send = [&](QEvent::Type type, int qt_key, bool repeat = false) {
        QKeyEvent e(type, qt_key, Qt::NoModifier, QString(), repeat);
        QApplication::sendEvent(&view, &e);
    };
    send(QEvent::KeyPress, Qt::Key_Right);
    send(QEvent::KeyPress, Qt::Key_Z);
    send(QEvent::KeyPress, Qt::Key_Z, true);   // auto-repeat: nothing
    send(QEvent::KeyRelease, Qt::Key_Z);
    send(QEvent::KeyPress, Qt::Key_Up);
    // Right and Up are held at this point. Z has already been let go and must not be released a
    // second time.
    QFocusEvent lost(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(&view, &lost);
    QFocusEvent lost_again(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(&view, &lost_again);   // nothing held any more

    std::vector<std::pair<bool, int16_t>> keys;   // down, code
    Msg m;
    while (peek_message(m)) {
        // Creating the window queues other messages too, so only key messages are kept. The key
        // code is in the low 16 bits of wparam.
        if (m.message == Message::key_down || m.message == Message::key_up)
            keys.emplace_back(m.message == Message::key_down, int16_t(m.wparam & 0xFFFF));
        dispatch_message(m);   // the paint of the new window
    }
    install_backend(nullptr);
    // One press of Z despite the repeat, then on losing the focus one release for each key still
    // held, Right first as it was pressed first.
    const std::vector<std::pair<bool, int16_t>> expected = {
        {true, key_right}, {true, 'Z'}, {false, 'Z'}, {true, key_up},
        {false, key_right}, {false, key_up},
    };
    EXPECT_EQ(keys, expected);
}

// The factor is the smaller of width / 240 and height / 320, rounded down once it is at least 1.
// For 959 by 1279 both are just under 4, so the picture is 3 times the size, 720 by 960, and the
// margins (959 - 720) / 2 and (1279 - 960) / 2 round down to 119 and 159. Below 1 the fraction is
// kept: 120 by 400 gives one half, set 120 down.
TEST(PictureRect, KeepsTheAspectWithWholeFactorsCentred) {
    struct Case {
        const char* name;
        QSize view;
        QRect picture;
    } cases[] = {
        {"exactly twice", {480, 640}, {0, 0, 480, 640}},
        {"twice with room around", {500, 700}, {10, 30, 480, 640}},
        {"wide view: the height decides", {1000, 700}, {260, 30, 480, 640}},
        {"just short of four times", {959, 1279}, {119, 159, 720, 960}},
        {"once exactly", {240, 320}, {0, 0, 240, 320}},
        {"smaller than once: scaled down to fit", {120, 160}, {0, 0, 120, 160}},
        {"narrow and small: the width decides", {120, 400}, {0, 120, 120, 160}},
    };
    for (const Case& c : cases) EXPECT_EQ(picture_rect(c.view), c.picture) << c.name;
}


TEST(PictureRect, FillingTheViewScalesByAnyFactor) {
    // Width decides, as 500 / 240 is less than 700 / 320: the height is 320 * 500 / 240 = 666
    // rounded down, and the top (700 - 666) / 2 = 17.
    EXPECT_EQ(picture_rect({500, 700}, whole_screen.size(), fill_view), QRect(0, 17, 500, 666));
    // Here height decides: the width is 160 * 300 / 152 = 315 rounded down, and the left edge (480
    // - 315) / 2 = 82.
    EXPECT_EQ(picture_rect({480, 300}, {160, 152}, fill_view), QRect(82, 0, 315, 300));
    // A given factor of 2 holds although the view is wide enough for more: 320 by 304, with 340
    // left at each side.
    EXPECT_EQ(picture_rect({1000, 304}, {160, 152}, 2), QRect(340, 0, 320, 304));
}

// Three things must come together before the view narrows to the game area: an area is set, the
// skin is off, and the taskbar is hidden. The steps add them one at a time, and the last one turns
// the skin back on to show that this alone brings back the whole screen.
TEST(ScreenViewScale, WithoutTheSkinOnlyTheGameAreaShowsWhileInFullScreen) {
    ScreenView view;
    const QRect game(40, 50, 160, 152);
    view.set_game_area(game);
    view.set_scale(3, true);
    EXPECT_EQ(view.sizeHint(), QSize(720, 960));
    view.set_scale(3, false);
    EXPECT_EQ(view.shown_area(), whole_screen) << "the window and its menu, before a game runs";
    view.show_taskbar(false, "game");   // the device in full screen: the game runs
    EXPECT_EQ(view.shown_area(), game);
    // The size hint follows the shown area: 3 * 160 by 3 * 152, where the whole screen gave 720 by
    // 960.
    EXPECT_EQ(view.sizeHint(), QSize(480, 456));
    // Filling has no factor of its own to base a size on, so the hint is twice the area, 320 by
    // 304.
    view.set_scale(fill_view, false);
    EXPECT_EQ(view.sizeHint(), QSize(320, 304));
    view.set_scale(2, true);
    EXPECT_EQ(view.shown_area(), whole_screen);
}

TEST(ScaledScreen, SamplesTheNearestPixelAndWidensItsColour) {
    // Every pixel of the screen different: its column in red and green, its
    // row in blue.
    std::vector<Colour> screen(size_t(device_screen_width) * device_screen_height);
    // Red takes the column's low five bits, green the rest, and blue the row's low five bits:
    // column 239 is red 15 and green 7, and row 319 is blue 31.
    for (int y = 0; y < device_screen_height; ++y)
        for (int x = 0; x < device_screen_width; ++x)
            screen[size_t(y) * device_screen_width + x] = static_cast<Colour>((x & 31) << 11 | (x >> 5) << 5 | (y & 31));
    auto at = [&](int x, int y) { return screen[size_t(y) * device_screen_width + x]; };

    // The source is the target divided by the scale, rounded down: at twice the size (3, 5) comes
    // from (1, 2), and at half the size (7, 9) comes from (14, 18).
    struct Case {
        const char* name;
        QSize size;
        QPoint target;
        QPoint source;
    } cases[] = {
        {"twice: top-left of a block", {480, 640}, {0, 0}, {0, 0}},
        {"twice: bottom-right of a block", {480, 640}, {3, 5}, {1, 2}},
        {"twice: the last pixel", {480, 640}, {479, 639}, {239, 319}},
        {"three times", {720, 960}, {718, 2}, {239, 0}},
        {"half: every other pixel", {120, 160}, {7, 9}, {14, 18}},
        {"once", {240, 320}, {123, 231}, {123, 231}},
    };
    for (const Case& c : cases) {
        QImage image = scaled_screen(screen, c.size);
        // Stops here on a wrong size, before a pixel outside the image could be read.
        ASSERT_EQ(image.size(), c.size) << c.name;
        Colour source = at(c.source.x(), c.source.y());
        int r = source >> 11, g = (source >> 5) & 63, b = source & 31;
        // Each channel's top bits are repeated in its low bits, so that full intensity reaches
        // 255: red 31 gives 248 + 7. A plain shift would stop at 248.
        EXPECT_EQ(image.pixel(c.target), qRgb(r << 3 | r >> 2, g << 2 | g >> 4, b << 3 | b >> 2)) << c.name;
    }

    struct Shade {
        Colour pixel;
        QRgb shown;
    } shades[] = {
        {0xFFFF, qRgb(255, 255, 255)}, {0x0000, qRgb(0, 0, 0)},    {0xF800, qRgb(255, 0, 0)},
        {0x07E0, qRgb(0, 255, 0)},     {0x001F, qRgb(0, 0, 255)},  {0x0821, qRgb(8, 4, 8)},
        {0xFFDF, qRgb(255, 251, 255)},   // green's lowest bit 0, as frames arrive
    };
    // The screen is one flat colour, so the position read does not matter and only the widening is
    // tested. In 0xFFDF green is 62, which gives 248 + 3 = 251.
    for (const Shade& s : shades) {
        std::vector<Colour> flat(screen.size(), s.pixel);
        EXPECT_EQ(scaled_screen(flat, {240, 320}).pixel(17, 33), s.shown) << std::hex << s.pixel;
    }
}

TEST(ScaledScreen, AnEmptySizeGivesAnEmptyPicture) {
    std::vector<Colour> screen(size_t(device_screen_width) * device_screen_height, white);
    EXPECT_TRUE(scaled_screen(screen, {0, 0}).isNull());
}

}  // namespace
