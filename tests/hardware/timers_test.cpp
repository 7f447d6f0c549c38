// The timers: timer 0 counting the HBlank pulses, timer 3 on the prescaler,
// both through the interrupt controller into a handler; and the counting
// rules (16-bit pairs, cascades, stops, flip-flops) on their own.
#include <gtest/gtest.h>

#include <vector>

#include "hardware/timers.h"
#include "tests/hardware/full_machine.h"

using namespace asm900;

namespace {

constexpr uint32_t line_log = 0x4000;
constexpr uint32_t counter = 0x4F00;

class TimerTest : public FullMachineTest {
protected:
    // Timer 0 on TI0 with TREG0 = `compare`, level 3; its handler logs the
    // raster line it runs in at (XIX+).
    void start_line_logger(uint8_t compare) {
        Program p;
        p << ld(XIX, line_log) << ld_n(0x22, compare) << ld_n(0x24, 0x00) << ld_n(0x73, 0x03) << ld_n(0x20, 0x01)
          << ei(0) << jr(Cond::T, -2);
        start(p);
        Program h(handler_area);
        h << ld(A, abs16(raster_register)) << st(post_inc(code32(XIX), 1), A) << reti();
        handler(0x6FD4, h);
    }
    std::vector<unsigned> logged_lines() const {
        std::vector<unsigned> lines;
        for (uint32_t a = line_log; a < cpu.xix; ++a) lines.push_back(low_memory[a]);
        return lines;
    }
};

// The pulse for line n comes at the start of line n - 1, the one for line 0
// at the start of line 198; a frame (from blank to blank) has 152.
unsigned pulse_number(unsigned line) { return line == 198 ? 0 : line + 1; }

TEST_F(TimerTest, CompareOneInterruptsOnEveryPulseLine) {
    start_line_logger(1);
    frames(1);
    cpu.xix = line_log;
    frames(1);
    std::vector<unsigned> lines = logged_lines();
    ASSERT_EQ(lines.size(), 152u);
    for (unsigned k = 0; k < lines.size(); ++k)
        EXPECT_EQ(pulse_number(lines[k]), k) << "interrupt " << k << " ran in line " << lines[k];
}

TEST_F(TimerTest, CompareTenInterruptsEveryTenthPulse) {
    start_line_logger(10);
    frames(4);
    std::vector<unsigned> lines = logged_lines();
    ASSERT_GE(lines.size(), 50u);
    // Pulse numbers counted through the frames: a smaller number than the
    // last one means the next frame.
    unsigned frame = 0;
    unsigned previous = 0;
    std::vector<unsigned> absolute;
    for (unsigned line : lines) {
        unsigned p = pulse_number(line);
        if (!absolute.empty() && p < previous) ++frame;
        previous = p;
        absolute.push_back(frame * 152 + p);
    }
    for (size_t k = 1; k < absolute.size(); ++k) EXPECT_EQ(absolute[k] - absolute[k - 1], 10u) << "interrupt " << k;
}

TEST_F(TimerTest, NoPulsesWhileTheVideoChipHoldsThemBack) {
    start_line_logger(1);
    low_memory[0x8000] = 0x80;   // VBlank only
    frames(2);
    EXPECT_TRUE(logged_lines().empty());
}

// The sound drivers' setting: timer 3 on T1, TREG3 = 0x62. Over 60 frames
// (one second of console time) it gives the rate T1 implies.
TEST_F(TimerTest, TimerThreeOnT1KeepsThePrescalerRate) {
    Program p;
    p << ld_n(0x27, 0x62) << ld_n(0x28, 0x04) << ld_n(0x74, 0x30) << ld_n(0x20, 0x88) << ei(0) << jr(Cond::T, -2);
    start(p);
    Program h(handler_area);
    h << incw(1, abs16(counter)) << reti();
    handler(0x6FE0, h);
    frames(1);   // from line 0 to the first blank
    uint16_t first = word_at(counter);
    uint64_t from = full_hardware.clock.clocks;
    constexpr unsigned second = 60;
    frames(second);
    // Frames end between instructions, so within one instruction of whole lines.
    EXPECT_NEAR(double(full_hardware.clock.clocks - from), double(second) * full_lines_per_frame * clocks_per_line,
                100.0);
    unsigned interrupts = word_at(counter) - first;
    EXPECT_NEAR(interrupts, 60.0 * 199 * 515 / (t1_period_clocks * 0x62), 1.0);
    EXPECT_NEAR(interrupts, 490, 1) << "48 kHz / 98 over 60 frames of 16.68 ms";
}

// The counting rules, with the prescaler driven directly.
class TimerUnitTest : public FullMachineTest {
protected:
    void SetUp() override {
        FullMachineTest::SetUp();
        start(Program());
    }
    unsigned take(InterruptSource source) {
        bool was = interrupt_pending(source);
        set_interrupt_level(source, 0, true);
        return was ? 1 : 0;
    }
    // Interrupts of `source` over `steps` of `clocks` each.
    unsigned count(InterruptSource source, unsigned steps, uint32_t clocks) {
        unsigned n = 0;
        for (unsigned i = 0; i < steps; ++i) {
            advance_timers(clocks);
            n += take(source);
        }
        return n;
    }
};

TEST_F(TimerUnitTest, ClockSourcesAndModes) {
    struct Case {
        const char* name;
        uint8_t t01mod, t23mod, run, treg[4];
        InterruptSource source;
        unsigned steps;
        uint32_t clocks;
        unsigned expected;
    } cases[] = {
        {"timer 0 on T1, compare 4", 0x01, 0, 0x81, {4, 0, 0, 0}, int_timer0, 64, t1_period_clocks, 16},
        {"timer 0 on T4", 0x02, 0, 0x81, {2, 0, 0, 0}, int_timer0, 64, t1_period_clocks, 8},
        {"timer 0 on T16", 0x03, 0, 0x81, {1, 0, 0, 0}, int_timer0, 64, t1_period_clocks, 4},
        {"timer 1 on T256", 0x0C, 0, 0x82, {0, 1, 0, 0}, int_timer1, 512, t1_period_clocks, 2},
        {"compare 0 is 256 counts", 0x01, 0, 0x81, {0, 0, 0, 0}, int_timer0, 512, t1_period_clocks, 2},
        {"prescaler stopped: no counts", 0x01, 0, 0x01, {1, 0, 0, 0}, int_timer0, 64, t1_period_clocks, 0},
        {"timer 1 counts timer 0's matches", 0x01, 0, 0x83, {2, 4, 0, 0}, int_timer1, 64, t1_period_clocks, 8},
        {"16-bit pair 0x0102 raises timer 1", 0x41, 0, 0x81, {0x02, 0x01, 0, 0}, int_timer1, 1032, t1_period_clocks, 4},
        {"16-bit pair: no timer 0 interrupt", 0x41, 0, 0x81, {0x02, 0x01, 0, 0}, int_timer0, 1032, t1_period_clocks, 0},
        {"timer 3 counts timer 2's matches", 0, 0x01, 0x8C, {0, 0, 3, 2}, int_timer3, 60, t1_period_clocks, 10},
        {"timer 2's clock 00 counts nothing", 0, 0x00, 0x84, {0, 0, 1, 0}, int_timer2, 64, t1_period_clocks, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_timers();
        for (auto s : {int_timer0, int_timer1, int_timer2, int_timer3}) take(s);
        low_memory[timer0_compare] = c.treg[0];
        low_memory[timer0_compare + 1] = c.treg[1];
        low_memory[timer2_compare] = c.treg[2];
        low_memory[timer2_compare + 1] = c.treg[3];
        write_timer_register(timer01_mode_register, c.t01mod);
        write_timer_register(timer23_mode_register, c.t23mod);
        write_timer_register(timer_run_register, c.run);
        EXPECT_EQ(count(c.source, c.steps, c.clocks), c.expected);
    }
}

TEST_F(TimerUnitTest, StoppingATimerClearsItsCount) {
    low_memory[timer0_compare] = 4;
    write_timer_register(timer01_mode_register, 0x01);
    write_timer_register(timer_run_register, 0x81);
    EXPECT_EQ(count(int_timer0, 3, t1_period_clocks), 0u);
    write_timer_register(timer_run_register, 0x80);
    write_timer_register(timer_run_register, 0x81);
    EXPECT_EQ(count(int_timer0, 3, t1_period_clocks), 0u) << "three counts again, not four";
    EXPECT_EQ(count(int_timer0, 1, t1_period_clocks), 1u);
}

std::vector<bool> flip_flop3_levels;
void record_flip_flop3(bool level) { flip_flop3_levels.push_back(level); }

// The sound drivers' TFFCR = 0xB0: clear flip-flop 3, then toggle it on
// every timer-3 match; a match of timer 2 leaves it alone.
TEST_F(TimerUnitTest, FlipFlopThreeTogglesOnTimerThreeMatches) {
    flip_flop3_levels.clear();
    flip_flop3_changed = record_flip_flop3;
    write_timer_register(flip_flop_control, 0x40);   // set
    write_timer_register(flip_flop_control, 0xB0);   // clear, toggle on timer 3
    low_memory[timer2_compare] = 1;
    low_memory[timer2_compare + 1] = 2;
    write_timer_register(timer23_mode_register, 0x05);   // timer 2 and timer 3 on T1
    write_timer_register(timer_run_register, 0x8C);
    for (unsigned i = 0; i < 6; ++i) advance_timers(t1_period_clocks);
    flip_flop3_changed = nullptr;
    EXPECT_EQ(flip_flop3_levels, (std::vector<bool>{true, false, true, false, true}))
        << "set, clear, then three matches of TREG3 = 2 in six counts";
}

}  // namespace
