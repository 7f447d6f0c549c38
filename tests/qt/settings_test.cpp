// The desktop's settings: the file read back as written, a damaged or
// missing file giving the defaults, the recent list, and the dialog that
// edits them with its key capture and "Restore defaults".
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <SDL.h>

#include "platform/qt/desktop.h"
#include "platform/qt/settings_dialog.h"

namespace {

class SettingsFileTest : public testing::Test {
protected:
    QTemporaryDir folder;
    // Declared after folder because its initialiser uses it. The quillfrog subfolder does not
    // exist yet when a test begins.
    QString path = folder.filePath("quillfrog/quillfrog.conf");

    // QFile does not create missing folders, hence the mkpath. WriteOnly truncates, so each call
    // replaces the previous content, and the file is closed on return, before a reader opens it.
    void write_file(const QByteArray& content) {
        QDir().mkpath(folder.filePath("quillfrog"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
};

// Scale, cap and the mapped keys are moved off their defaults, so a value lost on the way to the
// file or back shows up as a difference.
TEST_F(SettingsFileTest, WhatIsWrittenIsReadBack) {
    DesktopSettings s;
    s.scale = fit_to_window;
    s.skin = 0;
    s.fast_forward_cap = 0;
    s.every_frame = 1;
    s.hardware = 1;
    s.keys[role_a] = Qt::Key_Space;
    s.keys[role_up] = Qt::Key_W;
    s.pad_buttons[role_b] = SDL_CONTROLLER_BUTTON_Y;
    // The later file must lead the recent list, and last_folder must follow it: two.zip leaves
    // "/games/two words". The space checks that such a path survives the file format.
    s.opened("/games/one.ngc");
    s.opened("/games/two words/two.zip");
    write_settings(s, *open_settings_file(path));
    EXPECT_EQ(read_settings(*open_settings_file(path)), s);
    EXPECT_EQ(s.last_folder, "/games/two words");
    EXPECT_EQ(s.recent, QStringList({"/games/two words/two.zip", "/games/one.ngc"}));
}

TEST_F(SettingsFileTest, AMissingOrDamagedFileGivesTheDefaults) {
    // The noise is given an explicit length of 10 because its first byte is zero, where a plain C
    // string would end. The key cases cover an unknown name, a modifier combination, a sequence of
    // two keys and F11, which the dialog refuses too.
    const struct { const char* name; QByteArray content; } cases[] = {
        {"binary noise", QByteArray("\x00\xff\x13[[[=\n\x01\x02", 10) + QByteArray(500, '\xfe')},
        {"values out of range",
         "[window]\nscale=9\nskin=2\n[emulation]\nfast_forward_cap=3\nevery_frame=-1\nhardware=2\n"},
        {"values of the wrong kind", "[window]\nscale=big\nskin=@Variant(garbage)\n[files]\nrecent=7\n"},
        {"keys and buttons that do not exist",
         "[keys]\na=NoSuchKey\nb=\nup=Ctrl+Q\ndown=F11\nleft=A,B\n[gamepad]\na=trigger9\nb=\n"},
    };
    // Must come before the first write_file, while the folder is still empty.
    EXPECT_EQ(read_settings(*open_settings_file(path)), DesktopSettings{}) << "no file";
    for (const auto& c : cases) {
        write_file(c.content);
        DesktopSettings s = read_settings(*open_settings_file(path));
        // Only the recent list is excused; the other compared fields must still be at their
        // defaults.
        s.recent.clear();   // a stray text may read as a path; it is harmless
        EXPECT_EQ(s, DesktopSettings{}) << c.name;
    }
}

// With room for ten, opening 0 to 11 leaves 11 down to 2. Opening 5 again moves it to the front
// instead of adding a second entry, so the size stays the same and 11 becomes second.
TEST(RecentList, NewestFirstOnceAndAtMostTen) {
    DesktopSettings s;
    for (int i = 0; i < 12; ++i) s.opened(QString("/g/%1.ngp").arg(i));
    s.opened("/g/5.ngp");
    ASSERT_EQ(s.recent.size(), recent_capacity);
    EXPECT_EQ(s.recent.first(), "/g/5.ngp");
    EXPECT_EQ(s.recent.count("/g/5.ngp"), 1);
    EXPECT_EQ(s.recent[1], "/g/11.ngp");
    EXPECT_FALSE(s.recent.contains("/g/0.ngp"));
    EXPECT_FALSE(s.recent.contains("/g/1.ngp"));
}

class SettingsDialogTest : public testing::Test {
protected:
    // sendEvent delivers at once, so the result can be checked on return and the dialog need not
    // be shown. The release is sent too, because a Qt push button clicks when Space is released.
    void press(QWidget* target, int key) {
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(target, &down);
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
        QApplication::sendEvent(target, &up);
    }
    // EXPECT_TRUE does not stop the test, so null can be returned; assert the pointer before using
    // it.
    template <class T>
    T* find(const QString& name) {
        T* found = dialog.findChild<T*>(name);
        EXPECT_TRUE(found) << name.toStdString();
        return found;
    }
    // The dialog starts from the defaults and gets the session's own key_refusal, so the refusals
    // tested are the program's real ones.
    SettingsDialog dialog{DesktopSettings{}, DesktopSession::key_refusal, nullptr};
};

TEST_F(SettingsDialogTest, AButtonIsMappedByPressingItsKey) {
    auto* a = find<CaptureButton>("key_A");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->text(), "Z");
    a->click();
    EXPECT_EQ(a->text(), "Press a key...");
    press(a, Qt::Key_Space);   // not a click of the button: the key taken
    EXPECT_EQ(a->text(), "Space");
    EXPECT_EQ(dialog.settings().keys[role_a], Qt::Key_Space);
    // The dialog is never shown, so result() decides: it stays 0 unless the captured key also
    // accepted the dialog.
    EXPECT_TRUE(dialog.isVisible() || !dialog.result());
}

// A refused key must leave the old mapping in place and the button still waiting, with the reason
// in the hint label. Escape and Tab matter most, since a dialog normally uses them to close and to
// move the focus.
TEST_F(SettingsDialogTest, KeysOfTheProgramsOwnAreRefused) {
    auto* up = find<CaptureButton>("key_Up");
    ASSERT_TRUE(up);
    const struct { int key; const char* hint; } refused[] = {
        {Qt::Key_Escape, "is taken by the stop"},
        {Qt::Key_Tab, "is taken by Fast forward"},
        {Qt::Key_P, "is taken by a menu command"},
        {Qt::Key_F12, "is taken by a menu command"},
        {Qt::Key_F11, "cannot be used"},
    };
    for (const auto& r : refused) {
        up->click();
        press(up, r.key);
        EXPECT_TRUE(up->waiting()) << r.hint;
        EXPECT_TRUE(find<QLabel>("hint")->text().contains(r.hint)) << find<QLabel>("hint")->text().toStdString();
        EXPECT_EQ(dialog.settings().keys[role_up], Qt::Key_Up);
    }
    // No click is needed here: the last refusal left the button waiting.
    press(up, Qt::Key_W);
    EXPECT_FALSE(up->waiting());
    EXPECT_EQ(dialog.settings().keys[role_up], Qt::Key_W);
}

TEST_F(SettingsDialogTest, PadButtonsAndChoicesAndRestoringTheDefaults) {
    auto* option = find<CaptureButton>("pad_Option");
    ASSERT_TRUE(option);
    dialog.pad_button_pressed(SDL_CONTROLLER_BUTTON_X);   // nobody waiting: ignored
    EXPECT_EQ(dialog.settings().pad_buttons[role_start], SDL_CONTROLLER_BUTTON_START);
    option->click();
    dialog.pad_button_pressed(SDL_CONTROLLER_BUTTON_X);
    EXPECT_EQ(dialog.settings().pad_buttons[role_start], SDL_CONTROLLER_BUTTON_X);
    EXPECT_EQ(option->text(), "x");

    // These object names are the group and key used in the settings file, such as scale under
    // [window].
    auto* scale = find<QComboBox>("window/scale");
    auto* skin = find<QCheckBox>("window/skin");
    auto* cap = find<QComboBox>("emulation/fast_forward_cap");
    auto* every = find<QCheckBox>("emulation/every_frame");
    ASSERT_TRUE(scale && skin && cap && every);
    EXPECT_EQ(scale->currentText(), "2x");
    EXPECT_EQ(cap->currentText(), "4x");
    // findText returns -1 for an unknown label, which would clear the choice, so the labels must
    // match the dialog's exactly.
    scale->setCurrentIndex(scale->findText("Fit to window"));
    skin->setChecked(false);
    cap->setCurrentIndex(cap->findText("Unlimited"));
    every->setChecked(true);
    DesktopSettings s = dialog.settings();
    EXPECT_EQ(s.scale, fit_to_window);
    EXPECT_EQ(s.skin, 0);
    EXPECT_EQ(s.fast_forward_cap, 0);
    EXPECT_EQ(s.every_frame, 1);

    auto* buttons = dialog.findChild<QDialogButtonBox*>();
    ASSERT_TRUE(buttons);
    // The whole struct is compared afterwards, so the pad button mapped above must be reset along
    // with the four choices.
    buttons->button(QDialogButtonBox::RestoreDefaults)->click();
    EXPECT_EQ(dialog.settings(), DesktopSettings{});
}

}  // namespace
