/*
 * Starts the core before each test and releases it afterwards, with load, step and poke for the
 * test body in between. load resets the machine through a header written into cart_rom, and step
 * executes from the state this leaves, so a program has to be loaded before it is stepped.
 */
#include "tests/support/machine.h"

#include <filesystem>

#include "cart/cart.h"
#include "cpu/cpu.h"

void MachineTest::SetUp() { ASSERT_TRUE(core_init()); }

void MachineTest::TearDown() { core_release(); }

void MachineTest::load(const asm900::Program& program, bool colour) {
    clear_memory();
    settings.colour_mode = colour ? 1 : 0;
    uint32_t at = program.origin;
    // The address is stored low byte first: 0x200040 becomes 40 00 20.
    cart_rom[header_start_address] = static_cast<uint8_t>(at);
    cart_rom[header_start_address + 1] = static_cast<uint8_t>(at >> 8);
    cart_rom[header_start_address + 2] = static_cast<uint8_t>(at >> 16);
    cart_rom[header_colour_flag] = colour ? 0x10 : 0x00;
    start_cartridge();
    // The bytes go in after start_cartridge, so nothing it writes can replace them; addresses in
    // none of the three ranges are dropped.
    for (size_t i = 0; i < program.bytes.size(); ++i) {
        uint32_t a = (at + static_cast<uint32_t>(i)) & address_mask;
        if (a < low_memory_size) low_memory[a] = program.bytes[i];
        else if (a >= cart_low_start && a <= cart_low_end) cart_rom[a - cart_low_start] = program.bytes[i];
        else if (a >= cart_high_start && a <= cart_high_end)
            cart_rom[a - cart_high_start + cart_half_size] = program.bytes[i];
    }
}

void MachineTest::step(unsigned n) {
    for (unsigned i = 0; i < n; ++i) execute_instruction();
}

void MachineTest::poke(uint32_t address, const asm900::Bytes& bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) low_memory[address + i] = bytes[i];
}

std::string shared_rom(const char* name) {
    std::filesystem::path p = std::filesystem::path(QUILLFROG_SOURCE_DIR) / ".." / "shared" / "roms" / name;
    return std::filesystem::exists(p) ? p.string() : std::string();
}
