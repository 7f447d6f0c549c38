// The emulation thread and the commands that drive it: Open ROM loads and
// resets, Run ROM switches to full screen and releases the thread, the stop
// key halts it at its wait and returns to the window.
#include <filesystem>

#include "cart/cart.h"
#include "cart/cartridge_file.h"
#include "core/machine.h"
#include "frontend/frontend.h"
#include "frontend/pacing.h"
#include "frontend/resources.h"
#include "input/input.h"
#include "timing/timing.h"
#include "video/video.h"

bool rom_chosen = false;
bool rom_loaded = false;
bool emulation_running = false;
bool start_pause_pending = false;
std::atomic<bool> fast_forward_held = false;
std::atomic<bool> show_every_frame = false;
std::atomic<HardwareProfile> hardware_choice = HardwareProfile::design;

void start_in_chosen_hardware() {
    // What the game saved is written before a change of model can take the chips away.
    keep_flash_save(true);
    select_hardware_profile(hardware_choice);
    start_cartridge();
    take_up_flash_save();
}
Event* run_event = nullptr;
Event* tick_event = nullptr;
std::string rom_path;
const Bitmap* splash_bitmap = nullptr;
const Bitmap* skin_bitmap = nullptr;

namespace {

Thread* emulation_thread = nullptr;
// Set only while the thread waits on run_event, read after the wait.
bool thread_ending = false;
// The frame driver's setting as start-up left it, and the one that makes a
// pass one frame: 16 line-151 instruction ends.
int32_t standard_frame_skip = 0;
constexpr int32_t one_frame_skip = 5;

// After a pass: wait until its ticks are due in wall time, unless fast
// forward is held or the emulation is stopped meanwhile. `counter` is
// tick_counter, or while rewinding the pacer's count moved on by the ticks
// stepped back, so that going back takes as long as going forward.
void pace(Pacer& pacer, uint32_t counter) {
    Ticks now = clock_now();
    unsigned speed = fast_forward_held || fast_forward_locked ? fast_forward_cap.load() : 1;
    if (speed == 0) {
        pacer_restart(pacer, now, counter);
        return;
    }
    if (speed != pacer.speed) {
        pacer_restart(pacer, now, counter);
        pacer.speed = speed;
    }
    Ticks deadline = pacer_deadline(pacer, now, counter);
    if (speed == 1) deadline += sound_pacing_correction();
    if (deadline > now) sleep_while_set(run_event, deadline);
}

// One pass backwards; an exhausted history holds the picture for as long
// as a frame lasts.
void rewind_pass(Window* window, Pacer& pacer) {
    uint32_t stepped = rewind_step();
    if (stepped == 0) stepped = ticks_per_line * lines_per_frame;
    present_frame(window, rgb_frame, picture_x, picture_y, screen_width, screen_height);
    pace(pacer, pacer.last_counter + stepped);
    pacer.last_counter = tick_counter;
}

std::string file_name(const std::string& path) { return std::filesystem::path(path).filename().string(); }

}  // namespace

void start_services(Window* window) {
    rom_chosen = rom_loaded = emulation_running = start_pause_pending = false;
    emulation_paused = false;
    rom_path.clear();
    fast_forward_held = fast_forward_locked = false;
    rewind_held = false;
    thread_ending = false;
    standard_frame_skip = settings.frame_skip;
    splash_bitmap = load_bitmap(program_instance, bitmap_splash);
    skin_bitmap = load_bitmap(program_instance, bitmap_skin);
    tick_event = create_event(false);
    run_event = create_event(false);
    set_timer(window, pacing_timer_id, pacing_timer_period_ms, timer_callback);
    emulation_thread = create_thread([window] { emulation_thread_main(window); });
}

void timer_callback() { set_event(tick_event); }

