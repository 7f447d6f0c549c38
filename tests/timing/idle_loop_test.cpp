// The idle-loop skip of the plain pass against the watched pass, which runs
// every instruction: for waiting loops of each kind, for loops that must
// not be taken for idle ones, and for programs that change what an
// instruction end acts on (the raster line, the status text) between the
// ends the plain pass looks at, three passes in each leave the same clock,
// memory, registers, status text, priority buffer and picture, and the skip
// moves the clock exactly where the loop is a fixed point.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "bios/bios.h"
#include "cpu/cpu.h"
#include "tests/support/asm_destination.h"
#include "tests/support/asm_endless.h"
#include "tests/support/asm_first_byte.h"
#include "tests/support/asm_memory.h"
#include "tests/support/asm_registers.h"
#include "tests/support/machine.h"
#include "timing/idle_loop.h"
#include "timing/timing.h"
#include "video/video.h"

namespace {

using namespace asm900;

constexpr uint32_t handler = 0x201000;
constexpr uint16_t frame_count = 0x4100;   // the handler's counter

// What a pass leaves that anything could show.
struct Outcome {
    PassEnd end;
    uint32_t ticks;
    std::vector<uint8_t> ram;
    std::vector<uint8_t> registers;
    std::string status;
    std::vector<uint8_t> picture;
    std::vector<uint8_t> priorities;
    std::vector<uint32_t> decode;   // the fields a snapshot keeps

