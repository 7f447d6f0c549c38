/*
 * Builds a form from the setting rows and a grid of capture buttons for the key and pad maps, then
 * turns the controls back into a settings value on request. Values enter through show_values and
 * leave through settings(), which works on a copy of what the dialog was opened with. A click on a
 * capture button goes through on_wait to the dialog, which lets one button wait at a time. Keys
 * reach the waiting button by its own event handler, while pad presses must be handed in through
 * pad_button_pressed. Nothing is stored by the dialog itself.
 */
#include "platform/qt/settings_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>
#include <SDL.h>

namespace {

const QString press_key_text = "Press a key...";
const QString press_button_text = "Press a pad button...";

QString key_text(int key) { return QKeySequence(key).toString(QKeySequence::NativeText); }

// SDL gives a null name for a value that is no button of its enum, such as -1; that shows as "?".
QString pad_text(int button) {
    const char* name = SDL_GameControllerGetStringForButton(SDL_GameControllerButton(button));
    return name ? QString(name) : QString("?");
}

}  // namespace

CaptureButton::CaptureButton(std::function<QString(int)> name_of, QWidget* parent)
    : QPushButton(parent), name_of_(std::move(name_of)) {
    // Push buttons in a dialog are auto-default, so without this Enter could click a capture
    // button instead of OK.
    setAutoDefault(false);
    // on_wait is looked up at the click, not here, so it may be set after construction.
    QObject::connect(this, &QPushButton::clicked, this, [this] {
        if (on_wait) on_wait(this);
    });
}

void CaptureButton::set_value(int value) {
    value_ = value;
    stop_waiting();
}

// Puts back the text of the stored value, so a wait that is broken off leaves the old choice in
// place.
void CaptureButton::stop_waiting() {
    waiting_ = false;
    setText(name_of_(value_));
}

bool CaptureButton::event(QEvent* e) {
    // While waiting, every key is the one to take: none may click the
    // button, close the dialog or move the focus.
    if (keys_ && waiting_ && (e->type() == QEvent::ShortcutOverride || e->type() == QEvent::KeyPress)) {
        // Accepting the ShortcutOverride makes Qt send the key on as a plain KeyPress instead of
        // running a shortcut; the key is then taken in that second event.
        e->accept();
        auto* key = static_cast<QKeyEvent*>(e);
        // Repeats of a held key are swallowed without asking on_key. A refused key leaves waiting_
        // set, so the next press is tried in turn.
        if (e->type() == QEvent::KeyPress && !key->isAutoRepeat() && on_key && on_key(this, key->key()))
            set_value(key->key());
        return true;
    }
    return QPushButton::event(e);
}

SettingsDialog::SettingsDialog(const DesktopSettings& settings, std::function<QString(int)> key_refusal,
                               QWidget* parent)
    : QDialog(parent), kept_(settings), key_refusal_(std::move(key_refusal)), hint_(new QLabel(this)) {
    setWindowTitle("Settings");
    auto* layout = new QVBoxLayout(this);

    auto* general = new QFormLayout;
    for (const SettingRow& row : setting_rows()) {
        QWidget* control = nullptr;
        switch (row.kind) {
        case SettingRow::toggle:
            control = new QCheckBox(row.label, this);
            general->addRow(control);
            break;
        case SettingRow::choice: {
            auto* box = new QComboBox(this);
            // The value travels as the item's data; show_values and settings() find it by that,
            // not by position or text.
            for (const auto& [text, value] : row.choices) box->addItem(text, value);
            control = box;
            general->addRow(row.label, control);
            break;
        }
        case SettingRow::number: {
            auto* box = new QSpinBox(this);
            box->setRange(row.minimum, row.maximum);
            control = box;
            general->addRow(row.label, control);
            break;
        }
        }
        control->setObjectName(row.key);
        // The key links the control to its row again in show_values and settings(), so two rows
        // must not share one.
        rows_[row.key] = control;
    }
    layout->addLayout(general);

    auto* maps = new QGroupBox("Console buttons", this);
    auto* grid = new QGridLayout(maps);
    grid->addWidget(new QLabel("Keyboard", maps), 0, 1);
    grid->addWidget(new QLabel("Gamepad", maps), 0, 2);
    for (int role = 0; role < key_role_count; ++role) {
        auto* key = new CaptureButton(key_text, maps);
        key->keys_ = true;
        key->setObjectName(QString("key_") + role_names[size_t(role)]);
        auto* pad = new CaptureButton(pad_text, maps);
        pad->setObjectName(QString("pad_") + role_names[size_t(role)]);
        for (CaptureButton* b : {key, pad}) b->on_wait = [this](CaptureButton* waiting) { wait_on(waiting); };
        key->on_key = [this](CaptureButton* waiting, int k) { return take_key(waiting, k); };
        keys_[size_t(role)] = key;
        pads_[size_t(role)] = pad;
        // Row 0 holds the column headings, so role 0 lands in grid row 1.
        grid->addWidget(new QLabel(role_names[size_t(role)], maps), role + 1, 0);
        grid->addWidget(key, role + 1, 1);
        grid->addWidget(pad, role + 1, 2);
    }
    layout->addWidget(maps);
    hint_->setObjectName("hint");
    layout->addWidget(hint_);

    auto* buttons = new QDialogButtonBox(
        QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::RestoreDefaults, this);
    QObject::connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Only the controls change: the dialog stays open, Cancel still drops the defaults, and kept_
    // is untouched.
    QObject::connect(buttons->button(QDialogButtonBox::RestoreDefaults), &QPushButton::clicked, this,
                     [this] { show_values(DesktopSettings{}); });
    layout->addWidget(buttons);
    // Comes last because show_values uses every control made above.
    show_values(settings);
}

