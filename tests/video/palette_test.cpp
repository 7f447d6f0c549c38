// The colour table in colour and monochrome mode, negative display, the
// fixed greys, and the conversion of line_screen into the blue-first picture.
#include <array>
#include <cstring>

#include "tests/support/machine.h"
#include "video/video.h"

namespace {

using Rgb = std::array<uint8_t, 3>;

constexpr uint8_t negative_bit = 0x80;

Rgb entry(unsigned n) { return {rgb_palette[3 * n], rgb_palette[3 * n + 1], rgb_palette[3 * n + 2]}; }

void put_word(uint32_t address, uint16_t word) {
    low_memory[address] = static_cast<uint8_t>(word);
    low_memory[address + 1] = static_cast<uint8_t>(word >> 8);
}

// The picture bytes of pixel (x, y), in the stored order blue, green, red.
Rgb frame_pixel(unsigned x, unsigned y) {
    const uint8_t* p = rgb_frame + 3 * (y * screen_width + x);
    return {p[0], p[1], p[2]};
}

class PaletteTest : public MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        clear_memory();
        settings.colour_mode = 1;
    }
};

TEST_F(PaletteTest, ColourModeEntriesFromPaletteWords) {
    struct Case {
        const char* name;
        uint32_t address;
        uint16_t word;
        bool negative;
        unsigned entry;
        Rgb rgb;
    };
    const Case cases[] = {
        {"white", 0x8200, 0x0FFF, false, 0, {240, 240, 240}},
        {"white, negative", 0x8200, 0x0FFF, true, 0, {15, 15, 15}},
        {"black, negative", 0x8200, 0x0000, true, 0, {255, 255, 255}},
        {"red", 0x8202, 0x000F, false, 1, {240, 0, 0}},
        {"bits 12-15 ignored", 0x8202, 0xF00F, false, 1, {240, 0, 0}},
        {"plane 1, palette 0, pixel 1", 0x8282, 0x0A50, false, 65, {0, 80, 160}},
        {"plane 2, palette 15, pixel 3 (last layer colour)", 0x837E, 0x0123, false, 191, {48, 32, 16}},
        {"background colour 0", 0x83E0, 0x0321, false, 192, {16, 32, 48}},
        {"window colour 7, negative", 0x83EE, 0x0F0F, true, 199, {15, 255, 15}},
    };
    for (const Case& c : cases) {
        put_word(c.address, c.word);
        low_memory[window_colour_register] = c.negative ? negative_bit : 0;
        build_palette();
        EXPECT_EQ(entry(c.entry), c.rgb) << c.name;
    }
}

// All of palette memory at 0x0FFF: the 200 entries built from it turn
// white, the fixed greys stay, and nothing reaches the unused entries.
TEST_F(PaletteTest, ColourBuildTouchesOnlyTheTwoHundredEntries) {
    for (uint32_t a = palette_memory; a < 0x8400; a += 2) put_word(a, 0x0FFF);
    build_palette();
    for (unsigned n = 0; n < 200; ++n) EXPECT_EQ(entry(n), (Rgb{240, 240, 240})) << "entry " << n;
    EXPECT_EQ(entry(200), (Rgb{0, 0, 0}));
    EXPECT_EQ(entry(201), (Rgb{80, 80, 80}));
    EXPECT_EQ(entry(202), (Rgb{160, 160, 160}));
    EXPECT_EQ(entry(203), (Rgb{240, 240, 240}));
    for (unsigned n = 204; n < 256; ++n) EXPECT_EQ(entry(n), (Rgb{0, 0, 0})) << "entry " << n;
}

TEST_F(PaletteTest, MonochromeRampKeepsBackgroundEntries) {
    // A colour build leaves known colours in 192-199 first.
    for (unsigned n = 0; n < 8; ++n) put_word(background_palette_memory + 2 * n, static_cast<uint16_t>(0x0111 * n));
    build_palette();
    for (uint32_t a = palette_memory; a < 0x8380; a += 2) put_word(a, 0x0FFF);
    low_memory[window_colour_register] = negative_bit;   // changes nothing in monochrome
    settings.colour_mode = 0;
    build_palette();
    for (unsigned n = 0; n < 192; ++n) {
        uint8_t grey = static_cast<uint8_t>((n % 4) * 64);
        EXPECT_EQ(entry(n), (Rgb{grey, grey, grey})) << "entry " << n;
    }
    for (unsigned n = 0; n < 8; ++n) {
        uint8_t c = static_cast<uint8_t>(16 * n);
        EXPECT_EQ(entry(192 + n), (Rgb{c, c, c})) << "entry " << 192 + n;
    }
}

TEST_F(PaletteTest, ConvertWritesBlueGreenRedPerPixel) {
    struct Case {
        const char* name;
        bool colour;
        uint8_t code;
        Rgb bgr;
    };
    put_word(0x8282, 0x0A50);
    const Case cases[] = {
        {"colour: plane-1 code 65", true, 65, {160, 80, 0}},
        {"monochrome: plane-1 palette 0 pixel 3", false, 0x43, {192, 192, 192}},
        {"monochrome: plane-2 palette 1 pixel 3", false, 0x87, {192, 192, 192}},
        {"colour: fixed grey 0xCB", true, 0xCB, {240, 240, 240}},
        {"monochrome: fixed grey 0xCB", false, 0xCB, {240, 240, 240}},
    };
    for (const Case& c : cases) {
        settings.colour_mode = c.colour ? 1 : 0;
        std::memset(line_screen, c.code, frame_buffer_size);
        frame_buffers_written();   // the test writes the picture itself
        convert_frame();
        EXPECT_EQ(frame_pixel(0, 0), c.bgr) << c.name;
        EXPECT_EQ(frame_pixel(159, 151), c.bgr) << c.name;
    }
}

