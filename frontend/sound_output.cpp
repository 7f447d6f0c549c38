// The desktop's sound: after each pass its samples go to the audio device,
// when the backend wants one (the headless backend's runs stay silent),
// at the volume setting, silent while muted, dropped while fast forward
// runs. The device is opened at the first pass that makes sound (only the
// full-hardware profile does), so the default model never touches it; a
// machine without one says so once and plays on in silence.
#include <string>
#include <vector>

#include "frontend/frontend.h"
#include "sound/sdl/audio_output.h"
#include "sound/sound.h"

std::atomic<int> audio_volume = audio_full_volume;
std::atomic<bool> audio_muted = false;
bool sound_device_wanted = false;

namespace {

bool device_tried = false;   // emulation thread only
std::vector<int16_t> pass_frames(sample_buffer_frames * sides);

}  // namespace

void play_pass_sound() {
    size_t frames = sound_take_samples(pass_frames.data(), sample_buffer_frames);
    if (frames == 0 || !sound_device_wanted) return;
    if (!device_tried) {
        device_tried = true;
        std::string error;
        if (!audio_open(error)) shell_show_note("No sound: " + error);
    }
    if (fast_forward_held || fast_forward_locked) {
        audio_flush();
        return;
    }
    audio_play(pass_frames.data(), frames, audio_volume, audio_muted);
}

Ticks sound_pacing_correction() { return audio_pacing_correction(); }

void mute_command(Window* window) {
    audio_muted = !audio_muted;
    shell_show_note(audio_muted ? "Sound muted" : "Sound on");
    show_state(window);
}

void close_sound_output() {
    audio_close();
    device_tried = false;
}
