// quillfrog-run and the files around it: no output destroys an input or a
// file that was there, a failed write keeps the old file, a stopping signal
// leaves a trace of whole lines, and the GNU forms of the command line.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/tools/runner_fixture.h"

namespace {

constexpr size_t trace_line_size = 84;

// The names in the folder that start with a dot: temporary files left over.
std::vector<std::string> hidden_files(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        std::string name = entry.path().filename().string();
        if (name[0] == '.') names.push_back(name);
    }
    return names;
}

TEST_F(RunnerTest, OutputThatIsTheInputIsRefusedAndTheInputStays) {
    fs::path rom = nops();
    std::string image = read_file(rom);
    fs::create_hard_link(rom, file("hard.ngp"));
    fs::create_symlink(rom, file("soft.ngp"));
    struct Case {
        const char* name;
        std::string arguments;
        std::string output;
    };
    const Case cases[] = {
        {"--dump-ram onto the ROM", rom.string() + " --dump-ram " + rom.string(), "--dump-ram"},
        {"--png onto the ROM", rom.string() + " --png " + rom.string(), "--png"},
        {"--trace onto the ROM", rom.string() + " --trace " + rom.string(), "--trace"},
        {"through a hard link", rom.string() + " --dump-ram " + file("hard.ngp").string(), "--dump-ram"},
        {"through a symbolic link", rom.string() + " --png " + file("soft.ngp").string(), "--png"},
        {"the ROM named by a link", file("soft.ngp").string() + " --trace " + rom.string(), "--trace"},
    };
    for (const Case& c : cases) {
        Result r = run(c.arguments + " --frames 1");
        EXPECT_EQ(r.status, 2) << c.name;
        EXPECT_EQ(lines_of(r.err).size(), 1u) << c.name << ": " << r.err;
        EXPECT_NE(r.err.find("refused as " + c.output + ": it is the input"), std::string::npos)
            << c.name << ": " << r.err;
        EXPECT_EQ(read_file(rom), image) << c.name;
        EXPECT_TRUE(fs::is_symlink(file("soft.ngp"))) << c.name;
        EXPECT_EQ(fs::hard_link_count(rom), 2u) << c.name;
    }
}

// Every output replaces what was there with a whole new file.
TEST_F(RunnerTest, OutputsReplaceOldFilesWhole) {
    for (const char* name : {"shot.png", "ram.bin", "trace.txt"})
        std::ofstream(file(name)) << std::string(0x50000, 'o');
    Result r = run(nops().string() + " --frames 1 --png " + file("shot.png").string() + " --dump-ram " +
                   file("ram.bin").string() + " --trace " + file("trace.txt").string());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(file("shot.png")).substr(1, 3), "PNG");
    EXPECT_EQ(fs::file_size(file("ram.bin")), low_memory_size);
    EXPECT_EQ(read_file(file("trace.txt")).substr(0, 7), "200040 ");
    EXPECT_EQ(fs::file_size(file("trace.txt")) % trace_line_size, 0u) << "nothing of the old file at the end";
    EXPECT_EQ(hidden_files(dir), std::vector<std::string>{});
}

// A limit on the file size fails the writes as a full disk does: the old
// files stay as they were, no temporary file is left, and the exit status
// tells. The demo's picture is larger than the limit, as are the dump and
// the trace.
TEST_F(RunnerTest, FailedWritesKeepTheOldFiles) {
    fs::path demo = fs::path(QUILLFROG_BINARY_DIR) / "demo" / "demo.ngc";
    ASSERT_TRUE(fs::exists(demo));
    const char* outputs[][2] = {{"--png", "shot.png"}, {"--dump-ram", "ram.bin"}, {"--trace", "trace.txt"}};
    std::string arguments = demo.string() + " --frames 2";
    for (const auto& [option, name] : outputs) {
        std::ofstream(file(name)) << "old " << name;
        arguments += std::string(" ") + option + " " + file(name).string();
    }
    Result r = run(arguments, "ulimit -f 2; trap '' XFSZ; ");
    EXPECT_EQ(r.status, 1) << r.err;
    for (const auto& [option, name] : outputs) {
        EXPECT_NE(r.err.find(file(name).string() + ": cannot write: File too large"), std::string::npos) << r.err;
        EXPECT_EQ(read_file(file(name)), std::string("old ") + name);
    }
    EXPECT_EQ(hidden_files(dir), std::vector<std::string>{});
}

