// The picture handed to the front end: every pixel of rgb_frame's blue,
// green, red bytes as one XRGB8888 word, the last one included, and nothing
// read or written past either picture.
#include <gtest/gtest.h>

#include <vector>

#include "libretro/pixels.h"

namespace {

TEST(PixelsTest, EveryPixelBecomesOneXrgbWord) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bgr;
        std::vector<OutputPixel> xrgb;
    };
    const Case cases[] = {
        {"one pixel", {0x01, 0x02, 0x03}, {0x030201}},
        {"white after black", {0, 0, 0, 0xFF, 0xFF, 0xFF}, {0x000000, 0xFFFFFF}},
        {"distinct bytes", {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80, 0x90},
         {0x302010, 0x605040, 0x908070}},
    };
    for (const Case& c : cases) {
        // Exactly sized, so that a read or write past the end shows under
        // the address sanitizer.
        std::vector<OutputPixel> out(c.xrgb.size(), 0xDEADBEEF);
        bgr_to_xrgb8888(c.bgr.data(), out.data(), out.size());
        EXPECT_EQ(out, c.xrgb) << c.name;
    }
}

}  // namespace
