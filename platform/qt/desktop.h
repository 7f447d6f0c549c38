// The desktop program: Qt on the calling thread, the front end with the
// platform's message loop on a thread of its own.
#pragma once

#include <QString>
#include <QTimer>
#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "platform/qt/debugger/debug_windows.h"
#include "platform/qt/desktop_settings.h"
#include "platform/qt/gamepads.h"
#include "platform/qt/qt_backend.h"

class SettingsDialog;

class DesktopSession {
public:
    // On the Qt thread, with the QApplication made.
    explicit DesktopSession(const InstanceSocket& instance_socket = default_instance_socket());
    // Waits for the program to end, so it is to be ended first.
    ~DesktopSession();

    // Starts the front end. A cartridge given here is opened and run as
    // soon as the window is there.
    void start(const std::optional<std::string>& cartridge);
    // Opens and runs a cartridge as if it were chosen with "Open ROM..."
    // and then "Run ROM".
    void open_and_run(const std::string& path);

    bool finished() const { return finished_; }
    int exit_code() const { return exit_code_; }
    QtBackend& backend() { return backend_; }
    const DesktopSettings& settings() const { return settings_; }
    // The settings in use from now on; `keep` also writes them to the file.
    void use_settings(const DesktopSettings& settings, bool keep);
    // Why a key cannot be a console button, or an empty text.
    static QString key_refusal(int qt_key);
    DebugWindows& debug_windows() { return debug_windows_; }

    // Called on the Qt thread once the program has ended.
    std::function<void(int exit_code)> on_finished;

private:
    void edit_settings(std::function<void()> done);
    void opened(const std::string& path);

    QtBackend backend_;
    DesktopSettings settings_;
    Gamepads pads_;
    QTimer pad_timer_;
    SettingsDialog* settings_dialog_ = nullptr;   // while it is open
    DebugWindows debug_windows_;
    std::thread program_;
    std::atomic<bool> finished_ = false;
    std::atomic<int> exit_code_ = 0;
};
