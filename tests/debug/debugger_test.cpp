#include "debug/debugger.h"

#include <gtest/gtest.h>

#include "cpu/cpu.h"
#include "debug/machine_view.h"
#include "tests/support/machine.h"

namespace {

// main: CALL sub, then a NOP and a jump to itself; sub counts B down and
// calls itself until B reaches 0, so its CALL returns to the same RET at
// every depth.
constexpr uint32_t main_call = 0x200040;
constexpr uint32_t after_main_call = 0x200044;
constexpr uint32_t main_loop = 0x200045;
constexpr uint32_t sub = 0x200050;
constexpr uint32_t sub_call = 0x200054;
constexpr uint32_t sub_ret = 0x200058;

class DebuggerTest : public MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        asm900::Program p(main_call);
        p << asm900::Bytes{0x1D, 0x50, 0x00, 0x20}   // CALL sub
          << asm900::Bytes{0x00}                     // NOP
          << asm900::Bytes{0x68, 0xFE};              // JR main_loop
        while (p.here() < sub) p << asm900::Bytes{0x00};
        p << asm900::Bytes{0xCA, 0x69}               // DEC 1,B
          << asm900::Bytes{0x66, 0x04}               // JR Z,sub_ret
          << asm900::Bytes{0x1D, 0x50, 0x00, 0x20}   // CALL sub
          << asm900::Bytes{0x0E};                    // RET
        load(p);
        reinterpret_cast<uint8_t*>(&cpu.xbc[0])[1] = 3;   // B: three levels deep
    }

    // Runs instructions until the debugger stops one; false when it never does.
    bool run_to_stop(unsigned limit = 1000) {
        for (unsigned i = 0; i < limit; ++i) {
            if (debugger.stop_before(cpu.pc, cpu.xsp, pass)) return true;
            execute_instruction();
        }
        return false;
    }

    dbg::Debugger debugger;
    uint32_t pass = 0;
};

TEST_F(DebuggerTest, StepInstructionStopsBeforeTheNextOne) {
    debugger.step_instruction();
    ASSERT_TRUE(run_to_stop());
    EXPECT_EQ(cpu.pc, main_call);   // asked before the first instruction
    debugger.step_instruction();
    execute_instruction();          // the stopped instruction goes on
    ASSERT_TRUE(run_to_stop());
    EXPECT_EQ(cpu.pc, sub);         // into the call
    EXPECT_EQ(debugger.last_stop(), dbg::StopReason::step);
}

TEST_F(DebuggerTest, StepOverACallStopsWhenItHasReturned) {
    debugger.step_over(main_call, dbg::call_length_at(main_call), cpu.xsp);
    uint32_t sp = cpu.xsp;
    execute_instruction();
    ASSERT_TRUE(run_to_stop());
    EXPECT_EQ(cpu.pc, after_main_call);
    EXPECT_EQ(cpu.xsp, sp);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(&cpu.xbc[0])[1], 0);   // all three levels ran
}

// Inside the recursion the return address of the inner CALL comes up first
// for the deeper levels; the step ends only at the level it was given in.
TEST_F(DebuggerTest, StepOverARecursiveCallWaitsForItsOwnLevel) {
    debugger.run_to(sub_call);
    ASSERT_TRUE(run_to_stop());
    uint32_t sp = cpu.xsp;
    debugger.step_over(sub_call, dbg::call_length_at(sub_call), sp);
    execute_instruction();
    ASSERT_TRUE(run_to_stop());
    EXPECT_EQ(cpu.pc, sub_ret);
    EXPECT_EQ(cpu.xsp, sp);
    EXPECT_EQ(debugger.last_stop(), dbg::StopReason::step);
}

TEST_F(DebuggerTest, StepOverAnythingButACallIsOneInstruction) {
    EXPECT_EQ(dbg::call_length_at(main_loop), 0u);
    EXPECT_EQ(dbg::call_length_at(main_call), 4u);
    cpu.pc = after_main_call;
    debugger.step_over(cpu.pc, dbg::call_length_at(cpu.pc), cpu.xsp);
    execute_instruction();
    ASSERT_TRUE(run_to_stop());
    EXPECT_EQ(cpu.pc, main_loop);
}

TEST_F(DebuggerTest, BreakpointsStopOnTheWayAndCanBeCleared) {
    EXPECT_TRUE(debugger.toggle_breakpoint(sub_ret));
    debugger.run_to(main_loop);
    ASSERT_TRUE(run_to_stop());
    EXPECT_EQ(cpu.pc, sub_ret);
    EXPECT_EQ(debugger.last_stop(), dbg::StopReason::breakpoint);

    // Continuing runs on to the next breakpoint hit: the next level's RET.
    debugger.resume();
    execute_instruction();
    ASSERT_TRUE(run_to_stop());
    EXPECT_EQ(cpu.pc, sub_ret);

    EXPECT_FALSE(debugger.toggle_breakpoint(sub_ret));
    EXPECT_TRUE(debugger.breakpoints().empty());
    debugger.resume();
    execute_instruction();
    EXPECT_FALSE(run_to_stop());
}

TEST_F(DebuggerTest, RunToCursorAndStepPass) {
    debugger.run_to(after_main_call);
    ASSERT_TRUE(run_to_stop());
    EXPECT_EQ(cpu.pc, after_main_call);
    EXPECT_EQ(debugger.last_stop(), dbg::StopReason::cursor);

    debugger.step_pass(pass);
    execute_instruction();
    EXPECT_FALSE(run_to_stop(50));   // the pass goes on
    ++pass;
    ASSERT_TRUE(run_to_stop(1));
    EXPECT_EQ(debugger.last_stop(), dbg::StopReason::pass);
}

TEST(MachineView, PeekAndPokeFollowTheMemoryMap) {
    ASSERT_TRUE(core_init());
    clear_memory();
    struct Place {
        uint32_t address;
        uint8_t* byte;
        bool writable;
    };
    const Place places[] = {
        {0x004000, &low_memory[0x4000], true},
        {0x200010, &cart_rom[0x10], true},
        {0x800010, &cart_rom[0x200010], true},
        {0x1200010, &cart_rom[0x10], true},   // the bus uses 24 bits
        {0xFF0000, &bios_rom[0], false},
    };
    for (const Place& p : places) {
        *p.byte = 0x5A;
        EXPECT_EQ(dbg::peek8(p.address), 0x5A) << std::hex << p.address;
        EXPECT_EQ(dbg::poke8(p.address, 0xA5), p.writable) << std::hex << p.address;
        EXPECT_EQ(*p.byte, p.writable ? 0xA5 : 0x5A) << std::hex << p.address;
    }
    EXPECT_EQ(dbg::peek8(0x500000), 0);
    EXPECT_FALSE(dbg::poke8(0x500000, 1));
    EXPECT_EQ(status_text[0], '\0');   // no bus fault reported
    core_release();
}

}  // namespace
