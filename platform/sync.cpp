// The clock, manual-reset events, sleeping and threads, all under the one
// kernel lock, so that a manual clock can wake every timed wait at once.
#include <algorithm>
#include <thread>

#include "platform/internal.h"

using namespace platform_detail;

namespace {

// This mutex is not recursive, so code that holds it must not call a function here that locks it
// again. That is why helpers such as now_locked expect the caller to hold it already.
std::mutex kernel;
// One condition is shared by all waits, so every change signals with notify_all and each waiter
// tests its own predicate again.
std::condition_variable kernel_cv;
const std::chrono::steady_clock::time_point epoch = std::chrono::steady_clock::now();
bool manual = false;
Ticks manual_time{0};

}  // namespace

struct Event {
    bool set = false;
    int waiters = 0;
    int watchers = 0;
    int sleepers = 0;
    std::vector<Ticks> deadlines;
};

struct Thread {
    std::thread thread;
};

namespace platform_detail {

std::mutex& kernel_mutex() { return kernel; }
std::condition_variable& kernel_signal() { return kernel_cv; }
bool manual_clock_locked() { return manual; }
std::chrono::steady_clock::time_point real_time_of(Ticks t) { return epoch + t; }

Ticks now_locked() {
    if (manual) return manual_time;
    return std::chrono::duration_cast<Ticks>(std::chrono::steady_clock::now() - epoch);
}

void reset_clock() {
    std::lock_guard lock(kernel);
    manual = false;
    manual_time = Ticks{0};
}

}  // namespace platform_detail

Ticks clock_now() {
    std::lock_guard lock(kernel);
    return now_locked();
}

void use_manual_clock(bool on) {
    std::lock_guard lock(kernel);
    // Manual time starts from the present reading, so the clock does not jump when it is frozen.
    // Turning it on twice keeps the time already reached.
    if (on && !manual) manual_time = now_locked();
    manual = on;
    kernel_cv.notify_all();
}

void advance_clock(Ticks by) {
    std::lock_guard lock(kernel);
    // While the clock is not manual, now_locked ignores this value and the next switch to manual
    // overwrites it.
    manual_time += by;
    kernel_cv.notify_all();
}

Event* create_event(bool initially_set) {
    Event* event = new Event;
    event->set = initially_set;
    return event;
}

void destroy_event(Event* event) { delete event; }

void set_event(Event* event) {
    std::lock_guard lock(kernel);
    event->set = true;
    kernel_cv.notify_all();
}

void reset_event(Event* event) {
    std::lock_guard lock(kernel);
    event->set = false;
    kernel_cv.notify_all();
}

void wait_event(Event* event) {
    std::unique_lock lock(kernel);
    if (event->set) return;
    ++event->waiters;
    // The count has changed, which may be what a thread in wait_for_waiter is waiting for.
    kernel_cv.notify_all();
    wait_until(lock, forever, [&] { return event->set; });
    --event->waiters;
}

void wait_for_waiter(Event* event) {
    std::unique_lock lock(kernel);
    ++event->watchers;
    // A released waiter still counts until it runs again, so the event must also be unset for the
    // waiter to be truly blocked.
    wait_until(lock, forever, [&] { return !event->set && event->waiters > 0; });
    --event->watchers;
}

bool sleep_while_set(Event* event, Ticks deadline) {
    std::unique_lock lock(kernel);
    ++event->sleepers;
    event->deadlines.push_back(deadline);
    kernel_cv.notify_all();
    bool stopped = wait_until(lock, deadline, [&] { return !event->set; });
    --event->sleepers;
    // Erases a single entry, so another sleeper with the same deadline keeps its own.
    event->deadlines.erase(std::find(event->deadlines.begin(), event->deadlines.end(), deadline));
    return !stopped;
}

EventState event_state(const Event* event) {
    std::lock_guard lock(kernel);
    // With no sleepers, the earliest deadline reported is forever.
    Ticks earliest = forever;
    for (Ticks t : event->deadlines) earliest = std::min(earliest, t);
    return {event->set, event->waiters, event->watchers, event->sleepers, earliest};
}

Thread* create_thread(std::function<void()> body) {
    return new Thread{std::thread(std::move(body))};
}

void join_thread(Thread* thread) {
    // The join must come before the delete, because destroying a std::thread that is still
    // joinable terminates the program.
    thread->thread.join();
    delete thread;
}
