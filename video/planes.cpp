// Placeholder until the scroll planes are implemented.
#include "video/video.h"

uint8_t plane1_priority = priority_front_plane;
uint8_t plane2_priority = priority_back_plane;

void clear_line() {}
void render_plane_line(int) {}