void emulation_thread_main(Window* window) {
    Pacer pacer;
    for (;;) {
        if (settings.pace_with_timer) {
            wait_event(tick_event);
            reset_event(tick_event);
        }
        wait_event(run_event);
        if (thread_ending) return;
        if (start_pause_pending) {
            // A stop during the pause skips the pass; the next Run ROM
            // pauses again.
            if (!sleep_while_set(run_event, clock_now() + start_pause)) continue;
            start_pause_pending = false;
            pacer_restart(pacer, clock_now(), tick_counter);
        }
        if (machine_restored.exchange(false)) pacer_restart(pacer, clock_now(), tick_counter);
        if (rewind_held) {
            rewind_pass(window, pacer);
            continue;
        }
        run_frame();
        compose_frame();
        convert_frame();
        record_pass_for_rewind();
        keep_flash_save(false);
        present_frame(window, rgb_frame, picture_x, picture_y, screen_width, screen_height);
        play_pass_sound();
        pace(pacer, tick_counter);
    }
}

void open_rom_command(Window* window) {
    // Loading needs the thread at its wait; the menu is hidden while the
    // emulation runs, but a command may still come.
    if (emulation_running) stop_emulation(window);
    rom_chosen = choose_rom_file(window, rom_path);
    if (!rom_chosen) {
        rom_loaded = false;
        show_state(window);
        return;
    }
    forget_flash_save();
    CartridgeLoad load = load_cartridge_file(rom_path.c_str());
    rom_loaded = load.loaded;
    std::string caption = load_string(program_instance, string_title, string_capacity);
    if (!rom_loaded) {
        show_state(window);
        message_box(window, "\"" + rom_path + "\" cannot be loaded: " + load.reason + ".", caption);
        return;
    }
    start_in_chosen_hardware();
    shell_add_recent_document(rom_path);
    clear_rewind_history();
    // Loaded as any image is, but it may well be no cartridge at all.
    if (!looks_like_cartridge())
        rom_loaded = ask_yes_no(window, file_name(rom_path) + " does not look like a cartridge image. Run it anyway?",
                                caption);
    show_state(window);
}

bool choose_rom_file(Window* window, std::string& buffer) {
    OpenFileName request;
    request.owner = window;
    request.filters = rom_file_filters;
    request.filter_index = 1;
    request.file = buffer;
    request.initial_dir = rom_dialog_folder;
    request.title = rom_dialog_title;
    request.path_must_exist = true;
    request.default_ext = rom_default_extension;
    if (!get_open_file_name(request)) return false;
    buffer = request.file;
    return true;
}

void run_rom_command(Window* window) {
    if (emulation_paused) {
        resume_emulation();
        return;
    }
    if (emulation_running || !rom_chosen || !rom_loaded) return;
    enter_full_screen(window);
    if (!open_game_display(window)) {
        leave_full_screen(window);
        return;
    }
    emulation_running = true;
    start_pause_pending = true;
    show_state(window);
    take_up_preferences();
    set_event(run_event);
}

void take_up_preferences() {
    settings.frame_skip = show_every_frame ? one_frame_skip : standard_frame_skip;
    // The keys may have been mapped anew while paused.
    key_list = GXGetDefaultKeys(gx_normal_keys);
    assign_buttons();
}

void halt_emulation_thread() {
    reset_event(run_event);
    // Paced by the timer, the thread may wait for a tick first, which this
    // thread's timer cannot give meanwhile.
    set_event(tick_event);
    wait_for_waiter(run_event);
}

void stop_emulation(Window* window) {
    // The pass in progress may be presenting: the display closes only once
    // the thread is back at its wait.
    halt_emulation_thread();
    keep_flash_save(true);
    emulation_running = false;
    emulation_paused = false;
    // Key-ups are ignored while stopped, so nothing may stay held across.
    release_all_buttons();
    fast_forward_held = false;
    rewind_held = false;
    close_game_display();
    leave_full_screen(window);
    invalidate_window(window, true);
    show_state(window);
}

void end_emulation_thread(Window* window) {
    if (!emulation_thread) return;
    if (emulation_running) stop_emulation(window);
    thread_ending = true;
    set_event(tick_event);
    set_event(run_event);
    join_thread(emulation_thread);
    emulation_thread = nullptr;
    close_sound_output();
    destroy_event(run_event);
    destroy_event(tick_event);
    run_event = tick_event = nullptr;
}