    bool operator==(const Outcome&) const = default;
};

// JR cc back to `target` from an instruction placed at p.here().
Bytes jr_to(const Program& p, Cond cc, uint32_t target) {
    return jr(cc, static_cast<int8_t>(target - (p.here() + 2)));
}

struct Case {
    const char* name;
    Program (*program)();
    int32_t frame_skip;
    bool skips;   // whether the plain pass moves the clock over repetitions
    // Off the start of a line, so that a pass's tick bound falls inside one.
    uint32_t start_tick = 11;
    uint8_t start_line = 0;
};

// A start from which the clock's 32-bit count wraps within the first pass.
constexpr uint32_t start_before_the_wrap = 11 - 2000u;

// EI 0, then waits for the handler's counter in an iteration of `length`
// instructions (NOPs before the CP (n),A / JR Z): the watch, which looks at
// 16 ends after the one it starts from, sees a whole iteration of 16 and
// none of 17.
template <int length>
Program waits_in_an_iteration_of() {
    Program p;
    p << ei(0);
    uint32_t again = p.here();
    p << ld(A, abs16(frame_count));
    uint32_t wait = p.here();
    for (int i = 0; i < length - 2; ++i) p << nop();
    p << cp(abs16(frame_count), A) << jr_to(p, Cond::Z, wait);
    p << inc(1, B) << jr_to(p, Cond::T, again);
    return p;
}

// The shortest such wait: CP (n),A / JR Z alone.
Program waits_for_the_handler() { return waits_in_an_iteration_of<2>(); }

// Waits as compiled code often does, over an iteration of a dozen
// instructions: the counter passes through stack slots before the compare.
Program waits_through_the_stack() {
    Program p;
    p << ei(0);
    uint32_t again = p.here();
    p << ld(A, abs16(frame_count)) << st(ind(XSP, 4), A);
    uint32_t wait = p.here();
    p << ld(A, abs16(frame_count)) << st(ind(XSP, 2), A) << ld(B, ind(XSP, 2)) << st(ind(XSP, 6), B)
      << ld(C, ind(XSP, 6)) << st(ind(XSP, 8), C) << ld(A, ind(XSP, 8)) << st(ind(XSP, 10), A)
      << ld(A, ind(XSP, 10)) << ld(B, ind(XSP, 4)) << cp(ind(XSP, 4), A) << jr_to(p, Cond::Z, wait);
    p << inc(1, D) << jr_to(p, Cond::T, again);
    return p;
}

// Waits for the raster to reach line 100, then to leave it.
Program waits_for_a_line() {
    Program p;
    uint32_t reach = p.here();
    p << ld(A, abs16(raster_register)) << cp_imm(A, 100) << jr_to(p, Cond::NZ, reach);
    uint32_t leave = p.here();
    p << ld(A, abs16(raster_register)) << cp_imm(A, 100) << jr_to(p, Cond::Z, leave);
    p << inc(1, B) << jr_to(p, Cond::T, reach);
    return p;
}

// Waits for the sound processor's line counter to show 0x80, then counts.
Program waits_for_the_sound_counter() {
    Program p;
    uint32_t wait = p.here();
    p << ld(A, abs16(sound_counter_a)) << cp_imm(A, 0x80) << jr_to(p, Cond::NZ, wait);
    p << inc(1, abs16(0x4200)) << jr_to(p, Cond::T, wait);
    return p;
}

// Keeps the raster away from line 151: the pass ends on its tick bound.
Program holds_the_raster_back() {
    Program p;
    uint32_t wait = p.here();
    p << ld(A, abs16(raster_register)) << cp_imm(A, 140) << jr_to(p, Cond::C, wait);
    p << st_imm8(abs16(raster_register), 0) << jr_to(p, Cond::T, wait);
    return p;
}

// Stores line 230, past the last one, into the raster on every iteration.
Program keeps_the_raster_past_the_last_line() {
    Program p;
    uint32_t wait = p.here();
    p << st_imm8(abs16(raster_register), 230) << jr_to(p, Cond::T, wait);
    return p;
}

// An instruction the core does not know: PC stays on it, the gate closes,
// and each end sets the same status text.
Program stops_on_an_unknown_instruction() {
    Program p;
    p << Bytes{0x01};
    return p;
}

// The reports that take their instruction back after a few bytes of it:
// an operation byte no group has, after a memory form's addressing bytes;
// a block transfer through a form that names no pointers. Each runs again
// at every instruction, with PC back on its first byte.
Program stops_on_an_unknown_operation_byte() {
    Program p;
    p << ld(XIX, 0x4000) << mem_op(Group::byte_source, ind(XIX, 2), {0x01});
    return p;
}

Program stops_on_a_wrong_block_transfer() {
    Program p;
    p << ld(XHL, 0x4000) << ldi(ind(XHL, 0));
    return p;
}

// JR T to itself with the gate closed: every end of line 151 counts.
Program jumps_to_itself() {
    Program p;
    p << jr_to(p, Cond::T, p.here());
    return p;
}

// Calls a subroutine that reads the handler's counter: the call stores the
// same return address on every iteration.
Program waits_in_a_subroutine() {
    Program p;
    p << ei(0);
    uint32_t wait = p.here();
    p << calr(2) << jr_to(p, Cond::T, wait);   // CALR to the LD after the JR
    p << ld(A, abs16(frame_count)) << ret();
    return p;
}

// Stores the same byte on every iteration.
Program stores_on_every_iteration() {
    Program p;
    uint32_t wait = p.here();
    p << st(abs16(0x4400), A) << jr_to(p, Cond::T, wait);
    return p;
}

// Counts in memory: every iteration changes a byte.
Program counts_in_memory() {
    Program p;
    uint32_t wait = p.here();
    p << inc(1, abs16(0x4400)) << jr_to(p, Cond::T, wait);
    return p;
}

// Polls the joypad, whose byte may change between two reads.
Program polls_the_joypad() {
    Program p;
    uint32_t wait = p.here();
    p << ld(A, abs16(joypad_address)) << jr_to(p, Cond::T, wait);
    return p;
}

// Counts in a register: no iteration ends with the registers it began with.
Program counts_in_a_register() {
    Program p;
    uint32_t wait = p.here();
    p << inc(1, C) << jr_to(p, Cond::T, wait);
    return p;
}

// Stores line 151 into the raster register away from the clock's advances:
// the store's own end is the pass's last.
Program stores_line_151() {
    Program p;
    uint32_t wait = p.here();
    p << inc(1, B) << inc(1, C) << st_imm8(abs16(raster_register), vblank_line) << jr_to(p, Cond::T, wait);
    return p;
}

// Reads from the gap between the cartridge halves in one instruction of
// five (a frame is not a multiple of five ticks): passes end on the fault,
// with its text, and after it, with none.
Program reads_from_the_gap() {
    Program p;
    uint32_t wait = p.here();
    p << ld(A, abs24(0x500000)) << inc(1, B) << inc(1, C) << inc(1, D) << jr_to(p, Cond::T, wait);
    return p;
}

// The same with a store into the gap.
Program writes_into_the_gap() {
    Program p;
    uint32_t wait = p.here();
    p << st(abs24(0x500000), A) << inc(1, B) << inc(1, C) << inc(1, D) << jr_to(p, Cond::T, wait);
    return p;
}

// A copy from the gap that lasts one frame, as frame_long_copy_loop's: the
// pass ends on its bound, and every read of the copy faults.
Program copies_from_the_gap_for_a_frame() {
    constexpr uint16_t elements = ticks_per_line * lines_per_frame - 5;
    Program p;
    uint32_t again = p.here();
    p << ld(XDE, 0x4000) << ld(XHL, 0x500000) << ld(BC, elements) << ldir(ind(XHL)) << jr_to(p, Cond::T, again);
    return p;
}

// Loads through (XIX+) and stores through (-XIY) in one instruction of
// five each: passes end on either, and on the others, which step nothing.
Program steps_through_memory() {
    Program p;
    p << ld(XIX, 0x4000) << ld(XIY, 0x6000);
    uint32_t again = p.here();
    p << ld(A, post_inc(code32(XIX), 1)) << inc(1, B) << st(pre_dec(code32(XIY), 2), A) << inc(1, C)
      << jr_to(p, Cond::T, again);
    return p;
}

// A load through (XIX+), then an (R+) form whose code byte names no
// register, which stops the program.
Program stops_on_a_stepped_form_without_a_register() {
    Program p;
    p << ld(XIX, 0x4000) << ld(A, post_inc(code32(XIX), 1))
      << mem_op(Group::byte_source, post_inc(Code32{0x40}, 1), {0x21});
    return p;
}

// Calls the BIOS's block copy from the cartridge with bank 3 set up for a
// page of zeros but for `value` at `address`'s offset, copied to the page of
// `address`, which the service writes around the bus; then loads the byte.
Program copies_a_byte_through_the_bios(uint32_t address, uint8_t value) {
    auto build = [address](uint32_t source) {
        Program p;
        p << ldf(3) << ld(W, 0x18) << ld(A, 0) << ld(BC, 1) << ld(XDE, source) << ld(XHL, address & ~0xFFu);
        uint32_t again = p.here();
        p << call24(bios_entry) << ld(B, abs16(static_cast<uint16_t>(address))) << inc(1, D)
          << jr_to(p, Cond::T, again);
        return p;
    };
    uint32_t page = build(0).here();
    Program p = build(page - cart_low_start);
    Bytes data(256, 0);
    data[address & 0xFF] = value;
    p << data;
    return p;
}

// The copy of line 151 into the raster register.
Program copies_line_151_through_the_bios() { return copies_a_byte_through_the_bios(raster_register, vblank_line); }

// The copy of a byte into the one cleared after every instruction.
Program copies_into_the_cleared_byte_through_the_bios() {
    return copies_a_byte_through_the_bios(cleared_io_byte, 0x5A);
}

// Stores into the byte cleared after every instruction, and loads it in the
// next instruction.
Program stores_into_the_cleared_byte() {
    Program p;
    uint32_t again = p.here();
    p << st_imm8(abs8(cleared_io_byte), 0x5A) << ld(B, abs8(cleared_io_byte)) << inc(1, C) << jr_to(p, Cond::T, again);
    return p;
}

// The same with a word store into it and the byte below.
Program stores_a_word_into_the_cleared_byte() {
    Program p;
    uint32_t again = p.here();
    p << st_imm16(abs8(cleared_io_byte - 1), 0x5A5A) << ld(B, abs8(cleared_io_byte)) << inc(1, C)
      << jr_to(p, Cond::T, again);
    return p;
}

// Waits for the handler's counter, storing the same byte into an I/O
// register on every iteration (as a watchdog is kept at bay).
Program waits_storing_into_the_io_page() {
    Program p;
    p << ei(0);
    uint32_t again = p.here();
    p << ld(A, abs16(frame_count));
    uint32_t wait = p.here();
    p << st_imm8(abs8(0x6F), 0x4E) << cp(abs16(frame_count), A) << jr_to(p, Cond::Z, wait);
    p << inc(1, B) << jr_to(p, Cond::T, again);
    return p;
}

class IdleLoopTest : public MachineTest {
protected:
    void TearDown() override {
        after_step_hook = nullptr;
        MachineTest::TearDown();
    }

