// Micro-DMA: the control registers through LDC both ways, one element per
// request in each address mode, the end of a transfer, and HBlank-driven
// transfers into the scroll registers.
#include <gtest/gtest.h>

#include "hardware/dma.h"
#include "tests/hardware/full_machine.h"
#include "video/video.h"

using namespace asm900;

namespace {

class DmaTest : public FullMachineTest {};

Bytes ldc_to(R32 r, uint8_t code) { return reg_op(r, {0x2E, code}); }
Bytes ldc_to(R16 r, uint8_t code) { return reg_op(r, {0x2E, code}); }
Bytes ldc_to(R8 r, uint8_t code) { return reg_op(r, {0x2E, code}); }
Bytes ldc_from(R32 r, uint8_t code) { return reg_op(r, {0x2F, code}); }
Bytes ldc_from(R16 r, uint8_t code) { return reg_op(r, {0x2F, code}); }
Bytes ldc_from(R8 r, uint8_t code) { return reg_op(r, {0x2F, code}); }

// Every channel register written with LDC cr,r and read back with LDC r,cr
// into another register; the value lands in the named channel's register.
TEST_F(DmaTest, ControlRegistersRoundTrip) {
    for (unsigned n = 0; n < dma_channel_count; ++n) {
        SCOPED_TRACE(n);
        uint8_t s = static_cast<uint8_t>(4 * n);
        uint32_t source = 0x123456 + n;
        uint32_t destination = 0xABCDEF - n;
        uint16_t count = static_cast<uint16_t>(0x1234 * (n + 1));
        uint8_t mode = static_cast<uint8_t>(0x09 + n);
        Program p;
        p << ld(XWA, source) << ldc_to(XWA, s) << ldc_from(XDE, s);
        p << ld(XBC, destination) << ldc_to(XBC, uint8_t(0x10 + s)) << ldc_from(XHL, uint8_t(0x10 + s));
        p << ld(IX, count) << ldc_to(IX, uint8_t(0x20 + s)) << ldc_from(IY, uint8_t(0x20 + s));
        p << ld(A, mode) << ldc_to(A, uint8_t(0x22 + s)) << ldc_from(B, uint8_t(0x22 + s));
        start(p);
        step(12);
        ASSERT_EQ(status(), "");
        const DmaChannel& c = full_hardware.dma.channels[n];
        EXPECT_EQ(c.source, source);
        EXPECT_EQ(c.destination, destination);
        EXPECT_EQ(c.count, count);
        EXPECT_EQ(c.mode, mode);
        EXPECT_EQ(cpu.xde[0], source);
        EXPECT_EQ(cpu.xhl[0], destination);
        EXPECT_EQ(cpu.xiy & 0xFFFF, count);
        EXPECT_EQ((cpu.xbc[0] >> 8) & 0xFF, mode);
    }
}

TEST_F(DmaTest, CodesThatNameNoRegisterOrTheWrongSize) {
    start(Program());
    write_control_register(0x02, 0x11223344, 4);   // not a register
    write_control_register(0x00, 0x55, 1);          // DMAS0 by a byte
    write_control_register(0x22, 0x1234, 2);        // DMAM0 by a word
    for (const DmaChannel& c : full_hardware.dma.channels) {
        EXPECT_EQ(c.source, 0u);
        EXPECT_EQ(c.mode, 0u);
    }
    EXPECT_EQ(read_control_register(0x30, 4), 0u);
    write_control_register(control_intnest, 3, 2);
    EXPECT_EQ(read_control_register(control_intnest, 2), 3u);
}

TEST_F(DmaTest, OneElementPerRequestInEachMode) {
    struct Case {
        const char* name;
        uint8_t mode;
        int32_t source_step;
        int32_t destination_step;
        unsigned size;
    } cases[] = {
        {"destination up, bytes", 0x00, 0, 1, 1},      {"destination down, words", 0x05, 0, -2, 2},
        {"source up, words", 0x09, 2, 0, 2},           {"source down, longs", 0x0E, -4, 0, 4},
        {"both up, bytes", 0x10, 1, 1, 1},             {"both down, words", 0x15, -2, -2, 2},
        {"both fixed, longs", 0x1A, 0, 0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start(Program());
        for (uint32_t i = 0; i < 64; ++i) low_memory[0x4000 + i] = static_cast<uint8_t>(0xA0 + i);
        write_control_register(0x04, 0x4020, 4);   // channel 1
        write_control_register(0x14, 0x4820, 4);
        write_control_register(0x24, 3, 2);
        write_control_register(0x26, c.mode, 1);
        low_memory[dma_start_vector_first + 1] = 0x12;   // timer 2
        EXPECT_FALSE(start_micro_dma(0x13)) << "another source";
        for (unsigned k = 0; k < 2; ++k) {
            uint32_t from = 0x4020 + c.source_step * int32_t(k);
            uint32_t to = 0x4820 + c.destination_step * int32_t(k);
            ASSERT_TRUE(start_micro_dma(0x12));
            for (unsigned b = 0; b < c.size; ++b) EXPECT_EQ(low_memory[to + b], low_memory[from + b]) << k;
        }
        const DmaChannel& ch = full_hardware.dma.channels[1];
        EXPECT_EQ(ch.source, uint32_t(0x4020 + 2 * c.source_step));
        EXPECT_EQ(ch.destination, uint32_t(0x4820 + 2 * c.destination_step));
        EXPECT_EQ(ch.count, 1);
    }
}

TEST_F(DmaTest, CounterModeCountsRequests) {
    start(Program());
    write_control_register(0x00, 0x100, 4);
    write_control_register(0x20, 5, 2);
    write_control_register(0x22, 0x1C, 1);
    low_memory[dma_start_vector_first] = 0x10;
    for (int k = 0; k < 3; ++k) ASSERT_TRUE(start_micro_dma(0x10));
    EXPECT_EQ(full_hardware.dma.channels[0].source, 0x103u);
    EXPECT_EQ(full_hardware.dma.channels[0].count, 2);
}

// The request that takes the count to 0 ends the transfer: end interrupt,
// start vector cleared, and the source's next request reaches the
// processor as an interrupt again.
TEST_F(DmaTest, TheLastElementRaisesTheEndInterrupt) {
    start(Program());
    low_memory[0x8000] = 0;
    write_control_register(0x2C, 2, 2);   // channel 3
    write_control_register(0x1C, 0x4800, 4);
    write_control_register(0x0C, 0x4000, 4);
    write_control_register(0x2E, 0x08, 1);
    low_memory[dma_start_vector_first + 3] = 0x10;
    set_interrupt_level(int_timer0, 3, false);
    cpu.iff = 0;
    raise_interrupt(int_timer0);
    EXPECT_FALSE(service_interrupts()) << "a transfer, not an interrupt";
    EXPECT_FALSE(interrupt_pending(int_dma_end3));
    raise_interrupt(int_timer0);
    service_interrupts();
    EXPECT_TRUE(interrupt_pending(int_dma_end3));
    EXPECT_EQ(low_memory[dma_start_vector_first + 3], 0);
    set_interrupt_level(int_dma_end3, 0, true);
    raise_interrupt(int_timer0);
    EXPECT_TRUE(service_interrupts());
    EXPECT_EQ(cpu.pc, return_stub);
}

TEST_F(DmaTest, NoTransferWhileTheMaskIsSeven) {
    start(Program());
    write_control_register(0x20, 4, 2);
    low_memory[dma_start_vector_first] = 0x10;
    cpu.iff = 7;
    raise_interrupt(int_timer0);
    service_interrupts();
    EXPECT_EQ(full_hardware.dma.channels[0].count, 4);
    cpu.iff = 6;
    service_interrupts();
    EXPECT_EQ(full_hardware.dma.channels[0].count, 3);
}

// The raster recipe: timer 0 on the HBlank pulses with TREG0 = 1, channel
// 0 started by it, one byte a pulse from a 152-entry table into plane 1's
// X scroll, re-armed in the vertical blank after clearing the request the
// last pulse line latched (timer 0 keeps counting). Plane 1 shows one red column
// at map x 0, so line y shows it at x = -scroll(y) mod 256.
TEST_F(DmaTest, HBlankTransfersScrollEachLine) {
    constexpr uint32_t table = 0x4000;
    Program arm(handler_area);
    arm << ld(XWA, table) << ldc_to(XWA, 0x00) << ld(XWA, plane1_scroll_x_register) << ldc_to(XWA, 0x10)
        << ld(WA, 152) << ldc_to(WA, 0x20) << ld(A, 0x08) << ldc_to(A, 0x22) << ld_n(0x73, 0x00)
        << ld_n(0x7C, 0x10) << reti();
    Program p;
    p << ld_n(0x22, 1) << ld_n(0x24, 0x00) << ld_n(0x20, 0x01) << ei(0) << jr(Cond::T, -2);
    start(p);
    handler(0x6FCC, arm);
    for (unsigned y = 0; y < 152; ++y) low_memory[table + y] = static_cast<uint8_t>(256 - (y * 7) % 150);
    // Tile 1: the leftmost pixel of every row in colour 1; map column 0 of
    // plane 1 is tile 1; palette 0 colour 1 of plane 1 is red.
    for (unsigned row = 0; row < 8; ++row) {
        low_memory[tile_memory + 16 + 2 * row] = 0x00;
        low_memory[tile_memory + 16 + 2 * row + 1] = 0x40;
    }
    for (unsigned r = 0; r < 32; ++r) low_memory[plane1_map + 64 * r] = 1;
    low_memory[palette_memory + 0x80 + 2] = 0x0F;
    frames(3);
    for (unsigned y = 0; y < 152; ++y) {
        unsigned expected = (y * 7) % 150;
        const uint8_t* row = rgb_frame + 3 * 160 * y;
        unsigned red = 0;
        unsigned at = 999;
        for (unsigned x = 0; x < 160; ++x)
            if (row[3 * x + 2] == 0xF0 && row[3 * x] == 0) {
                ++red;
                at = x;
            }
        ASSERT_EQ(red, 1u) << "line " << y;
        EXPECT_EQ(at, expected) << "line " << y;
    }
}

}  // namespace
