#include "tests/support/machine.h"

#include <filesystem>

#include "cpu/cpu.h"

void MachineTest::SetUp() { ASSERT_TRUE(core_init()); }

void MachineTest::TearDown() { core_release(); }

void MachineTest::load(const asm900::Program& program, bool colour) {
    clear_memory();
    settings.colour_mode = colour ? 1 : 0;
    uint32_t at = program.origin;
    cart_rom[0x1C] = static_cast<uint8_t>(at);
    cart_rom[0x1D] = static_cast<uint8_t>(at >> 8);
    cart_rom[0x1E] = static_cast<uint8_t>(at >> 16);
    cart_rom[0x23] = colour ? 0x10 : 0x00;
    start_cartridge();
    for (size_t i = 0; i < program.bytes.size(); ++i) {
        uint32_t a = (at + static_cast<uint32_t>(i)) & 0xFFFFFF;
        if (a < low_memory_size) low_memory[a] = program.bytes[i];
        else if (a >= 0x200000 && a < 0x400000) cart_rom[a - 0x200000] = program.bytes[i];
        else if (a >= 0x800000 && a < 0xA00000) cart_rom[a - 0x600000] = program.bytes[i];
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
