// Safe file output: the target appears whole or not at all, a failure keeps
// the file that was there, things that are not regular files are refused,
// and no temporary file is left behind.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "util/safe_file.h"

namespace fs = std::filesystem;

namespace {

// A file that is missing or cannot be opened reads as an empty string, so a comparison with
// non-empty text also fails when the file is gone.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Gives each test a fresh folder of its own, so that a test can compare the full list of names in
// it and notice any extra file.
class SafeFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "quillfrog-safe-file-XXXXXX").string();
        // mkdtemp replaces the six X characters in the string itself, so the folder's path is
        // taken from the pattern only after the call.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    // remove_all deletes symbolic links themselves and does not follow them, so the device a test
    // links to is untouched.
    void TearDown() override { fs::remove_all(dir); }

    fs::path file(const char* name) const { return dir / name; }
    // The unnamed stream is flushed and closed at the end of the statement, so the text is on disk
    // when put returns.
    void put(const fs::path& path, const std::string& text) const { std::ofstream(path, std::ios::binary) << text; }
    // The names in the folder, so that a left-over temporary file shows.
    std::vector<std::string> names() const {
        std::vector<std::string> list;
        for (const auto& entry : fs::directory_iterator(dir)) list.push_back(entry.path().filename().string());
        // Directory iteration has no fixed order; sorting lets the tests compare against a literal
        // list.
        std::sort(list.begin(), list.end());
        return list;
    }

    fs::path dir;
};

