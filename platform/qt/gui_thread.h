// Work handed to the Qt thread. Qt's widgets may only be touched on the
// thread that runs the QApplication; the platform's message loop and the
// emulation run on threads of their own and pass their requests through
// one queue, so the requests are carried out in the order they were made.
// The queue is guarded by a standard mutex, which keeps the hand-over
// visible to thread checkers; Qt is only asked to wake the Qt thread.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <type_traits>

// Creates the queue's receiver on the calling thread, which must be the Qt
// thread; once per QApplication, before any of the calls below.
void start_gui_queue();
void stop_gui_queue();

bool on_gui_thread();
// Runs `task` on the Qt thread, later (at once when already there).
void post_to_gui(std::function<void()> task);

// An answer that the Qt thread gives later, for instance when the user
// closes a dialog; the first answer counts.
template <class T>
class Reply {
public:
    void give(T value) {
        std::lock_guard lock(mutex_);
        if (value_) return;
        value_ = std::move(value);
        given_.notify_all();
    }
    T wait() {
        std::unique_lock lock(mutex_);
        given_.wait(lock, [&] { return value_.has_value(); });
        return *value_;
    }

private:
    std::mutex mutex_;
    std::condition_variable given_;
    std::optional<T> value_;
};

// Runs `task` on the Qt thread and waits for its result.
template <class Task>
std::invoke_result_t<Task> run_on_gui(Task task) {
    using Result = std::invoke_result_t<Task>;
    if (on_gui_thread()) return task();
    if constexpr (std::is_void_v<Result>) {
        Reply<bool> done;
        post_to_gui([&] { task(); done.give(true); });
        done.wait();
    } else {
        Reply<Result> result;
        post_to_gui([&] { result.give(task()); });
        return result.wait();
    }
}
