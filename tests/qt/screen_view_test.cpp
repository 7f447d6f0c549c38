// The keyboard's mapping onto device key codes and the placement of the
// scaled screen in the window.
#include <gtest/gtest.h>

#include "platform/platform.h"
#include "platform/qt/screen_view.h"

namespace {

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
        {"F11 is the window's own", Qt::Key_F11, std::nullopt},
        {"shift alone", Qt::Key_Shift, std::nullopt},
        {"back tab", Qt::Key_Backtab, std::nullopt},
        {"beyond Z", Qt::Key_BracketLeft, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(virtual_key(c.qt_key), c.code) << c.name;
}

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

}  // namespace
