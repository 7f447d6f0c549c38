// The application shell: start-up as a single instance, the main window and
// its messages, the menu bar, the about box, the splash screen and the skin,
// the key routing, and the release of everything at exit.
#include <cstdio>
#include <cstdlib>

#include "core/machine.h"
#include "frontend/debugging.h"
#include "frontend/frontend.h"
#include "frontend/resources.h"
#include "input/input.h"

// init_instance sets this before anything else, because the window class, the menu bar, the about
// box and the splash text all load their resources through it.
Instance program_instance = nullptr;
// Assigned only once create_window has returned, so code handling a message during creation must
// use the window it was given.
Window* main_window = nullptr;
// Owned by the create and destroy messages: the first fills it, the second destroys the bar and
// puts null back.
MenuBar* menu_bar = nullptr;
ActivationInfo activation_info;

namespace {

constexpr int menu_bar_height = 26;

// The splash picture and the two text lines under it.
constexpr int splash_copy_height = 200;
// The first text line takes rows 180 to 194 and the second 195 to 209, while the picture is copied
// down to row 199, so the text partly lies over the picture.
constexpr int version_line_top = 180;
constexpr int text_line_height = 15;

constexpr int exit_failure_status = 1;

// init_instance found the program already running: a normal end.
bool found_running_instance = false;

// Keeps the low 16 bits and reads them as signed, the type the routing functions compare with:
// 0x10041 gives 0x41, and 0xFFFF gives -1.
int16_t key_code(uintptr_t wparam) { return static_cast<int16_t>(wparam & 0xFFFF); }

}  // namespace

// Ends the process without running destructors or exit handlers. The message is flushed by hand
// because _Exit need not do it.
[[noreturn]] void fatal_error(const char* what) {
    std::fprintf(stderr, "quillfrog: %s\n", what);
    std::fflush(stderr);
    // Nothing of the program is torn down: the other thread may still run.
    std::_Exit(exit_failure_status);
}

int app_main(Instance instance, ShowCommand show_command) {
    if (!core_init()) {
        std::fprintf(stderr, "quillfrog: not enough memory for the emulator\n");
        return exit_failure_status;
    }
    // The flag outlives a call, so it is cleared here; otherwise a later start in the same process
    // could report a real failure as a normal end.
    found_running_instance = false;
    if (!init_instance(instance, show_command)) {
        // The message loop is never reached on this path, so what core_init set up is released
        // here, whether start-up failed or another instance was found.
        core_release();
        return found_running_instance ? 0 : exit_failure_status;
    }
    const AcceleratorTable* accelerators = load_accelerators(instance, accelerators_main);
    Msg message;
    while (get_message(message)) {
        // A key press that matches an accelerator becomes a command and must not be dispatched as
        // a key as well.
        if (!translate_accelerator(message.window, accelerators, message)) {
            translate_message(message);
            dispatch_message(message);
        }
    }
    // The loop ends on the quit message, whose wparam is the value given to post_quit_message,
    // here 0.
    return static_cast<int>(message.wparam);
}

bool init_instance(Instance instance, ShowCommand show_command) {
    program_instance = instance;
    std::string class_name = load_string(instance, string_class_name, string_capacity);
    std::string title = load_string(instance, string_title, string_capacity);
    // The search comes before this process creates its own window, which has the same class and
    // title and would otherwise be found.
    if (Window* running = find_window(class_name, title)) {
        set_foreground_window(running, true);
        found_running_instance = true;
        return false;
    }
    register_main_class(instance, class_name);
    main_window = create_window(class_name, title, true, instance);
    if (!main_window) {
        std::fprintf(stderr, "quillfrog: the main window cannot be created\n");
        return false;
    }
    // The bar is made by the create message while create_window runs; if there is none, the window
    // keeps the size it was created with.
    if (menu_bar) {
        Rect r = get_window_rect(main_window);
        move_window(main_window, r.left, r.top, r.right, r.bottom - menu_bar_height, false);
    }
    start_services(main_window);
    show_state(main_window);
    show_window(main_window, show_command);
    update_window(main_window);
    return true;
}

