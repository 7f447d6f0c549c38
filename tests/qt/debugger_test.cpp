// The debugger window end to end under Qt's offscreen platform: with the
// demo running, a breakpoint typed into the window stops the emulation at
// the vertical-blank handler, a step moves it one instruction on, a
// register and a memory byte edited in the window change the machine,
// Continue runs to the next stop, Step pass to the next pass, and the demo
// runs again.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

#include "debug/disassembler.h"
#include "frontend/debugging.h"
#include "frontend/resources.h"
#include "platform/backend.h"
#include "platform/qt/desktop.h"
#include "timing/timing.h"

namespace {

using namespace std::chrono_literals;

bool pump_until(const std::function<bool()>& condition, std::chrono::seconds limit = 30s) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        QApplication::processEvents();
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

class DebuggerWindowTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(std::ifstream(QUILLFROG_DEMO_CARTRIDGE).good()) << "the demo cartridge is built with the tests";
        session = std::make_unique<DesktopSession>(folder.filePath("instance"));
        session->start(std::string(QUILLFROG_DEMO_CARTRIDGE));
    }

    void TearDown() override {
        if (!session->finished()) {
            session->backend().close_dialogs();
            deliver_command(quit_command);
            if (!pump_until([&] { return session->finished(); })) {
                std::fprintf(stderr, "the program did not end\n");
                std::_Exit(1);
            }
        }
        session.reset();
    }

    DebugWindow* debugger_window() { return session->debug_windows().window(DebugView::debugger); }
    template <class Widget>
    Widget* find(const char* name) {
        return debugger_window() ? debugger_window()->findChild<Widget*>(name) : nullptr;
    }
    static std::shared_ptr<const DebugSnapshot> snapshot() { return debug_snapshot(); }

    // The debugger opens beside the running demo (its menu bar hidden while
    // it runs) and follows it pass by pass; a breakpoint typed in on the
    // demo's vertical-blank handler stops it there. The handler's address.
    uint32_t stop_at_handler() {
        DesktopWindow& game = session->backend().window();
        EXPECT_TRUE(pump_until([&] {
            return game.isVisible() && !game.menuBar()->actions().isEmpty() && !game.menuBar()->isVisible();
        }));
        // Ctrl+D, which also works while the game runs and its menu is hidden.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_D, Qt::ControlModifier);
        QApplication::sendEvent(game.view(), &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_D, Qt::ControlModifier);
        QApplication::sendEvent(game.view(), &release);
        EXPECT_TRUE(pump_until([&] { return debugger_window() && debugger_window()->isVisible(); }));
        uint32_t handler = 0;
        EXPECT_TRUE(pump_until([&] {
            auto s = snapshot();
            handler = s->ram[vbl_vector_address] | s->ram[vbl_vector_address + 1] << 8 |
                      s->ram[vbl_vector_address + 2] << 16;
            return handler != 0 && s->pass > 1 && !s->stopped;
        })) << "the demo sets its vertical-blank handler";
        if (!debugger_window()) return 0;
        find<QLineEdit>("breakpoint_address")->setText(QString("0x%1").arg(handler, 6, 16, QChar('0')));
        find<QPushButton>("toggle_breakpoint")->click();
        EXPECT_EQ(find<QListWidget>("breakpoints")->count(), 1);
        EXPECT_TRUE(pump_until([&] { return snapshot()->stopped; }));
        return handler;
    }

    QTemporaryDir folder;
    std::unique_ptr<DesktopSession> session;
};

