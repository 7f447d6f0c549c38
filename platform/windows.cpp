// Window classes, windows, the message queue with paints and timers, the
// message loop with accelerators, modal dialogs, and input delivery.
#include <algorithm>
#include <deque>
#include <memory>

#include "platform/internal.h"

using namespace platform_detail;

namespace {

// A timer is known by its window and id together. The due field is a point on the kernel clock,
// not a remaining delay.
struct Timer {
    Window* window;
    int id;
    Ticks period;
    TimerCallback callback;
    Ticks due;
};

Backend no_backend;
// Never null: install_backend puts no_backend here when given null, so backend() can dereference
// it unchecked.
Backend* current_backend = &no_backend;

// Everything below is guarded by the kernel lock.
std::vector<std::unique_ptr<WindowClass>> classes;
// Held by pointer so that a Window keeps its address as the vector grows. A destroyed window is
// only marked dead and stays allocated until reset_windows, so late messages can still be checked
// against it.
std::vector<std::unique_ptr<Window>> windows;
// What find_window returns when the backend reports another running instance. Its remote flag
// makes is_window_alive false, so it receives no messages, and set_foreground_window hands it to
// the backend.
Window other_instance_window;
std::deque<Msg> queue;
std::vector<Timer> timers;
Window* foreground = nullptr;
// A stack of modal dialogs with the innermost last; focus_window gives that one the keys.
std::vector<Window*> open_dialogs;

const WindowClass* find_class(std::string_view name) {
    for (auto& c : classes)
        if (c->class_name == name) return c.get();
    return nullptr;
}

// Dialogs have no window class, so they are passed over here. The invalid flag is left set:
// finding a window does not count as painting it.
Window* window_needing_paint() {
    for (auto& w : windows)
        if (w->alive && w->visible && w->invalid && w->window_class) return w.get();
    return nullptr;
}

Ticks next_timer_due() {
    Ticks due = forever;
    for (const Timer& t : timers) due = std::min(due, t.due);
    return due;
}

// Takes the next ready message: posted ones, then a paint, then a due timer.
bool take_ready(Msg& message) {
    if (!queue.empty()) {
        message = queue.front();
        queue.pop_front();
        return true;
    }
    if (Window* w = window_needing_paint()) {
        message = {w, Message::paint, 0, 0};
        return true;
    }
    Ticks now = now_locked();
    for (Timer& t : timers) {
        if (t.due <= now) {
            // The next due time counts from now, not from the missed one, so a late timer fires
            // once instead of catching up. With a period of 100 ms, due at 1000 and taken at 1350,
            // it is next due at 1450.
            t.due = now + t.period;
            message = {t.window, Message::timer, static_cast<uintptr_t>(t.id),
                       reinterpret_cast<intptr_t>(t.callback)};
            return true;
        }
    }
    return false;
}

// Must test the same three sources as take_ready, or get_message could sleep through a ready
// message or wake for nothing. With no timers the due time is forever.
bool anything_ready() {
    return !queue.empty() || window_needing_paint() || next_timer_due() <= now_locked();
}

void post_locked(Window* window, Message message, uintptr_t wparam, intptr_t lparam) {
    queue.push_back({window, message, wparam, lparam});
    kernel_signal().notify_all();
}

void invalidate_locked(Window* window, bool erase) {
    window->invalid = true;
    // An erase request sticks: a later call with erase false does not cancel it.
    window->erase = window->erase || erase;
    kernel_signal().notify_all();
}

}  // namespace

namespace platform_detail {

Backend& backend() { return *current_backend; }

// Takes no lock itself; deliver_key calls it with the kernel lock held.
Window* focus_window() {
    if (!open_dialogs.empty()) return open_dialogs.back();
    return foreground;
}

// Frees every window and class, so any Window pointer handed out earlier dangles after this.
void reset_windows() {
    std::lock_guard lock(kernel_mutex());
    classes.clear();
    windows.clear();
    queue.clear();
    timers.clear();
    open_dialogs.clear();
    foreground = nullptr;
    other_instance_window = Window{};
    other_instance_window.remote = true;
}

}  // namespace platform_detail