void register_main_class(Instance instance, const std::string& class_name) {
    WindowClass c;
    c.style = redraw_on_width_change | redraw_on_height_change;
    c.procedure = main_window_proc;
    c.icon = load_icon(instance, icon_application);
    c.background = white;
    c.class_name = class_name;
    register_class(c);
}

intptr_t main_window_proc(Window* window, Message message, uintptr_t wparam, intptr_t lparam) {
    switch (message) {
    case Message::create:
        menu_bar = create_menu_bar(window);
        return 0;
    case Message::destroy:
        destroy_menu_bar(menu_bar);
        menu_bar = nullptr;
        // This is what ends the loop in app_main.
        post_quit_message(0);
        return 0;
    case Message::paint: {
        PaintContext* context = begin_paint(window);
        paint_window(window, context);
        end_paint(window, context);
        return 0;
    }
    case Message::setting_change:
        shell_handle_setting_change(window, wparam, lparam, activation_info);
        return 0;
    case Message::key_down:
        // Keys count only while the emulation runs, which includes a paused one; route_key_down
        // then holds back button presses during a pause.
        if (emulation_running) route_key_down(window, key_code(wparam));
        return 1;
    case Message::key_up:
        if (emulation_running) route_key_up(key_code(wparam));
        return 1;
    case Message::command:
        // The command number is in the low 16 bits; the upper bits are dropped before comparing.
        switch (wparam & 0xFFFF) {
        case command_exit:
            send_message(window, Message::activate, 0, reinterpret_cast<intptr_t>(window));
            send_message(window, Message::close, 0, 0);
            // Comes after the close message has been handled. app_main does not release the core
            // after its loop, so this command does.
            shutdown_core(window);
            return 0;
        case command_about:
            dialog_box(program_instance, find_dialog(program_instance, dialog_about), window,
                       about_dialog_proc);
            return 0;
        case command_open_rom:
            open_rom_command(window);
            return 0;
        case command_run_rom:
            run_rom_command(window);
            return 0;
        case command_pause:
            pause_command(window);
            return 0;
        case command_reset:
            reset_command(window);
            return 0;
        case command_fast_forward:
            fast_forward_command(window);
            return 0;
        case command_mute:
            mute_command(window);
            return 0;
        case command_screenshot:
            screenshot_command();
            return 0;
        case command_settings:
            edit_preferences(window);
            return 0;
        case command_save_state:
            save_state_command(window);
            return 0;
        case command_load_state:
            load_state_command(window);
            return 0;
        case command_previous_slot:
            choose_slot_command(-1);
            return 0;
        case command_next_slot:
            choose_slot_command(+1);
            return 0;
        default:
            // Numbers that are not debug commses give false and go on to default_window_proc.
            if (debug_command(window, int(wparam & 0xFFFF))) return 0;
            break;
        }
        break;
    default:
        break;
    }
    return default_window_proc(window, message, wparam, lparam);
}

MenuBar* create_menu_bar(Window* window) {
    return shell_create_menu_bar({window, menu_bar_main, program_instance});
}

// Returns true for the messages it has handled; only dialog_ok ends the dialog.
bool about_dialog_proc(Window* dialog, Message message, uintptr_t wparam, intptr_t) {
    switch (message) {
    case Message::init_dialog:
        shell_init_dialog(dialog);
        set_window_text(dialog,
                        std::string("About quillfrog (hardware: ") + hardware_profile_name(hardware_profile()) + ")");
        return true;
    case Message::command:
        if ((wparam & 0xFFFF) == dialog_ok) {
            end_dialog(dialog, 1);
            return true;
        }
        return false;
    default:
        return false;
    }
}