TEST_F(DebuggerWindowTest, BreakpointStepRegisterEditAndContinue) {
    uint32_t handler = stop_at_handler();
    ASSERT_NE(handler, 0u);

    auto stopped = snapshot();
    EXPECT_EQ(stopped->cpu.pc, handler);
    EXPECT_EQ(stopped->reason, dbg::StopReason::breakpoint);
    ASSERT_TRUE(pump_until([&] { return find<QLabel>("status")->text().startsWith("Stopped before"); }));
    EXPECT_TRUE(find<QLabel>("status")->text().contains("breakpoint"));
    // The emulation stands: no pass ends while it is stopped.
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(snapshot()->pass, stopped->pass);

    // The disassembly follows PC: its first line is the handler's first instruction.
    auto* code = find<QTableWidget>("disassembly");
    ASSERT_TRUE(pump_until([&] { return code->item(0, 1) && code->item(0, 1)->text().toUInt(nullptr, 16) == handler; }));
    dis::Disassembly first = dis::disassemble(stopped->code, handler);
    EXPECT_EQ(code->item(0, 3)->text().toStdString(), first.text);
    EXPECT_TRUE(code->item(0, 0)->text().contains(QString::fromUtf8("\u25CF")));   // the breakpoint's mark

    // One step: the next instruction, still stopped.
    find<QPushButton>("step")->click();
    ASSERT_TRUE(pump_until([&] { return snapshot()->stopped && snapshot()->cpu.pc != handler; }));
    EXPECT_EQ(snapshot()->cpu.pc, handler + first.length);
    EXPECT_EQ(snapshot()->reason, dbg::StopReason::step);

    // A register edited in the window: XDE of bank 2, which the demo leaves alone.
    auto* banks = find<QTableWidget>("banks");
    ASSERT_TRUE(banks->item(2, 2));
    banks->item(2, 2)->setText("12345678");
    ASSERT_TRUE(pump_until([&] { return snapshot()->cpu.xde[2] == 0x12345678; }));
    EXPECT_TRUE(snapshot()->stopped);

    // A memory byte edited in the hex view, at an address typed in.
    auto* memory_address = find<QLineEdit>("memory_address");
    memory_address->setText("5F00");
    memory_address->returnPressed();
    auto* memory = find<QTableWidget>("memory");
    ASSERT_TRUE(pump_until([&] { return memory->verticalHeaderItem(0)->text() == "005F00"; }));
    memory->item(0, 1)->setText("A5");
    ASSERT_TRUE(pump_until([&] { return snapshot()->ram[0x5F01] == 0xA5 && snapshot()->memory[1] == 0xA5; }));

    // Continue: the demo runs to its next vertical blank and stops there again.
    find<QPushButton>("continue")->click();
    ASSERT_TRUE(pump_until([&] { return snapshot()->stopped && snapshot()->cpu.pc == handler; }));
    EXPECT_EQ(snapshot()->cpu.xde[2], 0x12345678u);   // the edit stayed in the machine

    // Cleared by clicking its column.
    ASSERT_TRUE(pump_until([&] { return code->item(0, 1)->text().toUInt(nullptr, 16) == handler; }));
    code->cellClicked(0, 0);
    EXPECT_EQ(find<QListWidget>("breakpoints")->count(), 0);

    // Step pass: on to the first instruction of the next pass.
    uint32_t stepped_pass = snapshot()->pass;
    find<QPushButton>("step_pass")->click();
    ASSERT_TRUE(pump_until([&] { return snapshot()->stopped && snapshot()->reason == dbg::StopReason::pass; }));
    EXPECT_EQ(snapshot()->pass, stepped_pass + 1);

    uint32_t pass = snapshot()->pass;
    find<QPushButton>("continue")->click();
    ASSERT_TRUE(pump_until([&] { return snapshot()->pass > pass + 1 && !snapshot()->stopped; }));

    // Closed, the window takes the hook away; the demo goes on to the end.
    debugger_window()->close();
    deliver_command(command_exit);
    ASSERT_TRUE(pump_until([&] { return session->finished(); }));
    EXPECT_EQ(session->exit_code(), 0);
}

}  // namespace

// Ending the program while the emulation stands at a breakpoint: the thread
// is inside a pass and is let go to end without drawing into a closed display.
TEST_F(DebuggerWindowTest, ExitWhileStoppedEndsCleanly) {
    ASSERT_NE(stop_at_handler(), 0u);
    deliver_command(command_exit);
    ASSERT_TRUE(pump_until([&] { return session->finished(); }));
    EXPECT_EQ(session->exit_code(), 0);
}
