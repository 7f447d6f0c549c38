#include "tests/support/asm_endless.h"

#include "tests/support/asm_destination.h"
#include "tests/support/asm_first_byte.h"
#include "tests/support/asm_memory.h"
#include "timing/timing.h"

namespace asm900 {

namespace {

// JR T back to `target` from an instruction placed at p.here().
Bytes jr_back(const Program& p, uint32_t target) {
    return jr(Cond::T, static_cast<int8_t>(target - (p.here() + 2)));
}

}  // namespace

Program raster_rewrite_loop() {
    Program p;
    p << st_imm8(abs16(raster_register), 0x10);
    p << jr_back(p, p.origin);
    return p;
}

Program frame_long_copy_loop() {
    // Four one-tick instructions and the copy's own tick with 3,163 element
    // ticks make one frame.
    constexpr uint16_t elements = ticks_per_line * lines_per_frame - 5;
    Program p;
    p << ld(XDE, 0x4000) << ld(XHL, 0x200000) << ld(BC, elements) << ldir(ind(XHL));
    p << jr_back(p, p.origin);
    return p;
}

}  // namespace asm900
