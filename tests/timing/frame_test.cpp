// The frame driver on programs of NOPs (the zero bytes of an empty
// cartridge) and of stores: where a call ends for each frame-skip value,
// the vertical-blank delivery, the 0x00BC clear, the line-0 priority clear,
// the two watcher hooks, and the tick bound of a pass that never gets to
// line 151.
#include <gtest/gtest.h>

#include <cstring>

#include "bios/bios.h"
#include "tests/support/asm_destination.h"
#include "tests/support/asm_endless.h"
#include "tests/support/asm_first_byte.h"
#include "tests/support/machine.h"
#include "timing/timing.h"
#include "video/video.h"

namespace {

using namespace asm900;

constexpr uint32_t start = 0x200040;
// With the clock at tick 0 and the raster at line 0, the first instruction
// end at line 151 is that of instruction 151 * 16.
constexpr uint32_t first_vblank_end = vblank_line * ticks_per_line;
constexpr uint32_t frame_ticks = ticks_per_line * lines_per_frame;

class FrameTest : public MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        before_instruction_hook = nullptr;
        after_step_hook = nullptr;
    }
    void TearDown() override {
        before_instruction_hook = nullptr;
        after_step_hook = nullptr;
        MachineTest::TearDown();
    }
    void load_nops() {
        load(Program{start});
        tick_counter = 0;
    }
    uint32_t read32(uint32_t a) const {
        return low_memory[a] | low_memory[a + 1] << 8 | low_memory[a + 2] << 16 | uint32_t{low_memory[a + 3]} << 24;
    }
    uint16_t read16(uint32_t a) const { return static_cast<uint16_t>(low_memory[a] | low_memory[a + 1] << 8); }
    void set_vbl_vector(uint32_t v) {
        low_memory[vbl_vector_address] = static_cast<uint8_t>(v);
        low_memory[vbl_vector_address + 1] = static_cast<uint8_t>(v >> 8);
        low_memory[vbl_vector_address + 2] = static_cast<uint8_t>(v >> 16);
    }
};

TEST_F(FrameTest, FrameSkipSetsTheLineEndsPerCall) {
    struct Case {
        const char* name;
        int32_t frame_skip;
        uint32_t first_call_ticks;   // from tick 0, raster 0
        uint32_t second_call_ticks;
    };
    const Case cases[] = {
        // A call that starts at line 151 ends at its first instruction.
        {"frame skip 1: the first line-151 end", 1, first_vblank_end, 1},
        {"frame skip 0 counts as one", 0, first_vblank_end, 1},
        {"negative frame skip counts as one", -4, first_vblank_end, 1},
        {"frame skip 2: two line-151 ends", 2, first_vblank_end + 1, 2},
        {"frame skip 5: all 16 ends of one line 151", 5, first_vblank_end + 15, frame_ticks},
        {"frame skip 6: two frames", 6, first_vblank_end + frame_ticks + 15, 2 * frame_ticks},
        {"frame skip 7: four frames", 7, first_vblank_end + 3 * frame_ticks + 15, 4 * frame_ticks},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        load_nops();
        settings.frame_skip = c.frame_skip;
        uint32_t frames = frame_counter;
        run_frame();
        EXPECT_EQ(tick_counter, c.first_call_ticks);
        EXPECT_EQ(low_memory[raster_register], vblank_line);
        EXPECT_EQ(frame_counter, frames + 1);
        run_frame();
        EXPECT_EQ(tick_counter - c.first_call_ticks, c.second_call_ticks);
        EXPECT_EQ(low_memory[raster_register], vblank_line);
        EXPECT_EQ(frame_counter, frames + 2);
        EXPECT_EQ(cpu.pc, start + tick_counter) << "one NOP per tick";
    }
}

TEST_F(FrameTest, StartUpFrameSkipRunsTwoFramesPerCall) {
    load_nops();
    ASSERT_EQ(settings.frame_skip, 6);
    run_frame();
    uint32_t ticks = tick_counter;
    uint32_t frames = frame_counter;
    run_frame();
    run_frame();
    EXPECT_EQ(frame_counter, frames + 2);
    EXPECT_EQ(tick_counter - ticks, 4 * frame_ticks);   // 12,672 ticks
}

