// The desktop program end to end under Qt's offscreen platform, driven the
// way a user drives it: the menu, the file dialog, the keyboard, a file
// dropped on the window. It runs the demo cartridge and checks the device
// screen and what the window shows of it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QSettings>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUrl>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

#include "frontend/resources.h"
#include "platform/qt/desktop.h"
#include "platform/qt/settings_dialog.h"
#include "tests/support/flash_programs.h"

namespace {

using namespace std::chrono_literals;

constexpr int hole_left = 40, hole_top = 50, hole_right = 200, hole_bottom = 202;

bool in_hole(int x, int y) { return x >= hole_left && x < hole_right && y >= hole_top && y < hole_bottom; }

// A colour of the demo's palettes (4 bits each) as the display receives it:
// each component becomes c * 16 and then keeps its top five bits.
constexpr Colour shown(unsigned r, unsigned g, unsigned b) {
    return static_cast<Colour>((2 * r) << 11 | (2 * g) << 6 | (2 * b));
}
constexpr Colour title_colour = shown(15, 15, 9);
constexpr Colour backdrop_colour = shown(1, 1, 3);
constexpr Colour frog_colour = shown(2, 12, 2);

// A 5-6-5 pixel as the window shows it: 8 bits a component, the low bits
// repeating the top ones.
QRgb widened(Colour c) {
    int r = c >> 11, g = (c >> 5) & 63, b = c & 31;
    return qRgb(r << 3 | r >> 2, g << 2 | g >> 4, b << 3 | b >> 2);
}

bool pump_until(const std::function<bool()>& condition, std::chrono::seconds limit = 30s) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        QApplication::processEvents();
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

template <class Widget>
Widget* visible_window() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* found = dynamic_cast<Widget*>(w); found && found->isVisible()) return found;
    return nullptr;
}

int count_in_hole(const std::vector<Colour>& screen, Colour colour) {
    int n = 0;
    for (int y = hole_top; y < hole_bottom; ++y)
        for (int x = hole_left; x < hole_right; ++x) n += screen[size_t(y) * device_screen_width + x] == colour;
    return n;
}

// The leftmost column of the frog inside the hole, or -1.
int frog_column(const std::vector<Colour>& screen) {
    for (int x = hole_left; x < hole_right; ++x)
        for (int y = hole_top; y < hole_bottom; ++y)
            if (screen[size_t(y) * device_screen_width + x] == frog_colour) return x;
    return -1;
}

class DesktopTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(std::ifstream(QUILLFROG_DEMO_CARTRIDGE).good()) << "the demo cartridge is built with the tests";
        // Each test starts from the defaults (the home is the test run's own).
        QFile::remove(settings_path());
        session = std::make_unique<DesktopSession>(folder.filePath("instance"));
        session->start(cartridge_at_start);
    }

    void TearDown() override {
        // A failed check may leave the program anywhere: end it the way the
        // window's close button does, with every dialog answered.
        if (!session->finished()) {
            session->backend().close_dialogs();
            deliver_command(quit_command);
            if (!pump_until([&] { return session->finished(); })) {
                std::fprintf(stderr, "the program did not end\n");
                std::_Exit(1);
            }
        }
        session.reset();
    }

    QMenuBar* menu_bar() { return session->backend().window().menuBar(); }
    ScreenView* view() { return session->backend().window().view(); }

    // A menu text as it reads: without the mnemonic's '&' and the shortcut
    // after the tab.
    static QString plain(const QAction* a) { return a->text().section('\t', 0, 0).remove('&'); }

    QAction* action(const QString& text) {
        for (QAction* a : menu_bar()->actions()) {
            if (plain(a) == text) return a;
            if (a->menu())
                for (QAction* item : a->menu()->actions())
                    if (plain(item) == text) return item;
        }
        return nullptr;
    }
    QStringList menu_texts(const QString& menu) {
        QStringList texts;
        for (QAction* a : action(menu)->menu()->actions()) texts << (a->isSeparator() ? "-" : a->text());
        return texts;
    }

    void key(int qt_key, bool down, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent e(down ? QEvent::KeyPress : QEvent::KeyRelease, qt_key, modifiers);
        QApplication::sendEvent(view(), &e);
    }

    // "Open ROM...", and the file dialog answered with `path`.
    QFileDialog* open_rom_dialog() {
        action("Open ROM...")->trigger();
        QFileDialog* dialog = nullptr;
        EXPECT_TRUE(pump_until([&] { return (dialog = visible_window<QFileDialog>()) != nullptr; }));
        return dialog;
    }
    void choose(QFileDialog* dialog, const QString& path) {
        // As the user types it into the name field.
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_TRUE(name);
        name->setText(path);
        static_cast<QDialog*>(dialog)->accept();   // what its Open button does
    }

    bool running_demo() {
        std::vector<Colour> screen = copy_screen();
        return !menu_bar()->isVisible() && count_in_hole(screen, title_colour) > 100 &&
               count_in_hole(screen, backdrop_colour) > 100 && frog_column(screen) >= 0;
    }

    QTemporaryDir folder;
    std::optional<std::string> cartridge_at_start;   // as named on the command line
    std::unique_ptr<DesktopSession> session;
};