// Every shown pixel comes from its own line_screen byte (row pitch 256), and
// columns 160-255 and rows 152-255 never reach the picture.
TEST_F(PaletteTest, ConvertReadsTheVisibleAreaRowByRow) {
    for (unsigned n = 0; n < 192; ++n) put_word(palette_memory + 2 * n, static_cast<uint16_t>(n));
    std::memset(line_screen, 0, frame_buffer_size);
    for (unsigned y = 0; y < screen_height; ++y)
        for (unsigned x = 0; x < screen_width; ++x) line_screen[y * line_pitch + x] = static_cast<uint8_t>(1 + (x * 7 + y * 13) % 191);
    frame_buffers_written();
    convert_frame();
    for (unsigned y = 0; y < screen_height; ++y) {
        for (unsigned x = 0; x < screen_width; ++x) {
            Rgb rgb = entry(line_screen[y * line_pitch + x]);
            ASSERT_EQ(frame_pixel(x, y), (Rgb{rgb[2], rgb[1], rgb[0]})) << "pixel " << x << "," << y;
            ASSERT_NE(rgb, (Rgb{0, 0, 0})) << "pixel " << x << "," << y;
        }
    }
}

TEST_F(PaletteTest, PaletteChangesApplyAtTheNextConversion) {
    std::memset(line_screen, 1, frame_buffer_size);
    frame_buffers_written();
    put_word(0x8202, 0x000F);
    convert_frame();
    EXPECT_EQ(frame_pixel(5, 5), (Rgb{0, 0, 240}));
    put_word(0x8202, 0x0F00);
    EXPECT_EQ(frame_pixel(5, 5), (Rgb{0, 0, 240}));
    convert_frame();
    EXPECT_EQ(frame_pixel(5, 5), (Rgb{240, 0, 0}));
}

// A conversion after a change of anything the table comes from (the mode,
// the negative bit, a palette word) or of the table itself shows the
// colour a first build gives, in the table and in the picture.
TEST_F(PaletteTest, ConversionAfterAChangeOfWhatTheTableComesFrom) {
    struct Case {
        const char* name;
        void (*change)();
        uint8_t code;
        Rgb rgb;
    };
    const Case cases[] = {
        {"nothing", [] {}, 65, {0, 80, 160}},
        {"monochrome", [] { settings.colour_mode = 0; }, 65, {64, 64, 64}},
        {"negative", [] { low_memory[window_colour_register] = negative_bit; }, 65, {255, 175, 95}},
        {"palette word", [] { put_word(0x8282, 0x0123); }, 65, {48, 32, 16}},
        {"background word", [] { put_word(0x83E0, 0x0456); }, 192, {96, 80, 64}},
        {"the table entry", [] { rgb_palette[3 * 65 + 1] = 7; }, 65, {0, 80, 160}},
    };
    for (const Case& c : cases) {
        settings.colour_mode = 1;
        low_memory[window_colour_register] = 0;
        put_word(0x8282, 0x0A50);
        put_word(0x83E0, 0x0321);
        std::memset(line_screen, c.code, frame_buffer_size);
        frame_buffers_written();
        convert_frame();
        c.change();
        convert_frame();
        EXPECT_EQ(entry(c.code), c.rgb) << c.name;
        EXPECT_EQ(frame_pixel(7, 7), (Rgb{c.rgb[2], c.rgb[1], c.rgb[0]})) << c.name;
    }
}

// A conversion after a partial change of codes: every pixel matches its
// code, also those of unchanged rows next to changed ones and after an
// earlier conversion of other codes.
TEST_F(PaletteTest, ConversionAfterPartialChangesMatchesEveryCode) {
    for (unsigned n = 0; n < 192; ++n) put_word(palette_memory + 2 * n, static_cast<uint16_t>(0x111 * (n % 15 + 1)));
    std::memset(line_screen, 3, frame_buffer_size);
    frame_buffers_written();
    convert_frame();
    struct Case {
        const char* name;
        unsigned x, y;
        uint8_t code;
    };
    const Case cases[] = {
        {"last pixel of a row above an unchanged row", 159, 10, 7},
        {"first pixel of a row below an unchanged row", 0, 21, 9},
        {"last pixel of the picture", 159, 151, 11},
        {"last pixel of a group of 16 inside a row", 47, 30, 13},
        {"first pixel of a group of 16 inside a row", 48, 40, 5},
        {"a group of 16 near the left end", 20, 50, 6},
        {"and one near the right end of the same row", 130, 50, 8},
    };
    // Only the rows written are marked so, and only they may be converted again.
    for (const Case& c : cases) {
        line_screen[c.y * line_pitch + c.x] = c.code;
        row_written(c.y);
    }
    convert_frame();
    for (unsigned y = 0; y < screen_height; ++y) {
        for (unsigned x = 0; x < screen_width; ++x) {
            Rgb rgb = entry(line_screen[y * line_pitch + x]);
            ASSERT_EQ(frame_pixel(x, y), (Rgb{rgb[2], rgb[1], rgb[0]})) << "pixel " << x << "," << y;
        }
    }
}

}  // namespace
