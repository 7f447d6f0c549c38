// The desktop backend on Qt 6 Widgets: one window shows the device screen
// scaled up, the menu bar is Qt's, dialogs and the file dialog are Qt's,
// and the keyboard stands in for the device keys (arrows, Z for A, X for B,
// Return for start, Escape for the stop key).
//
// Qt runs on the main thread and the platform's message loop on another;
// the backend's calls arrive on the message-loop thread (screen_changed
// also on the emulation thread) and are carried out on the Qt thread in
// the order they were made. Calls that need an answer wait for it; dialogs
// do not run nested event loops, so the Qt thread never waits for the
// program.
#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "input/input.h"
#include "platform/backend.h"
#include "platform/qt/screen_view.h"
#include "platform/qt/single_instance.h"

class QAction;
class QDialog;
class QMenu;

class QtBackend : public Backend {
public:
    // Installs itself; on the Qt thread, with the QApplication made.
    // `instance_name` is the socket of the single-instance check.
    explicit QtBackend(const InstanceSocket& instance_socket);

    // A later copy started with a cartridge hands it to the running copy.
    void hand_over(const QString& cartridge);
    // Called on the Qt thread with the cartridge a later copy handed over.
    std::function<void(const std::string& path)> on_handed_over;
    ~QtBackend() override;

    DesktopWindow& window() { return window_; }

    // The next file dialog is answered with `path` without being shown.
    void answer_next_file_dialog(std::string path);
    // Runs `action` once on the message-loop thread, when the loop first
    // has nothing to do: the program's window exists by then.
    void when_started(std::function<void()> action);
    // Ends the open dialogs as their close button would.
    void close_dialogs();

    // The device keys of the console buttons, in key-role order; the stop
    // key stays Escape.
    void set_keys(const std::array<int16_t, key_role_count>& codes);
    // On the Qt thread: the file dialog's first folder (empty: the
    // program's own choice) and the entries of the Recent submenu.
    void set_first_folder(const QString& folder);
    void set_recent(const QStringList& paths);
    // The view at its scale, the window sized to it.
    void set_scale(int scale, bool skin);

    // Called on the Qt thread: the Settings command (to call `done` once
    // the dialog is closed), a file the program opened, and an entry
    // chosen from the Recent submenu.
    std::function<void(std::function<void()> done)> on_edit_settings;
    std::function<void(const std::string& path)> on_recent_document;
    std::function<void(const std::string& path)> on_recent_chosen;

    void screen_changed() override;
    void window_changed(Window* window) override;
    bool create_menu_bar(Window* parent, const MenuBarResource& bar, const MenuResource& menu,
                         Instance instance) override;
    void set_full_screen(bool full) override;
    void show_menu_bar(bool show) override;
    void destroy_menu_bar() override;
    void enable_command(int command, bool enabled) override;
    void check_command(int command, bool checked) override;
    void show_note(std::string_view text) override;
    void set_status(std::string_view text) override;
    void show_dialog(Window* dialog, const DialogResource& resource, Instance instance) override;
    void close_dialog(Window* dialog) override;
    void show_message(Window* owner, std::string_view text, std::string_view caption) override;
    void edit_preferences(Window* owner) override;
    bool ask(Window* owner, std::string_view text, std::string_view caption) override;
    void add_recent_document(std::string_view path) override;
    std::optional<std::string> choose_open_file(const OpenFileName& request) override;
    bool other_instance_running(std::string_view class_name, std::string_view title) override;
    void activate_other_instance() override;
    GXKeyList default_keys() override;
    bool idle() override;

private:
    void bring_to_front();
    void uncovered(Window* window);

    DesktopWindow window_;
    SingleInstance instance_;
    QString hand_over_;   // Qt thread only
    std::atomic<bool> repaint_pending_ = false;
    Window* shown_window_ = nullptr;   // message-loop thread only

    // On the Qt thread only.
    std::map<Window*, QDialog*> dialogs_;
    std::map<int, QAction*> actions_;   // the menu's, by command
    QMenu* recent_menu_ = nullptr;
    QStringList recent_;
    QString first_folder_;
    bool skin_ = true;
    bool window_shown_ = false;
    bool full_screen_ = false;

    std::mutex mutex_;   // guards the two below
    std::deque<std::string> file_answers_;
    std::array<int16_t, key_role_count> keys_{};
    std::deque<std::function<void()>> start_actions_;
};
