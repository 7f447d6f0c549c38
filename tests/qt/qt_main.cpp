// The tests run on the main thread, which holds the QApplication, with no
// display: Qt's offscreen platform draws into memory. The user's folders
// are all in a temporary folder, so that nothing the program or Qt writes
// (settings, Qt's own file-dialog history, screenshots, the instance
// socket) lands in the real home.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home(QDir::tempPath() + "/quillfrog-test-home-XXXXXX");
    if (!home.isValid()) return 1;
    const struct { const char* variable; const char* folder; } folders[] = {
        {"HOME", ""}, {"XDG_CONFIG_HOME", "/.config"}, {"XDG_DATA_HOME", "/.local/share"},
        {"XDG_CACHE_HOME", "/.cache"}, {"XDG_RUNTIME_DIR", "/runtime"}, {"XDG_PICTURES_DIR", "/Pictures"},
    };
    for (const auto& f : folders) {
        QString path = home.path() + f.folder;
        QDir().mkpath(path);
        qputenv(f.variable, QFile::encodeName(path));
    }
    chmod(QFile::encodeName(home.path() + "/runtime").constData(), 0700);
    testing::InitGoogleTest(&argc, argv);
    QApplication application(argc, argv);
    application.setQuitOnLastWindowClosed(false);
    return RUN_ALL_TESTS();
}