class DesktopCommandLineTest : public DesktopTest {
protected:
    DesktopCommandLineTest() { cartridge_at_start = QUILLFROG_DEMO_CARTRIDGE; }
};

TEST_F(DesktopCommandLineTest, ACartridgeNamedAtStartRunsAtOnce) {
    ASSERT_TRUE(pump_until([&] { return running_demo(); }));
    key(Qt::Key_Escape, true);   // stopped, then Exit from the menu
    key(Qt::Key_Escape, false);
    ASSERT_TRUE(pump_until([&] { return menu_bar()->isVisible() && action("Exit"); }));
    action("Exit")->trigger();
    ASSERT_TRUE(pump_until([&] { return session->finished(); }));
    EXPECT_EQ(session->exit_code(), 0);
}

TEST_F(DesktopTest, RunsTheDemoFromTheMenuAndStopsWithTheStopKey) {
    // The splash screen, twice its size, with the menu of the resources.
    ASSERT_TRUE(pump_until([&] { return view()->isVisible() && screen_pixel(120, 100) != white; }));
    EXPECT_EQ(session->backend().window().windowTitle(), "quillfrog");
    ASSERT_TRUE(pump_until([&] { return action("Exit") != nullptr; }));
    QStringList bar;
    for (QAction* a : menu_bar()->actions()) bar << a->text();
    EXPECT_EQ(bar, QStringList({"&File", "&Emulation", "&State", "&Debug", "&About"}));
    EXPECT_EQ(menu_texts("File"), QStringList({"&Open ROM...\tCtrl+O", "&Run ROM", "Re&cent", "-", "&Settings...",
                                               "-", "E&xit\tCtrl+Q"}));
    EXPECT_EQ(menu_texts("Emulation"), QStringList({"&Pause\tP", "&Reset\tCtrl+R", "&Fast forward\tTab",
                                                    "&Mute\tCtrl+M", "-", "Screens&hot\tF12"}));
    EXPECT_EQ(menu_texts("State"), QStringList({"&Save state\tF2", "&Load state\tF4", "-", "&Previous slot\tF6",
                                                "&Next slot\tF7"}));
    EXPECT_TRUE(pump_until([&] { return !action("Run ROM")->isEnabled(); })) << "nothing loaded yet";

    QApplication::processEvents();
    QImage shown_view = view()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QRect picture = picture_rect(view()->size());
    ASSERT_EQ(picture.width(), 2 * device_screen_width);
    std::vector<Colour> screen = copy_screen();
    int mismatches = 0;
    for (int y = taskbar_height; y < device_screen_height; ++y)   // the taskbar is drawn over the top
        for (int x = 0; x < device_screen_width; ++x)
            for (int k = 0; k < 4; ++k)   // each screen pixel is a 2x2 block
                mismatches += shown_view.pixel(picture.left() + 2 * x + k % 2, picture.top() + 2 * y + k / 2) !=
                              widened(screen[size_t(y) * device_screen_width + x]);
    EXPECT_EQ(mismatches, 0);

    // A file too large to load: the message names it and says why.
    QString big = folder.filePath("big.ngc");
    {
        std::ofstream out(big.toStdString(), std::ios::binary);
        out.seekp(4 * 1024 * 1024);
        out.put(0);
    }
    QFileDialog* dialog = open_rom_dialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->windowTitle(), "Please choose a ROM file to load...");
    QStringList filter_texts;
    auto* types = dialog->findChild<QComboBox*>("fileTypeCombo");
    ASSERT_TRUE(types);
    for (int i = 0; i < types->count(); ++i) filter_texts << types->itemText(i);
    EXPECT_EQ(filter_texts,
              QStringList({"NGP or NGPC Files (*.ngp;*.ngc)", "Zipped ROM Files (*.zip)", "All Files (*.*)"}));
    EXPECT_EQ(types->currentIndex(), 0);
    EXPECT_EQ(dialog->directory().absolutePath(), QDir::currentPath());
    EXPECT_EQ(dialog->defaultSuffix(), "ngp");
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
    choose(dialog, big);
    QMessageBox* message = nullptr;
    ASSERT_TRUE(pump_until([&] { return (message = visible_window<QMessageBox>()) != nullptr; }));
    EXPECT_TRUE(message->text().contains(big)) << message->text().toStdString();
    EXPECT_TRUE(message->text().contains("larger than 4 MiB")) << message->text().toStdString();
    message->button(QMessageBox::Ok)->click();

    // The demo: the dialog offers the last name again.
    dialog = open_rom_dialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->selectedFiles().value(0), big);
    choose(dialog, QUILLFROG_DEMO_CARTRIDGE);
    EXPECT_TRUE(pump_until([&] { return action("Run ROM")->isEnabled(); }));
    EXPECT_TRUE(pump_until([&] { return session->backend().window().windowTitle() == "QUILLFROG - quillfrog"; }))
        << session->backend().window().windowTitle().toStdString();
    action("Run ROM")->trigger();
    ASSERT_TRUE(pump_until([&] { return running_demo(); })) << "the demo's picture in the screen hole";

    // Around the hole, the skin.
    const Bitmap* skin = load_bitmap(&program_resources, bitmap_skin);
    ASSERT_TRUE(skin);
    screen = copy_screen();
    mismatches = 0;
    for (int y = 0; y < device_screen_height; ++y)
        for (int x = 0; x < device_screen_width; ++x)
            if (!in_hole(x, y))
                mismatches += screen[size_t(y) * device_screen_width + x] !=
                              skin->pixels[size_t(y) * skin->width + x];
    EXPECT_EQ(mismatches, 0);

    // Right held moves the frog along.
    int start_column = frog_column(screen);
    ASSERT_GE(start_column, 0);
    key(Qt::Key_Right, true);
    EXPECT_TRUE(pump_until([&] { return frog_column(copy_screen()) >= start_column + 8; }));
    key(Qt::Key_Right, false);

    // P pauses: the picture stays, "Paused" over it and the menu back;
    // from the menu the emulation continues.
    key(Qt::Key_P, true);
    key(Qt::Key_P, false);
    ASSERT_TRUE(pump_until([&] { return view()->status() == "Paused" && menu_bar()->isVisible(); }));
    EXPECT_TRUE(action("Pause")->isChecked());
    screen = copy_screen();
    int paused_column = frog_column(screen);
    EXPECT_GT(count_in_hole(screen, title_colour), 100);
    // Tab pressed while paused: the fast-forward status waits for the run.
    key(Qt::Key_Tab, true);
    key(Qt::Key_Tab, false);
    action("Pause")->trigger();
    ASSERT_TRUE(pump_until([&] { return view()->status().isEmpty() && running_demo(); }));
    key(Qt::Key_Tab, true);
    EXPECT_TRUE(pump_until([&] { return view()->status() == ">>"; }));
    key(Qt::Key_Tab, false);
    EXPECT_TRUE(pump_until([&] { return view()->status().isEmpty(); }));
    EXPECT_GE(paused_column, start_column + 8);

    // Ctrl+R: the demo starts again, and says so for a moment.
    key(Qt::Key_R, true, Qt::ControlModifier);
    EXPECT_TRUE(pump_until([&] { return view()->note() == "Reset"; }));
    EXPECT_TRUE(pump_until([&] { return view()->note().isEmpty(); })) << "the note goes by itself";

    // Ctrl+M mutes and unmutes, with a note and the menu's check.
    key(Qt::Key_M, true, Qt::ControlModifier);
    EXPECT_TRUE(pump_until([&] { return view()->note() == "Sound muted" && action("Mute")->isChecked(); }));
    key(Qt::Key_M, true, Qt::ControlModifier);
    EXPECT_TRUE(pump_until([&] { return view()->note() == "Sound on" && !action("Mute")->isChecked(); }));

    // The stop key: back to the white window with its menu bar.
    key(Qt::Key_Escape, true);
    key(Qt::Key_Escape, false);
    ASSERT_TRUE(pump_until([&] { return menu_bar()->isVisible() && screen_pixel(120, 120) == white; }));
    EXPECT_EQ(count_in_hole(copy_screen(), title_colour), 0);

    // The about box, from the menu bar; its OK button closes it.
    action("About")->trigger();
    QDialog* about = nullptr;
    ASSERT_TRUE(pump_until([&] {
        about = visible_window<QDialog>();
        return about && about->windowTitle() == "About quillfrog";
    }));
    QStringList texts;
    for (QLabel* label : about->findChildren<QLabel*>()) texts << label->text();
    EXPECT_TRUE(texts.contains("quillfrog " QUILLFROG_VERSION));
    EXPECT_TRUE(texts.contains("An emulator of the Neo Geo Pocket and Neo Geo Pocket Color."));
    EXPECT_TRUE(texts.contains("Licence: all rights reserved."));
    for (const QString& text : texts) EXPECT_FALSE(text.contains("example.org")) << text.toStdString();
    about->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    EXPECT_TRUE(pump_until([&] { return !visible_window<QDialog>(); }));

    // F11 is the desktop's full screen, on and off.
    key(Qt::Key_F11, true);
    key(Qt::Key_F11, false);
    EXPECT_TRUE(session->backend().window().isFullScreen());
    key(Qt::Key_F11, true);
    key(Qt::Key_F11, false);
    EXPECT_FALSE(session->backend().window().isFullScreen());

    // A cartridge dropped on the window opens and runs.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QUILLFROG_DEMO_CARTRIDGE)});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    enter.setAccepted(false);
    QApplication::sendEvent(view(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view(), &drop);
    EXPECT_TRUE(pump_until([&] { return running_demo(); }));

    // Ctrl+Q ends the program, also while a cartridge runs.
    key(Qt::Key_Q, true, Qt::ControlModifier);
    ASSERT_TRUE(pump_until([&] { return session->finished(); }));
    EXPECT_EQ(session->exit_code(), 0);
}

