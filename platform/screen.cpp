// The device screen: display memory laid out by the pitches the display
// reports, the painting of windows into it, and the game display that gives
// a game the memory itself. One mutex keeps painting and presenting apart.
#include <atomic>
#include <cstring>

#include "bios/bios.h"
#include "platform/internal.h"

using namespace platform_detail;

// Lives from begin_paint to end_paint, and the screen mutex is held for that time. The rectangle
// is a copy, so drawing needs no kernel lock.
struct PaintContext {
    Rect window;   // the window's place on the screen
};

namespace {

constexpr int standard_x_pitch = 2;
constexpr int standard_y_pitch = 2 * device_screen_width;

// Guarded by screen_mutex, which a painter or a presenter holds throughout.
std::mutex screen_mutex;
// lay_out sets these five together; changing one alone would make offset_of point outside memory
// or at the wrong pixel.
std::vector<uint8_t> memory;
int x_pitch = standard_x_pitch;
int y_pitch = standard_y_pitch;
int bits_per_pixel = 16;
size_t origin = 0;

// Atomic because they are read without screen_mutex. `drawing` records that GXBeginDraw has left
// the mutex locked.
std::atomic<bool> display_is_open = false;
std::atomic<bool> drawing = false;

// Computed with signed numbers, since a negative pitch steps back from origin.
size_t offset_of(int x, int y) {
    return static_cast<size_t>(static_cast<ptrdiff_t>(origin) + ptrdiff_t(x) * x_pitch +
                               ptrdiff_t(y) * y_pitch);
}

bool on_screen(int x, int y) {
    return x >= 0 && y >= 0 && x < device_screen_width && y < device_screen_height;
}

// Pixels off the screen are dropped here, so callers need not clip. The copy by bytes works at any
// alignment, whatever the pitches.
void put_pixel(int x, int y, Colour c) {
    if (on_screen(x, y)) std::memcpy(&memory[offset_of(x, y)], &c, 2);
}

Colour get_pixel(int x, int y) {
    Colour c = 0;
    if (on_screen(x, y)) std::memcpy(&c, &memory[offset_of(x, y)], 2);
    return c;
}

// Memory for the layout: the farthest pixel plus its two bytes; a negative
// pitch starts its axis at the far end.
void lay_out(int xp, int yp, int bits) {
    // On a screen of 240 by 320 with pitches 640 and -2, across is 640 * 239 = 152960 and down is
    // 2 * 319 = 638. Origin is then 638, the last row begins at offset 0, and memory takes 152960
    // + 638 + 2 = 153600 bytes.
    size_t across = size_t(std::abs(xp)) * (device_screen_width - 1);
    size_t down = size_t(std::abs(yp)) * (device_screen_height - 1);
    x_pitch = xp;
    y_pitch = yp;
    // Only changes what GXGetDisplayProperties reports; a pixel takes two bytes in any layout.
    bits_per_pixel = bits;
    origin = (xp < 0 ? across : 0) + (yp < 0 ? down : 0);
    // Pitches and origin must be set by now, because put_pixel uses them to paint the screen
    // white.
    memory.assign(across + down + 2, 0);
    for (int y = 0; y < device_screen_height; ++y)
        for (int x = 0; x < device_screen_width; ++x) put_pixel(x, y, white);
}

// A point of the window's client area on the screen, if it is inside both.
bool window_point(const PaintContext* context, int x, int y, int& sx, int& sy) {
    if (x < 0 || y < 0 || x >= context->window.width() || y >= context->window.height())
        return false;
    sx = context->window.left + x;
    sy = context->window.top + y;
    return on_screen(sx, sy);
}

}  // namespace

namespace platform_detail {

void reset_screen() {
    std::lock_guard lock(screen_mutex);
    lay_out(standard_x_pitch, standard_y_pitch, 16);
    display_is_open = false;
}

}  // namespace platform_detail

void set_screen_layout(int xp, int yp, int bits) {
    std::lock_guard lock(screen_mutex);
    lay_out(xp, yp, bits);
}

Colour screen_pixel(int x, int y) {
    // The mutex is not recursive: a thread that is between begin_paint and end_paint, or
    // GXBeginDraw and GXEndDraw, must not call this or the other functions that lock it.
    std::lock_guard lock(screen_mutex);
    return get_pixel(x, y);
}

// Gives the pixels row by row from the top left whatever the pitches are, where
// copy_display_memory gives the raw layout.
std::vector<Colour> copy_screen() {
    std::lock_guard lock(screen_mutex);
    std::vector<Colour> pixels;
    pixels.reserve(device_screen_width * device_screen_height);
    for (int y = 0; y < device_screen_height; ++y)
        for (int x = 0; x < device_screen_width; ++x) pixels.push_back(get_pixel(x, y));
    return pixels;
}

std::vector<uint8_t> copy_display_memory() {
    std::lock_guard lock(screen_mutex);
    return memory;
}

size_t display_origin() {
    std::lock_guard lock(screen_mutex);
    return origin;
}

bool display_open() { return display_is_open; }

// ------------------------------------------------------------- painting

