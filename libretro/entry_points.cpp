// The libretro entry points: the front end (RetroArch) loads this library,
// hands it the cartridge image in memory and calls retro_run once per
// picture. Each run is one pass of the stand-alone loop: input, run_frame,
// compose_frame, convert_frame, then the picture and the pass's audio.
#include <libretro.h>

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "cart/cart.h"
#include "core/machine.h"
#include "cpu/cpu.h"
#include "input/input.h"
#include "libretro/flash_saves.h"
#include "libretro/input_map.h"
#include "libretro/options.h"
#include "libretro/pass_clock.h"
#include "libretro/pixels.h"
#include "snapshot/snapshot.h"
#include "sound/sound.h"
#include "timing/timing.h"
#include "video/video.h"

namespace {

// frame_skip values that make run_frame end after 16 or 32 line-151
// instruction ends: one console frame, or two.
constexpr int32_t frame_skip_for_one_frame = 5;
constexpr int32_t frame_skip_for_two_frames = 6;

// The work RAM the console's programs keep their variables in.
constexpr uint32_t work_ram_start = 0x4000;
constexpr size_t work_ram_size = 0x3000;

// Two frames of a pass are some 1600 stereo samples; what the sound system
// has beyond this waits for the next pass.
constexpr size_t max_pass_samples = 4096;

retro_environment_t environment = nullptr;
retro_video_refresh_t video_refresh = nullptr;
retro_audio_sample_batch_t audio_batch = nullptr;
retro_input_poll_t input_poll = nullptr;
retro_input_state_t input_state = nullptr;
retro_log_printf_t log_message = nullptr;

bool machine_ready = false;
bool cartridge_loaded = false;
CoreOptions options;
SampleClock sample_clock;
std::array<OutputPixel, screen_width * screen_height> picture;
std::array<int16_t, 2 * max_pass_samples> pass_audio{};
// Kept between calls: run-ahead and rewind take a snapshot every run.
std::vector<uint8_t> snapshot;

void log_to_stderr(retro_log_level, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::fputs("quillfrog: ", stderr);
    std::vfprintf(stderr, format, arguments);
    va_end(arguments);
}

void find_log_interface() {
    retro_log_callback callback{};
    log_message = environment && environment(RETRO_ENVIRONMENT_GET_LOG_INTERFACE, &callback) && callback.log
                      ? callback.log
                      : log_to_stderr;
}

retro_system_av_info av_info() {
    retro_system_av_info info{};
    info.geometry.base_width = screen_width;
    info.geometry.base_height = screen_height;
    info.geometry.max_width = screen_width;
    info.geometry.max_height = screen_height;
    info.geometry.aspect_ratio = float(screen_width) / float(screen_height);
    info.timing.fps = passes_per_second(options.console_frames_per_pass, hardware_profile());
    info.timing.sample_rate = output_rate;
    return info;
}

void apply_colour_option() {
    if (options.colour == ColourChoice::colour) settings.colour_mode = 1;
    if (options.colour == ColourChoice::monochrome) settings.colour_mode = 0;
}

// Reads the options; a change of the pass length tells the front end the
// new rate. The colour mode from the header is kept in the cartridge, so
// going back to automatic finds it again.
void apply_options() {
    int frames_before = options.console_frames_per_pass;
    options = read_options(environment);
    settings.frame_skip =
        options.console_frames_per_pass == 2 ? frame_skip_for_two_frames : frame_skip_for_one_frame;
    if (cartridge_loaded) {
        settings.colour_mode = cart_rom[header_colour_flag] != 0 ? 1 : 0;
        apply_colour_option();
    }
    if (cartridge_loaded && options.console_frames_per_pass != frames_before) {
        retro_system_av_info info = av_info();
        environment(RETRO_ENVIRONMENT_SET_SYSTEM_AV_INFO, &info);
    }
}

// Every start of the cartridge, at load and at reset, begins from the state
// a freshly started emulator has, so that a run here is the same as one of
// the stand-alone emulator from its start. The cartridge image stays in
// cart_rom and its header is read again.
void start_loaded_cartridge() {
    std::fill_n(low_memory, low_memory_size, 0);
    std::fill_n(bios_rom, bios_rom_size, 0);
    cpu = CpuState{};
    decode = DecodeContext{};
    tick_counter = 0;
    frame_counter = 0;
    status_text[0] = 0;
    std::fill(std::begin(key_state), std::end(key_state), 0);
    clear_frame_buffer();
    clear_priority_buffer();
    read_header_info();
    apply_colour_option();
    select_hardware_profile(options.hardware);
    start_cartridge();
    assign_buttons();
    sample_clock.restart();
}

// The full-hardware profile's sound system makes the pass's samples; the
// default model has no sound and sends silence as long as the pass.
void send_audio() {
    if (!audio_batch) return;
    size_t frames = 0;
    if (hardware_profile() == HardwareProfile::full) {
        frames = sound_take_samples(pass_audio.data(), max_pass_samples);
    } else {
        frames = sample_clock.samples_for_pass(options.console_frames_per_pass);
        std::fill_n(pass_audio.begin(), 2 * frames, int16_t{0});
    }
    audio_batch(pass_audio.data(), frames);
}

}  // namespace

RETRO_API unsigned retro_api_version() { return RETRO_API_VERSION; }

RETRO_API void retro_set_environment(retro_environment_t callback) {
    environment = callback;
    bool no_game = false;
    environment(RETRO_ENVIRONMENT_SET_SUPPORT_NO_GAME, &no_game);
    offer_options(environment);
}