TEST_F(DesktopTest, SettingsRemapAKeyAndLastBetweenRuns) {
    ASSERT_TRUE(pump_until([&] { return action("Settings...") != nullptr; }));
    action("Settings...")->trigger();
    SettingsDialog* dialog = nullptr;
    ASSERT_TRUE(pump_until([&] { return (dialog = visible_window<SettingsDialog>()) != nullptr; }));
    auto* right = dialog->findChild<CaptureButton*>("key_Right");
    ASSERT_TRUE(right);
    right->click();
    QKeyEvent d(QEvent::KeyPress, Qt::Key_D, Qt::NoModifier);
    QApplication::sendEvent(right, &d);
    auto* scale = dialog->findChild<QComboBox*>("window/scale");
    ASSERT_TRUE(scale);
    scale->setCurrentIndex(scale->findText("1x"));
    dialog->accept();
    ASSERT_TRUE(pump_until([&] { return !visible_window<SettingsDialog>(); }));
    EXPECT_EQ(view()->size(), QSize(device_screen_width, device_screen_height));

    QSettings file(settings_path(), QSettings::IniFormat);
    EXPECT_EQ(file.value("keys/right").toString(), "D");
    EXPECT_EQ(file.value("window/scale").toInt(), 1);

    // The demo with D for right; F12 takes its picture.
    session->open_and_run(QUILLFROG_DEMO_CARTRIDGE);
    ASSERT_TRUE(pump_until([&] { return running_demo(); }));
    int start_column = frog_column(copy_screen());
    key(Qt::Key_D, true);
    EXPECT_TRUE(pump_until([&] { return frog_column(copy_screen()) >= start_column + 8; }));
    key(Qt::Key_D, false);
    key(Qt::Key_F12, true);
    key(Qt::Key_F12, false);
    QDir shots(qEnvironmentVariable("XDG_PICTURES_DIR") + "/quillfrog");
    ASSERT_TRUE(pump_until([&] { return view()->note().startsWith("Screenshot saved to " + shots.path()); }))
        << view()->note().toStdString();
    QStringList files = shots.entryList({"QUILLFROG_*.png"});
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(QImage(shots.filePath(files[0])).size(), QSize(160, 152));
    QFile::remove(shots.filePath(files[0]));

    // The next run starts with them, the demo in its Recent list.
    key(Qt::Key_Escape, true);
    key(Qt::Key_Escape, false);
    deliver_command(quit_command);
    ASSERT_TRUE(pump_until([&] { return session->finished(); }));
    session.reset();
    session = std::make_unique<DesktopSession>(folder.filePath("instance"));
    session->start(std::nullopt);
    EXPECT_EQ(session->settings().keys[role_right], Qt::Key_D);
    ASSERT_TRUE(pump_until([&] { return action("Recent") && !action("Recent")->menu()->actions().isEmpty(); }));
    QAction* entry = action("Recent")->menu()->actions().first();
    EXPECT_EQ(entry->text(), QFileInfo(QUILLFROG_DEMO_CARTRIDGE).absoluteFilePath());
    entry->trigger();
    EXPECT_TRUE(pump_until([&] { return running_demo(); }));
}

