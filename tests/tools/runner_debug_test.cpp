// The runner's debugging options: the listing of an image, the trace with
// the disassembly, and breaks.
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/asm_destination.h"
#include "tests/support/asm_first_byte.h"
#include "tests/support/asm_memory.h"
#include "tests/tools/runner_fixture.h"

namespace fs = std::filesystem;

namespace {

// LD XWA,1; LD XBC,2; a jump to itself; from 0x200040, in an image that
// ends two bytes into a call.
asm900::Program loads() {
    asm900::Program p;
    p.bytes = {0x40, 0x01, 0x00, 0x00, 0x00,   // 200040 LD XWA,0x00000001
               0x41, 0x02, 0x00, 0x00, 0x00,   // 200045 LD XBC,0x00000002
               0x68, 0xFE,                     // 20004A JR 0x20004A
               0x1D, 0x50};                    // 20004C CALL 0x..50, cut off
    return p;
}
constexpr size_t loads_size = 0x4E;

TEST_F(RunnerTest, ListingOfTheImageWithoutARun) {
    std::string rom = cartridge("loads.ngp", loads(), loads_size).string();
    Result r = run(rom + " --disassemble 200040-0x20004A");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out,
              "200040  40 01 00 00 00        LD XWA,0x00000001\n"
              "200045  41 02 00 00 00        LD XBC,0x00000002\n"
              "20004A  68 FE                 JR 0x20004A\n");

    // Without an end, to the end of the image, where the cut instruction
    // is one byte at a time.
    r = run(rom + " --disassemble 0x20004A");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "20004A  68 FE                 JR 0x20004A\n"
              "20004C  1D                    db 0x1D\n"
              "20004D  50                    db 0x50\n");
}

TEST_F(RunnerTest, HelpNamesTheDebuggingOptions) {
    Result r = run("--help");
    EXPECT_EQ(r.status, 0);
    for (const char* option : {"--disassemble FROM[-TO]", "--trace-disasm", "--break ADDR"})
        EXPECT_NE(r.out.find(option), std::string::npos) << option;
}

TEST_F(RunnerTest, DebuggingOptionsRefuseWhatTheyCannotDo) {
    std::string rom = cartridge("loads.ngp", loads(), loads_size).string();
    struct Case {
        const char* name;
        std::string arguments;
        std::string message_part;
    };
    const Case cases[] = {
        {"listing before the image", " --disassemble 1FFFFF", "0x1FFFFF is outside the image (0x200000-0x20004D)"},
        {"listing after the image", " --disassemble 200100", "0x200100 is outside the image"},
        {"listing backwards", " --disassemble 200045-200040", "the end comes before the start"},
        {"listing not hexadecimal", " --disassemble 20004G", "FROM[-TO]"},
        {"listing beyond 24 bits", " --disassemble 1200040", "FROM[-TO]"},
        {"listing with a run's output", " --disassemble 200040 --png {dir}/out.png", "--png does not go with it"},
        {"listing with a break", " --disassemble 200040 --break 200045", "--break does not go with it"},
        {"disassembly without a trace", " --trace-disasm", "needs --trace"},
        {"break not hexadecimal", " --break 0xZZ", "--break expects a hexadecimal address, got '0xZZ'"},
        {"break without its value", " --break", "--break needs a value"},
    };
    for (const Case& c : cases) {
        Result r = run(rom + expand(c.arguments, dir));
        EXPECT_EQ(r.status, 2) << c.name;
        EXPECT_EQ(r.out, "") << c.name;
        EXPECT_EQ(lines_of(r.err).size(), 1u) << c.name << ": " << r.err;
        EXPECT_NE(r.err.find(expand(c.message_part, dir)), std::string::npos) << c.name << ": " << r.err;
        EXPECT_FALSE(fs::exists(file("out.png"))) << c.name;
    }
}

// The trace with the disassembly is the plain trace line for line, each
// followed by two spaces and the instruction.
TEST_F(RunnerTest, TraceWithDisassemblyExtendsThePlainTrace) {
    std::string rom = cartridge("loads.ngp", loads(), loads_size).string();
    ASSERT_EQ(run(rom + " --frames 1 --trace " + file("plain.txt").string()).status, 0);
    Result r = run(rom + " --frames 1 --trace-disasm --trace " + file("listed.txt").string());
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> plain = lines_of(read_file(file("plain.txt")));
    std::vector<std::string> listed = lines_of(read_file(file("listed.txt")));
    ASSERT_EQ(listed.size(), plain.size());
    ASSERT_GT(listed.size(), 3u);
    const char* texts[] = {"LD XWA,0x00000001", "LD XBC,0x00000002", "JR 0x20004A", "JR 0x20004A"};
    for (size_t i = 0; i < listed.size(); ++i) {
        ASSERT_EQ(listed[i], plain[i] + "  " + texts[std::min<size_t>(i, 3)]) << "line " << i;
    }
}

