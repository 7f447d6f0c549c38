// The full-hardware model in snapshots: its clock, timers and controller
// come back exactly, and a snapshot is refused by the other model.
#include <string>
#include <vector>

#include "hardware/machine.h"
#include "hardware/profile.h"
#include "snapshot/snapshot.h"
#include "tests/snapshot/counting_machine.h"
#include "timing/timing.h"

namespace {

class HardwareSectionTest : public CountingMachineTest {
protected:
    void start_in(HardwareProfile profile) {
        select_hardware_profile(profile);
        start(counting_program());
        // Timer 0 on T1 with TREG0 = 7 and its requests left waiting: the
        // counters, the prescaler and the request flags all move.
        mem_write8(0x22, 7);
        mem_write8(0x24, 0x01);
        mem_write8(0x20, 0x81);
    }
    void TearDown() override {
        select_hardware_profile(HardwareProfile::design);
        CountingMachineTest::TearDown();
    }
};

TEST_F(HardwareSectionTest, RestoredFullMachineRunsTheSameAgain) {
    start_in(HardwareProfile::full);
    run_passes(3);
    std::vector<uint8_t> saved = save_state();
    run_passes(4);
    std::vector<uint8_t> later = save_state();
    uint64_t clocks = full_hardware.clock.clocks;
    std::string reason;
    ASSERT_TRUE(load_state(saved, reason)) << reason;
    EXPECT_LT(full_hardware.clock.clocks, clocks);
    run_passes(4);
    EXPECT_EQ(full_hardware.clock.clocks, clocks);
    EXPECT_TRUE(save_state() == later) << "the same bytes four passes after the restore";
}

TEST_F(HardwareSectionTest, EachModelRefusesTheOthersSnapshots) {
    struct Case {
        HardwareProfile taken, loaded;
        const char* reason;
    } cases[] = {
        {HardwareProfile::full, HardwareProfile::design, "taken in the full hardware model"},
        {HardwareProfile::design, HardwareProfile::full, "taken in the default hardware model"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        start_in(c.taken);
        run_passes(2);
        std::vector<uint8_t> saved = save_state();
        start_in(c.loaded);
        run_passes(1);
        std::vector<uint8_t> before = save_state();
        std::string reason;
        EXPECT_FALSE(load_state(saved, reason));
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
        EXPECT_TRUE(save_state() == before) << "a refusal changes nothing";
    }
}

}  // namespace
