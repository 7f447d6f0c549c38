// quillfrog-run end to end: each test writes small cartridge images into a
// temporary folder, runs the runner on them and reads what it wrote.
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/asm.h"
#include "tests/support/asm_destination.h"
#include "tests/support/asm_endless.h"
#include "tests/support/asm_first_byte.h"
#include "tests/support/machine.h"
#include "tests/tools/runner_fixture.h"

namespace fs = std::filesystem;
using namespace asm900;

namespace {

// One 32-bit register field of a trace line or of the --regs output when the register is zero.
const std::string zero32 = "00000000";

// Each case runs with a picture and a RAM dump requested as well. A refusal must give status 2,
// exactly one line on standard error, nothing on standard output, and neither of those files.
TEST_F(RunnerTest, RefusalsExitWithStatusTwoAndWriteNothing) {
    std::string rom = nops().string();
    fs::path big = file("big.ngp");
    // One byte more than 4 MiB (0x400000), the smallest size that is refused.
    // ImageOfExactlyFourMebibytesRuns covers the other side of the limit.
    std::ofstream(big, std::ios::binary) << std::string(0x400001, '\0');
    struct Case {
        const char* name;
        std::string arguments;
        std::string message_part;   // the reason or the file it names
    };
    // "{dir}" is replaced just before each run. Arguments pass through the shell, so an empty
    // value or a name with a control character is put in single quotes. The expected text shows
    // such characters escaped (\n, \t, \x1B), which keeps the message on one line.
    const Case cases[] = {
        {"no ROM", "", "no ROM"},
        {"unknown option", rom + " --fast", "--fast"},
        {"two ROMs", rom + " " + rom, "more than one ROM"},
        {"--frames without its value", rom + " --frames", "--frames"},
        {"--frames not a number", rom + " --frames 12x", "12x"},
        {"--frames negative", rom + " --frames -3", "-3"},
        {"--press unknown button", rom + " --press start@1", "start"},
        {"--press without passes", rom + " --press a", "BUTTON@FROM"},
        {"--press from pass 0", rom + " --press a@0", "a@0"},
        {"--press last pass before the first", rom + " --press a@4-3", "a@4-3"},
        {"--press empty last pass", rom + " --press a@1-", "a@1-"},
        {"--trace without its value", rom + " --trace", "--trace"},
        {"missing ROM file", "{dir}/absent.ngp", "{dir}/absent.ngp"},
        {"ROM that is a folder", "{dir}/folder", "{dir}/folder"},
        {"ROM larger than 4 MiB", big.string(), big.string() + ": refused"},
        {"empty ROM file", "{dir}/empty.ngp", "{dir}/empty.ngp: refused: the file is empty"},
        {"empty ROM name", "''", "ROM: the value is empty"},
        {"empty --png", rom + " --png ''", "--png: the value is empty"},
        {"empty --png=", rom + " --png=", "--png: the value is empty"},
        {"empty --dump-ram", rom + " --dump-ram ''", "--dump-ram: the value is empty"},
        {"empty --trace", rom + " --trace ''", "--trace: the value is empty"},
        {"empty --frames", rom + " --frames ''", "--frames: the value is empty"},
        {"empty --press", rom + " --press ''", "--press: the value is empty"},
        {"ROM name with a newline", "'{dir}/new\nline.ngp'", "{dir}/new\\nline.ngp: cannot open"},
        {"unknown option with a tab", rom + " '--x\ty'", "unknown option '--x\\ty'"},
        {"ROM name with an escape byte", "'{dir}/\033[31m.ngp'", "{dir}/\\x1B[31m.ngp"},
        {"output in a missing folder", rom + " --trace {dir}/missing/t.txt",
         "{dir}/missing/t.txt: cannot write: its folder does not exist"},
        {"output onto a folder", rom + " --trace {dir}/folder", "{dir}/folder: cannot write: not a regular file"},
        {"output onto a device", rom + " --trace /dev/null", "/dev/null: cannot write: not a regular file"},
        {"two outputs on one file", rom + " --trace {dir}/out.png",
         "{dir}/out.png: refused as --trace: --png writes the same file"},
        {"two outputs on one file, spelt apart", rom + " --trace {dir}/./ram.bin",
         "{dir}/./ram.bin: refused as --trace: --dump-ram writes the same file"},
    };
    // The table holds only names, so the folder and the empty file can be made after it, but they
    // must exist before the first run. absent.ngp and the folder "missing" must never be made.
    fs::create_directory(file("folder"));
    std::ofstream(file("empty.ngp"));
    for (const Case& c : cases) {
        // The two outputs come first on the command line. The cases of two outputs on one file
        // rely on these exact names, out.png and ram.bin, for their collision.
        Result r = run(expand("--png {dir}/out.png --dump-ram {dir}/ram.bin " + c.arguments, dir));
        EXPECT_EQ(r.status, 2) << c.name;
        EXPECT_EQ(r.out, "") << c.name;
        EXPECT_EQ(lines_of(r.err).size(), 1u) << c.name << ": " << r.err;
        EXPECT_EQ(r.err.back(), '\n') << c.name;
        EXPECT_NE(r.err.find(expand(c.message_part, dir)), std::string::npos) << c.name << ": " << r.err;
        EXPECT_FALSE(fs::exists(file("out.png"))) << c.name;
        EXPECT_FALSE(fs::exists(file("ram.bin"))) << c.name;
        // Temporary files of the runner start with a dot, so one found here means that an output
        // was opened before the refusal.
        for (const auto& entry : fs::directory_iterator(dir))
            EXPECT_NE(entry.path().filename().string()[0], '.') << c.name << ": a temporary file left";
    }
    // Had the runner put a new file in place of the device, /dev/null would now be a regular file.
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

TEST_F(RunnerTest, ImageOfExactlyFourMebibytesRuns) {
    fs::path rom = file("full.ngp");
    // The image is all zeros, so its header gives start address 0. Only the status is checked,
    // since a warning about such an image may appear on standard error.
    std::ofstream(rom, std::ios::binary) << std::string(0x400000, '\0');
    Result r = run(rom.string() + " --frames 1");
    EXPECT_EQ(r.status, 0) << r.err;
}

TEST_F(RunnerTest, HelpListsEveryOption) {
    Result r = run("--help");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    // The names are searched for as plain text in the help. A new option is not covered until it
    // is added to this list.
    for (const char* option : {"ROM", "--frames", "--png", "--dump-ram", "--trace", "--regs", "--press", "--report",
                               "--load-state", "--save-state", "--wav", "--help", "--version"})
        EXPECT_NE(r.out.find(option), std::string::npos) << option;
}

// Checked before the first pass: a run that would take long refuses at once
// and has not started its trace.
TEST_F(RunnerTest, OutputThatCannotBeWrittenIsRefusedBeforeTheRun) {
    // The trace's own folder exists and only the picture cannot be written, so a missing trace
    // shows that the outputs are checked together before any is begun. With this many passes, a
    // check made after the run would show as a test that hardly ends.
    Result r = run(nops().string() + " --frames 100000000 --trace " + file("trace.txt").string() + " --png " + dir +
                   "/missing/out.png");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(dir + "/missing/out.png"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(file("trace.txt")));
}

// On NOPs every trace line is the reset state with PC one byte further, and
// the registers after the run put PC one byte past the last instruction.
TEST_F(RunnerTest, TraceAndRegistersOnNops) {
    Result r = run(nops().string() + " --frames 2 --trace " + file("trace.txt").string() + " --regs --report");
    ASSERT_EQ(r.status, 0) << r.err;
    // The count from the report is what the trace and the final PC are measured against below, so
    // the three must agree with each other. The helper returns 0 if the line is missing, which the
    // next check catches.
    uint64_t instructions = reported_instructions(r.err);
    EXPECT_GT(instructions, 1000u);
    EXPECT_EQ(r.err, "passes: 2\ninstructions: " + std::to_string(instructions) + "\nmessages: 0\n");

    std::string trace = read_file(file("trace.txt"));
    // A line takes 84 characters: 6 for PC, 5 for the space and SR, 8 times 9 for the registers
    // with their spaces, and the newline.
    EXPECT_EQ(trace.substr(0, 2 * 84),
              "200040 F800 00000000 00000000 00000000 00000000 00000000 00000000 00000000 00006C00\n"
              "200041 F800 00000000 00000000 00000000 00000000 00000000 00000000 00000000 00006C00\n");
    std::vector<std::string> lines = lines_of(trace);
    ASSERT_EQ(lines.size(), instructions);
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string expected = hex(0x200040 + static_cast<uint32_t>(i), 6) + " F800";
        for (int k = 0; k < 7; ++k) expected += " " + zero32;
        ASSERT_EQ(lines[i], expected + " 00006C00") << "line " << i;
    }

    std::string bank_zero = " XWA=00000000 XBC=00000000 XDE=00000000 XHL=00000000\n";
    // The registers are read after the last instruction. With n instructions the last trace line
    // has PC 0x200040 + n - 1, and this output has one more.
    EXPECT_EQ(r.out, "PC=" + hex(0x200040 + static_cast<uint32_t>(instructions), 6) +
                         " SR=F800 RFP=0 IFF=7 GATE=0\n"
                         "XIX=00000000 XIY=00000000 XIZ=00000000 XSP=00006C00\n"
                         "BANK0" + bank_zero + "BANK1" + bank_zero + "BANK2" + bank_zero + "BANK3" + bank_zero);
}

// Every register in its field, the current bank's four after a bank switch.
TEST_F(RunnerTest, TraceAndRegisterFieldsFollowTheBank) {
    Program p;
    // The eight values are all different, so two fields printed in each other's place would be
    // noticed.
    p << ld(XWA, 0x11223344) << ld(XBC, 0x55667788) << ld(XDE, 0x99AABBCC) << ld(XHL, 0xDDEEFF00)
      << ld(XIX, 0x01234567) << ld(XIY, 0x89ABCDEF) << ld(XIZ, 0x0F1E2D3C) << ld(XSP, 0x00006000);
    uint32_t incf_at = p.here();
    p << incf();
    // After the bank switch this load goes to XWA of bank 1. Bank 0 must keep its 11223344.
    p << ld(XWA, 0x0000BEEF);
    uint32_t loop = p.here();
    // The jump is two bytes long and counts from the address after it, so -2 makes it jump to
    // itself. The program then stays at `loop` until the pass ends.
    p << jr(Cond::T, -2);
    Result r = run(cartridge("regs.ngp", p).string() + " --frames 1 --regs --trace " + file("trace.txt").string());
    ASSERT_EQ(r.status, 0) << r.err;

    std::vector<std::string> lines = lines_of(read_file(file("trace.txt")));
    ASSERT_GT(lines.size(), 11u);
    std::string others = " 01234567 89ABCDEF 0F1E2D3C 00006000";
    EXPECT_EQ(lines[8], hex(incf_at, 6) + " F800 11223344 55667788 99AABBCC DDEEFF00" + others);
    // The bank switch is one byte long and raises SR from F800 to F900. The four bank registers
    // now read as zero from bank 1, while XIX to XSP, which belong to no bank, stay.
    EXPECT_EQ(lines[9], hex(incf_at + 1, 6) + " F900 00000000 00000000 00000000 00000000" + others);
    EXPECT_EQ(lines[10], hex(loop, 6) + " F900 0000BEEF 00000000 00000000 00000000" + others);
    EXPECT_EQ(lines.back(), lines[10]);

    std::string bank_zero = " XWA=00000000 XBC=00000000 XDE=00000000 XHL=00000000\n";
    // --regs prints all four banks whichever one is current, so the values of bank 0, gone from
    // the trace after the switch, are seen here again.
    EXPECT_EQ(r.out, "PC=" + hex(loop, 6) + " SR=F900 RFP=1 IFF=7 GATE=0\n"
                     "XIX=01234567 XIY=89ABCDEF XIZ=0F1E2D3C XSP=00006000\n"
                     "BANK0 XWA=11223344 XBC=55667788 XDE=99AABBCC XHL=DDEEFF00\n"
                     "BANK1 XWA=0000BEEF XBC=00000000 XDE=00000000 XHL=00000000\n"
                     "BANK2" + bank_zero + "BANK3" + bank_zero);
}

TEST_F(RunnerTest, ReportCountsPassesInstructionsAndMessages) {
    struct Case {
        const char* name;
        Program program;
        size_t image_size;
        std::string arguments;
        uint64_t passes;
        // Used to work out a count of 0 in `messages`. It has no effect on a case where every
        // count is given.
        uint64_t quiet;   // instructions that leave no message
        // Distinct messages in order; a count of 0 stands for "the rest of
        // the instructions".
        std::vector<std::pair<uint64_t, std::string>> messages;
    };
    // PC does not move past a byte that is not emulated, so after three quiet NOPs each further
    // instruction gives the same message again.
    Program stuck;
    stuck << nop() << nop() << nop() << Bytes{0x05};
    // No program bytes at all: the origin alone sets the start address, and fetching from there
    // fails each time.
    Program unmapped(0x400000);
    Program walking(0x7FFFFE);   // two unmapped bytes, then image byte 0x200000
    // cartridge() drops the first two bytes because they lie outside the cartridge areas. The
    // third lands at image offset 0x200000, so the image needs at least the 0x200001 bytes given
    // in the table.
    walking << Bytes{0x00, 0x00, 0x05};
    // The vertical-blank delivery pushes SR and PC onto an unmapped stack:
    // its fault belongs to the step that delivered, the only one with a
    // message (the handler at 0 is the NOPs of low memory).
    Program unmapped_stack;
    // The reset leaves the interrupt mask at 7; ei(0) lowers it so that the vertical-blank
    // interrupt is delivered at all.
    unmapped_stack << ld(XSP, 0x400000) << ei(0);
    const Case cases[] = {
        {"default pass count", Program(), 0x20000, "", 60, 0, {}},
        {"no passes", Program(), 0x20000, "--frames 0", 0, 0, {}},
        {"a not-emulated byte after three NOPs", stuck, 0x20000, "--frames 3", 3, 3,
         {{0, "> PC=200043 | NOT EMULATED = 05"}}},
        {"every fetch outside the map", unmapped, 0x20000, "--frames 1", 1, 0, {{0, "FATAL READ MEMORY"}}},
        {"messages in order of first appearance", walking, 0x200001, "--frames 2", 2, 0,
         {{2, "FATAL READ MEMORY"}, {0, "> PC=800000 | NOT EMULATED = 05"}}},
        {"a fault of the vertical-blank delivery", unmapped_stack, 0x20000, "--frames 1", 1, 0,
         {{1, "FATAL WRITE MEMORY"}}},
    };
    for (const Case& c : cases) {
        Result r = run(cartridge("report.ngp", c.program, c.image_size).string() + " --report " + c.arguments);
        ASSERT_EQ(r.status, 0) << c.name << ": " << r.err;
        // The number of instructions is taken from the report itself, so the exact comparison
        // below cannot judge it. The bounds at the end of the loop do that roughly.
        uint64_t instructions = reported_instructions(r.err);
        // A program that starts outside its image gets the warning first.
        uint32_t start = c.program.origin;
        // The first test protects the unsigned subtraction from wrapping. Origins 0x400000 and
        // 0x7FFFFE are past the end of their images and get the warning; 0x200040 does not.
        bool inside = start >= cart_low_start && start - cart_low_start < c.image_size;
        // cartridge() writes the same image once more here; the call serves to get the path for
        // the message.
        std::string expected = inside ? "" : "quillfrog-run: " + cartridge("report.ngp", c.program, c.image_size).string() +
                                                 ": warning: does not look like a cartridge image (no licence text, "
                                                 "and the start address lies outside the image)\n";
        expected += "passes: " + std::to_string(c.passes) + "\ninstructions: " +
                               std::to_string(instructions) + "\nmessages: " + std::to_string(c.messages.size()) + "\n";
        // What is left after the quiet instructions and the fixed counts belongs to the entry with
        // count 0. The stuck program gives instructions - 3, the walking one instructions - 2. At
        // most one entry per case may therefore have a count of 0.
        uint64_t rest = instructions - c.quiet;
        for (const auto& [count, text] : c.messages) rest -= count;
        for (const auto& [count, text] : c.messages) {
            char line[300];
            // The count is right-aligned in ten columns with two spaces after it, as the report
            // prints it.
            std::snprintf(line, sizeof line, "%10llu  %s\n", static_cast<unsigned long long>(count ? count : rest),
                          text.c_str());
            expected += line;
        }
        // The whole of standard error is compared, so an extra message, a wrong order or an
        // unexpected warning fails the case.
        EXPECT_EQ(r.err, expected) << c.name;
        if (c.passes > 0) EXPECT_GT(instructions, 1000u * c.passes) << c.name;
        else EXPECT_EQ(instructions, 0u) << c.name;
    }
}

// Such passes end on their bound of 128 frames (405,504 ticks) and the
// report counts them, so the run ends.
TEST_F(RunnerTest, PassesThatNeverReachLine151EndOnTheirBound) {
    struct Case {
        const char* name;
        Program program;
        uint64_t instructions;   // in three passes
    };
    // The first loop is expected to run one instruction per tick of the bound: 3 * 405504 =
    // 1216512. The second runs five instructions a frame for 128 frames in each of three passes:
    // 1920.
    const Case cases[] = {
        {"the raster register rewritten", raster_rewrite_loop(), 3 * 405504},
        {"a copy that lasts one frame", frame_long_copy_loop(), 3 * 128 * 5},
    };
    for (const Case& c : cases) {
        Result r = run(cartridge("endless.ngp", c.program).string() + " --frames 3 --report");
        EXPECT_EQ(r.status, 0) << c.name;
        // The line on the tick bound stands between the passes and the instructions. The reports
        // compared in the other tests do not have it, so it is printed only when a pass ended that
        // way.
        EXPECT_EQ(r.err, "passes: 3\npasses ended on their tick bound: 3\ninstructions: " +
                             std::to_string(c.instructions) + "\nmessages: 0\n")
            << c.name;
    }
}

TEST_F(RunnerTest, NotEmulatedInstructionRepeatsInTheTrace) {
    Program p;
    p << nop() << Bytes{0x05};
    Result r = run(cartridge("stuck.ngp", p).string() + " --frames 1 --trace " + file("trace.txt").string());
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> lines = lines_of(read_file(file("trace.txt")));
    ASSERT_GT(lines.size(), 3u);
    EXPECT_EQ(lines[0].substr(0, 7), "200040 ");
    for (size_t i = 1; i < lines.size(); ++i) ASSERT_EQ(lines[i].substr(0, 7), "200041 ") << "line " << i;
}

// A program that turns the background on in colour 2, sets that colour to
// red 3, green 5, blue 10, stores a marker byte and loops.
TEST_F(RunnerTest, PictureAndMemoryAfterTheLastPass) {
    Program p;
    // The colour word 0x0A53 holds blue 10, green 5 and red 3, from the high digit to the low one.
    // In 0x82 the top bit turns the background on and the low bits choose colour 2.
    p << st_imm16(abs16(0x83E4), 0x0A53) << st_imm8(abs16(0x8118), 0x82) << st_imm8(abs16(0x4000), 0x5A);
    p << jr(Cond::T, -2);
    Result r = run(cartridge("picture.ngp", p).string() + " --frames 2 --png " + file("shot.png").string() +
                   " --dump-ram " + file("ram.bin").string());
    ASSERT_EQ(r.status, 0) << r.err;

    std::string png = read_file(file("shot.png"));
    // The checks below read up to byte 25, so a shorter file has to stop the test here.
    ASSERT_GT(png.size(), 26u);
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(png.substr(12, 4), "IHDR");
    // Width and height are big-endian: 0xA0 is 160 and 0x98 is 152. The length 8 must be passed,
    // because the string would otherwise end at its first zero byte.
    EXPECT_EQ(png.substr(16, 8), std::string("\0\0\0\xA0\0\0\0\x98", 8)) << "160 x 152";
    EXPECT_EQ(png[24], 8) << "bit depth";
    EXPECT_EQ(png[25], 2) << "colour type RGB";

    png_image image{};
    // libpng wants the structure zeroed and its version set before reading begins.
    image.version = PNG_IMAGE_VERSION;
    ASSERT_NE(png_image_begin_read_from_file(&image, file("shot.png").c_str()), 0) << image.message;
    // The format is chosen between the two read calls: the first fills in the size from the file,
    // and PNG_IMAGE_SIZE and the second both depend on the format. Three bytes per pixel give 160
    // * 152 * 3 = 72960.
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    ASSERT_NE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr), 0) << image.message;
    ASSERT_EQ(pixels.size(), 160u * 152u * 3u);
    // Each 4-bit colour level appears multiplied by 16: 3 becomes 48, 5 becomes 80 and 10 becomes
    // 160.
    for (size_t i = 0; i < pixels.size(); i += 3) {
        ASSERT_EQ(pixels[i], 48) << "red of pixel " << i / 3;
        ASSERT_EQ(pixels[i + 1], 80) << "green of pixel " << i / 3;
        ASSERT_EQ(pixels[i + 2], 160) << "blue of pixel " << i / 3;
    }

    std::string ram = read_file(file("ram.bin"));
    ASSERT_EQ(ram.size(), low_memory_size);
    // The dump starts at address 0, so an address is also the index into it. The casts matter
    // because a plain char may be signed, and 0xFF would then compare as -1.
    EXPECT_EQ(uint8_t(ram[0x4000]), 0x5A) << "byte stored by the program";
    EXPECT_EQ(uint8_t(ram[0x8118]), 0x82);
    EXPECT_EQ(uint8_t(ram[0x6F80]), 0xFF) << "written by the reset";
    EXPECT_EQ(uint8_t(ram[0x8006]), 198) << "written by the reset";
}