void SettingsDialog::show_values(const DesktopSettings& s) {
    for (const SettingRow& row : setting_rows()) {
        QWidget* control = rows_[row.key];
        int value = s.*row.field;
        if (auto* check = qobject_cast<QCheckBox*>(control)) check->setChecked(value != 0);
        // A value that is not among the choices gives index -1, which clears the selection.
        if (auto* box = qobject_cast<QComboBox*>(control)) box->setCurrentIndex(box->findData(value));
        if (auto* spin = qobject_cast<QSpinBox*>(control)) spin->setValue(value);
    }
    for (int role = 0; role < key_role_count; ++role) {
        keys_[size_t(role)]->set_value(s.keys[size_t(role)]);
        pads_[size_t(role)]->set_value(s.pad_buttons[size_t(role)]);
    }
    hint_->clear();
}

DesktopSettings SettingsDialog::settings() const {
    // Starting from the kept copy carries over the fields that have no control here.
    DesktopSettings s = kept_;
    for (const SettingRow& row : setting_rows()) {
        QWidget* control = rows_.at(row.key);
        if (auto* check = qobject_cast<QCheckBox*>(control)) s.*row.field = check->isChecked() ? 1 : 0;
        if (auto* box = qobject_cast<QComboBox*>(control)) s.*row.field = box->currentData().toInt();
        if (auto* spin = qobject_cast<QSpinBox*>(control)) s.*row.field = spin->value();
    }
    for (int role = 0; role < key_role_count; ++role) {
        // A button that is still waiting gives its last stored value.
        s.keys[size_t(role)] = keys_[size_t(role)]->value();
        s.pad_buttons[size_t(role)] = pads_[size_t(role)]->value();
    }
    return s;
}

// Ends any other wait first, across both maps, so one press can never fill two buttons. The
// clicked button may itself be waiting, so its own state is set after the loop.
void SettingsDialog::wait_on(CaptureButton* button) {
    for (auto* others : {&keys_, &pads_})
        for (CaptureButton* b : *others)
            if (b->waiting()) b->stop_waiting();
    button->waiting_ = true;
    button->setText(button->keys_ ? press_key_text : press_button_text);
    hint_->clear();
}

// An empty refusal function leaves every key free. Otherwise its text completes a sentence: key S
// with "is taken by Stop" shows "S is taken by Stop." The value itself is stored by
// CaptureButton::event when this returns true.
bool SettingsDialog::take_key(CaptureButton*, int key) {
    QString refusal = key_refusal_ ? key_refusal_(key) : QString();
    if (refusal.isEmpty()) {
        hint_->clear();
        return true;
    }
    // The button keeps waiting for another key.
    hint_->setText(key_text(key) + " " + refusal + ".");
    return false;
}

// Does nothing when no pad button waits, so it can be called for each press while the dialog is
// open.
void SettingsDialog::pad_button_pressed(int button) {
    for (CaptureButton* pad : pads_)
        if (pad->waiting()) pad->set_value(button);
}
