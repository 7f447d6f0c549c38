// The quillfrog command line: help, version and usage errors, and a second
// start that hands its cartridge to the copy already running.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <chrono>
#include <thread>

#include "platform/qt/desktop.h"

namespace {

struct Finished {
    int status;
    QString out, err;
};

Finished quillfrog(const QStringList& arguments) {
    QProcess process;
    process.start(QUILLFROG_PROGRAM, arguments);
    process.waitForFinished(30000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromLocal8Bit(process.readAllStandardOutput()),
            QString::fromLocal8Bit(process.readAllStandardError())};
}

TEST(CommandLine, HelpVersionAndUsageErrors) {
    Finished help = quillfrog({"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* part : {"--fullscreen", "--scale", "--version", "CARTRIDGE"})
        EXPECT_TRUE(help.out.contains(part)) << part << "\n" << help.out.toStdString();

    Finished version = quillfrog({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.trimmed(), "quillfrog " QUILLFROG_VERSION);

    const QStringList wrong[] = {{"--bogus"}, {"--scale", "9"}, {"--scale", "two"}, {"a.ngp", "b.ngp"}};
    for (const QStringList& arguments : wrong) {
        Finished run = quillfrog(arguments);
        EXPECT_EQ(run.status, 2) << arguments.join(' ').toStdString();
        EXPECT_TRUE(run.err.contains("Usage")) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty());
    }
}

bool pump_until(const std::function<bool()>& condition) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        QApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

class SecondStart : public testing::Test {
protected:
    void TearDown() override {
        // Whatever failed, the first copy ends before it goes.
        first.backend().close_dialogs();
        deliver_command(quit_command);
        if (!pump_until([&] { return first.finished(); })) std::_Exit(1);
    }
    DesktopSession first;   // on the user's own socket, as a started program
};

TEST_F(SecondStart, HandsItsCartridgeToTheRunningCopy) {
    first.start(std::nullopt);
    ASSERT_TRUE(pump_until([&] { return first.backend().window().isVisible(); }));

    // "--" ends the options: the name is a cartridge, given relative to the
    // second start's folder.
    QTemporaryDir folder;
    QString name = "--odd name.ngc";   // not there: the running copy says so
    QProcess second;
    second.setWorkingDirectory(folder.path());
    second.start(QUILLFROG_PROGRAM, {"--", name});
    ASSERT_TRUE(pump_until([&] { return second.state() == QProcess::NotRunning; }));
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();

    // The running copy opens it (and says why it cannot run it).
    QMessageBox* message = nullptr;
    ASSERT_TRUE(pump_until([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) message = box;
        return message != nullptr;
    }));
    EXPECT_TRUE(message->text().contains(folder.filePath(name))) << message->text().toStdString();
    message->button(QMessageBox::Ok)->click();
}

}  // namespace
