// Placeholder until the sprites are implemented.
#include "video/video.h"

void render_sprites() {}
void compose_frame() { fill_outside_window(); }
