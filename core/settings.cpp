// The settings the system runs with, and the core's part of start-up.
#include "cart/cart.h"
#include "core/machine.h"
#include "video/video.h"

EmulatorSettings settings;

void init_settings() {
    settings = EmulatorSettings{0, 0, 1, 1, 1, 1, 1, 1, 4};
}

bool core_init() {
    if (!allocate_memory()) return false;
    clear_memory();
    if (!alloc_frame_buffers()) return false;
    clear_frame_buffer();
    init_settings();
    // The values the system runs with; nothing changes them afterwards.
    settings.frame_skip = 6;
    settings.pace_with_timer = 0;
    if (!alloc_info_texts()) return false;
    init_palette();
    return alloc_rgb_frame();
}

void core_release() {
    free_rgb_frame();
    free_info_texts();
    free_frame_buffers();
    free_memory();
}
