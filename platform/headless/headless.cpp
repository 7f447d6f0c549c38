// The headless backend: every answer comes from the test's script, every
// effect is recorded for the test to inspect.
#include "platform/headless/headless.h"

#include <thread>

// Stands in for the user and the screen: the platform's calls are answered from state a test has
// set beforehand, and their effects are kept for the test to read back. Setters fill flags and
// queues, the Backend overrides consume them and record what they were asked, and the getters
// return copies of the records. One mutex guards all of it, because drawing calls may come from
// another thread than the message loop. The two places that can take long, a held begin_draw and
// an idle step, run with the mutex released.
HeadlessBackend::HeadlessBackend() {
    install_backend(this);
    // Must follow install_backend, whose reset puts the real clock back; in the other order the
    // test would run on real time.
    use_manual_clock(true);
}

// The body runs before the members are destroyed, so the platform lets go of this backend while
// its mutex and records still exist.
HeadlessBackend::~HeadlessBackend() { install_backend(nullptr); }

// ------------------------------------------------------------ the script

void HeadlessBackend::answer_file_dialog(std::string path) {
    std::lock_guard lock(mutex_);
    // Answers queue up, one for each file dialog, in the order they were given.
    file_answers_.emplace_back(std::move(path));
}

void HeadlessBackend::cancel_file_dialog() {
    std::lock_guard lock(mutex_);
    // A cancel takes its own place in the queue: a path, a cancel and a second path answer three
    // dialogs in that order.
    file_answers_.emplace_back(std::nullopt);
}

void HeadlessBackend::set_key_list(const GXKeyList& keys) {
    std::lock_guard lock(mutex_);
    keys_ = keys;
}

void HeadlessBackend::fail_display_open(bool fail) {
    std::lock_guard lock(mutex_);
    // The flag stays in force for each later open until it is set back to false.
    fail_display_open_ = fail;
}

void HeadlessBackend::fail_begin_draw(bool fail) {
    std::lock_guard lock(mutex_);
    fail_begin_draw_ = fail;
}

void HeadlessBackend::refuse_menu_bar(bool refuse) {
    std::lock_guard lock(mutex_);
    refuse_menu_bar_ = refuse;
}

void HeadlessBackend::set_other_instance(bool running) {
    std::lock_guard lock(mutex_);
    other_instance_ = running;
}

void HeadlessBackend::answer_questions(bool yes) {
    std::lock_guard lock(mutex_);
    answer_yes_ = yes;
}

void HeadlessBackend::hold_presentation(bool hold) {
    std::lock_guard lock(mutex_);
    hold_ = hold;
    // Wakes a thread stopped in begin_draw so that it tests hold_ again; without this it would
    // sleep on after the release.
    changed_.notify_all();
}

void HeadlessBackend::on_idle(std::function<void()> step) {
    std::lock_guard lock(mutex_);
    idle_steps_.push_back(std::move(step));
}

// ------------------------------------------------------- what happened

std::vector<HeadlessBackend::FileRequest> HeadlessBackend::file_requests() const {
    std::lock_guard lock(mutex_);
    // Returns a copy made under the lock, so the test can walk through it while the program goes
    // on adding requests.
    return file_requests_;
}

std::vector<HeadlessBackend::ShownMessage> HeadlessBackend::messages() const {
    std::lock_guard lock(mutex_);
    return messages_;
}

std::vector<std::string> HeadlessBackend::dialogs_shown() const {
    std::lock_guard lock(mutex_);
    return dialogs_shown_;
}

Window* HeadlessBackend::open_dialog() const {
    std::lock_guard lock(mutex_);
    return open_dialog_;
}

bool HeadlessBackend::full_screen() const {
    std::lock_guard lock(mutex_);
    return full_screen_;
}

bool HeadlessBackend::menu_bar_created() const {
    std::lock_guard lock(mutex_);
    return menu_bar_created_;
}

bool HeadlessBackend::menu_bar_visible() const {
    std::lock_guard lock(mutex_);
    return menu_bar_visible_;
}

std::vector<std::string> HeadlessBackend::menu_bar_labels() const {
    std::lock_guard lock(mutex_);
    return menu_bar_labels_;
}

std::vector<Rect> HeadlessBackend::window_moves() const {
    std::lock_guard lock(mutex_);
    return window_moves_;
}

