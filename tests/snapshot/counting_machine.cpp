/*
 * Builds a tiny cartridge in memory, writes it to a folder of the test's own and loads it from
 * there, so that snapshot tests have a machine whose state keeps changing. SetUp makes the folder
 * and calls start with the counting program; a test may call start again for a fresh cartridge.
 * run_passes then advances the machine and its picture together.
 */
#include "tests/snapshot/counting_machine.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>

#include "cart/cart.h"
#include "input/input.h"
#include "tests/support/asm_first_byte.h"
#include "tests/support/asm_memory.h"
#include "timing/timing.h"
#include "video/video.h"

namespace fs = std::filesystem;
using namespace asm900;

constexpr uint32_t handler_offset = 0x100;   // from the program's start

void CountingMachineTest::SetUp() {
    MachineTest::SetUp();
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir = fs::temp_directory_path() /
          ("quillfrog-" + std::string(info->test_suite_name()) + "-" + std::to_string(::getpid()) + "-" + info->name());
    // Clears what an earlier process with the same id may have left.
    fs::remove_all(dir);
    fs::create_directories(dir);
    start(counting_program());
}

void CountingMachineTest::TearDown() {
    fs::remove_all(dir);
    MachineTest::TearDown();
}

Program CountingMachineTest::counting_program() {
    Program p;
    p << ldf(2) << ei(0) << ld(XIX, 0x00004000) << ld(A, 0x11) << ld(A, 0x55);
    uint32_t loop = p.here();
    // The jump counts from the end of its own two bytes, hence the + 2: after an increment of n
    // bytes the displacement is -(n + 2).
    p << inc(1, abs16(0x4010)) << jr(Cond::T, static_cast<int8_t>(loop - (p.here() + 2)));
    // Pads the main loop so that the handler starts exactly at handler_offset; the code before it
    // must stay shorter than that.
    p.bytes.resize(handler_offset, 0);
    p << inc(1, abs16(0x4020)) << reti();
    return p;
}

void CountingMachineTest::start(const Program& program, size_t size) {
    std::vector<uint8_t> image(size);
    image[header_start_address] = static_cast<uint8_t>(program.origin);
    image[header_start_address + 1] = static_cast<uint8_t>(program.origin >> 8);
    image[header_start_address + 2] = static_cast<uint8_t>(program.origin >> 16);
    image[header_colour_flag] = 0x10;
    std::copy(program.bytes.begin(), program.bytes.end(), image.begin() + (program.origin - cart_low_start));
    fs::path p = write("counting.ngc", image);
    ASSERT_TRUE(load_cartridge(p.c_str()));
    start_cartridge();
    assign_buttons();
    handler_address = program.origin + handler_offset;
    // Stored low byte first: 0x200140 would become 40, 01, 20.
    for (unsigned i = 0; i < 3; ++i) low_memory[vbl_vector_address + i] = uint8_t(handler_address >> (8 * i));
    low_memory[palette_memory + 2] = 0x0F;   // so that the picture is not all one colour
}

fs::path CountingMachineTest::write(const std::string& name, const std::vector<uint8_t>& bytes) {
    fs::path p = dir / name;
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                             static_cast<std::streamsize>(bytes.size()));
    return p;
}

void CountingMachineTest::run_passes(unsigned n) {
    for (unsigned i = 0; i < n; ++i) {
        run_frame();
        compose_frame();
        convert_frame();
    }
}
