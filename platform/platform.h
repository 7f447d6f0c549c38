// The platform the front end runs on: windows and their messages, the
// message loop with accelerators, the menu bar and full-screen mode, dialogs,
// the window timer, events, sleeping, threads, the file-open dialog,
// resources and painting. The game display lives in gx.h. Everything draws
// into one device screen of 240x320 pixels of 5-6-5 colour; a backend
// (backend.h) shows that screen and delivers the user's input.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// ------------------------------------------------------------ the screen

constexpr int device_screen_width = 240;
constexpr int device_screen_height = 320;
constexpr int taskbar_height = 26;   // the strip above a window placed by default

using Colour = uint16_t;   // red 15-11, green 10-5, blue 4-0
constexpr Colour white = 0xFFFF;
constexpr Colour black = 0x0000;

struct Rect {
    int left, top, right, bottom;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool operator==(const Rect&) const = default;
};

// The device screen's size in pixels.
int system_screen_width();
int system_screen_height();

// ------------------------------------------------------------- resources

struct Bitmap {
    int width = 0;
    int height = 0;
    std::vector<Colour> pixels;   // row-major, top row first
};

struct StringResource { int id; std::string_view text; };
struct PictureResource { int id; std::span<const uint8_t> png; };

enum AcceleratorFlags : uint8_t { accelerator_virtual_key = 1, accelerator_control = 2 };
struct Accelerator { uint8_t flags; int16_t key; int command; };
struct AcceleratorTable { int id; std::span<const Accelerator> entries; };

// A menu item with no text and command 0 is a separator; an item with
// sub-items is a popup.
struct MenuItem {
    std::string_view text;
    int command;
    std::span<const MenuItem> items;
};
struct MenuResource { int id; std::span<const MenuItem> items; };

enum class MenuBarButtonStyle : uint8_t { drop_down, button };
struct MenuBarButton {
    int command;
    MenuBarButtonStyle style;
    int label;     // string resource
    int submenu;   // index into the menu's items
};
struct MenuBarResource { int id; int menu; std::span<const MenuBarButton> buttons; };

enum class DialogControlKind : uint8_t { text, bitmap };
struct DialogControl {
    DialogControlKind kind;
    int x, y, width, height;   // dialog units
    std::string_view text;
    int bitmap;                // bitmap resource of a bitmap control
};
struct DialogResource {
    int id;
    std::string_view caption;
    int width, height;         // dialog units
    std::string_view font;
    int font_size;
    std::span<const DialogControl> controls;
};

// Everything a program carries besides its code. An Instance is the
// program's table.
struct ResourceTable {
    std::span<const StringResource> strings;
    std::span<const PictureResource> bitmaps;
    std::span<const PictureResource> icons;
    std::span<const AcceleratorTable> accelerators;
    std::span<const MenuResource> menus;
    std::span<const MenuBarResource> menu_bars;
    std::span<const DialogResource> dialogs;
};
using Instance = const ResourceTable*;

// The text of a string resource, cut to max_length characters; empty when
// the id is unknown.
std::string load_string(Instance instance, int id, size_t max_length);
// Decoded pictures, kept until the platform is reset; null when the id is
// unknown or the picture cannot be decoded.
const Bitmap* load_bitmap(Instance instance, int id);
const Bitmap* load_icon(Instance instance, int id);
const AcceleratorTable* load_accelerators(Instance instance, int id);
const DialogResource* find_dialog(Instance instance, int id);
const MenuResource* find_menu(Instance instance, int id);
const MenuBarResource* find_menu_bar(Instance instance, int id);

// --------------------------------------------------------------- windows

struct Window;

enum class Message : uint8_t {
    create, destroy, paint, setting_change, key_down, key_up, character,
    command, activate, close, quit, timer, init_dialog,
};

// Key messages carry the key code in the low 16 bits of wparam and this flag
// in lparam while Ctrl is held.
constexpr intptr_t key_flag_control = 1;

struct Msg {
    Window* window = nullptr;
    Message message = Message::quit;
    uintptr_t wparam = 0;
    intptr_t lparam = 0;
};

using WindowProc = intptr_t (*)(Window*, Message, uintptr_t, intptr_t);
using DialogProc = bool (*)(Window*, Message, uintptr_t, intptr_t);