TEST_F(RunnerTest, GnuFormsOfTheCommandLine) {
    fs::path rom = nops();
    fs::copy_file(rom, file("-dash.ngp"));
    struct Case {
        const char* name;
        std::string arguments;
        std::string err;
    };
    const Case cases[] = {
        {"--option=value", rom.string() + " --frames=2 --report", "passes: 2\n"},
        {"options before the ROM", "--frames 3 --report " + rom.string(), "passes: 3\n"},
        {"-- ends the options", "--frames 1 --report -- " + file("-dash.ngp").string(), "passes: 1\n"},
        {"the last of a repeated option counts", rom.string() + " --frames 5 --frames 1 --report", "passes: 1\n"},
    };
    for (const Case& c : cases) {
        Result r = run(c.arguments);
        EXPECT_EQ(r.status, 0) << c.name << ": " << r.err;
        EXPECT_EQ(r.err.substr(0, c.err.size()), c.err) << c.name;
    }
    Result r = run("--version");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.substr(0, 14), "quillfrog-run ");
    EXPECT_EQ(lines_of(r.out).size(), 1u);
}

// The runner is stopped by a signal while it writes a long trace: it ends
// with 128 + the signal's number, the trace holds whole lines only, and the
// picture and the RAM dump of an unfinished run are not written.
TEST_F(RunnerTest, StopSignalKeepsWholeTraceLinesAndWritesNoPicture) {
    fs::path rom = nops();
    struct Case {
        const char* name;
        int signal;
        int status;
    };
    const Case cases[] = {{"SIGINT", SIGINT, 130}, {"SIGTERM", SIGTERM, 143}};
    for (const Case& c : cases) {
        fs::path trace = file("trace.txt");
        fs::path err = file("stderr.txt");
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::FILE* e = std::freopen(err.c_str(), "w", stderr);
            if (!e) _exit(99);
            execl(QUILLFROG_RUN, QUILLFROG_RUN, rom.c_str(), "--frames", "100000000", "--trace", trace.c_str(),
                  "--png", file("shot.png").c_str(), "--dump-ram", file("ram.bin").c_str(), (char*)nullptr);
            _exit(98);
        }
        // Wait until the temporary trace holds more than a buffer's worth,
        // so that the stream has been written out at places inside a line.
        bool traced = false;
        while (!traced) {
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, WNOHANG), 0) << c.name << ": the runner ended early";
            for (const std::string& name : hidden_files(dir))
                if (fs::file_size(file(name.c_str())) > 1000000) traced = true;
            if (!traced) usleep(1000);
        }
        ASSERT_EQ(kill(child, c.signal), 0);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << c.name;
        EXPECT_EQ(WEXITSTATUS(status), c.status) << c.name;

        std::string text = read_file(trace);
        ASSERT_GT(text.size(), 1000000u) << c.name;
        EXPECT_EQ(text.size() % trace_line_size, 0u) << c.name;
        EXPECT_EQ(text.back(), '\n') << c.name;
        EXPECT_EQ(text.substr(text.size() - trace_line_size + 6, 6), " F800 ") << c.name << ": a whole last line";
        EXPECT_FALSE(fs::exists(file("shot.png"))) << c.name;
        EXPECT_FALSE(fs::exists(file("ram.bin"))) << c.name;
        EXPECT_EQ(hidden_files(dir), std::vector<std::string>{}) << c.name;
        std::string message = read_file(err);
        EXPECT_NE(message.find(std::string("stopped by ") + c.name + " after "), std::string::npos) << message;
        fs::remove(trace);
    }
}

}  // namespace
