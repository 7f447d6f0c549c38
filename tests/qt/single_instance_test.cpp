// The single-instance socket: a later copy finds the first, brings it
// forward, takes over a socket file a crashed copy left, and the socket
// file admits only its owner.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <functional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

#include "platform/qt/single_instance.h"

namespace {

// Socket notifications are handled only while Qt processes events, so waiting has to pump them.
// The condition is tested first, so one that already holds returns at once; the sleep keeps the
// loop from spinning, and after 20 seconds it gives up with false.
bool pump_until(const std::function<bool()>& condition) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// A socket file with nobody listening, as a copy that crashed leaves it.
void leave_stale_socket(const QString& path) {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    // Zeroed because the copy below adds no terminator; the strict length check leaves room for at
    // least one zero byte.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    QByteArray name = path.toLocal8Bit();
    ASSERT_LT(size_t(name.size()), sizeof address.sun_path);
    std::copy(name.begin(), name.end(), address.sun_path);
    // bind creates the file and close does not remove it. As listen is never called, a connection
    // to it is refused, which is how a dead copy's socket looks to a new one.
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    close(fd);
}

class SingleInstanceTest : public testing::Test {
protected:
    QTemporaryDir folder;
    // A path in a folder of the test's own, so neither another test nor a running copy of the
    // program can answer.
    QString name = folder.filePath("quillfrog-test");
};

TEST_F(SingleInstanceTest, LaterCopyFindsTheFirstAndBringsItForward) {
    SingleInstance first(name);
    int activations = 0;
    first.on_activate = [&] { ++activations; };
    ASSERT_FALSE(first.other_copy_running());
    ASSERT_TRUE(first.listening());

    SingleInstance second(name);
    EXPECT_TRUE(second.other_copy_running());
    EXPECT_FALSE(second.listening());
    second.activate_other_copy();
    // Both copies live on this thread, so the first receives the message only while events are
    // pumped here.
    EXPECT_TRUE(pump_until([&] { return activations == 1; }));
}

TEST_F(SingleInstanceTest, SocketLeftByACrashedCopyIsTakenOver) {
    leave_stale_socket(name);
    SingleInstance copy(name);
    EXPECT_FALSE(copy.other_copy_running());
    EXPECT_TRUE(copy.listening());
    // A further copy must find the new socket, which shows that it answers and was not merely
    // created. The temporary is gone after this line.
    EXPECT_TRUE(SingleInstance(name).other_copy_running());
}

TEST_F(SingleInstanceTest, OnlyTheOwnerMayReachTheSocket) {
    SingleInstance copy(name);
    ASSERT_FALSE(copy.other_copy_running());
    struct stat info {};
    ASSERT_EQ(stat(name.toLocal8Bit().constData(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_uid, getuid());
    // Masks the read, write and execute bits of group and others: 0700 or 0600 gives 0, while 0755
    // gives 055 and fails.
    EXPECT_EQ(info.st_mode & (S_IRWXG | S_IRWXO), 0u) << std::oct << info.st_mode;
}

TEST_F(SingleInstanceTest, ALaterCopyHandsOverItsCartridge) {
    SingleInstance first(name);
    QStringList opened;
    int activations = 0;
    first.on_activate = [&] { ++activations; };
    first.on_open = [&](const QString& path) { opened << path; };
    ASSERT_FALSE(first.other_copy_running());
    // Each path would break a careless message format: a line break splits a line-based one, %41
    // turns into A if decoded without having been encoded, and the umlaut needs a proper text
    // encoding.
    const QString paths[] = {"/games/with space/a.ngp", "/odd/line\nbreak/%41.zip", "/ümlaut/b.ngc"};
    // Each sender is destroyed right after its call, before this test pumps any events, so the
    // message must outlive the sender's connection.
    for (const QString& path : paths) SingleInstance(name).activate_other_copy(path);
    EXPECT_TRUE(pump_until([&] { return opened.size() == 3; }));
    EXPECT_EQ(opened, QStringList(std::begin(paths), std::end(paths)));
    // Handing over a path also counts as an activation. The wait watches only opened, so the third
    // activation may not come later than its path.
    EXPECT_EQ(activations, 3);
}

TEST_F(SingleInstanceTest, SomethingElseAtTheSocketPathIsLeftAloneAndTheCopyRunsUnguarded) {
    {
        // The inner scope closes the file, so its text is on disk before the copy looks at the
        // path.
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a socket");
    }
    SingleInstance copy(name);
    EXPECT_FALSE(copy.other_copy_running());
    EXPECT_FALSE(copy.listening());
    EXPECT_TRUE(copy.problem().contains("not a socket")) << copy.problem().toStdString();
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Unchanged content shows that the file was neither replaced nor truncated.
    EXPECT_EQ(file.readAll(), "not a socket");
}

TEST(InstanceSocket, WithoutASafeFolderThereIsNoGuard) {
    // The reason stored with the socket must come back unchanged from problem().
    SingleInstance copy(InstanceSocket({}, "no folder"));
    EXPECT_FALSE(copy.other_copy_running());
    EXPECT_FALSE(copy.listening());
    EXPECT_EQ(copy.problem(), "no folder");
}

// The runtime folder is taken only when it is the user's own with mode
// 0700; otherwise a folder of the user's in the fallback place, made and
// checked the same way; otherwise none.
TEST(InstanceSocket, TheFolderIsTheUsersAlone) {
    QTemporaryDir scratch;
    QString own = scratch.filePath("runtime");
    QString fallback = scratch.filePath("tmp");
    QString fallback_folder = fallback + "/quillfrog-" + QString::number(getuid());
    // The mode is set by chmod because the umask would affect the one given at creation. On a
    // folder that already exists, only the mode changes.
    auto make = [](const QString& path, mode_t mode) {
        QDir().mkpath(path);
        chmod(QFile::encodeName(path).constData(), mode);
    };
    enum class Expect { runtime, fallback, none };
    // set_up is a function so that it runs inside the loop, after the remains of the previous case
    // are cleared.
    const struct {
        const char* name;
        std::function<void()> set_up;
        Expect expect;
    } cases[] = {
        {"a runtime folder of mode 0700", [&] { make(own, 0700); }, Expect::runtime},
        {"a runtime folder others can read", [&] { make(own, 0755); }, Expect::fallback},
        {"a runtime folder with the sticky bit", [&] { make(own, 01700); }, Expect::fallback},
        {"a link to a good folder", [&] {
             // The target has the right owner and mode, so only the fact that it is reached
             // through a link can rule it out.
             make(scratch.filePath("real"), 0700);
             QFile::link(scratch.filePath("real"), own);
         }, Expect::fallback},
        {"no runtime folder", [] {}, Expect::fallback},
        {"a fallback folder others can enter", [&] { make(fallback_folder, 0711); }, Expect::none},
        {"a link where the fallback folder goes", [&] {
             make(scratch.filePath("real"), 0700);
             QFile::link(scratch.filePath("real"), fallback_folder);
         }, Expect::none},
        {"a file where the fallback folder goes", [&] {
             QFile file(fallback_folder);
             (void)file.open(QIODevice::WriteOnly);
         }, Expect::none},
        {"no place for the fallback folder", [&] { QDir(fallback).removeRecursively(); }, Expect::none},
    };
    QByteArray old_runtime = qgetenv("XDG_RUNTIME_DIR");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // QFile::remove comes first, as it deletes files and the links themselves without touching
        // a link's target. It fails on real folders, which removeRecursively then deletes.
        for (const QString& path : {own, fallback_folder, scratch.filePath("real")}) {
            QFile::remove(path);
            QDir(path).removeRecursively();
        }
        QDir(fallback).removeRecursively();
        make(fallback, 0755);
        c.set_up();
        // Set in every case; for "no runtime folder" it names a folder that does not exist.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(own));
        QString problem;
        QString folder = safe_socket_folder(problem, fallback);
        switch (c.expect) {
        case Expect::runtime: EXPECT_EQ(folder, own); break;
        case Expect::fallback: {
            EXPECT_EQ(folder, fallback_folder);
            struct stat info {};
            // lstat does not follow links, so this examines the folder itself. No fallback case
            // makes it beforehand, so its mode is the one safe_socket_folder gave it; 07777
            // includes the sticky and set-id bits.
            ASSERT_EQ(lstat(QFile::encodeName(folder).constData(), &info), 0);
            EXPECT_EQ(info.st_mode & 07777, 0700u);
            break;
        }
        case Expect::none:
            EXPECT_TRUE(folder.isEmpty()) << folder.toStdString();
            EXPECT_FALSE(problem.isEmpty());
            break;
        }
    }
    qputenv("XDG_RUNTIME_DIR", old_runtime);
}

TEST(InstanceSocket, NamesTheUser) {
    InstanceSocket socket = default_instance_socket();
    // Only the ending is checked, because the folder before it depends on the environment the test
    // runs in.
    EXPECT_TRUE(socket.name.endsWith("/quillfrog-" + QString::number(getuid()))) << socket.problem.toStdString();
}

}  // namespace