    // The program with a handler that counts frames and moves plane 1, and
    // a tile pattern on the plane, so that every line shows the scroll.
    void load_case(const Case& c) {
        load(c.program());
        Program h{handler};
        h << inc(1, abs16(frame_count)) << inc(1, abs16(plane1_scroll_x_register)) << reti();
        std::memcpy(cart_rom + (handler - cart_low_start), h.bytes.data(), h.bytes.size());
        low_memory[vbl_vector_address] = static_cast<uint8_t>(handler);
        low_memory[vbl_vector_address + 1] = static_cast<uint8_t>(handler >> 8);
        low_memory[vbl_vector_address + 2] = static_cast<uint8_t>(handler >> 16);
        for (uint32_t i = 0; i < 16; ++i) low_memory[tile_memory + i] = static_cast<uint8_t>(0x1B * (i + 1));
        note_video_memory_write();
        settings.frame_skip = c.frame_skip;
        tick_counter = c.start_tick;
        low_memory[raster_register] = c.start_line;
        // The loading leaves the decode fields as the last run left them.
        decode = DecodeContext{};
    }

    Outcome pass() {
        Outcome o;
        uint32_t before = tick_counter;
        o.end = run_frame();
        o.ticks = tick_counter - before;
        o.ram.assign(low_memory, low_memory + low_memory_size);
        const uint8_t* r = reinterpret_cast<const uint8_t*>(&cpu);
        o.registers.assign(r, r + offsetof(CpuState, interrupts_enabled) + 1);
        o.status = status_text;
        o.decode = {decode.start_pc,         decode.first_byte,   decode.op_byte, decode.effective_address,
                    decode.predec_step,      decode.postinc_step, decode.ext_code};
        o.priorities.assign(priority_buffer, priority_buffer + frame_buffer_size);
        compose_frame();
        convert_frame();
        o.picture.assign(rgb_frame, rgb_frame + screen_width * screen_height * 3);
        return o;
    }
};

TEST_F(IdleLoopTest, PlainPassesShowWhatWatchedPassesShow) {
    const Case cases[] = {
        {"a wait for the handler's counter", waits_for_the_handler, 1, true},
        {"the same over two frames a pass", waits_for_the_handler, 6, true},
        {"a wait of a dozen instructions through the stack", waits_through_the_stack, 1, true},
        {"a wait of sixteen instructions", waits_in_an_iteration_of<16>, 1, true},
        {"a wait of seventeen instructions", waits_in_an_iteration_of<17>, 1, false},
        // Iterations of a line's length from a line's start: the moves end
        // on the tick of a line advance, the first after one line.
        {"a wait of sixteen instructions from a line's start", waits_in_an_iteration_of<16>, 1, true, 16, 140},
        {"a wait for a raster line", waits_for_a_line, 1, true},
        {"a wait for the sound counter", waits_for_the_sound_counter, 1, true},
        {"a raster held back until the tick bound", holds_the_raster_back, 1, true},
        {"a jump to itself over two frames a pass", jumps_to_itself, 6, true},
        {"a raster kept past the last line", keeps_the_raster_past_the_last_line, 1, false},
        {"an unknown instruction", stops_on_an_unknown_instruction, 1, true},
        {"an unknown operation byte", stops_on_an_unknown_operation_byte, 1, true},
        {"a block transfer without its pointers", stops_on_a_wrong_block_transfer, 1, true},
        {"a wait in a subroutine", waits_in_a_subroutine, 1, true},
        {"a store of the same byte on every iteration", stores_on_every_iteration, 1, true},
        {"a count in memory", counts_in_memory, 1, false},
        {"a poll of the joypad", polls_the_joypad, 1, false},
        {"a count in a register", counts_in_a_register, 1, false},
        {"a block copy that runs past the looks", frame_long_copy_loop, 1, false},
        {"the same copy across the clock's wrap", frame_long_copy_loop, 1, false, start_before_the_wrap},
        {"a wait for the handler's counter across the clock's wrap", waits_for_the_handler, 1, true,
         start_before_the_wrap},
        {"a store of line 151 into the raster register", stores_line_151, 1, false},
        {"the same over two frames a pass", stores_line_151, 6, false},
        {"a read from the gap in one instruction of five", reads_from_the_gap, 1, false},
        {"a store into the gap in one instruction of five", writes_into_the_gap, 1, false},
        // Its passes end on the jump after the copy, on line 0 and on line 50.
        {"a copy from the gap that ends its passes on the bound", copies_from_the_gap_for_a_frame, 1, false},
        {"the same with the ends off line 0", copies_from_the_gap_for_a_frame, 1, false, 11, 50},
        {"a store into the cleared byte loaded by the next instruction", stores_into_the_cleared_byte, 1, false},
        {"a word store into the cleared byte", stores_a_word_into_the_cleared_byte, 1, false},
        {"a BIOS copy into the cleared byte", copies_into_the_cleared_byte_through_the_bios, 1, false},
        {"a wait that stores the same byte into the I/O page", waits_storing_into_the_io_page, 1, true},
        {"loads and stores through stepped registers", steps_through_memory, 1, false},
        {"a stepped form without a register", stops_on_a_stepped_form_without_a_register, 1, true},
        {"a BIOS copy of line 151 into the raster register", copies_line_151_through_the_bios, 1, false},
        {"the same over two frames a pass", copies_line_151_through_the_bios, 6, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        load_case(c);
        std::vector<Outcome> watched;
        after_step_hook = [] {};
        for (int i = 0; i < 3; ++i) watched.push_back(pass());
        after_step_hook = nullptr;

        load_case(c);
        uint64_t moved_before = idle_ticks_moved;
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            Outcome plain = pass();
            EXPECT_EQ(plain.end, watched[i].end);
            EXPECT_EQ(plain.ticks, watched[i].ticks);
            EXPECT_TRUE(plain.ram == watched[i].ram) << "RAM";
            EXPECT_TRUE(plain.registers == watched[i].registers) << "registers";
            EXPECT_EQ(plain.status, watched[i].status);
            EXPECT_EQ(plain.decode, watched[i].decode);
            EXPECT_TRUE(plain.picture == watched[i].picture) << "picture";
            EXPECT_TRUE(plain.priorities == watched[i].priorities) << "priority buffer";
        }
        EXPECT_EQ(idle_ticks_moved > moved_before, c.skips);
    }
}

}  // namespace
