// The game display: direct access to the device screen's memory while a
// game runs, and the device keys a game uses.
#pragma once

#include <cstdint>

struct Window;

constexpr unsigned gx_full_screen = 1;   // GXOpenDisplay flag
constexpr int gx_normal_keys = 2;        // GXGetDefaultKeys: portrait orientation
constexpr uint32_t gx_format_565 = 0x80; // format flag of a 5-6-5 display

struct GXDisplayProperties {
    uint32_t width;
    uint32_t height;
    int32_t x_pitch;          // bytes from one pixel to the next on a row
    int32_t y_pitch;          // bytes from one row to the next; negative upwards
    uint32_t bits_per_pixel;
    uint32_t format;
};

struct GXKeyPosition { int16_t x, y; };
struct GXKey {
    int16_t code;             // virtual-key code
    GXKeyPosition position;   // where the key is on the device; unused here
};
struct GXKeyList { GXKey up, down, left, right, a, b, c, start; };

// Non-zero when the display is the caller's.
int GXOpenDisplay(Window* window, unsigned flags);
int GXCloseDisplay();
// The hardware keys then arrive as key messages of the window.
int GXOpenInput();
int GXCloseInput();
GXDisplayProperties GXGetDisplayProperties();
GXKeyList GXGetDefaultKeys(int orientation);
// The address of the pixel at (0, 0), valid until GXEndDraw; null when the
// display is not open or its memory cannot be had. The screen is locked in
// between, so nothing else draws meanwhile.
void* GXBeginDraw();
int GXEndDraw();
