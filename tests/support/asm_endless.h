// Programs whose passes never end at line 151, for the frame driver's tick
// bound: each loops for good in the cartridge area from 0x200040.
#pragma once

#include "tests/support/asm.h"

namespace asm900 {

// LD (0x8009),0x10 / JR back: the raster register is plain memory, so the
// program keeps it below 151 however far the clock runs.
Program raster_rewrite_loop();

// LD XDE / LD XHL / LD BC,3163 / LDIR / JR back: 3,168 ticks a round, one
// frame exactly, so its five instruction ends sit at the same lines in every
// frame, none of them line 151.
Program frame_long_copy_loop();

}  // namespace asm900
