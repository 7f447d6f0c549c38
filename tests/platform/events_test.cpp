// Manual-reset events, the wait for a waiter, and sleeps on the manual clock.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/headless/headless.h"

namespace {

using std::chrono::milliseconds;

// Covers events that stay set until reset, and the calls that block on them. Tests that need a
// blocked call make it on a second thread, then poll event_state until its counters show that
// thread has arrived. Only then do they set or reset the event or move the clock, so the result
// does not hang on thread scheduling.
class EventsTest : public ::testing::Test {
protected:
    HeadlessBackend headless;   // the manual clock
    Event* event = create_event(false);
    void TearDown() override { destroy_event(event); }
};

TEST_F(EventsTest, AnEventStaysSetUntilReset) {
    set_event(event);
    wait_event(event);
    wait_event(event);
    EXPECT_TRUE(event_state(event).set);
    EXPECT_TRUE(sleep_while_set(event, clock_now()));   // nothing to sleep
    reset_event(event);
    EXPECT_FALSE(event_state(event).set);
    EXPECT_FALSE(sleep_while_set(event, forever));      // cleared: returns at once
}

TEST_F(EventsTest, WaitForWaiterReturnsOnlyOnceAThreadIsBlockedOnTheClearEvent) {
    std::atomic<bool> returned = false;
    std::thread watcher([&] {
        wait_for_waiter(event);
        returned = true;
    });
    // Without this wait the check below could pass merely because the watcher had not started yet.
    ASSERT_TRUE(wait_for([&] { return event_state(event).watchers == 1; }));
    EXPECT_FALSE(returned);   // nobody waits yet

    set_event(event);
    std::thread passer([&] { wait_event(event); });   // a set event holds nobody
    passer.join();
    EXPECT_FALSE(returned);

    reset_event(event);
    // With the event clear this thread blocks, which releases the watcher; once that is joined,
    // the waiter count can be read without polling.
    std::thread waiter([&] { wait_event(event); });
    watcher.join();
    EXPECT_TRUE(returned);
    EXPECT_EQ(event_state(event).waiters, 1);
    set_event(event);
    waiter.join();
    EXPECT_EQ(event_state(event).waiters, 0);
}

TEST_F(EventsTest, ASleepEndsAtItsDeadlineOnTheManualClock) {
    set_event(event);
    Ticks start = clock_now();
    // -1 means the sleep has not returned; afterwards 1 stands for true (deadline reached) and 0
    // for false (event cleared).
    std::atomic<int> result = -1;
    std::thread sleeper([&] { result = sleep_while_set(event, start + milliseconds(100)); });
    ASSERT_TRUE(wait_for([&] { return event_state(event).sleepers == 1; }));
    EXPECT_EQ(event_state(event).deadline, start + milliseconds(100));
    advance_clock(milliseconds(99));
    EXPECT_EQ(event_state(event).sleepers, 1);
    EXPECT_EQ(result, -1);
    // 99 + 1 ms lands exactly on the 100 ms deadline, which is enough to end the sleep.
    advance_clock(milliseconds(1));
    sleeper.join();
    EXPECT_EQ(result, 1);
    EXPECT_EQ(event_state(event).deadline, forever);
}

TEST_F(EventsTest, OnTheRealClockASleepEndsByItself) {
    use_manual_clock(false);
    set_event(event);
    Ticks start = clock_now();
    EXPECT_TRUE(sleep_while_set(event, start + milliseconds(2)));
    // Only a lower bound, since the scheduler may wake the thread late.
    EXPECT_GE(clock_now(), start + milliseconds(2));
}

TEST_F(EventsTest, AResetEndsASleepEarly) {
    set_event(event);
    std::atomic<int> result = -1;
    // With no deadline to reach, only the reset can end this sleep.
    std::thread sleeper([&] { result = sleep_while_set(event, forever); });
    ASSERT_TRUE(wait_for([&] { return event_state(event).sleepers == 1; }));
    reset_event(event);
    sleeper.join();
    EXPECT_EQ(result, 0);
}

TEST(Threads, AThreadRunsItsBodyAndIsJoined) {
    std::atomic<int> ran = 0;
    Thread* thread = create_thread([&] { ran = 7; });
    // The body writes to a local by reference, so the join must come before the read and before
    // the local goes away.
    join_thread(thread);
    EXPECT_EQ(ran, 7);
}

}  // namespace
