/*
 * Loads the libretro core as a shared library and plays the front end for it, so that tests can
 * run it and look at what it produced. The constructor resolves the entry points and registers the
 * static callbacks; the other methods then call straight into the core. During those calls the
 * callbacks find the host through one file-level pointer, take input and options from its fields
 * and record picture, sound, log and requests there. A constructor that fails leaves a message in
 * error_ and no library, so the methods that call the core need a successful construction first.
 */
#include "tests/libretro/core_host.h"

#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// The callbacks carry no context, so they reach the one host in use.
CoreHost* current = nullptr;

// F is deduced from the field passed in, so the symbol is cast to exactly the type the API table
// declares. The error is written only when the symbol is missing.
template <typename F>
bool resolve(void* library, const char* name, F& function, std::string& error) {
    function = reinterpret_cast<F>(dlsym(library, name));
    if (!function) error = std::string("missing entry point ") + name;
    return function != nullptr;
}

}  // namespace

CoreHost::CoreHost() {
    // Set before any entry point is called, because the core may call back from within
    // set_environment or init.
    current = this;
    // RTLD_NOW makes an unresolved symbol fail here instead of in the middle of a test, and
    // RTLD_LOCAL keeps the core's symbols out of later lookups by other libraries.
    library_ = dlopen(QUILLFROG_LIBRETRO_CORE, RTLD_NOW | RTLD_LOCAL);
    if (!library_) {
        // dlerror can return null, from which a std::string must not be built.
        const char* why = dlerror();
        error_ = why ? why : "dlopen failed";
        return;
    }
    // The chain stops at the first missing name, so error_ names that one.
    bool all = resolve(library_, "retro_init", api_.init, error_) &&
               resolve(library_, "retro_deinit", api_.deinit, error_) &&
               resolve(library_, "retro_set_environment", api_.set_environment, error_) &&
               resolve(library_, "retro_set_video_refresh", api_.set_video_refresh, error_) &&
               resolve(library_, "retro_set_audio_sample", api_.set_audio_sample, error_) &&
               resolve(library_, "retro_set_audio_sample_batch", api_.set_audio_sample_batch, error_) &&
               resolve(library_, "retro_set_input_poll", api_.set_input_poll, error_) &&
               resolve(library_, "retro_set_input_state", api_.set_input_state, error_) &&
               resolve(library_, "retro_get_system_info", api_.get_system_info, error_) &&
               resolve(library_, "retro_get_system_av_info", api_.get_system_av_info, error_) &&
               resolve(library_, "retro_load_game", api_.load_game, error_) &&
               resolve(library_, "retro_unload_game", api_.unload_game, error_) &&
               resolve(library_, "retro_reset", api_.reset, error_) &&
               resolve(library_, "retro_run", api_.run, error_) &&
               resolve(library_, "retro_serialize_size", api_.serialize_size, error_) &&
               resolve(library_, "retro_serialize", api_.serialize, error_) &&
               resolve(library_, "retro_unserialize", api_.unserialize, error_) &&
               resolve(library_, "retro_get_memory_data", api_.get_memory_data, error_) &&
               resolve(library_, "retro_get_memory_size", api_.get_memory_size, error_);
    if (!all) {
        dlclose(library_);
        // A null handle keeps the destructor from calling deinit on a core that was never
        // initialised.
        library_ = nullptr;
        return;
    }
    // The order RetroArch uses: environment first, then init, then the rest.
    api_.set_environment(environment);
    api_.init();
    api_.set_video_refresh(video_refresh);
    api_.set_audio_sample(audio_sample);
    api_.set_audio_sample_batch(audio_batch);
    api_.set_input_poll(input_poll);
    api_.set_input_state(input_state);
}

CoreHost::~CoreHost() {
    // deinit has to run while the library is still mapped and while the callbacks can still find
    // this host.
    if (library_) {
        api_.deinit();
        dlclose(library_);
    }
    // A host created later may have taken over the pointer; then it must stay.
    if (current == this) current = nullptr;
}

bool CoreHost::load(const std::vector<uint8_t>& image, const char* path) {
    // An empty image is passed as a null pointer with size 0, since data() of an empty vector may
    // be non-null. The structure lives only for this call.
    retro_game_info game{path, image.empty() ? nullptr : image.data(), image.size(), nullptr};
    return api_.load_game(&game);
}

// Stores the pad for input_state to answer from and zeroes the per-run counters, so they describe
// this run alone. audio_silent and the last picture carry over from earlier runs.
void CoreHost::run(const PadInput& pad) {
    pad_ = pad;
    polls_this_run = 0;
    audio_frames_this_run = 0;
    audio_hash_this_run = 0;
    api_.run();
}

retro_system_info CoreHost::system_info() const {
    retro_system_info info{};
    api_.get_system_info(&info);
    return info;
}

retro_system_av_info CoreHost::av_info() const {
    retro_system_av_info info{};
    api_.get_system_av_info(&info);
    return info;
}

// An empty vector means that the core refused to serialize.
std::vector<uint8_t> CoreHost::serialize() const {
    std::vector<uint8_t> state(api_.serialize_size());
    if (!api_.serialize(state.data(), state.size())) state.clear();
    return state;
}

bool CoreHost::unserialize(const std::vector<uint8_t>& state) const {
    return api_.unserialize(state.data(), state.size());
}

uint8_t* CoreHost::memory(unsigned id, size_t& size) const {
    size = api_.get_memory_size(id);
    return static_cast<uint8_t*>(api_.get_memory_data(id));
}