// Must be called without the kernel lock, since the resets of windows, shell and clock each take
// it.
void install_backend(Backend* b) {
    current_backend = b ? b : &no_backend;
    reset_windows();
    reset_shell();
    reset_screen();
    reset_resources();
    reset_clock();
}

int system_screen_width() { return device_screen_width; }
int system_screen_height() { return device_screen_height; }

bool register_class(const WindowClass& window_class) {
    std::lock_guard lock(kernel_mutex());
    if (find_class(window_class.class_name)) return false;
    classes.push_back(std::make_unique<WindowClass>(window_class));
    return true;
}

Window* create_window(std::string_view class_name, std::string_view title, bool visible,
                      Instance instance) {
    Window* w;
    {
        std::lock_guard lock(kernel_mutex());
        const WindowClass* c = find_class(class_name);
        if (!c) return nullptr;
        windows.push_back(std::make_unique<Window>());
        w = windows.back().get();
        // Classes are held by pointer too, so this stays valid when more are registered.
        w->window_class = c;
        w->title = title;
        w->instance = instance;
        w->rect = {0, taskbar_height, device_screen_width, device_screen_height};
        w->visible = visible;
        if (visible) {
            foreground = w;
            invalidate_locked(w, true);
        }
    }
    // Sent after the lock is released, because a window procedure may call functions that take the
    // lock. The create message is handled before the caller has the pointer.
    send_message(w, Message::create, 0, 0);
    backend().window_changed(w);
    return w;
}

Window* find_window(std::string_view class_name, std::string_view title) {
    {
        std::lock_guard lock(kernel_mutex());
        for (auto& w : windows)
            if (w->alive && w->window_class && w->window_class->class_name == class_name &&
                w->title == title)
                return w.get();
    }
    if (backend().other_instance_running(class_name, title)) return &other_instance_window;
    return nullptr;
}

void set_foreground_window(Window* window, bool) {
    if (!window) return;
    if (window->remote) {
        backend().activate_other_instance();
        return;
    }
    {
        std::lock_guard lock(kernel_mutex());
        // Dead windows and dialogs, which have no class, never become the foreground window.
        if (window->alive && window->window_class) foreground = window;
    }
    backend().window_changed(window);
}

void show_window(Window* window, ShowCommand command) {
    {
        std::lock_guard lock(kernel_mutex());
        if (!window->alive) return;
        // Any command other than show_normal hides the window. Hiding leaves foreground as it was.
        window->visible = command == ShowCommand::show_normal;
        if (window->visible) {
            if (window->window_class) foreground = window;
            invalidate_locked(window, true);
        }
    }
    backend().window_changed(window);
}

void update_window(Window* window) {
    bool paint;
    {
        std::lock_guard lock(kernel_mutex());
        paint = window->alive && window->visible && window->invalid;
    }
    // The paint goes straight to the procedure, past the queue and any messages posted earlier.
    if (paint) send_message(window, Message::paint, 0, 0);
}

void move_window(Window* window, int x, int y, int width, int height, bool repaint) {
    {
        std::lock_guard lock(kernel_mutex());
        if (!window->alive) return;
        Rect old = window->rect;
        window->rect = {x, y, x + width, y + height};
        unsigned style = window->window_class ? window->window_class->style : 0;
        // Even without repaint, a size change redraws if the class style asks for it. With
        // redraw_on_width_change, going from 320 to 480 wide invalidates the window, while moving
        // it at the same width does not.
        bool redraw = repaint || ((style & redraw_on_width_change) && width != old.width()) ||
                      ((style & redraw_on_height_change) && height != old.height());
        if (redraw) invalidate_locked(window, true);
    }
    backend().window_moved(window, {x, y, x + width, y + height});
}

Rect get_window_rect(const Window* window) {
    std::lock_guard lock(kernel_mutex());
    return window->rect;
}

Rect get_client_rect(const Window* window) {
    std::lock_guard lock(kernel_mutex());
    return {0, 0, window->rect.width(), window->rect.height()};
}

