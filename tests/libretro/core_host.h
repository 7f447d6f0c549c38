// A small libretro front end for the tests: dlopens the built core, drives
// it through its entry points and keeps what the core hands back (the last
// picture, the audio count, the log, the offered options).
#pragma once

#include <libretro.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// RetroPad state for one run: buttons by RETRO_DEVICE_ID_JOYPAD_* bit, and
// the left stick.
struct PadInput {
    uint32_t buttons = 0;
    int16_t stick_x = 0;
    int16_t stick_y = 0;
};

class CoreHost {
public:
    // Loads the library and calls retro_init; ok() tells whether it worked.
    CoreHost();
    // retro_deinit and dlclose.
    ~CoreHost();
    CoreHost(const CoreHost&) = delete;
    CoreHost& operator=(const CoreHost&) = delete;

    bool ok() const { return library_ != nullptr; }
    const std::string& error() const { return error_; }

    bool load(const std::vector<uint8_t>& image, const char* path = "game.ngp");
    void unload() { api_.unload_game(); }
    void reset() { api_.reset(); }
    void deinit() { api_.deinit(); }
    void init() { api_.init(); }
    // One retro_run with the pad held as given.
    void run(const PadInput& pad = {});

    retro_system_info system_info() const;
    retro_system_av_info av_info() const;
    std::vector<uint8_t> serialize() const;
    bool unserialize(const std::vector<uint8_t>& state) const;
    size_t serialize_size() const { return api_.serialize_size(); }
    uint8_t* memory(unsigned id, size_t& size) const;

    // The last picture as 8-bit red, green, blue triples, row after row.
    std::vector<uint8_t> picture_rgb() const;

    // The save folder the front end gives; none while empty.
    std::string save_directory;
    // Option values the front end reports; a key missing here is unset.
    std::map<std::string, std::string> option_values;
    bool options_changed = false;

    // What the core told the front end.
    std::map<std::string, std::string> offered_defaults;   // key -> default value
    std::vector<std::string> log;
    retro_pixel_format pixel_format = RETRO_PIXEL_FORMAT_0RGB1555;
    bool av_info_changed = false;
    unsigned polls_this_run = 0;
    size_t audio_frames_this_run = 0;
    uint64_t audio_hash_this_run = 0;   // of the samples, in order
    bool audio_silent = true;
    unsigned width = 0, height = 0;
    size_t pitch = 0;
    std::vector<uint8_t> frame;   // bytes as the core handed them, pitch per row

private:
    struct Api {
        void (*init)();
        void (*deinit)();
        void (*set_environment)(retro_environment_t);
        void (*set_video_refresh)(retro_video_refresh_t);
        void (*set_audio_sample)(retro_audio_sample_t);
        void (*set_audio_sample_batch)(retro_audio_sample_batch_t);
        void (*set_input_poll)(retro_input_poll_t);
        void (*set_input_state)(retro_input_state_t);
        void (*get_system_info)(retro_system_info*);
        void (*get_system_av_info)(retro_system_av_info*);
        bool (*load_game)(const retro_game_info*);
        void (*unload_game)();
        void (*reset)();
        void (*run)();
        size_t (*serialize_size)();
        bool (*serialize)(void*, size_t);
        bool (*unserialize)(const void*, size_t);
        void* (*get_memory_data)(unsigned);
        size_t (*get_memory_size)(unsigned);
    };

    static bool environment(unsigned command, void* data);
    static void video_refresh(const void* data, unsigned width, unsigned height, size_t pitch);
    static void audio_sample(int16_t left, int16_t right);
    static size_t audio_batch(const int16_t* data, size_t frames);
    static void input_poll();
    static int16_t input_state(unsigned port, unsigned device, unsigned index, unsigned id);
    static void log_printf(retro_log_level level, const char* format, ...);

    void* library_ = nullptr;
    std::string error_;
    Api api_{};
    PadInput pad_;
    std::map<std::string, std::string> values_storage_;
};