void paint_window(Window* window, PaintContext* context) {
    if (rom_chosen) {
        // With a ROM chosen the splash is no longer drawn: the skin appears while the emulation
        // runs, and otherwise nothing is painted.
        if (emulation_running)
            draw_bitmap(context, 0, 0, device_screen_width, device_screen_height, skin_bitmap, 0, 0);
        return;
    }
    // The picture goes first, since drawn later it would cover the first text line.
    draw_bitmap(context, 0, 0, device_screen_width, splash_copy_height, splash_bitmap, 0, 0);
    Rect line = get_client_rect(window);
    // Only top and bottom are replaced; left and right stay those of the client area, so the text
    // is centred across the window.
    line.top = version_line_top;
    line.bottom = version_line_top + text_line_height;
    draw_text_centred(context, load_string(program_instance, string_version_line, string_capacity),
                      line);
    line.top += text_line_height;
    line.bottom += text_line_height;
    draw_text_centred(context, load_string(program_instance, string_web_line, string_capacity),
                      line);
}

void shutdown_core(Window* window) {
    // The thread may be inside a frame: it is halted and ended before any
    // memory it uses goes away.
    detach_debugger(true);
    // The debugger has been detached by now, so a thread standing at a stop draws nothing when it
    // is let go to end.
    end_emulation_thread(window);
    // Runs after the thread has ended and before core_release, so the machine no longer changes
    // and its memory still exists.
    keep_flash_save(true);
    kill_timer(window, pacing_timer_id);
    core_release();
}

// ------------------------------------------------------------ key routing

int button_for_key(int16_t code) {
    // A code in the gamepad range names its role by its offset: gamepad_key_base + 2 reads entry
    // 2. The upper limit is excluded, which keeps the index below key_role_count.
    if (code >= gamepad_key_base && code < gamepad_key(key_role_count))
        return button_assignment[code - gamepad_key_base];
    // Roles sharing a code go to the first of them in this order.
    const struct { const GXKey& key; KeyRole role; } order[] = {
        {key_list.up, role_up},   {key_list.down, role_down}, {key_list.right, role_right},
        {key_list.left, role_left}, {key_list.a, role_a},     {key_list.b, role_b},
        {key_list.start, role_start},
    };
    // The table refers to key_list itself, so the codes compared are those open_game_display
    // stored last.
    for (const auto& entry : order)
        if (entry.key.code == code) return button_assignment[entry.role];
    // A negative result tells both callers that the key is no button, and they go on to the
    // fast-forward and rewind keys.
    return -1;
}

void route_key_down(Window* window, int16_t code) {
    // Tested before the buttons, so this key stops the emulation even if a button shares its code.
    if (code == key_list.c.code) {
        stop_emulation(window);
        return;
    }
    // Buttons take precedence: a code that is also the fast-forward or rewind key only works the
    // button, even during a pause, when the press is dropped.
    int button = button_for_key(code);
    if (button >= 0) {
        // A paused console sees no buttons.
        if (!emulation_paused) press_button(static_cast<unsigned>(button));
    } else if (code == fast_forward_key) {
        // Stays set until route_key_up sees the same key released.
        fast_forward_held = true;
        show_state(window);
    } else if (code == rewind_key) {
        rewind_held = true;
        show_state(window);
    }
}

void route_key_up(int16_t code) {
    // Its press only stopped the emulation, so there is nothing to undo.
    if (code == key_list.c.code) return;
    int button = button_for_key(code);
    if (button >= 0) {
        // Unlike a press, a release passes during a pause too; a button held when the pause began
        // would otherwise stay down after it.
        release_button(static_cast<unsigned>(button));
    } else if (code == fast_forward_key) {
        fast_forward_held = false;
        show_state(main_window);
    } else if (code == rewind_key) {
        rewind_held = false;
        show_state(main_window);
    }
}

void release_all_buttons() {
    // Goes through the numbers 0 to 255 without asking which are down, so release_button is also
    // called for buttons that were not pressed.
    for (unsigned n = 0; n < 256; ++n) release_button(n);
}
