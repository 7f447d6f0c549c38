// --load-state and --save-state: a run split at a snapshot, its second half
// in a fresh process, gives byte for byte the trace, memory, picture and
// registers of the run in one piece; bad snapshots are refused like a bad
// cartridge, before anything is written.
#include <string>
#include <vector>

#include "tests/support/machine.h"
#include "tests/tools/runner_fixture.h"

namespace {

// Pass 50 is the last one before the snapshot, so the run in one piece has 80 passes and the
// second half begins at pass 51. The press table is laid around this seam: b (44-58) and option
// (49-51) are held across it. If the split moves, the table must move too, or no button is down at
// the snapshot.
constexpr unsigned passes_before = 50;   // N
constexpr unsigned passes_after = 30;    // M

struct Press {
    const char* button;
    // Both ends are included and the first pass is 1, as in the runner's own --press option.
    unsigned from, to;   // passes of the whole run
};
// Before the snapshot, across it and after it.
const std::vector<Press> presses = {
    {"right", 5, 30}, {"a", 20, 24}, {"b", 44, 58}, {"option", 49, 51}, {"down", 60, 70}, {"a", 75, 76},
};

// The --press options of passes first..last of the whole run, counted from
// the start of a run that begins at `first`.
std::string press_options(unsigned first, unsigned last) {
    // For passes 51..80, b at 44-58 is clipped to 51-58 and becomes "--press b@1-8". For passes
    // 1..50 the same entry gives "b@44-50". The two halves together hold the button exactly as
    // long as the whole run does.
    std::string options;
    for (const Press& p : presses) {
        unsigned from = std::max(p.from, first), to = std::min(p.to, last);
        // A press wholly outside the range ends up with from above to: right at 5-30 gives 51 and
        // 30 for the second half. It must be skipped before the subtraction below, where the
        // unsigned `to - first` would wrap around.
        if (from > to) continue;
        options += " --press " + std::string(p.button) + "@" + std::to_string(from - first + 1) + "-" +
                   std::to_string(to - first + 1);
    }
    return options;
}

// `cartridge` is the file name looked up by shared_rom(), and `hardware` is the value given to
// --hardware. Both also go into the name of the test.
struct SplitCase {
    const char* cartridge;
    const char* hardware;
};

// Takes the temporary folder and run() from RunnerTest and adds the parameter. SetUp makes a new
// folder for each case, so the fixed file names in the test cannot clash.
class RunnerSplitTest : public RunnerTest, public ::testing::WithParamInterface<SplitCase> {};

TEST_P(RunnerSplitTest, RunSplitAtASnapshotEqualsTheRunInOnePiece) {
    std::string rom = shared_rom(GetParam().cartridge);
    // An empty path means that the cartridge is not there; the case is then skipped, not failed.
    if (rom.empty()) GTEST_SKIP() << "no shared cartridge " << GetParam().cartridge;
    // These options go to the whole run and to both halves, which then differ in their passes,
    // presses, snapshot and output files. --regs prints to standard output, so comparing `out`
    // compares the registers.
    std::string common = rom + " --regs --hardware " + GetParam().hardware;
    std::string snapshot = file("state.qfs").string();
    // In the full model the sound is compared too.
    bool sound = std::string(GetParam().hardware) == "full";
    // Without sound this yields an empty string, so the --wav option is left out of the command
    // altogether.
    auto wav = [&](const char* name) { return sound ? " --wav " + file(name).string() : std::string(); };
    // The reference for the later comparisons: all 80 passes in one process, with the presses at
    // their own pass numbers because the range starts at 1.
    Result whole = run(common + " --frames " + std::to_string(passes_before + passes_after) + " --trace " +
                       file("whole.trace").string() + " --dump-ram " + file("whole.ram").string() + " --png " +
                       file("whole.png").string() + wav("whole.wav") + press_options(1, passes_before + passes_after));
    ASSERT_EQ(whole.status, 0) << whole.err;
    Result first = run(common + " --frames " + std::to_string(passes_before) + " --trace " +
                       file("first.trace").string() + " --save-state " + snapshot + wav("first.wav") +
                       press_options(1, passes_before));
    ASSERT_EQ(first.status, 0) << first.err;
    // Here the passes count from 1 again, so press_options() shifts the presses back by 50. A
    // button that was down at the snapshot is pressed again from pass 1 of this run.
    Result second = run(common + " --frames " + std::to_string(passes_after) + " --load-state " + snapshot +
                        " --trace " + file("second.trace").string() + " --dump-ram " + file("second.ram").string() +
                        " --png " + file("second.png").string() + wav("second.wav") +
                        press_options(passes_before + 1, passes_before + passes_after));
    ASSERT_EQ(second.status, 0) << second.err;

    // Plain joining works because a trace is nothing but instruction lines. One line repeated or
    // lost at the seam makes the result differ from the whole trace.
    std::string joined = read_file(file("first.trace")) + read_file(file("second.trace"));
    // Comparing inside EXPECT_TRUE keeps a failure to the short message; EXPECT_EQ would print the
    // contents of both files.
    EXPECT_TRUE(joined == read_file(file("whole.trace"))) << "the traces differ";
    EXPECT_TRUE(read_file(file("second.ram")) == read_file(file("whole.ram"))) << "the memory differs";
    EXPECT_TRUE(read_file(file("second.png")) == read_file(file("whole.png"))) << "the picture differs";
    EXPECT_EQ(second.out, whole.out) << "the registers differ";
    if (sound) {
        // Each WAV file begins with a header that holds the length of its own data, so the headers
        // of the halves cannot match that of the whole run. The samples after the first 44 bytes
        // are joined and compared.
        constexpr size_t wav_header = 44;
        std::string joined_sound =
            read_file(file("first.wav")).substr(wav_header) + read_file(file("second.wav")).substr(wav_header);
        EXPECT_TRUE(joined_sound == read_file(file("whole.wav")).substr(wav_header)) << "the sound differs";
    }

    // Untraced, the frame driver runs its own loop with the line cache.
    Result plain = run(common + " --frames " + std::to_string(passes_after) + " --load-state " + snapshot +
                       " --dump-ram " + file("plain.ram").string() + " --png " + file("plain.png").string() +
                       press_options(passes_before + 1, passes_before + passes_after));
    ASSERT_EQ(plain.status, 0) << plain.err;
    // The reference run was traced and this one was not, so these checks also demand that tracing
    // changes nothing in the machine. They load the same snapshot a second time.
    EXPECT_TRUE(read_file(file("plain.ram")) == read_file(file("whole.ram"))) << "untraced, the memory differs";
    EXPECT_TRUE(read_file(file("plain.png")) == read_file(file("whole.png"))) << "untraced, the picture differs";
    EXPECT_EQ(plain.out, whole.out) << "untraced, the registers differ";
}

// GoogleTest does not accept a dot in a parameter name, so the name is cut at the first one:
// "POCKETRACE.ngp" with "full" becomes "POCKETRACE_full". The results must stay unique, so two
// cartridges may not differ in their extension alone.
std::string split_case_name(const ::testing::TestParamInfo<SplitCase>& info) {
    std::string name = info.param.cartridge;
    return name.substr(0, name.find('.')) + "_" + info.param.hardware;
}

INSTANTIATE_TEST_SUITE_P(SharedCartridges, RunnerSplitTest,
                         ::testing::Values(SplitCase{"POCKETRACE.ngp", "design"}, SplitCase{"POCKETRACE.ngp", "full"},
                                           SplitCase{"PSGLIB_TEST.ngp", "design"}, SplitCase{"PSGLIB_TEST.ngp", "full"},
                                           SplitCase{"SAMPLE_CC900.ngp", "design"},
                                           SplitCase{"SAMPLE_CC900.ngp", "full"},
                                           SplitCase{"SAMPLE_LLVM.ngp", "design"},
                                           SplitCase{"SAMPLE_LLVM.ngp", "full"}),
                         split_case_name);

TEST_F(RunnerTest, BadSnapshotsExitWithStatusTwoAndWriteNothing) {
    std::string rom = nops().string();
    // The same NOP program in an image of half the size: enough to make it another cartridge for
    // the snapshot check.
    std::string other = cartridge("other.ngp", asm900::Program(), 0x10000).string();
    ASSERT_EQ(run(other + " --frames 2 --save-state " + file("other.qfs").string()).status, 0);
    ASSERT_EQ(run(rom + " --frames 2 --save-state " + file("good.qfs").string()).status, 0);
    std::string good = read_file(file("good.qfs"));
    std::ofstream(file("text.qfs")) << "not a snapshot at all\n";
    // Half of a good file still starts with the right magic, so the refusal has to come from the
    // length.
    std::ofstream(file("cut.qfs"), std::ios::binary) << good.substr(0, good.size() / 2);
    std::string flipped = good;
    // One bit is changed in the middle and the length stays the same, which leaves the checksum to
    // find the damage.
    flipped[flipped.size() / 2] ^= 0x10;
    std::ofstream(file("flipped.qfs"), std::ios::binary) << flipped;
    fs::create_directory(file("folder"));

    struct Case {
        const char* name;
        std::string arguments;
        std::string message;   // the whole line after "quillfrog-run: "
    };
    // A message may stop early, as the one for another cartridge does at its bracket, because only
    // the start of the line is compared.
    const Case cases[] = {
        {"missing", "--load-state {dir}/absent.qfs", "{dir}/absent.qfs: cannot open: No such file or directory"},
        {"a folder", "--load-state {dir}/folder", "{dir}/folder: cannot read: is a folder"},
        {"text", "--load-state {dir}/text.qfs", "{dir}/text.qfs: not a snapshot (wrong magic)"},
        {"cut in half", "--load-state {dir}/cut.qfs",
         "{dir}/cut.qfs: truncated (" + std::to_string(good.size() / 2) + " of " + std::to_string(good.size()) +
             " bytes)"},
        {"a changed byte", "--load-state {dir}/flipped.qfs", "{dir}/flipped.qfs: bad CRC (the file is damaged)"},
        {"of another cartridge", "--load-state {dir}/other.qfs", "{dir}/other.qfs: made for another cartridge ("},
        {"saved over the ROM", "--save-state " + rom, rom + ": refused as --save-state: it is the input " + rom},
        {"saved over the loaded one", "--load-state {dir}/good.qfs --save-state {dir}/good.qfs",
         "{dir}/good.qfs: refused as --save-state: it is the input {dir}/good.qfs"},
        {"saved into a missing folder", "--save-state {dir}/missing/s.qfs",
         "{dir}/missing/s.qfs: cannot write: its folder does not exist"},
        {"empty --load-state", "--load-state ''", "--load-state: the value is empty"},
    };
    for (const Case& c : cases) {
        // A picture and a trace are requested in every case, so a refusal that came after the
        // outputs were begun would leave a file behind.
        Result r = run(rom + " --png " + file("out.png").string() + " --trace " + file("out.trace").string() + " " +
                       expand(c.arguments, dir));
        EXPECT_EQ(r.status, 2) << c.name;
        ASSERT_EQ(lines_of(r.err).size(), 1u) << c.name << ": " << r.err;
        // rfind() with position 0 can match only at the very start, so a result of 0 means that
        // the line begins with this text.
        EXPECT_EQ(r.err.rfind("quillfrog-run: " + expand(c.message, dir), 0), 0u) << c.name << ": " << r.err;
        EXPECT_FALSE(fs::exists(file("out.png"))) << c.name;
        EXPECT_FALSE(fs::exists(file("out.trace"))) << c.name;
    }
    EXPECT_EQ(read_file(file("good.qfs")), good) << "the input snapshot is untouched";
}

// The snapshot written after the last pass is the machine after it: loaded
// and run for no passes, it is written again byte for byte.
TEST_F(RunnerTest, SavedStateLoadsBackUnchanged) {
    std::string rom = nops().string();
    ASSERT_EQ(run(rom + " --frames 5 --save-state " + file("a.qfs").string()).status, 0);
    // With no passes, no instruction runs between loading and saving, so any difference between
    // the files comes from the load or the save itself.
    Result r = run(rom + " --frames 0 --load-state " + file("a.qfs").string() + " --save-state " +
                   file("b.qfs").string() + " --regs");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(file("a.qfs")), read_file(file("b.qfs")));
    // The registers are also compared with a fresh run of five passes. This catches state that is
    // lost in the same way in both files.
    EXPECT_EQ(r.out, run(rom + " --frames 5 --regs").out);
}

}  // namespace