TEST_F(FrameTest, ClosedGatePushesNothing) {
    load_nops();
    settings.frame_skip = 1;
    set_vbl_vector(0x201000);
    uint8_t stack_before[16];
    std::memcpy(stack_before, low_memory + 0x6C00 - 16, 16);
    run_frame();
    EXPECT_EQ(cpu.xsp, 0x6C00u);
    EXPECT_EQ(cpu.pc, start + first_vblank_end);
    EXPECT_EQ(std::memcmp(stack_before, low_memory + 0x6C00 - 16, 16), 0);
}

TEST_F(FrameTest, DeliveryPushesSrThenPcAndJumpsToTheHandler) {
    load_nops();
    settings.frame_skip = 1;
    set_vbl_vector(0x201000);
    cpu.interrupts_enabled = true;
    cpu.sr = 0x08C5;   // mask 0, bank 0, some flags
    cpu.iff = 0;
    run_frame();
    EXPECT_EQ(cpu.xsp, 0x6C00u - 6);
    EXPECT_EQ(read32(cpu.xsp), start + first_vblank_end) << "return address: the next instruction";
    EXPECT_EQ(read16(cpu.xsp + 4), 0x08C5) << "SR above the return address";
    EXPECT_EQ(cpu.pc, 0x201000u);
    EXPECT_FALSE(cpu.interrupts_enabled);
    EXPECT_EQ(cpu.sr, 0x08C5) << "delivery leaves SR alone";
}

TEST_F(FrameTest, DeliveryIsOncePerFrameWhileTheGateStaysClosed) {
    load_nops();
    settings.frame_skip = 6;
    set_vbl_vector(0x300000);
    cpu.interrupts_enabled = true;
    run_frame();
    // Delivered at the first line-151 end only; the NOPs of the handler area
    // then run on through the second frame.
    EXPECT_EQ(cpu.xsp, 0x6C00u - 6);
    EXPECT_EQ(read32(cpu.xsp), start + first_vblank_end);
    EXPECT_EQ(cpu.pc, 0x300000u + frame_ticks + 15);
}

TEST_F(FrameTest, DeliveryToTheBiosEntryCarriesOutTheService) {
    load_nops();
    settings.frame_skip = 1;
    set_vbl_vector(bios_entry);
    cpu.xwa[3] = 0x1400;   // RW3: the font service
    cpu.interrupts_enabled = true;
    run_frame();
    EXPECT_EQ(std::memcmp(low_memory + character_ram, system_font, system_font_size), 0);
    EXPECT_EQ(cpu.pc, bios_entry);
}

// The store writes 0x5A to 0x00BC; the hook, after every step, must find 0.
TEST_F(FrameTest, IoByteBCReadsZeroAfterEveryInstruction) {
    Program p{start};
    for (unsigned i = 0; i < first_vblank_end + 16; ++i) p << st_imm8(abs8(0xBC), 0x5A);
    load(p);
    step();
    ASSERT_EQ(low_memory[cleared_io_byte], 0x5A) << "the store itself works";

    load(p);
    tick_counter = 0;
    settings.frame_skip = 1;
    static unsigned steps, nonzero;
    steps = nonzero = 0;
    after_step_hook = [] {
        ++steps;
        if (low_memory[cleared_io_byte] != 0) ++nonzero;
    };
    run_frame();
    EXPECT_EQ(steps, first_vblank_end);
    EXPECT_EQ(nonzero, 0u);
}