RETRO_API void retro_set_video_refresh(retro_video_refresh_t callback) { video_refresh = callback; }
// Audio goes out a pass at a time through the batch callback only.
RETRO_API void retro_set_audio_sample(retro_audio_sample_t) {}
RETRO_API void retro_set_audio_sample_batch(retro_audio_sample_batch_t callback) { audio_batch = callback; }
RETRO_API void retro_set_input_poll(retro_input_poll_t callback) { input_poll = callback; }
RETRO_API void retro_set_input_state(retro_input_state_t callback) { input_state = callback; }

RETRO_API void retro_init() {
    find_log_interface();
    machine_ready = core_init();
    if (!machine_ready) {
        log_message(RETRO_LOG_ERROR, "cannot allocate the emulated machine\n");
        core_release();
    }
}

RETRO_API void retro_deinit() {
    if (cartridge_loaded) forget_flash_save();
    std::vector<uint8_t>().swap(snapshot);
    if (machine_ready) {
        // The profile's bus routing and its sound processor are taken away
        // while the memory they reach is still there.
        select_hardware_profile(HardwareProfile::design);
        core_release();
    }
    machine_ready = false;
    cartridge_loaded = false;
}

RETRO_API void retro_get_system_info(retro_system_info* info) {
    *info = retro_system_info{};
    info->library_name = "quillfrog";
    info->library_version = QUILLFROG_VERSION;
    info->valid_extensions = "ngp|ngc|ngpc|npc";
    info->need_fullpath = false;
    info->block_extract = false;
}

RETRO_API void retro_get_system_av_info(retro_system_av_info* info) { *info = av_info(); }

RETRO_API void retro_set_controller_port_device(unsigned, unsigned) {}

RETRO_API bool retro_load_game(const retro_game_info* game) {
    if (!machine_ready) return false;
    cartridge_loaded = false;
    const auto* data = game ? static_cast<const uint8_t*>(game->data) : nullptr;
    if (!load_cartridge_image(data, game ? game->size : 0)) {
        log_message(RETRO_LOG_ERROR, "%s: refused: %s\n", game && game->path ? game->path : "cartridge",
                    refusal_text(cartridge_refusal));
        return false;
    }
    retro_pixel_format format = RETRO_PIXEL_FORMAT_XRGB8888;
    if (!environment(RETRO_ENVIRONMENT_SET_PIXEL_FORMAT, &format)) {
        log_message(RETRO_LOG_ERROR, "the front end does not take XRGB8888 pictures\n");
        return false;
    }
    environment(RETRO_ENVIRONMENT_SET_INPUT_DESCRIPTORS, const_cast<retro_input_descriptor*>(input_descriptors()));
    apply_options();
    start_loaded_cartridge();
    take_up_flash_save(environment, log_message, game->path);
    cartridge_loaded = true;
    return true;
}

RETRO_API bool retro_load_game_special(unsigned, const retro_game_info*, size_t) { return false; }

RETRO_API void retro_unload_game() {
    if (cartridge_loaded) forget_flash_save();
    cartridge_loaded = false;
    std::vector<uint8_t>().swap(snapshot);
    if (machine_ready) clear_memory();
}

RETRO_API void retro_reset() {
    if (!cartridge_loaded) return;
    HardwareProfile before = hardware_profile();
    // Written before a change of model can take the chips away.
    keep_flash_save(true);
    start_loaded_cartridge();
    take_up_flash_save(environment, log_message, nullptr);
    // The model is taken at the start, and with it the length of a frame.
    if (hardware_profile() != before) {
        retro_system_av_info info = av_info();
        environment(RETRO_ENVIRONMENT_SET_SYSTEM_AV_INFO, &info);
    }
}

RETRO_API void retro_run() {
    bool updated = false;
    if (environment(RETRO_ENVIRONMENT_GET_VARIABLE_UPDATE, &updated) && updated) apply_options();
    input_poll();
    apply_retropad(input_state);
    run_frame();
    compose_frame();
    convert_frame();
    bgr_to_xrgb8888(rgb_frame, picture.data(), picture.size());
    video_refresh(picture.data(), screen_width, screen_height, screen_width * sizeof(OutputPixel));
    send_audio();
    keep_flash_save(false);
}

RETRO_API unsigned retro_get_region() { return RETRO_REGION_NTSC; }

RETRO_API void* retro_get_memory_data(unsigned id) {
    if (id == RETRO_MEMORY_SYSTEM_RAM && cartridge_loaded) return low_memory + work_ram_start;
    return nullptr;
}

RETRO_API size_t retro_get_memory_size(unsigned id) {
    return id == RETRO_MEMORY_SYSTEM_RAM && cartridge_loaded ? work_ram_size : 0;
}

// Every snapshot of one cartridge has the same size, as run-ahead and
// rewind need.
RETRO_API size_t retro_serialize_size() { return cartridge_loaded ? state_size() : 0; }

RETRO_API bool retro_serialize(void* data, size_t size) {
    if (!cartridge_loaded || size < state_size()) return false;
    save_state(snapshot);
    std::copy(snapshot.begin(), snapshot.end(), static_cast<uint8_t*>(data));
    return true;
}

RETRO_API bool retro_unserialize(const void* data, size_t size) {
    if (!cartridge_loaded) return false;
    std::string reason;
    if (!load_state({static_cast<const uint8_t*>(data), size}, reason)) {
        log_message(RETRO_LOG_ERROR, "state not restored: %s\n", reason.c_str());
        return false;
    }
    return true;
}

RETRO_API void retro_cheat_reset() {}
RETRO_API void retro_cheat_set(unsigned, bool, const char*) {}
