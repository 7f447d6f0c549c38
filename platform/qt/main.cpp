// quillfrog [game.ngc]: the emulator on the desktop. A cartridge named on
// the command line is opened and run at once.
#include <QApplication>
#include <QFile>

#include "platform/qt/desktop.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    // The program ends through its own Exit command, not with its window.
    application.setQuitOnLastWindowClosed(false);
    QStringList arguments = QApplication::arguments();
    std::optional<std::string> cartridge;
    if (arguments.size() > 1) cartridge = QFile::encodeName(arguments[1]).toStdString();

    DesktopSession session;
    session.on_finished = [](int code) { QCoreApplication::exit(code); };
    session.start(cartridge);
    QApplication::exec();
    return session.exit_code();
}
