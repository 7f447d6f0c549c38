// A backend without a display, driven by a test: it answers the file
// dialog from a script, delivers keys and commands the test asks for,
// records what the program showed (message boxes, dialogs, the menu bar,
// full screen, window moves, presented frames), can be made to fail (the
// display, display memory, the menu bar) and runs on a manual clock that
// moves only when the test advances it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/backend.h"

class HeadlessBackend : public Backend {
public:
    // Installs itself (resetting the platform) with the manual clock.
    HeadlessBackend();
    ~HeadlessBackend() override;

    struct FileRequest {
        std::string title;
        std::string offered_file;
        std::string initial_dir;
        std::string default_ext;
        std::vector<std::pair<std::string, std::string>> filters;
        int filter_index;
        bool path_must_exist;
    };
    struct ShownMessage { std::string text, caption; };

    // ---- the script
    void answer_file_dialog(std::string path);
    void cancel_file_dialog();
    void set_key_list(const GXKeyList& keys);
    void fail_display_open(bool fail);
    void fail_begin_draw(bool fail);
    void refuse_menu_bar(bool refuse);
    void set_other_instance(bool running);
    // The answer to the next questions (Yes at first).
    void answer_questions(bool yes);
    // While held, a presentation stops inside GXBeginDraw until released.
    void hold_presentation(bool hold);
    // Steps run one at a time on the message-loop thread whenever the loop
    // has nothing to do; once they are all done, the program is told to
    // quit (quit_command).
    void on_idle(std::function<void()> step);

    // ---- input
    void press(int16_t code, bool control = false) { deliver_key(code, true, control); }
    void release(int16_t code) { deliver_key(code, false, false); }
    void choose(int command) { deliver_command(command); }

    // ---- what happened
    std::vector<FileRequest> file_requests() const;
    std::vector<ShownMessage> messages() const;
    std::vector<std::string> dialogs_shown() const;
    Window* open_dialog() const;
    bool full_screen() const;
    bool menu_bar_created() const;
    bool menu_bar_visible() const;
    std::vector<std::string> menu_bar_labels() const;
    std::vector<Rect> window_moves() const;
    int frames_presented() const;
    bool presenting() const;
    bool display_closed_while_presenting() const;
    bool input_open() const;
    bool other_instance_activated() const;
    // Menu commands greyed out or ticked, by command.
    bool command_enabled(int command) const;
    bool command_checked(int command) const;
    // The notes shown over the picture, in order, and the status now.
    std::vector<std::string> notes() const;
    std::string status() const;
    std::vector<std::string> recent_documents() const;
    std::vector<std::string> questions() const;
    int preferences_edited() const;

    // ---- Backend
    void window_moved(Window*, const Rect& rect) override;
    bool create_menu_bar(Window* parent, const MenuBarResource& bar, const MenuResource& menu,
                         Instance instance) override;
    void show_menu_bar(bool show) override;
    void destroy_menu_bar() override;
    void set_full_screen(bool full) override;
    void enable_command(int command, bool enabled) override;
    void check_command(int command, bool checked) override;
    void show_note(std::string_view text) override;
    void set_status(std::string_view text) override;
    void show_dialog(Window* dialog, const DialogResource& resource, Instance) override;
    void close_dialog(Window* dialog) override;
    void show_message(Window*, std::string_view text, std::string_view caption) override;
    void edit_preferences(Window*) override;
    bool ask(Window*, std::string_view text, std::string_view caption) override;
    void add_recent_document(std::string_view path) override;
    std::optional<std::string> choose_open_file(const OpenFileName& request) override;
    bool other_instance_running(std::string_view, std::string_view) override;
    void activate_other_instance() override;
    bool open_display() override;
    void close_display() override;
    void open_input() override;
    void close_input() override;
    GXKeyList default_keys() override;
    bool begin_draw() override;
    void end_draw() override;
    bool idle() override;

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::optional<std::string>> file_answers_;
    std::vector<FileRequest> file_requests_;
    std::vector<ShownMessage> messages_;
    std::vector<std::string> dialogs_shown_;
    Window* open_dialog_ = nullptr;
    GXKeyList keys_ = standard_key_list();
    bool fail_display_open_ = false;
    bool fail_begin_draw_ = false;
    bool refuse_menu_bar_ = false;
    bool other_instance_ = false;
    bool other_instance_activated_ = false;
    bool hold_ = false;
    bool full_screen_ = false;
    bool menu_bar_created_ = false;
    bool menu_bar_visible_ = false;
    std::vector<std::string> menu_bar_labels_;
    std::vector<Rect> window_moves_;
    int frames_presented_ = 0;
    bool presenting_ = false;
    bool closed_while_presenting_ = false;
    bool input_open_ = false;
    std::set<int> disabled_commands_;
    std::set<int> checked_commands_;
    std::vector<std::string> notes_;
    std::string status_;
    std::vector<std::string> recent_documents_;
    int preferences_edited_ = 0;
    std::vector<std::string> questions_;
    bool answer_yes_ = true;
    std::deque<std::function<void()>> idle_steps_;
    bool quit_sent_ = false;
};

// Polls the condition until it holds (true) or the limit passes (false).
bool wait_for(const std::function<bool()>& condition,
              std::chrono::milliseconds limit = std::chrono::seconds(20));
