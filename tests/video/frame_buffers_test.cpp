// The frame buffers and the window fill: which pixels the fill paints for
// each shape of window, and that it leaves the rest and the priorities alone.
#include <algorithm>
#include <vector>

#include "tests/support/machine.h"
#include "video/video.h"

namespace {

struct Rect {
    unsigned x0, y0, x1, y1;   // columns [x0, x1), rows [y0, y1)
    bool contains(unsigned x, unsigned y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
};

struct WindowCase {
    const char* name;
    uint8_t left, top, right, bottom, colour;
    std::vector<Rect> filled;   // everything else keeps what was drawn
};

class FrameBuffersTest : public MachineTest {};

TEST_F(FrameBuffersTest, WindowFillPaintsEverythingOutsideTheWindow) {
    const WindowCase cases[] = {
        {"window inside the picture", 10, 20, 150, 140, 3,
         {{0, 0, 160, 20}, {0, 140, 160, 152}, {0, 20, 10, 140}, {150, 20, 160, 140}}},
        {"edges written by the reset fill nothing", 0, 0, 255, 255, 3, {}},
        {"left edge 0 leaves no left band; colour bits above 2 ignored", 0, 10, 100, 100, 0xFD,
         {{0, 0, 160, 10}, {100, 10, 160, 100}, {0, 100, 160, 152}}},
        {"right edge 160 leaves no right band", 20, 0, 160, 152, 1, {{0, 0, 20, 152}}},
        {"right edge beyond 160 leaves no right band", 20, 0, 200, 152, 1, {{0, 0, 20, 152}}},
        {"bottom 151 fills the last line", 0, 0, 160, 151, 2, {{0, 151, 160, 152}}},
        {"bottom above top: top and bottom bands cover every line", 10, 100, 150, 50, 4,
         {{0, 0, 160, 100}, {0, 50, 160, 152}}},
        {"empty window (left = right) fills every line", 80, 50, 80, 100, 6, {{0, 0, 160, 152}}},
        {"top 152 or more fills hidden rows too", 30, 200, 100, 255, 7,
         {{0, 0, 160, 200}, {0, 200, 30, 255}, {100, 200, 160, 255}}},
        {"left edge beyond 160 fills hidden columns of the side rows", 200, 10, 255, 20, 5,
         {{0, 0, 160, 10}, {0, 10, 200, 20}, {0, 20, 160, 152}}},
    };
    for (const WindowCase& c : cases) {
        // The planes and sprites have drawn the whole buffer, with the
        // highest priority.
        std::fill_n(line_screen, frame_buffer_size, 0x41);
        std::fill_n(priority_buffer, frame_buffer_size, 6);
        low_memory[window_left_register] = c.left;
        low_memory[window_top_register] = c.top;
        low_memory[window_right_register] = c.right;
        low_memory[window_bottom_register] = c.bottom;
        low_memory[window_colour_register] = c.colour;
        fill_outside_window();

        uint8_t code = static_cast<uint8_t>(0xC0 | (c.colour & 7));
        unsigned wrong = 0, first_x = 0, first_y = 0;
        for (unsigned y = 0; y < 256; ++y)
            for (unsigned x = 0; x < 256; ++x) {
                bool fill = std::any_of(c.filled.begin(), c.filled.end(),
                                        [&](const Rect& r) { return r.contains(x, y); });
                if (line_screen[y * 256 + x] != (fill ? code : 0x41) && wrong++ == 0) {
                    first_x = x;
                    first_y = y;
                }
            }
        EXPECT_EQ(wrong, 0u) << c.name << ": first wrong pixel at (" << first_x << ", " << first_y << ")";
        EXPECT_EQ(std::count(priority_buffer, priority_buffer + frame_buffer_size, 6),
                  frame_buffer_size)
            << c.name << ": priorities changed";
    }
}

TEST_F(FrameBuffersTest, ClearingSetsTheWholeBufferToZero) {
    std::fill_n(line_screen, frame_buffer_size, 0x77);
    std::fill_n(priority_buffer, frame_buffer_size, 5);
    clear_priority_buffer();
    EXPECT_EQ(std::count(priority_buffer, priority_buffer + frame_buffer_size, 0), frame_buffer_size);
    EXPECT_EQ(std::count(line_screen, line_screen + frame_buffer_size, 0x77), frame_buffer_size)
        << "clearing the priorities leaves the picture";
    clear_frame_buffer();
    EXPECT_EQ(std::count(line_screen, line_screen + frame_buffer_size, 0), frame_buffer_size);
}

// The plain pass's deferred clear: every row still owed ends all 0, whatever
// byte of it was written before (a sprite pixel, here 6), and a row drawn
// since keeps what the drawing left (1 in every byte).
TEST_F(FrameBuffersTest, DeferredClearZeroesEveryOwedRowAndLeavesTheDrawnOnes) {
    struct Pixel {
        unsigned row, column;
    };
    struct DeferredCase {
        const char* name;
        unsigned drawn_from, drawn_to;   // rows [from, to) drawn after the clear
        std::vector<Pixel> written;      // before the clear
    };
    const DeferredCase cases[] = {
        {"owed rows already 0", 0, 151, {}},
        {"the first byte of an owed row", 0, 151, {{200, 0}}},
        {"the last byte of the last row", 0, 151, {{255, 255}}},
        {"bytes past the picture's columns and rows", 0, 151, {{151, 159}, {152, 160}, {180, 128}}},
        {"bytes in drawn rows", 0, 151, {{10, 5}, {150, 255}}},
        {"no row drawn: both sides of a 64-row word", 0, 0, {{0, 17}, {63, 255}, {64, 0}, {127, 8}}},
        {"owed rows between drawn ones", 70, 90, {{69, 200}, {90, 1}, {3, 3}, {75, 9}}},
    };
    for (const DeferredCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::fill_n(priority_buffer, frame_buffer_size, 0);
        for (const Pixel& p : c.written) priority_buffer[p.row * line_pitch + p.column] = 6;
        frame_buffers_written();   // the test writes the buffer itself
        defer_priority_clear();
        for (unsigned y = c.drawn_from; y < c.drawn_to; ++y) {
            std::fill_n(priority_buffer + y * line_pitch, line_pitch, priority_background);
            row_written(y);
            priority_row_drawn(y);
        }
        finish_priority_clear();
        unsigned wrong = 0, first = 0;
        for (unsigned i = 0; i < frame_buffer_size; ++i) {
            unsigned y = i / line_pitch;
            uint8_t expected = y >= c.drawn_from && y < c.drawn_to ? priority_background : 0;
            if (priority_buffer[i] != expected && wrong++ == 0) first = i;
        }
        EXPECT_EQ(wrong, 0u) << "first wrong byte at row " << first / line_pitch << ", column "
                             << first % line_pitch;
    }
}

// Allocation may be repeated without leaking, and freeing twice is harmless.
// Each allocation starts both buffers on the boundary the row loops rely on.
TEST_F(FrameBuffersTest, BuffersCanBeReallocatedAndFreedTwice) {
    ASSERT_TRUE(alloc_frame_buffers());
    ASSERT_TRUE(alloc_frame_buffers());
    ASSERT_NE(line_screen, nullptr);
    ASSERT_NE(priority_buffer, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(line_screen) % frame_buffer_alignment, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(priority_buffer) % frame_buffer_alignment, 0u);
    line_screen[frame_buffer_size - 1] = 1;
    priority_buffer[frame_buffer_size - 1] = 1;
    free_frame_buffers();
    free_frame_buffers();
    EXPECT_EQ(line_screen, nullptr);
    EXPECT_EQ(priority_buffer, nullptr);
}

}  // namespace
