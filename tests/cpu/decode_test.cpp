// Addressing modes: the operand address each form computes and where it
// leaves PC for the executor.
#include "cpu/cpu.h"
#include "tests/support/machine.h"

using namespace asm900;

namespace {

struct ModeCase {
    const char* name;
    Mem mem;
    uint32_t address;
    uint32_t op_offset;   // operation byte's distance from the first byte
};

class DecodeTest : public MachineTest {};

TEST_F(DecodeTest, TopLevelSmoke) {
    Program p;
    p << Bytes{0x00};
    load(p);
    step();
    EXPECT_EQ(cpu.pc, 0x200041u);
}

}  // namespace