// Reads each pixel as 32 bits without consulting pixel_format, so it fits only a core that chose a
// four-byte format with red in bits 16 to 23. 0x00112233 becomes the bytes 11, 22, 33.
std::vector<uint8_t> CoreHost::picture_rgb() const {
    std::vector<uint8_t> rgb;
    rgb.reserve(size_t{width} * height * 3);
    for (unsigned y = 0; y < height; ++y) {
        for (unsigned x = 0; x < width; ++x) {
            uint32_t p;
            // Rows are pitch bytes apart, which may be more than width * 4. memcpy avoids an
            // unaligned read from the byte buffer.
            std::memcpy(&p, frame.data() + y * pitch + x * 4, 4);
            rgb.push_back(static_cast<uint8_t>(p >> 16));
            rgb.push_back(static_cast<uint8_t>(p >> 8));
            rgb.push_back(static_cast<uint8_t>(p));
        }
    }
    return rgb;
}

// The return value tells the core whether the request was met; commands without a case are
// reported as unsupported.
bool CoreHost::environment(unsigned command, void* data) {
    CoreHost& host = *current;
    switch (command) {
        case RETRO_ENVIRONMENT_GET_CORE_OPTIONS_VERSION:
            *static_cast<unsigned*>(data) = 2;
            return true;
        case RETRO_ENVIRONMENT_SET_CORE_OPTIONS_V2: {
            const auto* options = static_cast<const retro_core_options_v2*>(data);
            // The list has no count: an entry with a null key ends it.
            for (const retro_core_option_v2_definition* d = options->definitions; d->key; ++d)
                host.offered_defaults[d->key] = d->default_value ? d->default_value : "";
            return true;
        }
        case RETRO_ENVIRONMENT_GET_VARIABLE: {
            auto* variable = static_cast<retro_variable*>(data);
            auto found = host.option_values.find(variable->key);
            if (found == host.option_values.end()) {
                variable->value = nullptr;
                return false;
            }
            // Kept until the next query of the key, as a front end keeps it.
            variable->value = (host.values_storage_[variable->key] = found->second).c_str();
            return true;
        }
        case RETRO_ENVIRONMENT_GET_VARIABLE_UPDATE:
            *static_cast<bool*>(data) = host.options_changed;
            // Reading the flag clears it, so one change of options is reported to the core once.
            host.options_changed = false;
            return true;
        case RETRO_ENVIRONMENT_GET_LOG_INTERFACE:
            static_cast<retro_log_callback*>(data)->log = log_printf;
            return true;
        case RETRO_ENVIRONMENT_SET_PIXEL_FORMAT:
            host.pixel_format = *static_cast<const retro_pixel_format*>(data);
            return true;
        case RETRO_ENVIRONMENT_SET_SYSTEM_AV_INFO:
            host.av_info_changed = true;
            return true;
        case RETRO_ENVIRONMENT_GET_SAVE_DIRECTORY:
            // The pointer handed out below belongs to save_directory, so it holds only while that
            // string is left unchanged.
            if (host.save_directory.empty()) return false;
            *static_cast<const char**>(data) = host.save_directory.c_str();
            return true;
        case RETRO_ENVIRONMENT_SET_SUPPORT_NO_GAME:
        case RETRO_ENVIRONMENT_SET_INPUT_DESCRIPTORS:
            return true;
        default:
            return false;
    }
}

// The size is recorded even when data is null, while frame keeps the earlier picture. The pixels
// are copied because the core's buffer need not outlast the call.
void CoreHost::video_refresh(const void* data, unsigned width, unsigned height, size_t pitch) {
    CoreHost& host = *current;
    host.width = width;
    host.height = height;
    host.pitch = pitch;
    if (!data) return;   // a repeat of the last picture
    const auto* bytes = static_cast<const uint8_t*>(data);
    host.frame.assign(bytes, bytes + pitch * height);
}

void CoreHost::audio_sample(int16_t left, int16_t right) {
    current->audio_frames_this_run += 1;
    if (left != 0 || right != 0) current->audio_silent = false;
}

// Samples are interleaved left and right, hence 2 * frames values. Returning frames tells the core
// that everything was consumed.
size_t CoreHost::audio_batch(const int16_t* data, size_t frames) {
    current->audio_frames_this_run += frames;
    for (size_t i = 0; i < 2 * frames; ++i) {
        if (data[i] != 0) current->audio_silent = false;
        // The hash depends on sample order. It starts at 0 in each run, so leading zero samples
        // leave it at 0 and only the frame count shows their number. The cast keeps -1 as 0xFFFF
        // instead of extending its sign.
        current->audio_hash_this_run = (current->audio_hash_this_run ^ uint16_t(data[i])) * 0x100000001B3;
    }
    return frames;
}

void CoreHost::input_poll() { current->polls_this_run += 1; }

int16_t CoreHost::input_state(unsigned port, unsigned device, unsigned index, unsigned id) {
    const PadInput& pad = current->pad_;
    if (port != 0) return 0;
    // Bit number id of the mask is that button, so a mask of 0x08 answers 1 for id 3 alone.
    if (device == RETRO_DEVICE_JOYPAD) return (pad.buttons >> id) & 1;
    if (device == RETRO_DEVICE_ANALOG && index == RETRO_DEVICE_INDEX_ANALOG_LEFT)
        return id == RETRO_DEVICE_ID_ANALOG_X ? pad.stick_x : id == RETRO_DEVICE_ID_ANALOG_Y ? pad.stick_y : 0;
    return 0;
}

void CoreHost::log_printf(retro_log_level, const char* format, ...) {
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    // Longer messages are cut to 511 characters plus the terminator.
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    current->log.emplace_back(text);
}