TEST_F(SafeFileTest, WritesANewFileOrReplacesTheOldOneWhole) {
    std::string error;
    ASSERT_TRUE(write_file_safely(file("new.bin").string(), "fresh", 5, error)) << error;
    EXPECT_EQ(read_file(file("new.bin")), "fresh");

    // The old text has 17 characters and the new one 5, so overwriting in place without truncation
    // would leave 12 old characters at the end.
    put(file("old.bin"), "a longer old text");
    // Mode 0640 differs from the 0600 that mkstemp gives and from the common default 0644, so
    // permissions taken from a newly made file would show.
    fs::permissions(file("old.bin"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_TRUE(write_file_safely(file("old.bin").string(), "short", 5, error)) << error;
    EXPECT_EQ(read_file(file("old.bin")), "short") << "nothing of the old file after the new bytes";
    EXPECT_EQ(fs::status(file("old.bin")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read)
        << "the replaced file's permissions stay";
    EXPECT_EQ(names(), (std::vector<std::string>{"new.bin", "old.bin"}));
}

// Until the commit the target is as it was; a discard, or a SafeFile that
// goes without a commit, removes its temporary file.
TEST_F(SafeFileTest, TargetChangesOnlyAtTheCommit) {
    put(file("target.txt"), "old");
    {
        // The inner block ends without a commit, so the destructor has to do the cleaning up that
        // is checked after it.
        SafeFile out;
        ASSERT_TRUE(out.open(file("target.txt").string())) << out.error();
        ASSERT_TRUE(out.write("new", 3));
        // Without the flush the three bytes could still sit in the stream's buffer, and the
        // unchanged target would prove less.
        std::fflush(out.stream());
        EXPECT_EQ(read_file(file("target.txt")), "old");
        EXPECT_EQ(names().size(), 2u) << "the temporary file sits beside the target";
    }
    EXPECT_EQ(read_file(file("target.txt")), "old");
    EXPECT_EQ(names(), std::vector<std::string>{"target.txt"});

    SafeFile out;
    ASSERT_TRUE(out.open(file("target.txt").string()));
    ASSERT_TRUE(out.write("new", 3));
    out.discard();
    // A commit after a discard must report failure and must not bring the dropped bytes into the
    // target.
    EXPECT_FALSE(out.commit());
    EXPECT_EQ(read_file(file("target.txt")), "old");
    EXPECT_EQ(names(), std::vector<std::string>{"target.txt"});
}

// A file-size limit makes the writes fail as a full disk does.
TEST_F(SafeFileTest, FailedWriteKeepsTheOldFileAndLeavesNoTemporaryFile) {
    put(file("dump.bin"), "the old dump");
    // 64 KiB against a limit of 4096 bytes: the write cannot complete, even though its start would
    // fit.
    std::vector<char> big(64 * 1024, 'x');
    struct rlimit old_limit;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    struct rlimit limit = old_limit;
    // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again without privileges.
    limit.rlim_cur = 4096;
    // By default SIGXFSZ ends the process. Ignored, it lets the write return the error EFBIG,
    // whose text is expected below.
    auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    std::string error;
    bool written = write_file_safely(file("dump.bin").string(), big.data(), big.size(), error);
    // Limit and handler apply to the whole process, so both are put back before any expectation
    // can print or leave the test.
    setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_FALSE(written);
    EXPECT_EQ(error, "File too large");
    EXPECT_EQ(read_file(file("dump.bin")), "the old dump");
    EXPECT_EQ(names(), std::vector<std::string>{"dump.bin"});
}

TEST_F(SafeFileTest, TargetsThatAreNoRegularFileAreRefusedAndStay) {
    fs::create_directory(file("folder"));
    // Opening a pipe for writing normally blocks until a reader comes, and there is none here, so
    // the refusal has to come before such an open.
    ASSERT_EQ(mkfifo(file("pipe").c_str(), 0600), 0);
    fs::create_symlink("/dev/null", file("to-device"));
    fs::create_symlink(file("absent"), file("to-nothing"));
    struct Case {
        const char* name;
        std::string path;
        std::string reason;
    };
    // The last cases fail on the path itself: "absent" was never made, and "pipe" exists but
    // cannot hold a file. The two links separate a target of the wrong kind from a target that is
    // missing.
    const Case cases[] = {
        {"a folder", file("folder").string(), "not a regular file"},
        {"a pipe", file("pipe").string(), "not a regular file"},
        {"a device", "/dev/null", "not a regular file"},
        {"a link to a device", file("to-device").string(), "not a regular file"},
        {"a link that leads nowhere", file("to-nothing").string(), "a symbolic link that leads to no file"},
        {"a missing folder", file("absent/out.bin").string(), "its folder does not exist"},
        {"a file as folder", (file("pipe") / "out.bin").string(), "its folder is not a folder"},
        {"no name", "", "no file name"},
    };
    for (const Case& c : cases) {
        std::string error;
        // The check alone and the full write must both refuse, with the same reason.
        EXPECT_FALSE(check_output_path(c.path, error)) << c.name;
        EXPECT_EQ(error, c.reason) << c.name;
        EXPECT_FALSE(write_file_safely(c.path, "x", 1, error)) << c.name;
        EXPECT_EQ(error, c.reason) << c.name;
    }
    EXPECT_TRUE(fs::is_directory(file("folder")));
    EXPECT_TRUE(fs::is_fifo(file("pipe")));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    EXPECT_TRUE(fs::is_symlink(file("to-device")));
    EXPECT_TRUE(fs::is_symlink(file("to-nothing")));
    // The list also shows that neither the missing folder nor the missing target of the link was
    // created on the way.
    EXPECT_EQ(names(), (std::vector<std::string>{"folder", "pipe", "to-device", "to-nothing"}));
}

// Writing through a link replaces the file it leads to and keeps the link.
TEST_F(SafeFileTest, LinkToARegularFileIsFollowed) {
    fs::create_directory(file("real"));
    put(file("real") / "picture.png", "old");
    fs::create_symlink(file("real") / "picture.png", file("latest.png"));
    std::string error;
    ASSERT_TRUE(write_file_safely(file("latest.png").string(), "new", 3, error)) << error;
    // Renaming a new file onto the link's own name would have turned the link into a regular file
    // and left the old picture in place.
    EXPECT_TRUE(fs::is_symlink(file("latest.png")));
    EXPECT_EQ(read_file(file("real") / "picture.png"), "new");
    EXPECT_EQ(fs::directory_iterator(file("real"))->path().filename(), "picture.png");
}

// A folder the user may not write to. Root may write everywhere, so as root
// the check runs in a child that has become another user.
TEST_F(SafeFileTest, FolderThatIsNotWritableIsRefused) {
    fs::create_directory(file("locked"));
    fs::permissions(file("locked"), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                        fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    // mkdtemp makes the folder with mode 0700. Another user needs read and execute here to reach
    // "locked", otherwise the refusal would come from the outer folder and not from the missing
    // write permission under test.
    fs::permissions(dir, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
    std::string target = (file("locked") / "out.bin").string();
    // Returns a plain bool and uses no test macros, because in the forked child only the exit
    // status gets back to the parent.
    auto check = [&target] {
        std::string error;
        bool refused = !check_output_path(target, error) && error == "its folder is not writable: Permission denied";
        return refused && !write_file_safely(target, "x", 1, error);
    };
    if (geteuid() != 0) {
        EXPECT_TRUE(check());
        return;
    }
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        constexpr uid_t nobody = 65534;
        // The group is changed first, since after setuid the process no longer has the right to do
        // it. _exit skips destructors and exit handlers, so the child neither removes the folder
        // nor flushes the parent's buffered output a second time.
        _exit(setgid(nobody) == 0 && setuid(nobody) == 0 && check() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The exit status means something only if the child ended normally; one killed by a signal
    // counts as a failure too.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_FALSE(fs::exists(target));
}

TEST_F(SafeFileTest, IdentityTellsNamesOfOneFileFromTwoFiles) {
    put(file("rom.ngp"), "image");
    fs::create_hard_link(file("rom.ngp"), file("hard.ngp"));
    fs::create_symlink(file("rom.ngp"), file("soft.ngp"));
    put(file("other.ngp"), "image");
    // The folder must exist for two cases: the system resolves "sub/.." only through a real
    // folder, and "sub/a.png" needs a parent to be identified by.
    fs::create_directory(file("sub"));
    struct Case {
        const char* name;
        std::string a, b;
        bool same;
    };
    // new.png, a.png and b.png are never created, so these cases compare names that have no file
    // behind them yet. rom.ngp and other.ngp hold equal bytes, which shows that content plays no
    // part.
    const Case cases[] = {
        {"a hard link", file("rom.ngp").string(), file("hard.ngp").string(), true},
        {"a symbolic link", file("rom.ngp").string(), file("soft.ngp").string(), true},
        {"another spelling", file("rom.ngp").string(), (dir / "sub" / ".." / "rom.ngp").string(), true},
        {"a file to be made, spelt twice", file("new.png").string(), (dir / "." / "new.png").string(), true},
        {"same bytes, another file", file("rom.ngp").string(), file("other.ngp").string(), false},
        {"two files to be made", file("a.png").string(), file("b.png").string(), false},
        {"the same name in two folders", file("a.png").string(), (dir / "sub" / "a.png").string(), false},
    };
    for (const Case& c : cases) {
        FileIdentity a, b;
        ASSERT_TRUE(file_identity(c.a, a)) << c.name;
        ASSERT_TRUE(file_identity(c.b, b)) << c.name;
        EXPECT_EQ(a == b, c.same) << c.name;
    }
    FileIdentity none;
    // A missing file still has an identity as long as its folder exists; with the folder missing
    // as well, the call fails.
    EXPECT_FALSE(file_identity(file("absent/x.png").string(), none));
}

}  // namespace
