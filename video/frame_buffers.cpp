// Placeholder until the frame buffers are implemented.
#include "video/video.h"

uint8_t* line_screen = nullptr;
uint8_t* priority_buffer = nullptr;

bool alloc_frame_buffers() {
    line_screen = new uint8_t[frame_buffer_size]();
    priority_buffer = new uint8_t[frame_buffer_size]();
    return true;
}
void clear_frame_buffer() {}
void free_frame_buffers() {
    delete[] line_screen;
    delete[] priority_buffer;
    line_screen = priority_buffer = nullptr;
}
void clear_priority_buffer() {}
void fill_outside_window() {}
