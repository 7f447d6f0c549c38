/*
 * Joins the Qt side of the program to the front end, which runs app_main on a thread of its own.
 * The constructor connects the callbacks of the backend, the pads and the view; settings then pass
 * through use_settings, which hands the values to the front end's globals, the backend and the
 * pads. A dropped file, a recent document, a path from another copy and a command-line cartridge
 * all end in open_and_run. The program thread reports its end through the GUI queue, and the
 * destructor joins it before that queue is taken down.
 */
#include "platform/qt/desktop.h"

#include <QFile>
#include <QFileInfo>
#include <QIcon>

#include "frontend/frontend.h"
#include "frontend/resources.h"
#include "platform/qt/gui_thread.h"
#include "platform/qt/settings_dialog.h"
#include "video/video.h"

namespace {

// Pads are read this often, on the Qt thread.
constexpr int pad_poll_ms = 8;

}  // namespace

DesktopSession::DesktopSession(const InstanceSocket& instance_socket) : backend_(instance_socket) {
    sound_device_wanted = true;
    // Makes the calling thread the one that on_gui_thread() recognises, so it has to come before
    // the program thread posts its first task.
    start_gui_queue();
    if (const Bitmap* icon = load_icon(&program_resources, icon_application))
        backend_.window().setWindowIcon(QIcon(QPixmap::fromImage(image_of(*icon))));
    backend_.window().view()->set_game_area(QRect(picture_x, picture_y, screen_width, screen_height));
    backend_.window().view()->on_file_dropped = [this](const QString& file) {
        open_and_run(QFile::encodeName(file).toStdString());
    };
    backend_.on_edit_settings = [this](std::function<void()> done) { edit_settings(std::move(done)); };
    backend_.on_recent_document = [this](const std::string& path) { opened(path); };
    backend_.on_recent_chosen = [this](const std::string& path) { open_and_run(path); };
    backend_.on_handed_over = [this](const std::string& path) { open_and_run(path); };
    // The values come straight from the file, so they are applied without being written back.
    use_settings(read_settings(*open_settings_file()), false);
    pads_.on_role = [](int role, bool down) { deliver_key(gamepad_key(role), down, false); };
    // Pad buttons matter here only while the Settings dialog is open; the pointer is null
    // otherwise.
    pads_.on_button = [this](int button) {
        if (settings_dialog_) settings_dialog_->pad_button_pressed(button);
    };
    QObject::connect(&pad_timer_, &QTimer::timeout, [this] { pads_.poll(); });
    pad_timer_.start(pad_poll_ms);
}

// Runs on the Qt thread, since the backend rebuilds its recent menu and resizes the window here.
void DesktopSession::use_settings(const DesktopSettings& settings, bool keep) {
    settings_ = settings;
    if (keep) write_settings(settings_, *open_settings_file());
    fast_forward_cap = unsigned(settings_.fast_forward_cap);
    show_every_frame = settings_.every_frame != 0;
    hardware_choice = settings_.hardware != 0 ? HardwareProfile::full : HardwareProfile::design;
    audio_volume = settings_.volume;
    std::array<int16_t, key_role_count> codes{};
    std::array<int, key_role_count> standard = DesktopSettings::default_keys();
    // A key without a device code falls back to the standard key of the same role; the inner
    // dereference relies on every default key having a code.
    for (size_t role = 0; role < codes.size(); ++role)
        codes[role] = virtual_key(settings_.keys[role]).value_or(*virtual_key(standard[role]));
    backend_.set_keys(codes);
    pads_.set_map(settings_.pad_buttons);
    backend_.set_first_folder(settings_.last_folder);
    backend_.set_recent(settings_.recent);
    backend_.set_scale(settings_.scale, settings_.skin != 0);
}

// The result is the end of a sentence about the key; an empty string means the key is accepted.
QString DesktopSession::key_refusal(int qt_key) {
    std::optional<int16_t> code = virtual_key(qt_key);
    if (!code) return "cannot be used";
    if (*code == key_escape) return "is taken by the stop";
    if (*code == fast_forward_key) return "is taken by Fast forward";
    if (*code == rewind_key) return "is taken by Rewind";
    // Keys that are commands without Ctrl.
    if (const AcceleratorTable* table = load_accelerators(&program_resources, accelerators_main))
        for (const Accelerator& a : table->entries)
            if (a.key == *code && !(a.flags & accelerator_control)) return "is taken by a menu command";
    return {};
}

// Returns while the dialog is still open. `done` is called however the dialog ends, because
// edit_preferences keeps the program thread waiting for it.
void DesktopSession::edit_settings(std::function<void()> done) {
    auto* dialog = new SettingsDialog(settings_, key_refusal, &backend_.window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    settings_dialog_ = dialog;
    QObject::connect(dialog, &QDialog::finished, [this, dialog, done](int result) {
        // Cleared before the dialog deletes itself, or the next pad button would reach a dead
        // object.
        settings_dialog_ = nullptr;
        if (result == QDialog::Accepted) use_settings(dialog->settings(), true);
        done();
    });
    dialog->open();
}

// Changes a copy and passes it through use_settings, so the file and the recent menu are updated
// together.
void DesktopSession::opened(const std::string& path) {
    DesktopSettings changed = settings_;
    changed.opened(QFileInfo(QFile::decodeName(path.c_str())).absoluteFilePath());
    use_settings(changed, true);
}

DesktopSession::~DesktopSession() {
    // Joining blocks the Qt thread, so no posted task runs meanwhile. The queue goes last because
    // the program thread posts to its receiver until it ends.
    if (program_.joinable()) program_.join();
    stop_gui_queue();
}

void DesktopSession::start(const std::optional<std::string>& cartridge) {
    // Whether another copy runs is found out later, on the program thread, so the path is prepared
    // for both cases. It is made absolute for the other copy, whose working directory may differ.
    if (cartridge) {
        backend_.when_started([this, path = *cartridge] { open_and_run(path); });
        backend_.hand_over(QFileInfo(QFile::decodeName(cartridge->c_str())).absoluteFilePath());
    }
    program_ = std::thread([this] {
        exit_code_ = app_main(&program_resources, ShowCommand::show_normal);
        // Set after the exit code, so whoever sees finished() as true also reads the final code.
        finished_ = true;
        post_to_gui([this] {
            if (on_finished) on_finished(exit_code_);
        });
    });
}

void DesktopSession::open_and_run(const std::string& path) {
    // The answer is queued before the open command, so that choose_open_file finds it and shows no
    // dialog.
    backend_.answer_next_file_dialog(path);
    deliver_command(command_open_rom);
    deliver_command(command_run_rom);
}