int HeadlessBackend::frames_presented() const {
    std::lock_guard lock(mutex_);
    return frames_presented_;
}

bool HeadlessBackend::presenting() const {
    std::lock_guard lock(mutex_);
    // Already true while begin_draw is held, so a test can wait for this before it acts in the
    // middle of a presentation.
    return presenting_;
}

bool HeadlessBackend::display_closed_while_presenting() const {
    std::lock_guard lock(mutex_);
    return closed_while_presenting_;
}

bool HeadlessBackend::input_open() const {
    std::lock_guard lock(mutex_);
    return input_open_;
}

bool HeadlessBackend::other_instance_activated() const {
    std::lock_guard lock(mutex_);
    return other_instance_activated_;
}

bool HeadlessBackend::command_enabled(int command) const {
    std::lock_guard lock(mutex_);
    // Only disabled commands are stored, so a command the program never touched counts as enabled.
    return !disabled_commands_.contains(command);
}

bool HeadlessBackend::command_checked(int command) const {
    std::lock_guard lock(mutex_);
    return checked_commands_.contains(command);
}

std::vector<std::string> HeadlessBackend::notes() const {
    std::lock_guard lock(mutex_);
    return notes_;
}

std::string HeadlessBackend::status() const {
    std::lock_guard lock(mutex_);
    return status_;
}

std::vector<std::string> HeadlessBackend::recent_documents() const {
    std::lock_guard lock(mutex_);
    return recent_documents_;
}

std::vector<std::string> HeadlessBackend::questions() const {
    std::lock_guard lock(mutex_);
    return questions_;
}

int HeadlessBackend::preferences_edited() const {
    std::lock_guard lock(mutex_);
    return preferences_edited_;
}

// -------------------------------------------------------------- Backend

void HeadlessBackend::window_moved(Window*, const Rect& rect) {
    std::lock_guard lock(mutex_);
    window_moves_.push_back(rect);
}

bool HeadlessBackend::create_menu_bar(Window*, const MenuBarResource& bar, const MenuResource&,
                                      Instance instance) {
    std::lock_guard lock(mutex_);
    // A refusal leaves before anything is recorded, so the flags and labels keep their earlier
    // values.
    if (refuse_menu_bar_) return false;
    menu_bar_created_ = true;
    menu_bar_visible_ = true;
    menu_bar_labels_.clear();
    for (const MenuBarButton& b : bar.buttons)
        menu_bar_labels_.push_back(load_string(instance, b.label, 100));
    return true;
}

void HeadlessBackend::show_menu_bar(bool show) {
    std::lock_guard lock(mutex_);
    menu_bar_visible_ = show;
}

void HeadlessBackend::destroy_menu_bar() {
    std::lock_guard lock(mutex_);
    // The labels are kept, so a test can still read them after the bar is gone.
    menu_bar_created_ = false;
    menu_bar_visible_ = false;
}

void HeadlessBackend::set_full_screen(bool full) {
    std::lock_guard lock(mutex_);
    full_screen_ = full;
}

void HeadlessBackend::enable_command(int command, bool enabled) {
    std::lock_guard lock(mutex_);
    if (enabled)
        disabled_commands_.erase(command);
    else
        disabled_commands_.insert(command);
}

void HeadlessBackend::check_command(int command, bool checked) {
    std::lock_guard lock(mutex_);
    if (checked)
        checked_commands_.insert(command);
    else
        checked_commands_.erase(command);
}

void HeadlessBackend::show_note(std::string_view text) {
    std::lock_guard lock(mutex_);
    notes_.emplace_back(text);
}

void HeadlessBackend::set_status(std::string_view text) {
    std::lock_guard lock(mutex_);
    status_ = text;
}

void HeadlessBackend::show_dialog(Window* dialog, const DialogResource& resource, Instance) {
    std::lock_guard lock(mutex_);
    dialogs_shown_.emplace_back(resource.caption);
    // Returns at once with the dialog still open; the test reads this pointer through open_dialog
    // and answers with deliver_dialog_command.
    open_dialog_ = dialog;
}

void HeadlessBackend::close_dialog(Window*) {
    std::lock_guard lock(mutex_);
    open_dialog_ = nullptr;
}

