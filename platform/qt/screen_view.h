// The desktop window: the device screen scaled up with square pixels, the
// keyboard as the device's keys, and cartridge files dropped on it.
#pragma once

#include <QImage>
#include <QMainWindow>
#include <QTimer>
#include <QWidget>
#include <climits>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "platform/platform.h"

class QPainter;

// The virtual-key code of a Qt key, or nothing for keys the device lacks.
std::optional<int16_t> virtual_key(int qt_key);

constexpr QRect whole_screen{0, 0, device_screen_width, device_screen_height};
// Scale 0: as large as the view holds.
constexpr int fill_view = 0;
constexpr int default_scale = 2;

// Where a picture of `source` size goes in a view of `size`, centred with
// its aspect kept: by a whole factor up to `scale` whenever the view holds
// it once (smaller views get it scaled down to fit); with fill_view as
// large as fits.
QRect picture_rect(QSize size, QSize source = whole_screen.size(), int scale = INT_MAX);

// The `source` part of the device screen (240x320 pixels of 5-6-5) drawn at
// `size` with nearest-neighbour sampling, as 8-bit RGB. Scaling here rather
// than in the painter keeps the pixels square and hard-edged at every size.
QImage scaled_screen(const std::vector<Colour>& screen, QSize size, QRect source = whole_screen);

// A bitmap of the platform (5-6-5 pixels) as a Qt image.
QImage image_of(const Bitmap& bitmap);

class ScreenView : public QWidget {
public:
    explicit ScreenView(QWidget* parent = nullptr);
    QSize sizeHint() const override;

    // Called with the local path of a file dropped on the view.
    std::function<void(const QString&)> on_file_dropped;

    // The device's taskbar across the top of the screen, showing the
    // program's title; full screen hides it.
    void show_taskbar(bool show, const QString& title);

    // The part of the device screen that shows the game; the note and the
    // status go in its top corners, the note for note_duration.
    void set_game_area(const QRect& area);
    void show_note(const QString& text);
    void set_status(const QString& text);
    QString note() const { return note_; }
    QString status() const { return status_; }

    // The view's size at a whole `scale`, the picture shown by whole
    // factors (fill_view: the view's size, the picture filling it); without
    // the skin, the game area alone while the device is in full screen.
    void set_scale(int scale, bool skin);
    // What the view shows of the device screen now.
    QRect shown_area() const;

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    // Keys released while the view has no focus send no release: the keys
    // still held are released here, so that no button stays pressed.
    void focusOutEvent(QFocusEvent* e) override;

private:
    void key(QKeyEvent* e, bool down);
    void draw_overlay(QPainter& painter, const QRect& game, const QString& text, Qt::Alignment side);

    std::vector<int16_t> held_;   // device keys down, in the order pressed
    bool taskbar_shown_ = true;
    QString taskbar_title_;
    QRect game_area_ = whole_screen;
    int scale_ = default_scale;
    bool skin_ = true;
    QString note_;
    QString status_;
    QTimer note_timer_;
};

// Closing the window asks the program to quit, which it does through its
// own Exit command.
class DesktopWindow : public QMainWindow {
public:
    DesktopWindow();
    ScreenView* view() const { return view_; }

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    ScreenView* view_;
};
