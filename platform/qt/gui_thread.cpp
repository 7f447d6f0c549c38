#include "platform/qt/gui_thread.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>
#include <deque>

namespace {

// Runs the queued tasks when Qt delivers its wake-up event. The event itself
// is left to Qt (customEvent, not event): it was made on the posting thread,
// and only Qt's own hand-over, which thread checkers cannot see, orders it.
class GuiQueue : public QObject {
public:
    void customEvent(QEvent*) override;
};

std::mutex queue_mutex;
std::deque<std::function<void()>> tasks;   // guarded by queue_mutex
GuiQueue* receiver = nullptr;               // set and cleared on the Qt thread
QThread* gui_thread = nullptr;

void GuiQueue::customEvent(QEvent*) {
    for (;;) {
        std::function<void()> task;
        {
            std::lock_guard lock(queue_mutex);
            if (tasks.empty()) return;
            task = std::move(tasks.front());
            tasks.pop_front();
        }
        task();
    }
}

}  // namespace

void start_gui_queue() {
    gui_thread = QThread::currentThread();
    receiver = new GuiQueue;
}

void stop_gui_queue() {
    delete receiver;
    receiver = nullptr;
    std::lock_guard lock(queue_mutex);
    tasks.clear();
}

bool on_gui_thread() { return QThread::currentThread() == gui_thread; }

void post_to_gui(std::function<void()> task) {
    bool wake;
    {
        std::lock_guard lock(queue_mutex);
        // One wake-up event stands for the whole queue: the receiver empties
        // it, and the next task after that posts a new one.
        wake = tasks.empty();
        tasks.push_back(std::move(task));
    }
    if (wake) QCoreApplication::postEvent(receiver, new QEvent(QEvent::User));
}
