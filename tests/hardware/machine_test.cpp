// The profile's machine: the raster driven by the clock and closed to the
// program, HALT, the instructions the profile adds, the clock gear, the
// watchdog, the real-time clock, and the way back to the default model.
#include <gtest/gtest.h>

#include "cart/cart.h"
#include "core/profile_hooks.h"
#include "hardware/instruction_states.h"
#include "hardware/io.h"
#include "hardware/rtc.h"
#include "input/input.h"
#include "tests/hardware/full_machine.h"
#include "tests/support/asm_endless.h"

using namespace asm900;

namespace {

constexpr uint32_t counter = 0x4F00;
constexpr uint32_t flag = 0x4F10;

class FullMachine : public FullMachineTest {};

// A program that keeps writing 0x10 into the raster register: the clock
// still runs its lines, the frame ends at the blank, and the register shows
// the clock's line.
TEST_F(FullMachine, RasterWritesAreIgnored) {
    start(raster_rewrite_loop());
    for (unsigned i = 0; i < 3; ++i) {
        EXPECT_EQ(run_frame(), PassEnd::vertical_blank);
        EXPECT_EQ(low_memory[raster_register], 152);
        EXPECT_EQ(low_memory[0x8010] & 0x40, 0x40) << "blank flag";
    }
    mem_write8(0x8010, 0);
    mem_write8(0x8008, 0);
    EXPECT_EQ(low_memory[0x8010] & 0x40, 0x40);
}

// The raster position over a line: 0x8009 counts lines, 0x8008 falls from
// 128 to 0 through the 515 clocks of a line.
TEST_F(FullMachine, RasterRegistersFollowTheClock) {
    start(Program());
    advance_clock(clocks_per_line * 10 + 4);
    EXPECT_EQ(low_memory[raster_register], 10);
    EXPECT_EQ(low_memory[0x8010] & 0x40, 0) << "no blank in a drawn line";
    advance_clock(clocks_per_line * 190);
    EXPECT_EQ(low_memory[raster_register], (10 + 190) % 199);
}

// The character-over flag is never raised by drawing, even with every
// sprite on one line, and a flag left over is gone once the blank ends.
TEST_F(FullMachine, CharacterOverFlagIsClearedAsTheBlankEnds) {
    start(Program() << jr(Cond::T, -2));
    for (unsigned n = 0; n < 64; ++n) {
        low_memory[0x8800 + 4 * n] = 0x01;       // tile 1
        low_memory[0x8800 + 4 * n + 1] = 0x18;   // in front of everything
        low_memory[0x8800 + 4 * n + 2] = static_cast<uint8_t>(n * 2);
        low_memory[0x8800 + 4 * n + 3] = 40;
    }
    frames(1);
    EXPECT_EQ(low_memory[0x8010] & 0x80, 0) << "no overrun drawn";
    low_memory[0x8010] |= 0x80;
    advance_clock(clocks_per_line * (full_lines_per_frame - first_blank_line - 1));
    EXPECT_EQ(low_memory[0x8010] & 0x80, 0x80) << "still in the blank";
    advance_clock(clocks_per_line);
    EXPECT_EQ(low_memory[raster_register], 0);
    EXPECT_EQ(low_memory[0x8010] & 0xC0, 0) << "blank ended";
}

// A repeated block transfer takes the time of all its elements on the
// profile's clock, and leaves the default model's instruction clock alone
// (its ticks would move that model's raster and draw its lines).
TEST_F(FullMachine, BlockTransfersCostEveryElement) {
    unsigned one_element = 0;
    for (uint16_t count : {1, 2, 1000}) {
        SCOPED_TRACE(count);
        Program p;
        p << ld(XDE, 0x5000) << ld(XHL, 0x4000) << ld(BC, count) << ldir(ind(XHL));
        start(p);
        step(3);
        instruction_states();
        uint32_t ticks = tick_counter;
        step(1);
        EXPECT_EQ(low_memory[0x5000 + count - 1], low_memory[0x4000 + count - 1]);
        EXPECT_EQ(tick_counter, ticks);
        unsigned states = instruction_states();
        if (count == 1) one_element = states;
        EXPECT_EQ(states, one_element + (count - 1u) * block_element_states);
    }
}

TEST_F(FullMachine, HaltWaitsForTheNextInterrupt) {
    struct Case {
        const char* name;
        bool timer_on;
        uint8_t expected_flag;
    } cases[] = {
        {"a timer interrupt wakes it", true, 1},
        {"nothing to wake it: time runs, the program stays", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Program p;
        p << ld_n(0x22, 50) << ld_n(0x24, 0x00) << ld_n(0x73, 0x03) << ld_n(0x20, c.timer_on ? 0x01 : 0x00)
          << ei(0) << Bytes{0x05} << st_imm8(abs16(flag), 1) << jr(Cond::T, -2);
        start(p);
        low_memory[0x8000] = 0x40;
        Program h(handler_area);
        h << inc(1, abs16(counter)) << reti();
        handler(0x6FD4, h);
        uint64_t before = full_hardware.clock.clocks;
        frames(1);
        EXPECT_EQ(status(), "");
        EXPECT_EQ(low_memory[flag], c.expected_flag);
        EXPECT_EQ(low_memory[counter], c.timer_on ? 3 : 0) << "one interrupt each 50 pulses";
        EXPECT_GE(full_hardware.clock.clocks - before, 152u * clocks_per_line);
    }
}

// EX F,F', the jumps that never jump, and LDX: no not-emulated message,
// and PC on the next instruction.
TEST_F(FullMachine, InstructionsTheProfileAdds) {
    Program p;
    p << scf() << Bytes{0x16} << rcf() << Bytes{0x16};   // F' = carry set, then back
    p << Bytes{0x60, 0x10} << Bytes{0x70, 0x00, 0x10};   // JR F / JRL F fall through
    p << Bytes{0xF7, 0x00, 0x30, 0x00, 0x5A, 0x00};       // LDX (0x30),0x5A
    p << ld(A, 1) << jr(Cond::T, -2);
    start(p);
    step(4);
    EXPECT_EQ(flags() & flag_c, flag_c) << "EX F,F' twice gives the carry back";
    EXPECT_EQ(full_hardware.clock.alternate_flags & flag_c, 0);
    step(3);
    EXPECT_EQ(status(), "");
    EXPECT_EQ(low_memory[0x30], 0x5A);
    step(1);
    EXPECT_EQ(reg_a(), 1);
}

TEST_F(FullMachine, ClockGearSlowsTheProcessorNotTheLines) {
    Program p;
    p << ldf(3) << ld(B, 2) << ld(W, 1) << swi(1) << ldf(0) << jr(Cond::T, -2);
    start(p);
    frames(1);
    EXPECT_EQ(full_hardware.clock.gear, 2);
    uint64_t states = full_hardware.clock.states;
    frames(1);
    double per_frame = double(full_hardware.clock.states - states);
    EXPECT_NEAR(per_frame, 199.0 * 515 / 8, 16) << "a state takes 8 clocks at gear 2";
}

// With RC3 != 0 the gear call's slow clock lasts until a joypad press.
TEST_F(FullMachine, ClockGearBackToFullSpeedOnAPress) {
    struct Case {
        const char* name;
        uint8_t rc3;
        uint8_t gear_after_press;
    } cases[] = {{"RC3 = 1: the press restores gear 0", 1, 0}, {"RC3 = 0: the gear stays", 0, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Program p;
        p << ldf(3) << ld(B, 3) << ld(C, c.rc3) << ld(W, 1) << swi(1) << ldf(0) << jr(Cond::T, -2);
        start(p);
        frames(2);
        EXPECT_EQ(full_hardware.clock.gear, 3) << "no press yet";
        press_button(button_assignment[role_a]);
        frames(2);
        release_button(button_assignment[role_a]);
        EXPECT_EQ(full_hardware.clock.gear, c.gear_after_press);
        EXPECT_EQ(status(), "");
    }
}

// SHUTDOWN and the serial calls: RA3 and RB3 after the call (0xAA where the
// call leaves them), and the program runs on.
TEST_F(FullMachine, ShutdownAndSerialCallsAnswerWithoutACable) {
    struct Case {
        uint8_t number;
        uint8_t ra3, rb3;
    } cases[] = {
        {0x00, 3, 0xAA},    {0x10, 0, 0xAA}, {0x11, 0, 0xAA}, {0x12, 0, 0xAA}, {0x13, 0, 0xAA}, {0x14, 1, 0xAA},
        {0x15, 0, 0xAA},    {0x16, 0, 0xAA}, {0x17, 0, 0xAA}, {0x18, 0, 0},    {0x19, 0xAA, 0}, {0x1A, 0xAA, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.number));
        Program p;
        p << ldf(3) << ld(A, 0xAA) << ld(B, 0xAA) << ld(W, c.number) << swi(1) << ldf(0) << ld(A, 0x55)
          << jr(Cond::T, -2);
        start(p);
        frames(1);
        EXPECT_EQ(status(), "");
        EXPECT_EQ(cpu.xwa[3] & 0xFF, c.ra3);
        EXPECT_EQ((cpu.xbc[3] >> 8) & 0xFF, c.rb3);
        EXPECT_EQ(reg_a(), 0x55) << "the program goes on after the call";
    }
}

TEST_F(FullMachine, WatchdogRunsOutOnceUnlessCleared) {
    struct Case {
        const char* name;
        Program program;
        uint8_t video;
        bool runs_out;
    } cases[] = {
        {"never cleared, no vertical blank", Program() << jr(Cond::T, -2), 0x00, true},
        {"cleared in the loop", Program() << ld_n(0x6F, 0x4E) << jr(Cond::T, -5), 0x00, false},
        {"the system's vertical blank clears it", Program() << ei(0) << jr(Cond::T, -2), 0x80, false},
        {"switched off", Program() << ld_n(0x6E, 0x00) << ld_n(0x6F, 0xB1) << jr(Cond::T, -2), 0x00, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start(c.program);
        low_memory[0x8000] = c.video;
        frames(30);
        EXPECT_EQ(full_hardware.watchdog.ran_out, c.runs_out);
        EXPECT_EQ(full_hardware_notice().empty(), !c.runs_out);
    }
}

TEST_F(FullMachine, ClockBytesAreBcd) {
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 11;
    t.tm_mday = 22;
    t.tm_hour = 7;
    t.tm_min = 45;
    t.tm_sec = 9;
    t.tm_wday = 2;
    uint8_t out[clock_bytes];
    clock_bytes_of(t, out);
    EXPECT_EQ(std::vector<uint8_t>(out, out + clock_bytes), (std::vector<uint8_t>{0x26, 0x12, 0x22, 0x07, 0x45, 0x09, 0x22}));
    t.tm_year = 1999 - 1900;
    clock_bytes_of(t, out);
    EXPECT_EQ(out[0], 0x99);
    EXPECT_EQ(out[6] >> 4, 3) << "three years since the last leap year";
}

// RTCGET through SWI 1 writes seven BCD bytes where XHL3 points.
TEST_F(FullMachine, ClockCallWritesTheHostTime) {
    Program p;
    p << ldf(3) << ld(XHL, 0x4100) << ld(W, 2) << swi(1) << ldf(0) << jr(Cond::T, -2);
    start(p);
    std::tm before = host_local_time();
    step(5);
    uint8_t expected[clock_bytes];
    clock_bytes_of(before, expected);
    for (unsigned i = 0; i < 3; ++i) EXPECT_EQ(low_memory[0x4100 + i], expected[i]) << "year, month, day";
    for (unsigned i = 0; i < 6; ++i) {
        EXPECT_LE(low_memory[0x4100 + i] & 0x0F, 9) << i;
        EXPECT_LE(low_memory[0x4100 + i] >> 4, 9) << i;
    }
}

TEST_F(FullMachine, AlarmFiresOnceWhenDue) {
    start(Program());
    std::tm now{};
    now.tm_mday = 5;
    now.tm_hour = 13;
    now.tm_min = 30;
    struct Case {
        const char* name;
        uint8_t day, hour, minute;
        bool due;
    } cases[] = {
        {"exact", 0x05, 0x13, 0x30, true},
        {"any day", alarm_any, 0x13, 0x30, true},
        {"another minute", 0x05, 0x13, 0x31, false},
        {"hour in binary is not BCD", 0x05, 13, 0x30, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set_interrupt_level(int_rtc_alarm, 0, true);
        set_alarm(c.day, c.hour, c.minute);
        check_alarm(now);
        EXPECT_EQ(interrupt_pending(int_rtc_alarm), c.due);
        set_interrupt_level(int_rtc_alarm, 0, true);
        check_alarm(now);
        EXPECT_FALSE(interrupt_pending(int_rtc_alarm)) << "once in that minute";
    }
}

// I/O and cartridge handlers registered by other parts; without them the
// I/O page is memory and cartridge writes are refused as before.
uint8_t last_cartridge_value;
uint32_t last_cartridge_address;
void record_cartridge_write(uint32_t a, uint8_t v) {
    last_cartridge_address = a;
    last_cartridge_value = v;
}
uint8_t answer_io(uint32_t a) { return static_cast<uint8_t>(a ^ 0xFF); }

TEST_F(FullMachine, HandlersOtherPartsRegister) {
    start(Program());
    mem_write8(0x9000 + 0x200000, 1);
    EXPECT_EQ(cart_rom[0x9000], 0) << "a write outside a command sequence leaves the flash as it is";
    register_cartridge_write(record_cartridge_write);
    register_io_read(0xBC, answer_io);
    mem_write8(0x812345, 0x77);
    EXPECT_EQ(last_cartridge_address, 0x812345u);
    EXPECT_EQ(last_cartridge_value, 0x77);
    EXPECT_EQ(mem_read8(0xBC), 0x43);
    mem_write8(0x51, 0x12);
    EXPECT_EQ(mem_read8(0x51), 0x12) << "no handler: memory";
}

// Back to the default model: the raster is a plain byte again and the
// instruction clock runs.
TEST_F(FullMachine, SelectingTheDefaultModelTakesEverythingAway) {
    select_hardware_profile(HardwareProfile::design);
    EXPECT_EQ(profile_hooks.run_frame, nullptr);
    EXPECT_EQ(bus_read_slow, design_read_slow);
    Program p;
    p << st_imm8(abs16(raster_register), 0x20) << Bytes{0x05};
    load(p);
    step(1);
    EXPECT_EQ(low_memory[raster_register], 0x20);
    step(1);
    EXPECT_EQ(status().find("NOT EMULATED = 05") != std::string::npos, true) << status();
}

}  // namespace