// State slots and rewind through the real window: the keys, the notes over
// the picture, the slot files in a data folder of the test's own.
class DesktopStateTest : public DesktopTest {
protected:
    DesktopStateTest() {
        cartridge_at_start = QUILLFROG_DEMO_CARTRIDGE;
        for (const char* name : {"HOME", "XDG_DATA_HOME"}) saved_environment.emplace_back(name, qgetenv(name));
        qputenv("HOME", folder.filePath("home").toUtf8());
        qputenv("XDG_DATA_HOME", folder.filePath("data").toUtf8());
    }
    ~DesktopStateTest() override {
        for (const auto& [name, value] : saved_environment) qputenv(name, value);
    }
    void tap(int qt_key) {
        key(qt_key, true);
        key(qt_key, false);
    }
    std::vector<std::pair<const char*, QByteArray>> saved_environment;
};

TEST_F(DesktopStateTest, SlotKeysSaveLoadAndChooseAndBackspaceRewinds) {
    ASSERT_TRUE(pump_until([&] { return running_demo(); }));
    int saved_column = frog_column(copy_screen());
    tap(Qt::Key_F2);
    EXPECT_TRUE(pump_until([&] { return view()->note() == "State 0 saved"; })) << view()->note().toStdString();
    QDir states(folder.filePath("data/quillfrog/states"));
    QStringList files = states.entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(files[0].startsWith("QUILLFROG-") && files[0].endsWith(".state0")) << files[0].toStdString();

    key(Qt::Key_Right, true);
    EXPECT_TRUE(pump_until([&] { return frog_column(copy_screen()) >= saved_column + 8; }));
    key(Qt::Key_Right, false);
    tap(Qt::Key_F4);
    EXPECT_TRUE(pump_until([&] { return view()->note() == "State 0 loaded"; }));
    EXPECT_TRUE(pump_until([&] { return frog_column(copy_screen()) == saved_column; }));

    tap(Qt::Key_F7);
    EXPECT_TRUE(pump_until([&] { return view()->note() == "Slot 1"; }));
    tap(Qt::Key_F4);
    EXPECT_TRUE(pump_until([&] { return view()->note() == "No state in slot 1"; }));
    tap(Qt::Key_F6);
    EXPECT_TRUE(pump_until([&] { return view()->note() == "Slot 0"; }));

    // The frog walks right; Backspace held takes it back left.
    key(Qt::Key_Right, true);
    EXPECT_TRUE(pump_until([&] { return frog_column(copy_screen()) >= saved_column + 8; }));
    key(Qt::Key_Right, false);
    int walked = frog_column(copy_screen());
    key(Qt::Key_Backspace, true);
    EXPECT_TRUE(pump_until([&] { return view()->status() == "<<"; }));
    EXPECT_TRUE(pump_until([&] { return frog_column(copy_screen()) <= walked - 4; }));
    key(Qt::Key_Backspace, false);
    EXPECT_TRUE(pump_until([&] { return view()->status().isEmpty(); }));
}

}  // namespace

