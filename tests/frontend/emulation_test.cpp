// The emulation thread: the start pause, pacing against the clock, fast
// forward, a stop while a frame is being presented, exit while running, and
// a cartridge run end to end.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "core/machine.h"
#include "frontend/pacing.h"
#include "tests/frontend/frontend_fixture.h"
#include "tests/support/asm_endless.h"
#include "timing/timing.h"
#include "video/video.h"

namespace {

using std::chrono::milliseconds;

class EmulationTest : public FrontendTest {
protected:
    // Waits until the thread sleeps (in the start pause or pacing) after
    // `frames` presentations and returns its deadline.
    Ticks sleeping_until(int frames) {
        EXPECT_TRUE(wait_for([&] {
            return headless.frames_presented() == frames && event_state(run_event).sleepers == 1;
        }));
        return event_state(run_event).deadline;
    }
};

TEST_F(EmulationTest, TheFirstFrameComesAfterTheStartPauseThenFramesArePaced) {
    open(write_cartridge(endless_loop));
    uint32_t ticks_before = tick_counter;
    Ticks run_at = clock_now();
    command(command_run_rom);
    EXPECT_EQ(sleeping_until(0), run_at + start_pause);
    advance_clock(start_pause - milliseconds(1));
    EXPECT_EQ(sleeping_until(0), run_at + start_pause);

    advance_clock(milliseconds(1));
    // After the first pass it sleeps until that pass's ticks are due.
    Ticks deadline = sleeping_until(1);
    EXPECT_FALSE(start_pause_pending);
    EXPECT_EQ(deadline, run_at + start_pause + console_time(tick_counter - ticks_before));
    EXPECT_GT(deadline, run_at + start_pause);

    advance_clock(deadline - clock_now());
    EXPECT_TRUE(wait_for([&] { return headless.frames_presented() == 2; }));
}

TEST_F(EmulationTest, ResumingPausesAgain) {
    open_and_run();
    run_until_presented(1);
    key_down(key_list.c.code);
    Ticks run_at = clock_now();
    int frames = headless.frames_presented();
    command(command_run_rom);
    EXPECT_EQ(sleeping_until(frames), run_at + start_pause);
}

TEST_F(EmulationTest, AStopDuringTheStartPauseEndsItAtOnce) {
    open_and_run();
    sleeping_until(0);
    key_down(key_list.c.code);   // would hang if the pause had to run out
    EXPECT_FALSE(emulation_running);
    EXPECT_EQ(headless.frames_presented(), 0);
    EXPECT_EQ(event_state(run_event).waiters, 1);
}

TEST_F(EmulationTest, FastForwardWithoutACapLiftsThePacing) {
    fast_forward_cap = 0;
    open_and_run();
    run_until_presented(1);
    key_down(fast_forward_key);
    int frames = headless.frames_presented();
    advance_clock(milliseconds(100));   // past the sleep after the pass in progress
    // The clock stands still, yet frames keep coming.
    EXPECT_TRUE(wait_for([&] { return headless.frames_presented() >= frames + 5; }));
    key_up(fast_forward_key);
    Ticks released_at = clock_now();
    EXPECT_TRUE(wait_for([] { return event_state(run_event).sleepers == 1; }));
    Ticks deadline = event_state(run_event).deadline;
    EXPECT_GT(deadline, released_at);
    EXPECT_LE(deadline, released_at + 2 * console_time(7 * ticks_per_line * lines_per_frame));
}

TEST_F(EmulationTest, FastForwardRunsAtItsCap) {
    fast_forward_cap = 4;
    open_and_run();
    run_until_presented(1);
    key_down(fast_forward_key);
    // The pass after the switch starts the count anew; the ones after it
    // are due at a quarter of their console time.
    int frames = headless.frames_presented();
    advance_clock(milliseconds(100));
    ASSERT_TRUE(wait_for([&] {
        return headless.frames_presented() >= frames + 2 && event_state(run_event).sleepers == 1;
    }));
    Ticks now = clock_now();
    Ticks deadline = event_state(run_event).deadline;
    EXPECT_GT(deadline, now);
    EXPECT_LE(deadline, now + console_time(2 * 2 * ticks_per_line * lines_per_frame) / 4);
    EXPECT_LT(deadline, now + console_time(ticks_per_line * lines_per_frame));
    key_up(fast_forward_key);
}

TEST_F(EmulationTest, AStopWhilePresentingWaitsForThePresentationToEnd) {
    open_and_run();
    headless.hold_presentation(true);
    pass_start_pause();
    ASSERT_TRUE(wait_for([&] { return headless.presenting(); }));
    bool open_while_stopping = false;
    std::thread releaser([&] {
        // Once the stop is waiting for the thread, the display must still
        // be open; then the presentation may finish.
        wait_for([&] { return event_state(run_event).watchers == 1 || !display_open(); });
        open_while_stopping = display_open();
        headless.hold_presentation(false);
    });
    key_down(key_list.c.code);
    releaser.join();
    EXPECT_TRUE(open_while_stopping);
    EXPECT_FALSE(headless.display_closed_while_presenting());
    EXPECT_FALSE(emulation_running);
    EXPECT_FALSE(display_open());
    EXPECT_EQ(headless.frames_presented(), 1);
    EXPECT_EQ(event_state(run_event).waiters, 1);
}

TEST_F(EmulationTest, WithTheTimerPacingAStopDoesNotWaitForATick) {
    // Paced by the timer, the thread waits for the tick before the run gate;
    // the tick comes from this thread's timer, which cannot fire while the
    // stop waits for the thread.
    ASSERT_TRUE(wait_for([] { return event_state(run_event).waiters == 1; }));
    settings.pace_with_timer = 1;   // read by the thread once Run ROM releases it
    open_and_run();
    pass_start_pause();
    sleeping_until(1);
    advance_clock(milliseconds(100));   // past the wall-clock pacing, no timer message taken
    ASSERT_TRUE(wait_for([] { return event_state(tick_event).waiters == 1; }));
    std::atomic<bool> stopped = false;
    std::thread stopper([&] {
        send_message(main_window, Message::key_down, static_cast<uint16_t>(key_list.c.code), 0);
        stopped = true;
    });
    bool in_time = wait_for([&] { return stopped.load(); }, std::chrono::seconds(2));
    if (!in_time) set_event(tick_event);   // let the stuck stop finish
    stopper.join();
    EXPECT_TRUE(in_time);
    EXPECT_FALSE(emulation_running);
    EXPECT_EQ(event_state(run_event).waiters, 1);
}

TEST_F(EmulationTest, ExitWhileRunningHaltsTheThreadBeforeReleasingMemory) {
    open_and_run();
    run_until_presented(1);
    key_down('Q', true);   // Ctrl+Q
    EXPECT_TRUE(quit_seen);
    EXPECT_FALSE(is_window_alive(main_window));
    EXPECT_FALSE(display_open());
    EXPECT_EQ(low_memory, nullptr);
    EXPECT_EQ(rgb_frame, nullptr);
    EXPECT_EQ(run_event, nullptr);
}

// A program that keeps the raster away from line 151: its passes end on
// their tick bound, so frames still come and the stop key and exit still
// get the thread back.
TEST_F(EmulationTest, ACartridgeThatNeverReachesLine151StillStopsAndExits) {
    open(write_cartridge(asm900::raster_rewrite_loop().bytes));
    ASSERT_TRUE(rom_loaded);
    command(command_run_rom);
    run_until_presented(2);
    key_down(key_list.c.code);
    EXPECT_FALSE(emulation_running);
    EXPECT_EQ(event_state(run_event).waiters, 1);

    command(command_run_rom);
    run_until_presented(4);
    key_down('Q', true);   // Ctrl+Q
    EXPECT_TRUE(quit_seen);
    EXPECT_EQ(low_memory, nullptr);
}

TEST_F(EmulationTest, ACartridgeRunsEndToEnd) {
    // Open ROM... with the dialog answering a cartridge written here.
    std::string path = write_cartridge(endless_loop);
    headless.answer_file_dialog(path);
    command(command_open_rom);
    ASSERT_TRUE(rom_loaded);
    EXPECT_EQ(cpu.pc, 0x200040u);

    command(command_run_rom);
    ASSERT_TRUE(emulation_running);
    pump();   // the skin is painted, its hole unlit
    Colour unlit = screen_pixel(picture_x, picture_y);
    run_until_presented(3);

    // Stop: the last presented frame is in the hole, exactly as converted.
    send_message(main_window, Message::key_down, static_cast<uint16_t>(key_list.c.code), 0);
    EXPECT_FALSE(emulation_running);
    int wrong = 0;
    for (int j = 0; j < int(screen_height); ++j)
        for (int i = 0; i < int(screen_width); ++i) {
            const uint8_t* p = &rgb_frame[3 * (size_t(j) * screen_width + i)];
            auto expected = static_cast<Colour>(((p[2] >> 3) << 11) | ((p[1] >> 3) << 6) | (p[0] >> 3));
            wrong += screen_pixel(picture_x + i, picture_y + j) != expected;
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_NE(screen_pixel(picture_x, picture_y), unlit);

    // Run ROM again continues.
    pump();
    uint32_t ticks = tick_counter;
    int frames = headless.frames_presented();
    command(command_run_rom);
    run_until_presented(frames + 2);
    key_down(key_list.c.code);
    EXPECT_GT(tick_counter, ticks);
    EXPECT_TRUE(rom_chosen);
}

TEST(Pacer, DeadlinesFollowTheTicksRun) {
    constexpr uint32_t frame = ticks_per_line * lines_per_frame;
    // 6,144 lines of 515 cycles at 6.144 MHz take 0.515 s; a frame about
    // 1 / 60.25 s.
    EXPECT_EQ(console_time(6144 * ticks_per_line).count(), 515'000'000);
    EXPECT_EQ(console_time(frame).count(), 16'596'679);

    const struct {
        const char* name;
        uint32_t start_counter, counter;
        Ticks now;
        Ticks expected;
    } cases[] = {
        {"one frame", 1000, 1000 + frame, Ticks{0}, console_time(frame)},
        {"across the counter's wrap", 0xFFFFF000u, 0xFFFFF000u + frame, Ticks{0},
         console_time(frame)},
        {"behind within the lag", 0, frame, console_time(frame) + max_pacing_lag,
         console_time(frame)},
        {"too far behind: starts anew", 0, frame,
         console_time(frame) + max_pacing_lag + Ticks{1},
         console_time(frame) + max_pacing_lag + Ticks{1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Pacer pacer;
        pacer_restart(pacer, Ticks{0}, c.start_counter);
        EXPECT_EQ(pacer_deadline(pacer, c.now, c.counter), c.expected);
    }
}

TEST(Pacer, DeadlinesAccumulateOverPasses) {
    Pacer pacer;
    pacer_restart(pacer, Ticks{1000}, 0);
    uint32_t counter = 0;
    for (int pass = 1; pass <= 100; ++pass) {
        counter += 6336;
        pacer_deadline(pacer, Ticks{1000} + console_time(uint64_t(pass - 1) * 6336), counter);
    }
    EXPECT_EQ(pacer.ticks, 633'600u);
    EXPECT_EQ(pacer_deadline(pacer, Ticks{0}, counter), Ticks{1000} + console_time(633'600));
}

}  // namespace
