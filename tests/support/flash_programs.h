// A program that keeps a score in its cartridge flash, for the tests of game
// saves: it reads the score, adds one, erases the score's block and writes
// the new score back through the BIOS flash calls, then waits.
#pragma once

#include "tests/support/asm.h"

namespace asm900 {

constexpr uint32_t score_address = 0x278000;   // the first 8 KiB block of a 4 Mbit chip
constexpr uint16_t score_copy_address = 0x4000;   // where the new score is kept in RAM

Program score_keeper();

}  // namespace asm900