// The program copies the joypad byte to 0x4000 in a loop, so the RAM dump
// shows what it read during the last pass.
TEST_F(RunnerTest, PressedButtonsReachTheProgram) {
    Program p;
    p << copy8(abs16(0x4000), 0x6F82);
    // The distance counts from the end of the two-byte jump, hence here() + 2, and leads back to
    // the copy at the origin. It has to fit in a signed byte.
    p << jr(Cond::T, static_cast<int8_t>(p.origin - (p.here() + 2)));
    std::string rom = cartridge("joypad.ngp", p).string();
    struct Case {
        const char* name;
        std::string presses;
        unsigned frames;
        uint8_t joypad;
    };
    // Each button is one bit, and held buttons add up: option 0x40, right 0x08 and up 0x01 give
    // 0x49. In the "releases" case the first hold ends and the second begins at pass 3; handled
    // the other way round, the release would clear the new press and leave 0x00.
    const Case cases[] = {
        {"before the first pass of the hold", "--press a@2-3", 1, 0x00},
        {"in the first pass", "--press a@2-3", 2, 0x10},
        {"in the last pass", "--press a@2-3", 3, 0x10},
        {"after the last pass", "--press a@2-3", 4, 0x00},
        {"a single pass by default", "--press b@2", 2, 0x20},
        {"released after a single pass", "--press b@2", 3, 0x00},
        {"releases come before presses", "--press a@1-2 --press a@3", 3, 0x10},
        {"several buttons", "--press up@1-5 --press option@1 --press right@1", 1, 0x49},
        {"each released on its own", "--press up@1-5 --press option@1 --press right@1", 2, 0x01},
        {"every button name", "--press up@1 --press down@1 --press left@1 --press right@1 --press a@1 "
                              "--press b@1 --press option@1", 1, 0x7F},
    };
    for (const Case& c : cases) {
        // The run stops right after the pass in question, so varying --frames shows the joypad
        // byte pass by pass.
        Result r = run(rom + " " + c.presses + " --frames " + std::to_string(c.frames) + " --dump-ram " +
                       file("ram.bin").string());
        ASSERT_EQ(r.status, 0) << c.name << ": " << r.err;
        std::string ram = read_file(file("ram.bin"));
        ASSERT_EQ(ram.size(), low_memory_size) << c.name;
        EXPECT_EQ(uint8_t(ram[0x4000]), c.joypad) << c.name;
    }
}

TEST_F(RunnerTest, SharedCartridgesRun) {
    unsigned found = 0;
    for (const char* name : {"SAMPLE_CC900.ngp", "SAMPLE_LLVM.ngp", "POCKETRACE.ngp", "PSGLIB_TEST.ngp"}) {
        std::string rom = shared_rom(name);
        // A missing cartridge is passed over and the others still run. The test counts as skipped
        // only when none was found.
        if (rom.empty()) continue;
        ++found;
        Result r = run(rom + " --frames 30 --report --png " + file("shot.png").string());
        EXPECT_EQ(r.status, 0) << name << ": " << r.err;
        // These are the first 23 characters. They also rule out a warning before the passes and a
        // tick-bound line after them.
        EXPECT_EQ(r.err.substr(0, 23), "passes: 30\ninstructions") << name;
        EXPECT_EQ(read_file(file("shot.png")).substr(1, 3), "PNG") << name;
        // Removed so that the next cartridge cannot pass with the picture of this one.
        fs::remove(file("shot.png"));
    }
    if (found == 0) GTEST_SKIP() << "no shared cartridges";
}

}  // namespace
