// The front end: the application shell with its window, menu and about box,
// the emulation thread with its start pause and pacing, and the full-screen
// output of the console picture.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "hardware/profile.h"
#include "platform/gx.h"
#include "platform/platform.h"

// Where the 160x152 console picture goes on the device screen: the screen
// hole of the skin.
constexpr int picture_x = 40;
constexpr int picture_y = 50;

// A gamepad's console buttons arrive as keys of their own, one per key
// role, apart from the keyboard's.
constexpr int16_t gamepad_key_base = 0x0100;
constexpr int16_t gamepad_key(int role) { return static_cast<int16_t>(gamepad_key_base + role); }

// Held down, this key lifts the pacing (fast forward).
constexpr int16_t fast_forward_key = key_tab;

// ------------------------------------------------------ application shell

extern Instance program_instance;
extern Window* main_window;
extern MenuBar* menu_bar;   // null when the shell refused one
extern ActivationInfo activation_info;

int app_main(Instance instance, ShowCommand show_command);
bool init_instance(Instance instance, ShowCommand show_command);
void register_main_class(Instance instance, const std::string& class_name);
intptr_t main_window_proc(Window* window, Message message, uintptr_t wparam, intptr_t lparam);
MenuBar* create_menu_bar(Window* window);
bool about_dialog_proc(Window* dialog, Message message, uintptr_t wparam, intptr_t lparam);
void paint_window(Window* window, PaintContext* context);
// Halts and ends the emulation thread, then releases the core's memory.
void shutdown_core(Window* window);
// Ends the program at once with a message on standard error.
[[noreturn]] void fatal_error(const char* what);

// Key routing while the emulation runs: the stop key stops it, the other
// roles press and release console buttons.
void route_key_down(Window* window, int16_t code);
void route_key_up(int16_t code);
// The console button of a key code, or -1.
int button_for_key(int16_t code);
void release_all_buttons();

// ---------------------------------------------------- emulation thread

extern bool rom_chosen;          // the file dialog last returned a file
extern bool rom_loaded;          // and that file loaded
extern bool emulation_running;   // user-interface thread only
extern bool start_pause_pending;
extern std::atomic<bool> fast_forward_held;
extern Event* run_event;
extern Event* tick_event;
extern std::string rom_path;
extern const Bitmap* splash_bitmap;
extern const Bitmap* skin_bitmap;

constexpr int pacing_timer_id = 1;
constexpr int pacing_timer_period_ms = 15;
constexpr Ticks start_pause = std::chrono::milliseconds(500);

void start_services(Window* window);
void timer_callback();
// Returns only when end_emulation_thread asks it to.
void emulation_thread_main(Window* window);
void open_rom_command(Window* window);
bool choose_rom_file(Window* window, std::string& buffer);
void run_rom_command(Window* window);
// The stop key: halts the thread at its wait, closes the display and
// returns to the window.
void stop_emulation(Window* window);
void end_emulation_thread(Window* window);
// Clears run_event and waits until the thread is back at its wait.
void halt_emulation_thread();

// ------------------------------------------------------------- playing

extern bool emulation_paused;                  // user-interface thread only
extern std::atomic<bool> fast_forward_locked;  // the menu's Fast forward
// Speed while fast forward is on, in times the console's; 0: unlimited.
extern std::atomic<unsigned> fast_forward_cap;
constexpr unsigned default_fast_forward_cap = 4;
// One console frame a pass (60 pictures a second) instead of two.
extern std::atomic<bool> show_every_frame;
// The hardware model the next cartridge start takes (the running one keeps
// the model it started with).
extern std::atomic<HardwareProfile> hardware_choice;
// Starts the loaded cartridge in the chosen hardware model.
void start_in_chosen_hardware();

// Pause keeps the game display and its last picture and brings the menu
// bar back; Pause again (or Run ROM) continues.
void pause_command(Window* window);
void resume_emulation();
// The load-time reset of the loaded cartridge, without reading its file.
void reset_command(Window* window);
void fast_forward_command(Window* window);
// The settings of the pass (pictures per second) and the keys, taken up
// while the thread is at its wait, before it runs again.
void take_up_preferences();
// F12: the game picture as a PNG file in the user's pictures folder; a
// note says where.
void screenshot_command();
// $XDG_PICTURES_DIR/quillfrog, or ~/Pictures/quillfrog without it.
std::string screenshot_folder();
// The title, the commands that can be chosen and the status over the
// picture, as the state now is.
void show_state(Window* window);

// ------------------------------------------------------ states and rewind

constexpr unsigned state_slot_count = 10;
// Held down, this key steps the game back in time, a pass at a time.
constexpr int16_t rewind_key = key_backspace;

extern unsigned state_slot;              // user-interface thread only
extern std::atomic<bool> rewind_held;
// Set when a loaded state took the clock elsewhere: the emulation thread
// then paces anew from there.
extern std::atomic<bool> machine_restored;

// $XDG_DATA_HOME/quillfrog (absolute), else ~/.local/share/quillfrog;
// empty without a home folder.
std::string user_data_folder();
// states/TITLE-HASH.stateN in the data folder; empty without one.
std::string state_slot_path(unsigned slot);
// saves/TITLE-HASH.flash in the data folder: the game's flash save in the
// full-hardware profile; empty without a data folder.
std::string flash_save_path();
// After a cartridge starts: replays its save over the chips (a save that
// cannot be used is renamed with .bad and a note says why); a restart of
// the same cartridge keeps the chips as they are.
void take_up_flash_save();
// Before another cartridge is loaded: writes what is not yet written.
void forget_flash_save();
// Writes the save when the game changed its flash, at once or a moment
// after the first change (from the emulation thread after each pass); called
// with the thread at its wait otherwise.
void keep_flash_save(bool now);
// F2 and F4: the current slot, with a note over the picture either way.
void save_state_command(Window* window);
void load_state_command(Window* window);
// F6 (-1) and F7 (+1): the slot before or after, 0-9 round.
void choose_slot_command(int step);
// The emulation thread's side: every pass is recorded; while the rewind
// key is held, each pass instead goes one recorded pass back and returns
// the ticks it went back, 0 when the history is used up.
void record_pass_for_rewind();
uint32_t rewind_step();
// A newly opened cartridge starts with no past (called while the thread waits).
void clear_rewind_history();

// ---------------------------------------------------------------- sound

extern std::atomic<int> audio_volume;   // percent, 0-100
extern std::atomic<bool> audio_muted;
// Set by a backend that plays sound (the desktop's) before the thread starts.
extern bool sound_device_wanted;
// After a pass: the samples it made to the audio device.
void play_pass_sound();
// How much later than its due time the next pass should start, so that the
// device's queue stays near its target.
Ticks sound_pacing_correction();
// Ctrl+M: sound off and on again.
void mute_command(Window* window);
// With the thread ended: the device closed, to be opened again by the next
// thread's first pass that makes sound.
void close_sound_output();

// ------------------------------------------------------ full-screen output

extern GXDisplayProperties display_properties;
extern GXKeyList key_list;
extern Rect saved_window_rect;

void enter_full_screen(Window* window);
void leave_full_screen(Window* window);
bool open_game_display(Window* window);
void close_game_display();
// frame: width x height pixels of blue, green, red bytes.
void present_frame(Window* window, const uint8_t* frame, int x, int y, int width, int height);
