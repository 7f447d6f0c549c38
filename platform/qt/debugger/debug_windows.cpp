/*
 * Creates each debug window when it is first asked for and hands snapshots to the visible ones.
 * Word of a new snapshot may come on any thread: it is posted to the Qt thread, where a timer
 * starts the refresh. A closing window posts closed(), which sends the front end a command once no
 * window is visible.
 */
#include "platform/qt/debugger/debug_windows.h"

#include <QCloseEvent>

#include "frontend/resources.h"
#include "platform/backend.h"
#include "platform/qt/debugger/debugger_window.h"
#include "platform/qt/debugger/viewers.h"
#include "platform/qt/gui_thread.h"

// Closed, a window is only hidden: opened again it is as it was left.
DebugWindow::DebugWindow() : QWidget(nullptr, Qt::Window) {}

void DebugWindow::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    // Posted, not called: the window is still visible until its close event has been handled, and
    // closed() tests isVisible.
    if (on_closed) post_to_gui(on_closed);
}

DebugWindows::DebugWindows() {
    refresh_timer_.setSingleShot(true);
    refresh_timer_.setInterval(0);
    QObject::connect(&refresh_timer_, &QTimer::timeout, [this] {
        // Cleared before the refresh, so that a snapshot made during it asks for another one.
        refresh_pending_ = false;
        refresh();
    });
    open_debug_view = [this](DebugView view) { post_to_gui([this, view] { open(view); }); };
    debug_snapshot_changed = [this] { snapshot_changed(); };
}

DebugWindows::~DebugWindows() {
    // Both callbacks capture this.
    open_debug_view = nullptr;
    debug_snapshot_changed = nullptr;
    for (auto& w : windows_) delete w.data();
}

void DebugWindows::open(DebugView view) {
    QPointer<DebugWindow>& w = windows_[size_t(view)];
    if (!w) {
        switch (view) {
        case DebugView::debugger: w = new DebuggerWindow; break;
        case DebugView::characters: w = new CharactersWindow; break;
        case DebugView::planes: w = new PlanesWindow; break;
        case DebugView::sprites: w = new SpritesWindow; break;
        case DebugView::palettes: w = new PalettesWindow; break;
        }
        w->on_closed = [this] { closed(); };
        w->refresh(*debug_snapshot());
    }
    w->show();
    w->raise();
    w->activateWindow();
}

void DebugWindows::snapshot_changed() {
    // One refresh stands for every snapshot made before it runs.
    if (refresh_pending_.exchange(true)) return;
    // A QTimer must be started on its own thread.
    post_to_gui([this] { refresh_timer_.start(); });
}

void DebugWindows::refresh() {
    std::shared_ptr<const DebugSnapshot> snapshot = debug_snapshot();
    for (auto& w : windows_)
        if (w && w->isVisible()) w->refresh(*snapshot);
}

void DebugWindows::closed() {
    for (auto& w : windows_)
        if (w && w->isVisible()) return;
    deliver_command(command_debug_views_closed);
}
