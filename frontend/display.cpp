// Full-screen output: the window takes the whole screen while a cartridge
// runs, and each finished picture goes straight into display memory as
// 5-6-5 pixels.
#include <cstring>

#include "frontend/frontend.h"
#include "input/input.h"

GXDisplayProperties display_properties;
GXKeyList key_list;
Rect saved_window_rect;

void enter_full_screen(Window* window) {
    shell_full_screen(window, true);
    show_menu_bar(menu_bar, false);
    saved_window_rect = get_window_rect(window);
    int width = system_screen_width();
    int height = system_screen_height();
    if (saved_window_rect.width() != width || saved_window_rect.height() != height)
        move_window(window, 0, 0, width, height, true);
}

void leave_full_screen(Window* window) {
    shell_full_screen(window, false);
    show_menu_bar(menu_bar, true);
    const Rect& r = saved_window_rect;
    move_window(window, r.left, r.top, r.width(), r.height(), true);
    invalidate_window(window, true);
}

bool open_game_display(Window* window) {
    if (!GXOpenDisplay(window, gx_full_screen)) return false;
    GXOpenInput();
    display_properties = GXGetDisplayProperties();
    key_list = GXGetDefaultKeys(gx_normal_keys);
    assign_buttons();
    return true;
}

void close_game_display() {
    GXCloseInput();
    GXCloseDisplay();
}

void present_frame(Window*, const uint8_t* frame, int x, int y, int width, int height) {
    if (display_properties.bits_per_pixel != 16) return;
    // A picture that does not fit the display is not drawn.
    if (x < 0 || y < 0 || uint32_t(x + width) > display_properties.width ||
        uint32_t(y + height) > display_properties.height)
        return;
    auto* memory = static_cast<uint8_t*>(GXBeginDraw());
    if (!memory) fatal_error("the display memory cannot be obtained");
    // Pitches rounded down to whole 16-bit pixels; negative ones run upwards
    // (or leftwards) from the address of pixel (0, 0).
    ptrdiff_t px = 2 * (display_properties.x_pitch / 2);
    ptrdiff_t py = 2 * (display_properties.y_pitch / 2);
    for (int j = 0; j < height; ++j) {
        const uint8_t* source = frame + size_t(j) * width * 3;
        for (int i = 0; i < width; ++i, source += 3) {
            // Blue, green, red in; green keeps 5 bits, so its lowest is 0.
            auto pixel = static_cast<uint16_t>(((source[2] >> 3) << 11) | ((source[1] >> 3) << 6) |
                                               (source[0] >> 3));
            std::memcpy(memory + (y + j) * py + (x + i) * px, &pixel, 2);
        }
    }
    GXEndDraw();
}