void invalidate_window(Window* window, bool erase) {
    std::lock_guard lock(kernel_mutex());
    if (window->alive) invalidate_locked(window, erase);
}

void set_window_text(Window* window, std::string_view title) {
    {
        std::lock_guard lock(kernel_mutex());
        if (!window->alive) return;
        window->title = title;
    }
    backend().window_changed(window);
}

void destroy_window(Window* window) {
    if (!is_window_alive(window)) return;
    // Sent while the window is still alive, because send_message drops messages to dead windows.
    send_message(window, Message::destroy, 0, 0);
    {
        std::lock_guard lock(kernel_mutex());
        // The object itself remains. Messages still queued for it are dropped at dispatch by the
        // is_window_alive test.
        window->alive = false;
        window->visible = false;
        std::erase_if(timers, [&](const Timer& t) { return t.window == window; });
        if (foreground == window) foreground = nullptr;
    }
    backend().window_changed(window);
}

bool is_window_alive(const Window* window) {
    std::lock_guard lock(kernel_mutex());
    return window && window->alive && !window->remote;
}

std::string window_title(const Window* window) {
    std::lock_guard lock(kernel_mutex());
    return window->title;
}

intptr_t send_message(Window* window, Message message, uintptr_t wparam, intptr_t lparam) {
    if (!is_window_alive(window)) return 0;
    // A dialog must be tested for first: it has no window class, so the line below would
    // dereference null.
    if (window->dialog_procedure) return window->dialog_procedure(window, message, wparam, lparam);
    return window->window_class->procedure(window, message, wparam, lparam);
}

void post_message(Window* window, Message message, uintptr_t wparam, intptr_t lparam) {
    std::lock_guard lock(kernel_mutex());
    post_locked(window, message, wparam, lparam);
}

void post_quit_message(int exit_code) {
    // The quit takes its turn in the queue, so messages posted earlier are still delivered. It
    // belongs to no window.
    post_message(nullptr, Message::quit, static_cast<uintptr_t>(exit_code), 0);
}

intptr_t default_window_proc(Window* window, Message message, uintptr_t, intptr_t) {
    switch (message) {
    case Message::close:
        destroy_window(window);
        return 0;
    case Message::paint:
        end_paint(window, begin_paint(window));
        return 0;
    default:
        return 0;
    }
}

// Returns false only for a quit, and the message is filled in even then; dialog_box reads the exit
// code from it.
bool get_message(Msg& message) {
    for (;;) {
        {
            std::unique_lock lock(kernel_mutex());
            if (take_ready(message)) return message.message != Message::quit;
        }
        // Called without the lock, so the backend can deliver input from here. When it returns
        // true the queue is looked at again before any waiting.
        if (backend().idle()) continue;
        std::unique_lock lock(kernel_mutex());
        wait_until(lock, next_timer_due(), [] { return anything_ready(); });
    }
}

bool peek_message(Msg& message) {
    std::lock_guard lock(kernel_mutex());
    // Unlike get_message, this also returns true for a quit, so the caller must look for that
    // message itself.
    return take_ready(message);
}

bool translate_accelerator(Window* window, const AcceleratorTable* table, const Msg& message) {
    if (!table || message.message != Message::key_down) return false;
    // Undoes the cast in deliver_key: a code of -1 is posted as 0xFFFF and becomes -1 again here.
    auto code = static_cast<int16_t>(message.wparam & 0xFFFF);
    bool control = (message.lparam & key_flag_control) != 0;
    for (const Accelerator& a : table->entries) {
        // The control state must match exactly, so an entry without accelerator_control does not
        // fire while control is held. The first matching entry wins.
        if (a.key == code && ((a.flags & accelerator_control) != 0) == control) {
            send_message(window, Message::command, static_cast<uintptr_t>(a.command), 0);
            return true;
        }
    }
    return false;
}

