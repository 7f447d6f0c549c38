// The rewind history: every step back restores exactly the pass before, as
// far back as the budget allows; play resumes from any point; and a new
// cartridge starts a new history.
#include <string>
#include <vector>

#include "input/input.h"
#include "snapshot/rewind.h"
#include "snapshot/snapshot.h"
#include "tests/snapshot/counting_machine.h"

namespace {

using Snapshot = std::vector<uint8_t>;

class RewindTest : public CountingMachineTest {
protected:
    // Runs and records n passes, keeping each snapshot for comparison; the
    // A button is held on some of them so that the joypad takes part.
    void play(RewindHistory& history, unsigned n) {
        for (unsigned i = 0; i < n; ++i) {
            if (i % 7 == 3) press_button(NGPKEY_A);
            if (i % 7 == 5) release_button(NGPKEY_A);
            run_passes(1);
            history.record();
            recorded.push_back(save_state());
        }
    }
    void TearDown() override {
        release_button(NGPKEY_A);
        CountingMachineTest::TearDown();
    }
    std::vector<Snapshot> recorded;
};

TEST_F(RewindTest, EachStepBackRestoresThePassBeforeDownToTheFirst) {
    RewindHistory history;
    play(history, 40);
    EXPECT_EQ(history.steps(), 39u);
    for (size_t k = recorded.size() - 1; k-- > 0;) {
        ASSERT_TRUE(history.step_back()) << "pass " << k + 1;
        ASSERT_TRUE(save_state() == recorded[k]) << "pass " << k + 1 << " is not restored";
    }
    EXPECT_FALSE(history.step_back()) << "nothing before the first recorded pass";
    EXPECT_TRUE(save_state() == recorded[0]) << "a refused step changes nothing";
}

// Released in the middle of a rewind, play goes on from there and its new
// passes are what the next rewind goes back through.
TEST_F(RewindTest, PlayResumesFromTheRewoundPassAndIsRecordedOnwards) {
    RewindHistory history;
    play(history, 20);
    for (unsigned i = 0; i < 8; ++i) ASSERT_TRUE(history.step_back());
    ASSERT_TRUE(save_state() == recorded[11]);
    recorded.resize(12);
    play(history, 6);
    EXPECT_EQ(history.steps(), 17u);
    for (size_t k = recorded.size() - 1; k-- > 0;) {
        ASSERT_TRUE(history.step_back()) << "pass " << k + 1;
        ASSERT_TRUE(save_state() == recorded[k]) << "pass " << k + 1;
    }
}

// A small budget keeps the newest passes and forgets the oldest; what it
// keeps still leads back pass by pass.
TEST_F(RewindTest, BudgetDropsTheOldestPasses) {
    // The work buffers take about three snapshots; the rest is for differences.
    size_t budget = 3 * state_size() + 24 * 1024;
    RewindHistory history(budget);
    play(history, 400);
    EXPECT_LE(history.memory_used(), budget);
    size_t kept = history.steps();
    ASSERT_GT(kept, 0u);
    ASSERT_LT(kept, 399u) << "the budget should not hold every pass of this test";
    for (size_t step = 1; step <= kept; ++step) {
        ASSERT_TRUE(history.step_back());
        ASSERT_TRUE(save_state() == recorded[recorded.size() - 1 - step]) << step << " passes back";
    }
    EXPECT_FALSE(history.step_back());
}

TEST_F(RewindTest, AnotherCartridgeStartsANewHistory) {
    RewindHistory history;
    play(history, 5);
    start(counting_program(), 0x2000);
    history.record();
    EXPECT_EQ(history.steps(), 0u);
    EXPECT_FALSE(history.step_back());
    history.record();
    EXPECT_EQ(history.steps(), 1u);
}

}  // namespace
