// The test that catches state a snapshot forgot: each shared cartridge, in
// each hardware model, runs N passes with buttons held, is saved, and runs
// M more; a second machine that restores the snapshot and runs the same M
// passes must execute the same instructions with the same registers and end
// with the same memory, picture and snapshot. The second machine is once new
// and once dirtied by a different run of the cartridge first, so that a
// record that is not restored shows either way; and each runs once traced,
// once plain.
#include <cstring>
#include <string>
#include <vector>

#include "cart/cart.h"
#include "cpu/cpu.h"
#include "hardware/profile.h"
#include "input/input.h"
#include "snapshot/snapshot.h"
#include "tests/support/machine.h"
#include "timing/timing.h"
#include "video/video.h"

namespace {

constexpr unsigned passes_before = 120;   // N
constexpr unsigned passes_after = 120;    // M

struct Hold {
    unsigned button;
    unsigned from, to;   // passes, 1-based, inclusive
};

// Buttons across the save point and on both sides of it, so that the
// program's reading of the joypad takes part.
const std::vector<Hold> holds = {
    {NGPKEY_OPTION, 10, 14}, {NGPKEY_A, 30, 33},    {NGPKEY_RIGHT, 40, 90},  {NGPKEY_B, 100, 140},
    {NGPKEY_A, 118, 123},    {NGPKEY_DOWN, 150, 170}, {NGPKEY_UP, 190, 200}, {NGPKEY_LEFT, 205, 230},
    {NGPKEY_OPTION, 236, 238},
};
// A different life for the dirtied machine.
const std::vector<Hold> other_holds = {{NGPKEY_A, 3, 9}, {NGPKEY_OPTION, 12, 20}, {NGPKEY_DOWN, 22, 40}};

// Releases due first, then presses, as the runner does before a pass.
void apply_holds(const std::vector<Hold>& list, unsigned pass) {
    for (const Hold& h : list)
        if (h.to + 1 == pass) release_button(h.button);
    for (const Hold& h : list)
        if (h.from == pass) press_button(h.button);
}

// Every register of the file, every instruction.
uint64_t trace_hash;

void hash_word(uint32_t v) {
    for (unsigned i = 0; i < 4; ++i) trace_hash = (trace_hash ^ ((v >> (8 * i)) & 0xFF)) * 0x100000001B3;
}

void hash_registers() {
    hash_word(cpu.pc);
    hash_word(uint32_t{cpu.sr} | uint32_t{cpu.iff} << 16 | uint32_t{cpu.rfp} << 24);
    for (unsigned b = 0; b < 4; ++b) {
        hash_word(cpu.xwa[b]);
        hash_word(cpu.xbc[b]);
        hash_word(cpu.xde[b]);
        hash_word(cpu.xhl[b]);
    }
    hash_word(cpu.xix);
    hash_word(cpu.xiy);
    hash_word(cpu.xiz);
    hash_word(cpu.xsp);
    hash_word(cpu.interrupts_enabled ? 1 : 0);
}

struct Outcome {
    uint64_t trace;
    uint64_t pictures;   // every pass's picture, the first after the restore above all
    std::vector<uint8_t> ram;
    std::vector<uint8_t> picture;
    std::vector<uint8_t> snapshot;
};

void release_all() {
    for (unsigned b = NGPKEY_UP; b <= NGPKEY_B; ++b) release_button(b);
}

void start_machine(const std::string& rom, HardwareProfile model) {
    // What a new process starts with and neither start-up nor the reset
    // sets: the clock, and the register banks the reset leaves alone.
    cpu = CpuState{};
    decode = DecodeContext{};
    tick_counter = 0;
    frame_counter = 0;
    ASSERT_TRUE(core_init());
    ASSERT_TRUE(load_cartridge(rom.c_str()));
    select_hardware_profile(model);
    start_cartridge();
    assign_buttons();
    release_all();
}

uint64_t picture_hash;

void run(const std::vector<Hold>& list, unsigned from, unsigned to) {
    for (unsigned pass = from; pass <= to; ++pass) {
        apply_holds(list, pass);
        run_frame();
        compose_frame();
        convert_frame();
        for (uint32_t i = 0; i < rgb_frame_size; ++i) picture_hash = (picture_hash ^ rgb_frame[i]) * 0x100000001B3;
    }
}

// The M passes after the snapshot. Traced, the frame driver runs its
// watched loop; plain, its own (with the line cache), which a restore must
// leave no stale rows in.
Outcome run_after_snapshot(bool traced) {
    trace_hash = picture_hash = 0xCBF29CE484222325;
    if (traced) before_instruction_hook = hash_registers;
    run(holds, passes_before + 1, passes_before + passes_after);
    before_instruction_hook = nullptr;
    return {trace_hash, picture_hash, std::vector<uint8_t>(low_memory, low_memory + low_memory_size),
            std::vector<uint8_t>(rgb_frame, rgb_frame + rgb_frame_size), save_state()};
}

struct DeterminismCase {
    const char* cartridge;
    HardwareProfile model;
};

class DeterminismTest : public ::testing::TestWithParam<DeterminismCase> {
protected:
    void TearDown() override {
        before_instruction_hook = nullptr;
        release_all();
        select_hardware_profile(HardwareProfile::design);
        core_release();
    }
};

TEST_P(DeterminismTest, RestoredMachineRunsOnExactlyAsTheSavedOne) {
    std::string rom = shared_rom(GetParam().cartridge);
    if (rom.empty()) GTEST_SKIP() << "no shared cartridge " << GetParam().cartridge;
    HardwareProfile model = GetParam().model;

    // The machine that is never restored, once plain and once traced.
    Outcome expected[2];
    std::vector<uint8_t> saved;
    for (bool traced : {false, true}) {
        start_machine(rom, model);
        run(holds, 1, passes_before);
        if (saved.empty()) saved = save_state();
        ASSERT_TRUE(save_state() == saved) << "a run of the same passes gives the same machine";
        expected[traced] = run_after_snapshot(traced);
        core_release();
    }

    for (bool dirty : {false, true}) {
        for (bool traced : {false, true}) {
            std::string which = std::string(dirty ? "dirtied machine" : "new machine") + (traced ? ", traced" : "");
            start_machine(rom, model);
            if (dirty) {
                run(other_holds, 1, 47);
                release_all();
            }
            std::string reason;
            ASSERT_TRUE(load_state(saved, reason)) << reason;
            // The keys are the player's, not the machine's: those held at the
            // save are held again.
            for (const Hold& h : holds)
                if (h.from <= passes_before && passes_before <= h.to) press_button(h.button);
            Outcome got = run_after_snapshot(traced);
            const Outcome& want = expected[traced];
            if (traced) {
                EXPECT_EQ(got.trace, want.trace) << which << ": the instructions or registers differ";
            }
            EXPECT_EQ(got.pictures, want.pictures) << which << ": a picture on the way differs";
            EXPECT_TRUE(got.ram == want.ram) << which << ": the memory differs";
            EXPECT_TRUE(got.picture == want.picture) << which << ": the picture differs";
            EXPECT_TRUE(got.snapshot == want.snapshot) << which << ": the final snapshots differ";
            release_all();
            core_release();
        }
    }
}

std::string determinism_case_name(const ::testing::TestParamInfo<DeterminismCase>& info) {
    std::string name = info.param.cartridge;
    return name.substr(0, name.find('.')) + "_" + hardware_profile_name(info.param.model);
}

INSTANTIATE_TEST_SUITE_P(
    SharedCartridges, DeterminismTest,
    ::testing::Values(DeterminismCase{"POCKETRACE.ngp", HardwareProfile::design},
                      DeterminismCase{"PSGLIB_TEST.ngp", HardwareProfile::design},
                      DeterminismCase{"SAMPLE_CC900.ngp", HardwareProfile::design},
                      DeterminismCase{"SAMPLE_LLVM.ngp", HardwareProfile::design},
                      DeterminismCase{"POCKETRACE.ngp", HardwareProfile::full},
                      DeterminismCase{"PSGLIB_TEST.ngp", HardwareProfile::full},
                      DeterminismCase{"SAMPLE_CC900.ngp", HardwareProfile::full},
                      DeterminismCase{"SAMPLE_LLVM.ngp", HardwareProfile::full}),
    determinism_case_name);

}  // namespace
