#include "platform/qt/desktop.h"

#include <QFile>
#include <QIcon>

#include "frontend/frontend.h"
#include "frontend/resources.h"
#include "platform/qt/gui_thread.h"
#include "video/video.h"

DesktopSession::DesktopSession(const QString& instance_name) : backend_(instance_name) {
    start_gui_queue();
    if (const Bitmap* icon = load_icon(&program_resources, icon_application))
        backend_.window().setWindowIcon(QIcon(QPixmap::fromImage(image_of(*icon))));
    backend_.window().view()->set_game_area(QRect(picture_x, picture_y, screen_width, screen_height));
    backend_.window().view()->on_file_dropped = [this](const QString& file) {
        open_and_run(QFile::encodeName(file).toStdString());
    };
}

DesktopSession::~DesktopSession() {
    if (program_.joinable()) program_.join();
    stop_gui_queue();
}

void DesktopSession::start(const std::optional<std::string>& cartridge) {
    if (cartridge) backend_.when_started([this, path = *cartridge] { open_and_run(path); });
    program_ = std::thread([this] {
        exit_code_ = app_main(&program_resources, ShowCommand::show_normal);
        finished_ = true;
        post_to_gui([this] {
            if (on_finished) on_finished(exit_code_);
        });
    });
}

void DesktopSession::open_and_run(const std::string& path) {
    backend_.answer_next_file_dialog(path);
    deliver_command(command_open_rom);
    deliver_command(command_run_rom);
}
