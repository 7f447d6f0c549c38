// Game saves through quillfrog-run: a program keeps a score in its flash;
// --save-flash keeps it, --load-flash brings it back in a new process, the
// image file never changes, and a save that does not fit is refused.
#include "tests/support/flash_programs.h"
#include "tests/tools/runner_fixture.h"

using namespace asm900;

namespace {

// Each step is a separate start of the runner, so a score can pass from one run to the next only
// through the save file named on the command line. The first test chains such runs and reads the
// score from the RAM dump each leaves behind. The second needs one good save from a different
// cartridge before it goes through the refusals, which it tells apart by exit status and message.
class FlashRunnerTest : public RunnerTest {};

TEST_F(FlashRunnerTest, ScoreSurvivesARestartAndTheImageStaysAsItWas) {
    fs::path rom = cartridge("score.ngp", score_keeper(), 0x1000);
    std::string image = read_file(rom);
    std::string args = rom.string() + " --hardware full --frames 2 --dump-ram " + file("ram").string();

    // Without --load-flash the count starts from the image, so the RAM copy must read 1.
    Result first = run(args + " --save-flash " + file("score.flash").string());
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(read_file(file("ram"))[score_copy_address], 1);

    // The rename at the end hands each save to the next round: the round expecting 2 loads the
    // save holding 1, the round expecting 3 the one holding 2.
    for (int expected = 2; expected <= 3; ++expected) {
        Result next = run(args + " --load-flash " + file("score.flash").string() + " --save-flash " +
                          file("next.flash").string());
        ASSERT_EQ(next.status, 0) << next.err;
        EXPECT_EQ(read_file(file("ram"))[score_copy_address], expected) << "the score went on from the save";
        fs::rename(file("next.flash"), file("score.flash"));
    }
    EXPECT_EQ(read_file(rom), image) << "the cartridge image file is never written";
}

TEST_F(FlashRunnerTest, SavesThatDoNotFitAreRefused) {
    fs::path rom = cartridge("score.ngp", score_keeper(), 0x1000);
    fs::path other = cartridge("other.ngp", Program(), 0x1000);
    // Asserted because the first case below needs this file to exist; without it the message would
    // be about a missing file.
    ASSERT_EQ(run(other.string() + " --hardware full --frames 1 --save-flash " + file("other.flash").string()).status, 0);
    std::ofstream(file("junk.flash")) << "not a save";
    struct Case {
        const char* name;
        std::string args;
        // Looked for as a part of stderr. "default model load" also names the other cartridge's
        // save, yet expects the complaint about the model.
        const char* message;
    } cases[] = {
        {"another cartridge's", "--hardware full --load-flash " + file("other.flash").string(),
         "the save belongs to another cartridge"},
        {"damaged", "--hardware full --load-flash " + file("junk.flash").string(), "not a quillfrog flash save"},
        {"missing", "--hardware full --load-flash " + file("none.flash").string(), "No such file or directory"},
        {"default model load", "--load-flash " + file("other.flash").string(), "only with --hardware full"},
        {"default model save", "--save-flash " + file("new.flash").string(), "only with --hardware full"},
        {"save over the input", "--hardware full --save-flash " + rom.string(), "it is the input"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Result r = run(rom.string() + " --frames 1 " + c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(file("new.flash")));
    }
}

}  // namespace
