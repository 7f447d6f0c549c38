// SDL's own queue (SDL_QueueAudio) carries the samples from the emulation
// thread to the device's callback thread, so no buffer of ours is shared.
#include "sound/sdl/audio_output.h"

#include <SDL.h>

#include <algorithm>
#include <vector>

#include "sound/mixer.h"

namespace {

constexpr size_t target_frames = output_rate / 1000 * audio_target_ms;
// Past this the queue holds sound from a stall; it is dropped rather than
// played a quarter of a second late.
constexpr size_t stale_frames = 5 * target_frames;
// Each pass closes an eighth of the distance to the target, at most 1 ms:
// about 3% of a pass, too little to hear as a change of tempo.
constexpr int64_t correction_share = 8;
constexpr std::chrono::nanoseconds max_correction = std::chrono::milliseconds(1);
// A device buffer of about 10 ms: the rest of the 50 ms waits in the queue.
constexpr Uint16 device_buffer_frames = 512;
constexpr size_t frame_bytes = sides * sizeof(int16_t);

SDL_AudioDeviceID device = 0;
std::vector<int16_t> scratch;

// SDL keeps its error text in storage of the calling thread, which the end
// of that thread (the emulation thread) does not free; once the text is
// copied it goes.
void forget_thread_error() { SDL_TLSCleanup(); }

}  // namespace

bool audio_open(std::string& error) {
    if (device) return true;
    // SDL would otherwise take SIGINT and SIGTERM for its own quit event,
    // which nobody here reads: the program would no longer stop on them.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = SDL_GetError();
        forget_thread_error();
        return false;
    }
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(output_rate);
    want.format = AUDIO_S16SYS;
    want.channels = sides;
    want.samples = device_buffer_frames;
    SDL_AudioSpec have{};
    device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!device) {
        error = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        forget_thread_error();
        return false;
    }
    scratch.assign(sample_buffer_frames * sides, 0);
    SDL_PauseAudioDevice(device, 0);
    return true;
}

void audio_close() {
    if (!device) return;
    SDL_CloseAudioDevice(device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    device = 0;
}

bool audio_is_open() { return device != 0; }

void scale_volume(int16_t* frames, size_t count, int volume) {
    int v = std::clamp(volume, 0, audio_full_volume);
    for (size_t i = 0; i < count * sides; ++i) frames[i] = static_cast<int16_t>(frames[i] * v / audio_full_volume);
}

void audio_play(const int16_t* frames, size_t count, int volume, bool muted) {
    if (!device) return;
    if (SDL_GetQueuedAudioSize(device) / frame_bytes > stale_frames) SDL_ClearQueuedAudio(device);
    count = std::min(count, sample_buffer_frames);
    if (muted) {
        std::fill_n(scratch.begin(), count * sides, int16_t{0});
    } else {
        std::copy_n(frames, count * sides, scratch.begin());
        scale_volume(scratch.data(), count, volume);
    }
    SDL_QueueAudio(device, scratch.data(), static_cast<Uint32>(count * frame_bytes));
}

void audio_flush() {
    if (device) SDL_ClearQueuedAudio(device);
}

std::chrono::nanoseconds pacing_correction(size_t queued_frames) {
    auto error = std::chrono::nanoseconds(
        (static_cast<int64_t>(queued_frames) - static_cast<int64_t>(target_frames)) * 1'000'000'000 /
        static_cast<int64_t>(output_rate));
    return std::clamp(error / correction_share, -max_correction, max_correction);
}

std::chrono::nanoseconds audio_pacing_correction() {
    if (!device) return std::chrono::nanoseconds(0);
    return pacing_correction(SDL_GetQueuedAudioSize(device) / frame_bytes);
}
