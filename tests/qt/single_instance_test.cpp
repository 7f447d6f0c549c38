// The single-instance socket: a later copy finds the first, brings it
// forward, takes over a socket file a crashed copy left, and the socket
// file admits only its owner.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <chrono>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

#include "platform/qt/single_instance.h"

namespace {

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
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    QByteArray name = path.toLocal8Bit();
    ASSERT_LT(size_t(name.size()), sizeof address.sun_path);
    std::copy(name.begin(), name.end(), address.sun_path);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    close(fd);
}

class SingleInstanceTest : public testing::Test {
protected:
    QTemporaryDir folder;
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
    EXPECT_TRUE(pump_until([&] { return activations == 1; }));
}

TEST_F(SingleInstanceTest, SocketLeftByACrashedCopyIsTakenOver) {
    leave_stale_socket(name);
    SingleInstance copy(name);
    EXPECT_FALSE(copy.other_copy_running());
    EXPECT_TRUE(copy.listening());
    EXPECT_TRUE(SingleInstance(name).other_copy_running());
}

TEST_F(SingleInstanceTest, OnlyTheOwnerMayReachTheSocket) {
    SingleInstance copy(name);
    ASSERT_FALSE(copy.other_copy_running());
    struct stat info {};
    ASSERT_EQ(stat(name.toLocal8Bit().constData(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_uid, getuid());
    EXPECT_EQ(info.st_mode & (S_IRWXG | S_IRWXO), 0u) << std::oct << info.st_mode;
}

TEST(DefaultInstanceName, NamesTheUser) {
    EXPECT_TRUE(default_instance_name().endsWith("/quillfrog-" + QString::number(getuid())));
}

}  // namespace
