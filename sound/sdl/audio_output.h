// The desktop's sound: the samples of each pass queued on an SDL2 audio
// device (the audio subsystem only), with the volume applied, and the small
// pacing correction that keeps the device's queue near 50 ms: the emulation
// runs a little slower while the queue is fuller and a little faster while it
// is emptier, so it neither runs dry nor grows.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

constexpr unsigned audio_target_ms = 50;
constexpr int audio_full_volume = 100;

// Opens the default output device at 48 kHz, 16-bit stereo. Without one it
// returns false with the reason in `error`; every other call then does
// nothing, so the emulator runs on silently.
bool audio_open(std::string& error);
void audio_close();
bool audio_is_open();

// Queues `count` interleaved stereo frames at `volume` percent (0-100).
// Muted, it queues silence instead, so the pacing stays as it is.
void audio_play(const int16_t* frames, size_t count, int volume, bool muted);
// Drops what is queued, for a stop or fast forward: sound that old would
// only come late.
void audio_flush();
// How much later the next pass should start (earlier when negative), from
// how full the queue is now.
std::chrono::nanoseconds audio_pacing_correction();

// The pieces above without a device, for the tests.
void scale_volume(int16_t* frames, size_t count, int volume);
std::chrono::nanoseconds pacing_correction(size_t queued_frames);