PaintContext* begin_paint(Window* window) {
    auto* context = new PaintContext;
    bool erase;
    Colour background = white;
    {
        // Taking the place and clearing the flags under one lock means that a later invalidation
        // sets them afresh and is not lost. The lock is released before screen_mutex is taken, so
        // the two are not held together here.
        std::lock_guard lock(kernel_mutex());
        context->window = window->rect;
        erase = window->erase && window->alive;
        if (window->window_class) background = window->window_class->background;
        window->invalid = false;
        window->erase = false;
    }
    // Stays locked until end_paint, which must therefore follow on the same thread.
    screen_mutex.lock();
    if (erase) {
        for (int y = 0; y < context->window.height(); ++y)
            for (int x = 0; x < context->window.width(); ++x) {
                int sx, sy;
                if (window_point(context, x, y, sx, sy)) put_pixel(sx, sy, background);
            }
    }
    return context;
}

void end_paint(Window*, PaintContext* context) {
    delete context;
    screen_mutex.unlock();
    // Told after unlocking, so that a backend may copy the screen straight from this call.
    backend().screen_changed();
}

// Copies without scaling and skips whatever falls outside the bitmap, the window or the screen.
// With source_x = -1 the first column is left alone and bitmap column 0 lands at x + 1.
void draw_bitmap(PaintContext* context, int x, int y, int width, int height,
                 const Bitmap* bitmap, int source_x, int source_y) {
    if (!bitmap) return;
    for (int r = 0; r < height; ++r) {
        int by = source_y + r;
        if (by < 0 || by >= bitmap->height) continue;
        for (int c = 0; c < width; ++c) {
            int bx = source_x + c;
            int sx, sy;
            if (bx < 0 || bx >= bitmap->width || !window_point(context, x + c, y + r, sx, sy))
                continue;
            put_pixel(sx, sy, bitmap->pixels[size_t(by) * bitmap->width + bx]);
        }
    }
}

void draw_text_centred(PaintContext* context, std::string_view text, const Rect& area) {
    // Five characters with a cell of 8 in an area 100 wide start at (100 - 40) / 2 = 30 from its
    // left. Text wider than the area starts before it and is cut at both ends.
    int left = area.left + (area.width() - font_cell * int(text.size())) / 2;
    int top = area.top + (area.height() - font_cell) / 2;
    for (size_t i = 0; i < text.size(); ++i) {
        // The cast keeps characters above 127 from becoming a negative index.
        const uint8_t* glyph = &system_font[16 * static_cast<uint8_t>(text[i])];
        for (int row = 0; row < font_cell; ++row) {
            // Each glyph row is two bytes, low byte first. Any level but 0 is drawn plain black,
            // and paper leaves the background as it was.
            unsigned bits = glyph[2 * row] | (glyph[2 * row + 1] << 8);
            for (int col = 0; col < font_cell; ++col) {
                // Two bits a pixel, the leftmost in bits 15-14; 0 is paper.
                if (((bits >> (14 - 2 * col)) & 3) == 0) continue;
                int x = left + font_cell * int(i) + col;
                int y = top + row;
                int sx, sy;
                if (x < area.left || x >= area.right || y < area.top || y >= area.bottom) continue;
                if (window_point(context, x, y, sx, sy)) put_pixel(sx, sy, black);
            }
        }
    }
}

// --------------------------------------------------------- game display

int GXOpenDisplay(Window*, unsigned) {
    // An open display is refused before the backend is asked, so open_display and close_display
    // stay paired.
    if (display_is_open || !backend().open_display()) return 0;
    display_is_open = true;
    return 1;
}

int GXCloseDisplay() {
    if (!display_is_open) return 0;
    backend().close_display();
    display_is_open = false;
    return 1;
}

int GXOpenInput() {
    backend().open_input();
    return 1;
}

int GXCloseInput() {
    backend().close_input();
    return 1;
}

GXDisplayProperties GXGetDisplayProperties() {
    std::lock_guard lock(screen_mutex);
    // Only a 16-bit layout is reported as 5-6-5; other depths give no format flags.
    return {device_screen_width, device_screen_height, x_pitch, y_pitch,
            static_cast<uint32_t>(bits_per_pixel), bits_per_pixel == 16 ? gx_format_565 : 0};
}

GXKeyList GXGetDefaultKeys(int) { return backend().default_keys(); }

// On success the mutex stays locked until GXEndDraw, which keeps painters out while the game
// writes. The address is that of pixel (0, 0), which with a negative pitch is not the start of
// memory.
void* GXBeginDraw() {
    if (!display_is_open || !backend().begin_draw()) return nullptr;
    screen_mutex.lock();
    drawing = true;
    return memory.data() + origin;
}

int GXEndDraw() {
    // The exchange lets just one call unlock for each GXBeginDraw; an unmatched call returns 0 and
    // leaves the mutex alone.
    if (!drawing.exchange(false)) return 0;
    screen_mutex.unlock();
    backend().end_draw();
    backend().screen_changed();
    return 1;
}

GXKeyList standard_key_list() {
    // The entries are positional, so their order must stay that of GXKeyList.
    return {{key_up, {}}, {key_down, {}}, {key_left, {}}, {key_right, {}},
            {'X', {}},    {'Z', {}},      {key_escape, {}}, {key_return, {}}};
}

GXKeyList Backend::default_keys() { return standard_key_list(); }
