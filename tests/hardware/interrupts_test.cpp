// The interrupt controller: levels against the mask, acceptance order, the
// entry sequence and RETI, requests that wait, the enable registers' write
// rule and the BIOS level call.
#include <gtest/gtest.h>

#include "hardware/interrupts.h"
#include "tests/hardware/full_machine.h"
#include "video/video.h"

using namespace asm900;

namespace {

constexpr uint32_t counter = 0x4F00;
constexpr uint32_t go_flag = 0x4F10;

class InterruptTest : public FullMachineTest {
protected:
    void SetUp() override {
        FullMachineTest::SetUp();
        start(Program());
        low_memory[0x8000] = 0;   // no video interrupts in these cases
        // A distinct handler address for each source.
        for (unsigned s = 0; s < interrupt_source_count; ++s)
            set_vector(interrupt_sources[s].ram_vector, handler_area + 0x10 * s);
    }
    InterruptSource entered() const {
        for (unsigned s = 0; s < interrupt_source_count; ++s)
            if (cpu.pc == handler_area + 0x10 * s) return static_cast<InterruptSource>(s);
        return interrupt_source_count;
    }
    void mask(unsigned iff) {
        cpu.iff = static_cast<uint8_t>(iff);
        cpu.sr = static_cast<uint16_t>((cpu.sr & 0x8FFF) | iff << 12);
    }
};

TEST_F(InterruptTest, AcceptanceByLevelMaskAndVector) {
    struct Request {
        InterruptSource source;
        uint8_t level;
    };
    struct Case {
        const char* name;
        std::vector<Request> requests;
        unsigned iff;
        InterruptSource expected;   // interrupt_source_count: none
    } cases[] = {
        {"a level equal to the mask is accepted", {{int_timer0, 3}}, 3, int_timer0},
        {"a level below the mask waits", {{int_timer0, 3}}, 4, interrupt_source_count},
        {"level 0 never reaches the processor", {{int_timer0, 0}}, 0, interrupt_source_count},
        {"level 7 never reaches the processor", {{int_timer0, 7}}, 0, interrupt_source_count},
        {"the higher level wins", {{int_timer0, 2}, {int_timer3, 5}}, 0, int_timer3},
        {"on a tie the smaller vector wins", {{int_timer3, 4}, {int_timer1, 4}}, 0, int_timer1},
        {"only the one the mask allows", {{int_timer2, 5}, {int_z80, 2}}, 3, int_timer2},
        {"DMA end and RTC by level", {{int_dma_end2, 6}, {int_rtc_alarm, 1}}, 1, int_dma_end2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_interrupts();
        set_interrupt_level(int_vblank, 0, true);
        cpu.pc = 0x200040;
        cpu.xsp = 0x6000;
        mask(c.iff);
        uint16_t sr_before = cpu.sr;
        for (const Request& r : c.requests) {
            set_interrupt_level(r.source, r.level, false);
            raise_interrupt(r.source);
        }
        bool taken = service_interrupts();
        EXPECT_EQ(taken, c.expected != interrupt_source_count);
        if (!taken) {
            for (const Request& r : c.requests) EXPECT_TRUE(interrupt_pending(r.source)) << "requests wait";
            continue;
        }
        EXPECT_EQ(entered(), c.expected);
        EXPECT_FALSE(interrupt_pending(c.expected)) << "the accepted request is cleared";
        uint8_t level = full_hardware.interrupts.level[c.expected];
        EXPECT_EQ(cpu.iff, level + 1);
        EXPECT_EQ((cpu.sr >> 12) & 7, level + 1u);
        // The frame RETI takes apart: PC on top, SR above it.
        EXPECT_EQ(cpu.xsp, 0x6000u - 6);
        EXPECT_EQ(mem_read32(cpu.xsp), 0x200040u);
        EXPECT_EQ(mem_read16(cpu.xsp + 4), sr_before);
        EXPECT_EQ(full_hardware.interrupts.nest, 1u);
    }
}

// The enable registers: level bits taken, a 0 in a request bit clears the
// request, a 1 leaves it; reads show both nibbles.
TEST_F(InterruptTest, EnableRegisterWritesAndReads) {
    reset_interrupts();
    raise_interrupt(int_timer0);
    raise_interrupt(int_timer1);
    EXPECT_EQ(mem_read8(0x73), 0x88);
    mem_write8(0x73, 0x0B);   // timer 0: level 3, request kept; timer 1: level 0, request cleared
    EXPECT_TRUE(interrupt_pending(int_timer0));
    EXPECT_FALSE(interrupt_pending(int_timer1));
    EXPECT_EQ(mem_read8(0x73), 0x0B);
    mem_write8(0x73, 0x53);
    EXPECT_FALSE(interrupt_pending(int_timer0));
    EXPECT_EQ(full_hardware.interrupts.level[int_timer1], 5);
    EXPECT_EQ(mem_read8(0x73), 0x53);
    raise_interrupt(int_timer3);
    EXPECT_EQ(mem_read8(0x74), 0x80);
}

// A level-3 timer interrupt waits under EI 4 and comes after EI 3; the
// program switches its mask when the test sets a flag.
TEST_F(InterruptTest, ARequestWaitsForTheMaskThenFires) {
    Program p;
    p << ld_n(0x22, 1) << ld_n(0x24, 0x00) << ld_n(0x73, 0x03) << ld_n(0x20, 0x01) << ei(4);
    uint32_t wait = p.here();
    p << alu_imm(Alu::cp, abs16(go_flag), 0) << jr(Cond::Z, static_cast<int8_t>(wait - (p.here() + 2))) << ei(3)
      << jr(Cond::T, -2);
    start(p);
    low_memory[0x8000] = 0x40;
    Program h(handler_area);
    h << inc(1, abs16(counter)) << reti();
    handler(0x6FD4, h);
    frames(2);
    EXPECT_EQ(low_memory[counter], 0);
    EXPECT_TRUE(interrupt_pending(int_timer0));
    EXPECT_EQ(mem_read8(0x73), 0x0B);
    low_memory[go_flag] = 1;
    frames(1);
    EXPECT_GT(low_memory[counter], 100) << "every pulse line once the mask allows it";
    EXPECT_EQ(cpu.iff, 3) << "RETI gave the mask back";
    EXPECT_EQ(full_hardware.interrupts.nest, 0u);
}

// The BIOS level call through SWI 1: RB3 = level, RC3 = source number;
// bit 7 of RB3 also clears a waiting request.
TEST_F(InterruptTest, BiosLevelCall) {
    struct Case {
        uint8_t source_number;
        InterruptSource source;
        uint8_t level;
        bool clears;
    } cases[] = {
        {0, int_rtc_alarm, 3, false}, {1, int_z80, 4, false},   {2, int_timer0, 3, false},
        {5, int_timer3, 5, true},     {6, int_dma_end0, 1, false}, {9, int_dma_end3, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source_number);
        Program p;
        p << ldf(3) << ld(B, static_cast<uint8_t>(c.level | (c.clears ? 0x80 : 0))) << ld(C, c.source_number)
          << ld(W, 4) << swi(1) << ldf(0) << jr(Cond::T, -2);
        start(p);
        raise_interrupt(c.source);
        step(6);
        EXPECT_EQ(full_hardware.interrupts.level[c.source], c.level);
        EXPECT_EQ(interrupt_pending(c.source), !c.clears);
        const InterruptSourceInfo& info = interrupt_sources[c.source];
        EXPECT_EQ((low_memory[info.enable_register] >> info.nibble_shift) & 7, c.level);
    }
}

// The vertical blank comes once a frame, after the window's last line
// (line 151 for the whole screen), at the system's level 4, and only while
// 0x8000 allows it.
TEST_F(InterruptTest, VerticalBlankOncePerFrame) {
    Program p;
    p << ei(0) << jr(Cond::T, -2);
    start(p);
    Program h(handler_area);
    h << ld(A, abs16(raster_register)) << st(abs16(counter + 1), A) << inc(1, abs16(counter)) << reti();
    handler(0x6FCC, h);
    frames(4);
    EXPECT_EQ(low_memory[counter], 3) << "the first frame ends where the blank begins";
    EXPECT_EQ(low_memory[counter + 1], 152);
    low_memory[window_bottom_register] = 100;
    frames(1);
    EXPECT_EQ(low_memory[counter], 5) << "the one raised at the end of the last call, then this frame's";
    EXPECT_EQ(low_memory[counter + 1], 100) << "a window ending above line 100";
    low_memory[window_top_register] = 30;
    low_memory[window_bottom_register] = 30;
    frames(1);
    EXPECT_EQ(low_memory[counter + 1], 31) << "an empty window: after its top line";
    EXPECT_EQ(low_memory[counter], 6);
    low_memory[0x8000] = 0x40;
    frames(2);
    EXPECT_EQ(low_memory[counter], 6) << "none while 0x8000 holds it back";
}

}  // namespace