enum ClassStyle : unsigned { redraw_on_width_change = 1, redraw_on_height_change = 2 };
struct WindowClass {
    unsigned style = 0;
    WindowProc procedure = nullptr;
    const Bitmap* icon = nullptr;
    Colour background = white;
    std::string class_name;
};

enum class ShowCommand : uint8_t { hide, show_normal };

// Virtual-key codes; letters and digits are their upper-case ASCII codes.
enum VirtualKey : int16_t {
    key_backspace = 0x08, key_tab = 0x09, key_return = 0x0D, key_shift = 0x10,
    key_control = 0x11, key_alt = 0x12, key_pause = 0x13, key_escape = 0x1B, key_space = 0x20,
    key_page_up = 0x21, key_page_down = 0x22, key_end = 0x23, key_home = 0x24,
    key_left = 0x25, key_up = 0x26, key_right = 0x27, key_down = 0x28,
    key_insert = 0x2D, key_delete = 0x2E,
    key_f1 = 0x70,   // F1-F12 follow in order
};
constexpr int16_t function_key(int n) { return static_cast<int16_t>(key_f1 + n - 1); }

bool register_class(const WindowClass& window_class);
// A top-level window of a registered class at the default place below the
// taskbar; sends the create message. Null when the class is unknown.
Window* create_window(std::string_view class_name, std::string_view title, bool visible,
                      Instance instance);
// A window of this program or of another running instance with that class
// and title, or null.
Window* find_window(std::string_view class_name, std::string_view title);
// Brings a window to the front; with_owned also raises the windows it owns.
void set_foreground_window(Window* window, bool with_owned);
void show_window(Window* window, ShowCommand command);
// Paints the window now if it needs painting.
void update_window(Window* window);
void move_window(Window* window, int x, int y, int width, int height, bool repaint);
Rect get_window_rect(const Window* window);
Rect get_client_rect(const Window* window);
void invalidate_window(Window* window, bool erase);
// Changes the window's title (the desktop shows it in the window's frame).
void set_window_text(Window* window, std::string_view title);
// Sends the destroy message; the handle stays valid (and inert) until the
// platform is reset.
void destroy_window(Window* window);
bool is_window_alive(const Window* window);
std::string window_title(const Window* window);

intptr_t send_message(Window* window, Message message, uintptr_t wparam, intptr_t lparam);
// Queues a message; safe from any thread.
void post_message(Window* window, Message message, uintptr_t wparam, intptr_t lparam);
void post_quit_message(int exit_code);
// Close destroys the window; everything else is ignored.
intptr_t default_window_proc(Window* window, Message message, uintptr_t wparam, intptr_t lparam);

// The next message: posted messages first, then paints, then due timers.
// Blocks until there is one; false for the quit message (its exit code in
// wparam).
bool get_message(Msg& message);
// The same without blocking: false when nothing is ready (or on quit, which
// then stays queued).
bool peek_message(Msg& message);
// A key-down matching an entry of the table becomes that command, sent to
// `window`; true when it did.
bool translate_accelerator(Window* window, const AcceleratorTable* table, const Msg& message);
// Posts a character message after the key-down of a letter, digit or space.
void translate_message(const Msg& message);
void dispatch_message(const Msg& message);

// ------------------------------------------------------------ the timer

using TimerCallback = void (*)();
// Every period the message loop delivers a timer message whose dispatch
// calls the callback; setting an existing id again restarts it.
void set_timer(Window* window, int id, int period_ms, TimerCallback callback);
void kill_timer(Window* window, int id);

// ----------------------------------------------------------------- shell

struct MenuBar;
struct MenuBarRequest {
    Window* parent;
    int menu_bar_resource;
    Instance instance;
};
// The menu bar the backend builds from the menu-bar definition; null when
// the definition is missing or the backend refuses.
MenuBar* shell_create_menu_bar(const MenuBarRequest& request);
void show_menu_bar(MenuBar* menu_bar, bool show);
void destroy_menu_bar(MenuBar* menu_bar);
// Greys a menu command out or makes it choosable again, and ticks or
// unticks it; commands start enabled and unticked.
void enable_menu_command(MenuBar* menu_bar, int command, bool enabled);
void check_menu_command(MenuBar* menu_bar, int command, bool checked);
// Full screen hides the taskbar, the input-panel button and the start icon;
// leaving it shows them again. Either way the window repaints.
void shell_full_screen(Window* window, bool full);
// What the shell keeps per window to follow setting changes.
struct ActivationInfo {
    unsigned setting_changes = 0;
};
void shell_handle_setting_change(Window* window, uintptr_t wparam, intptr_t lparam,
                                 ActivationInfo& info);
