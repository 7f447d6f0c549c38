// The Debug menu's windows on the desktop: the debugger and the four video
// viewers. Each is a window of its own beside the game's; all of them show
// the front end's latest debug snapshot and are refreshed whenever a new one
// comes (once per pass while the emulation runs, and at every stop). When
// the last of them closes, the front end takes its hook away again.
#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <array>
#include <atomic>

#include "frontend/debugging.h"

// A window of the Debug menu.
class DebugWindow : public QWidget {
public:
    DebugWindow();
    virtual void refresh(const DebugSnapshot& snapshot) = 0;
    std::function<void()> on_closed;

protected:
    void closeEvent(QCloseEvent* event) override;
};

class DebugWindows {
public:
    // On the Qt thread, before the program starts: installs the front end's
    // callbacks.
    DebugWindows();
    // After the program has ended.
    ~DebugWindows();

    // Qt thread.
    void open(DebugView view);
    DebugWindow* window(DebugView view) const { return windows_[size_t(view)]; }

private:
    void snapshot_changed();   // any thread
    void refresh();
    void closed();

    std::array<QPointer<DebugWindow>, 5> windows_;
    // Refreshes run from a timer, between the event loop's rounds, so that
    // snapshots coming faster than the windows redraw never keep the loop
    // from its other work.
    QTimer refresh_timer_;
    std::atomic<bool> refresh_pending_ = false;
};
