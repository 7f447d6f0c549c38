// The desktop's settings, kept between runs in quillfrog.conf in the user's
// configuration folder ($XDG_CONFIG_HOME/quillfrog, by default
// ~/.config/quillfrog). A value that is missing, damaged or out of range
// reads as its default, so a broken file gives the defaults.
//
// Adding a setting: a field here, a row in setting_rows() (its key, label,
// kind and choices; the Settings dialog shows every row), and its use where
// apply_settings hands the values out.
#pragma once

#include <QSettings>
#include <QString>
#include <QStringList>
#include <array>
#include <memory>
#include <vector>

#include "input/input.h"

// Scale 0: the picture fills the window.
constexpr int fit_to_window = 0;
constexpr int largest_scale = 6;
constexpr int recent_capacity = 10;

struct DesktopSettings {
    int scale = 2;
    int skin = 1;               // 0: the game picture alone
    int fast_forward_cap = 4;   // times the console's speed; 0 unlimited
    int every_frame = 0;        // 1: 60 pictures a second instead of 30
    int hardware = 0;           // 1: the full hardware model from the next cartridge start
    int volume = 100;           // percent of the full sound
    // Qt key codes and game-controller buttons, by console key role.
    std::array<int, key_role_count> keys = default_keys();
    std::array<int, key_role_count> pad_buttons = default_pad_buttons();
    QString last_folder;
    QStringList recent;   // newest first

    static std::array<int, key_role_count> default_keys();
    static std::array<int, key_role_count> default_pad_buttons();
    // Puts `path` first in the recent list, once, and keeps its folder.
    void opened(const QString& path);
    bool operator==(const DesktopSettings&) const = default;
};

// A setting the dialog shows: a check box (toggle, 0 or 1), a list of
// choices or a number in a range.
struct SettingRow {
    enum Kind { toggle, choice, number };
    QString key;     // in the file
    QString label;   // in the dialog
    Kind kind;
    int DesktopSettings::*field;
    std::vector<std::pair<QString, int>> choices = {};   // text and value
    int minimum = 0, maximum = 0;                        // numbers
};
const std::vector<SettingRow>& setting_rows();

// The console key roles' names, in key-role order.
extern const std::array<const char*, key_role_count> role_names;

// The file in the user's configuration folder.
QString settings_path();
std::unique_ptr<QSettings> open_settings_file(const QString& path = settings_path());
DesktopSettings read_settings(QSettings& file);
void write_settings(const DesktopSettings& settings, QSettings& file);
