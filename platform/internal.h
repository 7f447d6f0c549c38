// Shared by the platform's own files: the window record, the one lock that
// guards windows, messages, timers, events and the clock, and the resets.
#pragma once

#include <condition_variable>
#include <mutex>

#include "platform/backend.h"
#include "platform/platform.h"

struct Window {
    const WindowClass* window_class = nullptr;   // null for dialogs
    std::string title;
    Instance instance = nullptr;
    Rect rect{};
    bool visible = false;
    bool alive = true;
    bool invalid = false;
    bool erase = false;
    // Dialogs.
    DialogProc dialog_procedure = nullptr;
    Window* owner = nullptr;
    bool dialog_ended = false;
    intptr_t dialog_result = 0;
    bool done_button = false;
    // A window of another running instance, known only by name.
    bool remote = false;
};

namespace platform_detail {

// Held briefly, never while a window procedure or the backend runs.
std::mutex& kernel_mutex();
// Notified on every change that a waiter may be waiting for.
std::condition_variable& kernel_signal();

Backend& backend();

// Time under the kernel lock.
Ticks now_locked();
// Per-file parts of install_backend.
void reset_clock();
void reset_windows();
void reset_shell();
void reset_screen();
void reset_resources();

// The window that receives key messages; called with the kernel lock held.
Window* focus_window();
// The window that owns the menu bar, or null; called with the kernel lock
// held.
Window* menu_bar_owner();

// The clock's mode and the real time of a deadline, under the kernel lock.
bool manual_clock_locked();
std::chrono::steady_clock::time_point real_time_of(Ticks t);

// Waits under the kernel lock until pred() holds (true) or the deadline
// passes (false); the manual clock's deadlines pass only when it advances.
template <class Predicate>
bool wait_until(std::unique_lock<std::mutex>& lock, Ticks deadline, Predicate pred) {
    while (!pred()) {
        if (deadline != forever && now_locked() >= deadline) return false;
        if (deadline == forever || manual_clock_locked())
            kernel_signal().wait(lock);
        else
            kernel_signal().wait_until(lock, real_time_of(deadline));
    }
    return true;
}

}  // namespace platform_detail
