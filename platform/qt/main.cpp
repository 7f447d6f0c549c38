// quillfrog [options] [CARTRIDGE]: the emulator on the desktop. A cartridge
// named on the command line is opened and run at once; when a copy of the
// program already runs, it is handed over to that copy.
#include <CLI/CLI.hpp>

#include <QApplication>
#include <QFile>
#include <cstdio>

#include "platform/qt/desktop.h"

namespace {

constexpr int usage_status = 2;

}  // namespace

int main(int argc, char** argv) {
    CLI::App options("quillfrog: an emulator of the Neo Geo Pocket and Neo Geo Pocket Color.", "quillfrog");
    options.set_version_flag("--version", "quillfrog " QUILLFROG_VERSION);
    bool full_screen = false;
    int scale = 0;
    std::string cartridge;
    options.add_flag("--fullscreen", full_screen, "Start in the desktop's full screen");
    options.add_option("--scale", scale, "Window scale, 1 to 6 times the screen")->check(CLI::Range(1, 6));
    options.add_option("CARTRIDGE", cartridge, "Cartridge image to run (.ngp, .ngc, .ngpc, .npc or .zip)");
    try {
        options.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::printf("%s", options.help().c_str());
        return 0;
    } catch (const CLI::CallForVersion&) {
        std::printf("%s\n", options.version().c_str());
        return 0;
    } catch (const CLI::ParseError& error) {
        std::fprintf(stderr, "quillfrog: %s\n%s", error.what(), options.help().c_str());
        return usage_status;
    }

    // Qt sees the program's name only: the options above are the program's.
    int qt_argc = 1;
    QApplication application(qt_argc, argv);
    // The program ends through its own Exit command, not with its window.
    application.setQuitOnLastWindowClosed(false);

    DesktopSession session;
    if (scale) {
        DesktopSettings settings = session.settings();
        settings.scale = scale;
        session.use_settings(settings, false);
    }
    if (full_screen) session.backend().window().showFullScreen();
    session.on_finished = [](int code) { QCoreApplication::exit(code); };
    session.start(cartridge.empty() ? std::nullopt : std::optional<std::string>(cartridge));
    QApplication::exec();
    return session.exit_code();
}