namespace {

// A game's flash save through the real program, across a restart: in the
// full-hardware model a program's score is in the data folder's save after a
// stop, and the next run of the program goes on from it.
class DesktopFlashSaveTest : public DesktopStateTest {
protected:
    DesktopFlashSaveTest() { cartridge_at_start.reset(); }

    // The score the save holds: the first byte of its first record, which is
    // the score's block (see flash_save.h for the layout).
    int saved_score() {
        QDir saves(folder.filePath("data/quillfrog/saves"));
        QStringList files = saves.entryList({"*.flash"});
        if (files.size() != 1) return -1;
        QFile file(saves.filePath(files[0]));
        if (!file.open(QIODevice::ReadOnly)) return -1;
        QByteArray bytes = file.readAll();
        constexpr int first_record_bytes = 44 + 8;
        return bytes.size() > first_record_bytes ? static_cast<uint8_t>(bytes[first_record_bytes]) : -1;
    }
    // Runs the cartridge until its save is written, stops and quits.
    void play_and_quit(const std::string& rom, int expected) {
        ASSERT_TRUE(pump_until([&] { return action("Open ROM...") != nullptr; }));
        session->open_and_run(rom);
        EXPECT_TRUE(pump_until([&] { return saved_score() == expected; })) << saved_score();
        tap(Qt::Key_Escape);
        deliver_command(quit_command);
        ASSERT_TRUE(pump_until([&] { return session->finished(); }));
    }
};

TEST_F(DesktopFlashSaveTest, ScoreSurvivesARestartOfTheProgram) {
    std::string rom = folder.filePath("score.ngc").toStdString();
    std::vector<uint8_t> image(0x40);
    image[0x1C] = 0x40;
    image[0x1E] = 0x20;
    asm900::Program keeper = asm900::score_keeper();
    image.insert(image.end(), keeper.bytes.begin(), keeper.bytes.end());
    std::ofstream(rom, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), image.size());

    ASSERT_TRUE(pump_until([&] { return action("Settings...") != nullptr; }));
    action("Settings...")->trigger();
    SettingsDialog* dialog = nullptr;
    ASSERT_TRUE(pump_until([&] { return (dialog = visible_window<SettingsDialog>()) != nullptr; }));
    auto* hardware = dialog->findChild<QComboBox*>("emulation/hardware");
    ASSERT_TRUE(hardware);
    hardware->setCurrentIndex(hardware->findText("Full"));
    dialog->accept();

    play_and_quit(rom, 1);
    session.reset();
    session = std::make_unique<DesktopSession>(folder.filePath("instance"));
    session->start(std::nullopt);
    play_and_quit(rom, 2);
}

}  // namespace
