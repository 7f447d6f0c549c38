// What a backend supplies to the platform layer, and what the platform
// offers a backend. A backend shows the device screen (scaled as it likes),
// supplies the menu bar, dialogs, message boxes, the file dialog and the
// full-screen switch, and delivers the user's input as messages. The
// platform calls these from the thread that runs the message loop, except
// the game-display calls (begin_draw, end_draw, screen_changed), which may
// come from any thread.
#pragma once

#include <optional>
#include <string>

#include "platform/gx.h"
#include "platform/platform.h"

struct Backend {
    virtual ~Backend() = default;

    // Painting or a presented frame changed the screen.
    virtual void screen_changed() {}
    // A window was created, shown, brought to the front or destroyed.
    virtual void window_changed(Window*) {}
    virtual void window_moved(Window*, const Rect&) {}

    virtual bool create_menu_bar(Window*, const MenuBarResource&, const MenuResource&,
                                 Instance) { return false; }
    virtual void show_menu_bar(bool) {}
    virtual void destroy_menu_bar() {}
    virtual void set_full_screen(bool) {}
    virtual void enable_command(int, bool) {}
    virtual void check_command(int, bool) {}
    // The texts over the game picture (shell_show_note, shell_set_status);
    // the backend times the note.
    virtual void show_note(std::string_view) {}
    virtual void set_status(std::string_view) {}

    // A modal dialog opens (after its init message) and closes; the user's
    // answers arrive through deliver_dialog_command.
    virtual void show_dialog(Window*, const DialogResource&, Instance) {}
    virtual void close_dialog(Window*) {}
    virtual void show_message(Window*, std::string_view, std::string_view) {}
    virtual bool ask(Window*, std::string_view, std::string_view) { return true; }
    virtual void edit_preferences(Window*) {}
    virtual void add_recent_document(std::string_view) {}
    // The chosen file, or nothing when the user cancelled.
    virtual std::optional<std::string> choose_open_file(const OpenFileName&) { return {}; }

    // Single instance: whether another running copy of the program has such
    // a window, and bringing that copy to the front.
    virtual bool other_instance_running(std::string_view, std::string_view) { return false; }
    virtual void activate_other_instance() {}

    virtual bool open_display() { return true; }
    virtual void close_display() {}
    virtual void open_input() {}
    virtual void close_input() {}
    virtual GXKeyList default_keys();
    // Around each access to display memory; false from begin_draw when the
    // memory cannot be had.
    virtual bool begin_draw() { return true; }
    virtual void end_draw() {}

    // The message loop has nothing to do; true when the backend did
    // something that may have queued messages.
    virtual bool idle() { return false; }
};

// The keys used when a backend has no keys of its own: arrows, X and Z for
// A and B, Escape for C, Return for start.
GXKeyList standard_key_list();

// Makes the backend current (null: none) and resets the platform: no
// windows, classes, timers, messages, menu bar or loaded pictures; a white
// screen in the standard layout; the real clock.
void install_backend(Backend* backend);

// The command by which a backend asks the program to quit (the desktop's
// window close, for one).
constexpr int quit_command = 1;

// Input, safe from any thread. Keys go to the open dialog or else the
// foreground window; commands to the window that owns the menu bar, or else
// the foreground window.
void deliver_key(int16_t code, bool down, bool control);
void deliver_command(int command);
void deliver_dialog_command(Window* dialog, int command);

// Display memory: the screen as bytes laid out by the pitches (standard: x
// pitch 2, y pitch 480); a negative pitch puts pixel 0 of that axis at the
// end. Bits per pixel is what the display reports; memory always holds
// 16-bit pixels.
void set_screen_layout(int x_pitch, int y_pitch, int bits_per_pixel);
Colour screen_pixel(int x, int y);
// The whole screen, 240x320 row-major.
std::vector<Colour> copy_screen();
// The raw display memory and the byte offset of pixel (0, 0) in it.
std::vector<uint8_t> copy_display_memory();
size_t display_origin();
// Whether the game display is open.
bool display_open();

// A clock that moves only when told, for deterministic timing.
void use_manual_clock(bool manual);
void advance_clock(Ticks by);

// Dialog windows' state as the shell set it up.
bool dialog_has_done_button(const Window* dialog);