TEST_F(FrameTest, PriorityBufferIsClearedWhileTheRasterIsAtLineZero) {
    struct Case {
        const char* name;
        uint8_t raster;      // at the start, with the clock one tick before an advance
        bool cleared;
    };
    const Case cases[] = {
        {"a call that passes line 0", 197, true},
        {"a call from line 10 to 151", 10, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        load_nops();
        settings.frame_skip = 1;
        low_memory[raster_register] = c.raster;
        tick_counter = ticks_per_line - 1;
        std::memset(priority_buffer, 0x77, frame_buffer_size);
        frame_buffers_written();   // a writer outside the video code tells the line cache
        run_frame();
        // Line 200 is never rendered; lines up to 150 were drawn over again.
        EXPECT_EQ(priority_buffer[256 * 200 + 3], c.cleared ? 0 : 0x77);
        EXPECT_EQ(priority_buffer[256 * 151 + 3], c.cleared ? 0 : 0x77) << "line 151 not drawn yet";
        EXPECT_EQ(priority_buffer[256 * 150 + 3], priority_background);
    }
}

// The hooks run once per instruction: before it, and after the whole step,
// when the delivery has already moved PC to the handler.
TEST_F(FrameTest, WatcherHooksBracketEveryStep) {
    load_nops();
    settings.frame_skip = 1;
    set_vbl_vector(0x201000);
    cpu.interrupts_enabled = true;
    static unsigned before, after;
    static uint32_t last_pc_after;
    before = after = 0;
    before_instruction_hook = [] { ++before; };
    after_step_hook = [] {
        ++after;
        last_pc_after = cpu.pc;
    };
    run_frame();
    EXPECT_EQ(before, first_vblank_end);
    EXPECT_EQ(after, first_vblank_end);
    EXPECT_EQ(last_pc_after, 0x201000u);
}

// A program that opens the gate with EI 0 and runs on through NOPs, and a
// handler at 0x300000 that counts its entries at 0x6000 and returns with
// RETI. RETI restores the SR pushed at delivery (mask 0), so the gate
// reopens: a handler that returns while the raster still shows 151 is
// entered again at once.
TEST_F(FrameTest, RetiReopensTheGateForTheNextDelivery) {
    struct Case {
        const char* name;
        bool open_gate;
        unsigned handler_nops;
        uint8_t entries;    // after one call of two frames
        uint32_t xsp;
    };
    const Case cases[] = {
        // Deliveries at line-151 ends 0, 2, ..., 14 of each of the two frames.
        {"a short handler is entered again within line 151", true, 0, 16, 0x6C00 - 6},
        {"a handler longer than the line is entered once per frame", true, 20, 2, 0x6C00 - 6},
        {"without EI 0 there is no delivery", false, 0, 0, 0x6C00},
    };
    constexpr uint32_t handler = 0x300000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Program p{start};
        p << (c.open_gate ? ei(0) : nop());
        load(p);
        Program h{handler};
        h << mem_op(Group::byte_source, abs16(0x6000), {0x61});   // INC 1,(0x6000)
        for (unsigned i = 0; i < c.handler_nops; ++i) h << nop();
        h << reti();
        std::memcpy(cart_rom + (handler - cart_low_start), h.bytes.data(), h.bytes.size());
        tick_counter = 0;
        set_vbl_vector(handler);
        run_frame();
        EXPECT_EQ(status(), "");
        EXPECT_EQ(low_memory[0x6000], c.entries);
        EXPECT_EQ(cpu.xsp, c.xsp);
        if (c.entries != 0) {
            EXPECT_LT(cpu.pc, h.here()) << "the call ends inside the handler";
            EXPECT_LT(read32(cpu.xsp), start + 2 * frame_ticks) << "return address in the main program";
        }
    }
}

// A program that keeps the raster away from 151, and one whose instruction
// ends all miss that line, end their pass after four frames per line-151
// end the pass needs (128 frames with frame skip 6); a program that ends an
// instruction on line 151 once per frame needs 32 frames and is not cut.
TEST_F(FrameTest, PassEndsOnItsTickBoundWhenLine151NeverComes) {
    constexpr uint32_t bound = 4 * 32 * frame_ticks;
    struct Case {
        const char* name;
        Program program;
        uint8_t start_line;   // moves the program's instruction ends against the lines
        PassEnd end;
        uint32_t first_call_ticks;
        unsigned line151_ends;
    };
    const Case cases[] = {
        {"the raster register rewritten", raster_rewrite_loop(), 0, PassEnd::tick_bound, bound, 0},
        {"a copy that lasts one frame", frame_long_copy_loop(), 0, PassEnd::tick_bound, bound, 0},
        // The copy ends at elapsed tick 3,167 of each frame, the jump after
        // it on the next line.
        {"the same copy with one end a frame on line 151", frame_long_copy_loop(), 152, PassEnd::vertical_blank,
         3167 + 31 * frame_ticks, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        load(c.program);
        tick_counter = 0;
        low_memory[raster_register] = c.start_line;
        static unsigned line151_ends;
        line151_ends = 0;
        after_step_hook = [] {
            if (low_memory[raster_register] == vblank_line) ++line151_ends;
        };
        ASSERT_EQ(settings.frame_skip, 6);
        uint32_t frames = frame_counter;
        EXPECT_EQ(run_frame(), c.end);
        EXPECT_EQ(tick_counter, c.first_call_ticks);
        EXPECT_EQ(line151_ends, c.line151_ends);
        EXPECT_EQ(frame_counter, frames + 1);
        EXPECT_EQ(status(), "");
        EXPECT_EQ(run_frame(), c.end) << "and so on, pass after pass";
    }
}

}  // namespace
