// The Settings dialog: one control per setting row, and the key and
// gamepad maps, each console button set by pressing the key or the pad
// button for it; "Restore defaults" puts every control back to its default.
#pragma once

#include <QDialog>
#include <QPushButton>
#include <functional>
#include <map>

#include "platform/qt/desktop_settings.h"

class QLabel;

// A button that shows a key or pad button and, once clicked, takes the
// next one pressed.
class CaptureButton : public QPushButton {
public:
    // `name_of` gives the text of a value.
    CaptureButton(std::function<QString(int)> name_of, QWidget* parent);
    void set_value(int value);
    int value() const { return value_; }
    bool waiting() const { return waiting_; }
    void stop_waiting();
    // Called when clicked, and with a key pressed while waiting: true
    // when the key is taken.
    std::function<void(CaptureButton*)> on_wait;
    std::function<bool(CaptureButton*, int key)> on_key;

protected:
    bool event(QEvent* e) override;

private:
    std::function<QString(int)> name_of_;
    int value_ = 0;
    bool waiting_ = false;
    bool keys_ = false;
    friend class SettingsDialog;
};

class SettingsDialog : public QDialog {
public:
    // `key_refusal` says why a key cannot be a console button ("is taken
    // by Stop"), or gives an empty text for a free key.
    SettingsDialog(const DesktopSettings& settings, std::function<QString(int qt_key)> key_refusal,
                   QWidget* parent);
    DesktopSettings settings() const;
    // A pad button went down: it goes to the map button waiting for one.
    void pad_button_pressed(int button);

private:
    void show_values(const DesktopSettings& settings);
    void wait_on(CaptureButton* button);
    bool take_key(CaptureButton* button, int key);

    DesktopSettings kept_;   // what the dialog does not edit
    std::function<QString(int)> key_refusal_;
    std::map<QString, QWidget*> rows_;   // by the row's key
    std::array<CaptureButton*, key_role_count> keys_{};
    std::array<CaptureButton*, key_role_count> pads_{};
    QLabel* hint_;
};
