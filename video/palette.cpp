// Placeholder until the palettes are implemented.
#include "video/video.h"

uint8_t rgb_palette[256 * 3];
uint8_t* rgb_frame = nullptr;

bool alloc_rgb_frame() {
    rgb_frame = new uint8_t[rgb_frame_size]();
    return true;
}
void free_rgb_frame() {
    delete[] rgb_frame;
    rgb_frame = nullptr;
}
void init_palette() {}
void build_palette() {}
void convert_frame() {}
