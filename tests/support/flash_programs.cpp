/*
 * Assembles a program that stores the raised score in RAM before the erase, since the later write
 * call takes its byte from there.
 */
#include "tests/support/flash_programs.h"

#include "core/machine.h"
#include "hardware/flash_bios.h"
#include "tests/support/asm_destination.h"
#include "tests/support/asm_first_byte.h"
#include "tests/support/asm_memory.h"
#include "tests/support/asm_registers.h"

namespace asm900 {

namespace {
constexpr uint8_t score_block = 8;
}

// SWI 1 takes the call's number in RW3.
Program score_keeper() {
    Program p;
    // Bank 3 holds the call arguments; bank 0 is selected again before each SWI. The last jump,
    // -2, lands on itself.
    p << ld(A, abs24(score_address)) << inc(1, A) << st(abs16(score_copy_address), A)
      << ldf(3) << ld(W, bios_flash_erase) << ld(A, 0) << ld(B, score_block) << ldf(0) << swi(1)
      << ldf(3) << ld(W, bios_flash_write) << ld(A, 0) << ld(BC, 1) << ld(XDE, score_address - cart_low_start)
      << ld(XHL, score_copy_address) << ldf(0) << swi(1) << jr(Cond::T, -2);
    return p;
}

}  // namespace asm900
