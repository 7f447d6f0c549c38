// The three memory arrays and the bus: every CPU access is a sequence of
// byte reads and writes, each masked to 24 bits on its own.
#include <cstdio>
#include <new>

#include "core/machine.h"
#include "input/input.h"

uint8_t* low_memory = nullptr;
uint8_t* cart_rom = nullptr;
uint8_t* bios_rom = nullptr;
char status_text[status_text_size];

bool allocate_memory() {
    free_memory();
    low_memory = new (std::nothrow) uint8_t[low_memory_size];
    cart_rom = new (std::nothrow) uint8_t[cart_rom_size];
    bios_rom = new (std::nothrow) uint8_t[bios_rom_size];
    return low_memory && cart_rom && bios_rom;
}

void clear_memory() {
    std::memset(low_memory, 0, low_memory_size);
    std::memset(cart_rom, 0, cart_rom_size);
    std::memset(bios_rom, 0, bios_rom_size);
}

void free_memory() {
    delete[] low_memory;
    delete[] cart_rom;
    delete[] bios_rom;
    low_memory = cart_rom = bios_rom = nullptr;
}

static void report_fault(const char* text) {
    std::snprintf(status_text, status_text_size, "%s", text);
}

uint8_t mem_read8(uint32_t address) {
    uint32_t a = address & address_mask;
    if (a == joypad_address) return read_joypad();
    if (a < low_memory_size) return low_memory[a];
    if (a >= cart_low_start && a <= cart_low_end) return cart_rom[a - cart_low_start];
    if (a >= cart_high_start && a <= cart_high_end)
        return cart_rom[a - cart_high_start + cart_half_size];
    if (a >= bios_start) return bios_rom[a & 0xFFFF];
    report_fault("FATAL READ MEMORY");
    return 0;
}

void mem_write8(uint32_t address, uint8_t value) {
    uint32_t a = address & address_mask;
    if (a < low_memory_size) {
        low_memory[a] = value;
        return;
    }
    report_fault("FATAL WRITE MEMORY");
}

uint16_t mem_read16(uint32_t address) {
    uint16_t lo = mem_read8(address);
    uint16_t hi = mem_read8(address + 1);
    return static_cast<uint16_t>(lo | (hi << 8));
}

uint32_t mem_read32(uint32_t address) {
    uint32_t v = 0;
    for (uint32_t i = 0; i < 4; ++i) v |= uint32_t(mem_read8(address + i)) << (8 * i);
    return v;
}

void mem_write16(uint32_t address, uint16_t value) {
    mem_write8(address, static_cast<uint8_t>(value));
    mem_write8(address + 1, static_cast<uint8_t>(value >> 8));
}

void mem_write32(uint32_t address, uint32_t value) {
    for (uint32_t i = 0; i < 4; ++i) mem_write8(address + i, static_cast<uint8_t>(value >> (8 * i)));
}

// Fetches read the bytes after PC and leave PC on the last byte read.
uint8_t fetch8() {
    cpu.pc += 1;
    return mem_read8(cpu.pc);
}

uint16_t fetch16() {
    uint16_t v = mem_read16(cpu.pc + 1);
    cpu.pc += 2;
    return v;
}

uint32_t fetch24() {
    uint32_t v = mem_read8(cpu.pc + 1) | (uint32_t(mem_read8(cpu.pc + 2)) << 8) |
                 (uint32_t(mem_read8(cpu.pc + 3)) << 16);
    cpu.pc += 3;
    return v;
}

uint32_t fetch32() {
    uint32_t v = mem_read32(cpu.pc + 1);
    cpu.pc += 4;
    return v;
}

void push8(uint8_t value) {
    cpu.xsp -= 1;
    mem_write8(cpu.xsp, value);
}

void push16(uint16_t value) {
    cpu.xsp -= 2;
    mem_write16(cpu.xsp, value);
}

void push32(uint32_t value) {
    cpu.xsp -= 4;
    mem_write32(cpu.xsp, value);
}

uint8_t pop8() {
    uint8_t v = mem_read8(cpu.xsp);
    cpu.xsp += 1;
    return v;
}

uint16_t pop16() {
    uint16_t v = mem_read16(cpu.xsp);
    cpu.xsp += 2;
    return v;
}

uint32_t pop32() {
    uint32_t v = mem_read32(cpu.xsp);
    cpu.xsp += 4;
    return v;
}
