/*
 * Reads and writes the desktop settings as an INI file and checks each value on the way in. Plain
 * numbers are driven by the table in setting_rows(), whose member pointers tell read_settings and
 * write_settings which field a key belongs to. Keys and pad buttons are stored by name under their
 * console role, and the recent files as a list. Reading starts from a default DesktopSettings and
 * replaces only what passes its check, so a bad entry costs just its own value.
 */
#include "platform/qt/desktop_settings.h"

#include <QDir>
#include <QFileInfo>
#include <QKeySequence>
#include <QStandardPaths>
#include <SDL.h>
#include <algorithm>

#include "platform/qt/screen_view.h"

// In lower case these names are also the keys in the file, so a changed name would no longer find
// the stored binding.
const std::array<const char*, key_role_count> role_names = {"Up", "Down", "Left", "Right",
                                                            "A", "B", "Option"};

namespace {

const QString keys_group = "keys";
const QString gamepad_group = "gamepad";
const QString last_folder_key = "files/last_folder";
const QString recent_key = "files/recent";

// The fifth role, "A", gives "a", which is stored as "keys/a" and "gamepad/a".
QString role_key(int role) { return QString(role_names[size_t(role)]).toLower(); }

// A key's name as QKeySequence writes it ("Z", "Left", "Return"), and back;
// 0 for a name that means no single key the device can have.
QString key_name(int key) { return QKeySequence(key).toString(QKeySequence::PortableText); }
int key_of_name(const QString& name) {
    QKeySequence sequence = QKeySequence::fromString(name, QKeySequence::PortableText);
    // "Ctrl+Z" fails for its modifier, "Z, X" for its two keys and an empty name for having none.
    if (sequence.count() != 1 || sequence[0].keyboardModifiers() != Qt::NoModifier) return 0;
    int key = sequence[0].key();
    return virtual_key(key) ? key : 0;
}

// A button unknown to SDL gives an empty name, which read_settings takes as no button and so keeps
// the default.
QString button_name(int button) {
    const char* name = SDL_GameControllerGetStringForButton(SDL_GameControllerButton(button));
    return name ? QString(name) : QString();
}

// Decides whether a number from the file may be used. A choice must be one of the listed values:
// for the window scale 0 and 6 pass but 7 does not. Both ends of a number's range are allowed, so
// volume 100 passes and 101 does not.
bool valid(const SettingRow& row, int value) {
    switch (row.kind) {
    case SettingRow::toggle: return value == 0 || value == 1;
    case SettingRow::choice:
        return std::any_of(row.choices.begin(), row.choices.end(), [&](const auto& c) { return c.second == value; });
    case SettingRow::number: return value >= row.minimum && value <= row.maximum;
    }
    return false;
}

}  // namespace

// In key-role order, like role_names: the four directions, A, B, Option.
std::array<int, key_role_count> DesktopSettings::default_keys() {
    return {Qt::Key_Up, Qt::Key_Down, Qt::Key_Left, Qt::Key_Right, Qt::Key_Z, Qt::Key_X, Qt::Key_Return};
}

std::array<int, key_role_count> DesktopSettings::default_pad_buttons() {
    return {SDL_CONTROLLER_BUTTON_DPAD_UP, SDL_CONTROLLER_BUTTON_DPAD_DOWN,
            SDL_CONTROLLER_BUTTON_DPAD_LEFT, SDL_CONTROLLER_BUTTON_DPAD_RIGHT,
            SDL_CONTROLLER_BUTTON_A, SDL_CONTROLLER_BUTTON_B, SDL_CONTROLLER_BUTTON_START};
}

// The old entry is removed before the path goes to the front, so opening C with A, B, C in the
// list gives C, A, B. An eleventh path pushes out the oldest.
void DesktopSettings::opened(const QString& path) {
    recent.removeAll(path);
    recent.prepend(path);
    while (recent.size() > recent_capacity) recent.removeLast();
    last_folder = QFileInfo(path).absolutePath();
}

// Built once, on the first call. Rows that leave out the choices or the range get the empty ones
// from SettingRow.
const std::vector<SettingRow>& setting_rows() {
    static const std::vector<SettingRow> rows = {
        {"window/scale", "Window scale", SettingRow::choice, &DesktopSettings::scale,
         {{"1x", 1}, {"2x", 2}, {"3x", 3}, {"4x", 4}, {"5x", 5}, {"6x", 6}, {"Fit to window", fit_to_window}}},
        {"window/skin", "Show the console around the picture", SettingRow::toggle, &DesktopSettings::skin},
        {"emulation/fast_forward_cap", "Fast forward", SettingRow::choice, &DesktopSettings::fast_forward_cap,
         {{"2x", 2}, {"4x", 4}, {"8x", 8}, {"Unlimited", 0}}},
        {"emulation/every_frame", "Show every frame (60 pictures a second)", SettingRow::toggle,
         &DesktopSettings::every_frame},
        {"emulation/hardware", "Hardware (from the next cartridge start)", SettingRow::choice,
         &DesktopSettings::hardware, {{"Design", 0}, {"Full", 1}}},
        {"sound/volume", "Sound volume (%)", SettingRow::number, &DesktopSettings::volume, {}, 0, 100},
    };
    return rows;
}

QString settings_path() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           "/quillfrog/quillfrog.conf";
}

std::unique_ptr<QSettings> open_settings_file(const QString& path) {
    return std::make_unique<QSettings>(path, QSettings::IniFormat);
}

DesktopSettings read_settings(QSettings& file) {
    DesktopSettings s;
    for (const SettingRow& row : setting_rows()) {
        bool ok = false;
        // A missing entry or text that is no number leaves `ok` false, and the field keeps its
        // default.
        int value = file.value(row.key).toInt(&ok);
        if (ok && valid(row, value)) s.*row.field = value;
    }
    for (int role = 0; role < key_role_count; ++role) {
        // Key code 0 stands for an unusable name, so the role keeps its default key.
        if (int key = key_of_name(file.value(keys_group + "/" + role_key(role)).toString()))
            s.keys[size_t(role)] = key;
        QByteArray button = file.value(gamepad_group + "/" + role_key(role)).toString().toUtf8();
        SDL_GameControllerButton b = SDL_GameControllerGetButtonFromString(button.constData());
        if (b != SDL_CONTROLLER_BUTTON_INVALID) s.pad_buttons[size_t(role)] = b;
    }
    s.last_folder = file.value(last_folder_key).toString();
    // Keeps the first ten different, non-empty paths in their order, which restores the rules of
    // opened() for a list edited by hand.
    for (const QString& path : file.value(recent_key).toStringList())
        if (!path.isEmpty() && !s.recent.contains(path) && s.recent.size() < recent_capacity) s.recent << path;
    return s;
}

void write_settings(const DesktopSettings& s, QSettings& file) {
    for (const SettingRow& row : setting_rows()) file.setValue(row.key, s.*row.field);
    for (int role = 0; role < key_role_count; ++role) {
        file.setValue(keys_group + "/" + role_key(role), key_name(s.keys[size_t(role)]));
        file.setValue(gamepad_group + "/" + role_key(role), button_name(s.pad_buttons[size_t(role)]));
    }
    file.setValue(last_folder_key, s.last_folder);
    file.setValue(recent_key, s.recent);
    // Writes the file now instead of leaving it to a later moment.
    file.sync();
}