// A short text over a corner of the game picture: a note shows for
// note_duration and gives way to the next one; the status (empty: none)
// stays until it is changed.
constexpr std::chrono::milliseconds note_duration{2000};
void shell_show_note(std::string_view text);
void shell_set_status(std::string_view text);
// The shell's list of documents opened lately: a program adds each file it
// opened. A menu item with recent_documents_command shows the list (the
// desktop's "Recent" submenu); choosing an entry opens that file again.
constexpr int recent_documents_command = 0xFFF0;
void shell_add_recent_document(std::string_view path);
// Gives a dialog a done button in its title bar and the full screen, with the
// input panel lowered.
void shell_init_dialog(Window* dialog);

// --------------------------------------------------------------- dialogs

// Runs a dialog modally: the procedure gets the init message, then the
// dialog's commands, until end_dialog; returns the value given there.
intptr_t dialog_box(Instance instance, const DialogResource* dialog, Window* owner,
                    DialogProc procedure);
void end_dialog(Window* dialog, intptr_t result);
// Shows a message and waits until the user has read it.
void message_box(Window* owner, std::string_view text, std::string_view caption);
// Asks a question with Yes and No; true for Yes.
bool ask_yes_no(Window* owner, std::string_view text, std::string_view caption);
// The platform's own settings dialog (the desktop's keys, window and
// speed); returns once the user has closed it.
void edit_preferences(Window* owner);

struct FileFilter { std::string_view description, pattern; };
struct OpenFileName {
    Window* owner = nullptr;
    std::span<const FileFilter> filters;
    int filter_index = 1;      // 1-based
    std::string file;          // offered name in, chosen name out
    std::string_view initial_dir;
    std::string_view title;
    std::string_view default_ext;
    bool path_must_exist = false;
};
// True when the user confirmed a file; its name is then in `file`.
bool get_open_file_name(OpenFileName& request);

// ----------------------------------------- events, sleeping and threads

using Ticks = std::chrono::nanoseconds;   // time since the platform started
constexpr Ticks forever = Ticks::max();

Ticks clock_now();

// Manual-reset events: once set they stay set until reset.
struct Event;
Event* create_event(bool initially_set);
void destroy_event(Event* event);
void set_event(Event* event);
void reset_event(Event* event);
// Waits without time limit until the event is set.
void wait_event(Event* event);
// Waits until some thread is blocked in wait_event on this event while it is
// clear: that thread has come back to its wait and does nothing else.
void wait_for_waiter(Event* event);
// Sleeps until the deadline; returns false early when the event is reset.
bool sleep_while_set(Event* event, Ticks deadline);

struct EventState {
    bool set;
    int waiters;      // in wait_event
    int watchers;     // in wait_for_waiter
    int sleepers;     // in sleep_while_set
    Ticks deadline;   // earliest deadline of the sleepers
};
EventState event_state(const Event* event);

struct Thread;
Thread* create_thread(std::function<void()> body);
// Waits for the thread to end and releases it.
void join_thread(Thread* thread);

// -------------------------------------------------------------- painting

struct PaintContext;
// Locks the screen for painting the window; erases it with the class
// background when an erase is pending.
PaintContext* begin_paint(Window* window);
void end_paint(Window* window, PaintContext* context);
// Copies width x height pixels of the bitmap from (source_x, source_y) to
// (x, y) of the window; the parts outside the bitmap or the window are left.
void draw_bitmap(PaintContext* context, int x, int y, int width, int height,
                 const Bitmap* bitmap, int source_x, int source_y);
// One line of black text in the 8x8 system font, centred horizontally and
// vertically in `area` and clipped to it.
void draw_text_centred(PaintContext* context, std::string_view text, const Rect& area);
constexpr int font_cell = 8;
