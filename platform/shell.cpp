// The shell's part: the menu bar, full-screen mode, setting changes, dialog
// set-up, message boxes and the file-open dialog. The backend draws them.
#include "platform/internal.h"

using namespace platform_detail;

struct MenuBar {
    Window* parent;
};

namespace {

// Guarded by the kernel lock. The program has at most one menu bar.
MenuBar the_menu_bar;
bool menu_bar_exists = false;

}  // namespace

namespace platform_detail {

// Called with the kernel lock held.
Window* menu_bar_owner() { return menu_bar_exists ? the_menu_bar.parent : nullptr; }

void reset_shell() {
    std::lock_guard lock(kernel_mutex());
    menu_bar_exists = false;
}

}  // namespace platform_detail

MenuBar* shell_create_menu_bar(const MenuBarRequest& request) {
    const MenuBarResource* bar = find_menu_bar(request.instance, request.menu_bar_resource);
    if (!bar) return nullptr;
    const MenuResource* menu = find_menu(request.instance, bar->menu);
    if (!menu) return nullptr;
    {
        std::lock_guard lock(kernel_mutex());
        if (menu_bar_exists) return nullptr;
    }
    if (!backend().create_menu_bar(request.parent, *bar, *menu, request.instance)) return nullptr;
    std::lock_guard lock(kernel_mutex());
    the_menu_bar.parent = request.parent;
    menu_bar_exists = true;
    return &the_menu_bar;
}

void show_menu_bar(MenuBar* menu_bar, bool show) {
    if (menu_bar) backend().show_menu_bar(show);
}

void destroy_menu_bar(MenuBar* menu_bar) {
    if (!menu_bar) return;
    {
        std::lock_guard lock(kernel_mutex());
        menu_bar_exists = false;
    }
    backend().destroy_menu_bar();
}

void enable_menu_command(MenuBar* menu_bar, int command, bool enabled) {
    if (menu_bar) backend().enable_command(command, enabled);
}

void check_menu_command(MenuBar* menu_bar, int command, bool checked) {
    if (menu_bar) backend().check_command(command, checked);
}

void shell_add_recent_document(std::string_view path) { backend().add_recent_document(path); }

bool ask_yes_no(Window* owner, std::string_view text, std::string_view caption) {
    return backend().ask(owner, text, caption);
}

void edit_preferences(Window* owner) { backend().edit_preferences(owner); }

void shell_show_note(std::string_view text) { backend().show_note(text); }

void shell_set_status(std::string_view text) { backend().set_status(text); }

void shell_full_screen(Window* window, bool full) {
    backend().set_full_screen(full);
    // The taskbar going or coming back uncovers or covers part of the
    // screen, so the window repaints even where it keeps its place.
    invalidate_window(window, true);
}

void shell_handle_setting_change(Window* window, uintptr_t, intptr_t, ActivationInfo& info) {
    // The screen keeps its size here, so following a change means only
    // laying the window out again.
    ++info.setting_changes;
    backend().window_changed(window);
}

void shell_init_dialog(Window* dialog) {
    std::lock_guard lock(kernel_mutex());
    dialog->done_button = true;
    dialog->rect = {0, taskbar_height, device_screen_width, device_screen_height};
}

void message_box(Window* owner, std::string_view text, std::string_view caption) {
    backend().show_message(owner, text, caption);
}

bool get_open_file_name(OpenFileName& request) {
    std::optional<std::string> chosen = backend().choose_open_file(request);
    if (!chosen) return false;
    request.file = *chosen;
    return true;
}