void HeadlessBackend::show_message(Window*, std::string_view text, std::string_view caption) {
    std::lock_guard lock(mutex_);
    messages_.push_back({std::string(text), std::string(caption)});
}

void HeadlessBackend::edit_preferences(Window*) {
    std::lock_guard lock(mutex_);
    ++preferences_edited_;
}

bool HeadlessBackend::ask(Window*, std::string_view text, std::string_view) {
    std::lock_guard lock(mutex_);
    questions_.emplace_back(text);
    return answer_yes_;
}

void HeadlessBackend::add_recent_document(std::string_view path) {
    std::lock_guard lock(mutex_);
    recent_documents_.emplace_back(path);
}

std::optional<std::string> HeadlessBackend::choose_open_file(const OpenFileName& request) {
    // Copies the request's text views into strings of its own, since the record outlives the call.
    // The empty braces are the filters, filled by the loop below.
    FileRequest r{std::string(request.title), request.file, std::string(request.initial_dir),
                  std::string(request.default_ext), {}, request.filter_index,
                  request.path_must_exist};
    for (const FileFilter& f : request.filters)
        r.filters.emplace_back(std::string(f.description), std::string(f.pattern));
    std::lock_guard lock(mutex_);
    // Recorded before an answer is looked up, so a cancelled request is listed too.
    file_requests_.push_back(std::move(r));
    if (file_answers_.empty()) return std::nullopt;   // nothing scripted: cancel
    std::optional<std::string> answer = std::move(file_answers_.front());
    file_answers_.pop_front();
    return answer;
}

bool HeadlessBackend::other_instance_running(std::string_view, std::string_view) {
    std::lock_guard lock(mutex_);
    return other_instance_;
}

void HeadlessBackend::activate_other_instance() {
    std::lock_guard lock(mutex_);
    other_instance_activated_ = true;
}

bool HeadlessBackend::open_display() {
    std::lock_guard lock(mutex_);
    return !fail_display_open_;
}

void HeadlessBackend::close_display() {
    std::lock_guard lock(mutex_);
    // Set when the display closes between begin_draw and end_draw; it is not cleared again, so a
    // test can check it at the end.
    if (presenting_) closed_while_presenting_ = true;
}

void HeadlessBackend::open_input() {
    std::lock_guard lock(mutex_);
    input_open_ = true;
}

void HeadlessBackend::close_input() {
    std::lock_guard lock(mutex_);
    input_open_ = false;
}

GXKeyList HeadlessBackend::default_keys() {
    std::lock_guard lock(mutex_);
    return keys_;
}

bool HeadlessBackend::begin_draw() {
    // A unique_lock, because the wait has to release the mutex; otherwise hold_presentation could
    // never get in to end the hold.
    std::unique_lock lock(mutex_);
    // Set before the wait, so that presenting() tells the test the drawing thread has arrived.
    presenting_ = true;
    changed_.wait(lock, [&] { return !hold_; });
    // Read after the wait, so a failure scripted during a hold applies to this very draw. A failed
    // draw is no longer presenting and adds nothing to frames_presented_.
    if (fail_begin_draw_) presenting_ = false;
    return !fail_begin_draw_;
}

void HeadlessBackend::end_draw() {
    std::lock_guard lock(mutex_);
    presenting_ = false;
    ++frames_presented_;
}

bool HeadlessBackend::idle() {
    // The step is moved out under the lock but run after it is released, since steps may call
    // press, the setters or the getters, and those that lock mutex_ would block on it.
    std::function<void()> step;
    {
        std::lock_guard lock(mutex_);
        if (idle_steps_.empty()) {
            // Quit is sent once; after that an empty queue reports nothing done.
            if (quit_sent_) return false;
            quit_sent_ = true;
        } else {
            step = std::move(idle_steps_.front());
            idle_steps_.pop_front();
        }
    }
    // With two steps queued, the first two calls run them, the third sends quit_command and the
    // fourth returns false.
    if (step)
        step();
    else
        deliver_command(quit_command);
    return true;
}

bool wait_for(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    // Measured on the real steady clock, because the platform's manual clock stands still unless
    // advanced and the limit might never pass.
    auto end = std::chrono::steady_clock::now() + limit;
    // The condition is tested before the time, so one that already holds gives true even with a
    // limit of zero.
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