TEST_F(RunnerTest, BreakStopsBeforeTheInstructionAndWritesTheOutputs) {
    std::string rom = cartridge("loads.ngp", loads(), loads_size).string();
    Result r = run(rom + " --frames 5 --break 0x300000 --break 200045 --report --trace " + file("trace.txt").string() +
                   " --dump-ram " + file("ram.bin").string() + " --png " + file("out.png").string());
    ASSERT_EQ(r.status, 0) << r.err;
    // The registers as the instruction at the break finds them: the first
    // load done, the second not.
    std::vector<std::string> regs = lines_of(r.out);
    ASSERT_EQ(regs.size(), 6u) << r.out;
    EXPECT_EQ(regs[0], "PC=200045 SR=F800 RFP=0 IFF=7 GATE=0");
    EXPECT_EQ(regs[2], "BANK0 XWA=00000001 XBC=00000000 XDE=00000000 XHL=00000000");
    EXPECT_NE(r.err.find("stopped at the break at 200045 in pass 1"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("passes: 1\ninstructions: 1\n"), std::string::npos) << r.err;
    std::vector<std::string> trace = lines_of(read_file(file("trace.txt")));
    ASSERT_EQ(trace.size(), 1u);
    EXPECT_EQ(trace[0].substr(0, 6), "200040");
    EXPECT_EQ(fs::file_size(file("ram.bin")), low_memory_size);
    EXPECT_TRUE(fs::exists(file("out.png")));

    // A break never reached leaves the run as it was, registers unprinted.
    r = run(rom + " --frames 2 --break 200041");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
}

// A picture that changes in every frame: the vertical-blank handler (at
// 0x200042, jumped over at the start) steps the background colour, whose
// eight palette entries all differ, and returns once the raster has left
// line 151, so that it runs once a frame. The program waits for the fifth
// step, a few passes in, and then loops for good at `parked`.
asm900::Program colour_steps(uint32_t& parked) {
    using namespace asm900;
    constexpr uint16_t background = 0x8118;
    Bytes leave_blank = cat({ld(W, abs16(0x8009)), reg_op(W, {0xCF, 151})});
    leave_blank = cat({leave_blank, jr(Cond::Z, static_cast<int8_t>(-(leave_blank.size() + 2)))});
    Bytes handler = cat({inc(1, abs16(background)), leave_blank, reti()});
    Program p;
    p << jr(Cond::T, static_cast<int8_t>(handler.size())) << handler;
    for (uint16_t i = 0; i < 8; ++i) p << st_imm16(abs16(static_cast<uint16_t>(0x83E0 + 2 * i)), 0x0123 * i);
    p << st_imm8(abs16(background), 0x80) << st_imm16(abs16(0x6FCC), 0x0042) << st_imm16(abs16(0x6FCE), 0x0020)
      << ei(0);
    uint32_t wait = p.here();
    p << ld(A, abs16(background)) << reg_op(A, {0xCF, 0x85});
    p << jr(Cond::C, static_cast<int8_t>(wait - (p.here() + 2)));
    parked = p.here();
    p << jr(Cond::T, -2);
    return p;
}

// The runner converts the picture only for the passes whose picture it may
// write; a break ends the run inside a pass, after the pass has drawn over
// the composed picture, and the picture written is still that of the last
// whole pass: the same as a run of just those passes.
TEST_F(RunnerTest, BreakWritesThePictureOfTheLastWholePass) {
    uint32_t parked = 0;
    std::string rom = cartridge("steps.ngp", colour_steps(parked)).string();
    Result r = run(rom + " --frames 20 --break " + hex(parked, 6) + " --png " + file("stopped.png").string());
    ASSERT_EQ(r.status, 0) << r.err;
    size_t at = r.err.find(" in pass ");
    ASSERT_NE(at, std::string::npos) << r.err;
    int pass = std::stoi(r.err.substr(at + 9));
    ASSERT_GE(pass, 3) << r.err;
    for (int passes : {pass - 2, pass - 1}) {
        std::string png = file(passes == pass - 1 ? "whole.png" : "before.png").string();
        ASSERT_EQ(run(rom + " --frames " + std::to_string(passes) + " --png " + png).status, 0);
    }
    ASSERT_NE(read_file(file("whole.png")), read_file(file("before.png"))) << "the picture stays the same";
    EXPECT_EQ(read_file(file("stopped.png")), read_file(file("whole.png")));
}

}  // namespace