void translate_message(const Msg& message) {
    if (message.message != Message::key_down) return;
    auto code = static_cast<int16_t>(message.wparam & 0xFFFF);
    // Letters pass only as their upper-case codes, and the character posted is the key code
    // unchanged.
    bool printable = code == key_space || (code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z');
    if (printable)
        post_message(message.window, Message::character, static_cast<uintptr_t>(code), 0);
}

void dispatch_message(const Msg& message) {
    if (message.message == Message::timer) {
        // The window may have been destroyed after the message was taken. A timer without a
        // callback does nothing, as timer messages never reach the window procedure.
        if (is_window_alive(message.window))
            if (auto callback = reinterpret_cast<TimerCallback>(message.lparam)) callback();
        return;
    }
    send_message(message.window, message.message, message.wparam, message.lparam);
}

void set_timer(Window* window, int id, int period_ms, TimerCallback callback) {
    std::lock_guard lock(kernel_mutex());
    // Setting an id again replaces the old timer and starts its period afresh.
    std::erase_if(timers, [&](const Timer& t) { return t.window == window && t.id == id; });
    Ticks period = std::chrono::milliseconds(period_ms);
    timers.push_back({window, id, period, callback, now_locked() + period});
    // The message loop may be waiting for a later due time than this timer's, so it has to wake
    // and look again.
    kernel_signal().notify_all();
}

void kill_timer(Window* window, int id) {
    std::lock_guard lock(kernel_mutex());
    std::erase_if(timers, [&](const Timer& t) { return t.window == window && t.id == id; });
}

intptr_t dialog_box(Instance instance, const DialogResource* dialog, Window* owner,
                    DialogProc procedure) {
    if (!dialog || !procedure) return -1;
    Window* w;
    {
        std::lock_guard lock(kernel_mutex());
        windows.push_back(std::make_unique<Window>());
        w = windows.back().get();
        w->title = dialog->caption;
        w->instance = instance;
        w->owner = owner;
        w->dialog_procedure = procedure;
        w->rect = {0, taskbar_height, device_screen_width, device_screen_height};
        w->visible = true;
        open_dialogs.push_back(w);
    }
    // Runs before the backend shows the dialog, so that what the procedure sets up, such as the
    // done button and rectangle in shell_init_dialog, is already in place.
    procedure(w, Message::init_dialog, 0, 0);
    backend().show_dialog(w, *dialog, instance);
    Msg message;
    bool quit = false;
    // This inner loop draws on the same queue as the outer one, so paints, timers and messages for
    // other windows go on while the dialog is open.
    while (!w->dialog_ended) {
        if (!get_message(message)) {
            quit = true;
            break;
        }
        dispatch_message(message);
    }
    backend().close_dialog(w);
    {
        std::lock_guard lock(kernel_mutex());
        std::erase(open_dialogs, w);
        w->alive = false;
        w->visible = false;
    }
    // A quit that arrived meanwhile belongs to the outer loop.
    if (quit) post_quit_message(static_cast<int>(message.wparam));
    return w->dialog_result;
}

// Only sets the result and a flag; dialog_box leaves its loop once the current message has been
// handled. If this is called during init_dialog, the loop never runs.
void end_dialog(Window* dialog, intptr_t result) {
    dialog->dialog_result = result;
    dialog->dialog_ended = true;
}

bool dialog_has_done_button(const Window* dialog) {
    std::lock_guard lock(kernel_mutex());
    return dialog->done_button;
}

void deliver_key(int16_t code, bool down, bool control) {
    std::lock_guard lock(kernel_mutex());
    Window* target = focus_window();
    if (!target) return;
    post_locked(target, down ? Message::key_down : Message::key_up, static_cast<uint16_t>(code),
                control ? key_flag_control : 0);
}

void deliver_command(int command) {
    std::lock_guard lock(kernel_mutex());
    // The owner of the menu bar comes first, even while a dialog is open. With no menu bar the
    // foreground window gets the command, and with neither it is dropped.
    Window* target = menu_bar_owner();
    if (!target) target = foreground;
    if (target) post_locked(target, Message::command, static_cast<uintptr_t>(command), 0);
}

void deliver_dialog_command(Window* dialog, int command) {
    post_message(dialog, Message::command, static_cast<uintptr_t>(command), 0);
}
