// The machine core state: the three memory arrays and the bus that the CPU
// reaches them through, the register file with its four banks and the
// register-code maps, the settings, and the reset to the start state.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

static_assert(std::endian::native == std::endian::little,
              "registers and memory are reached as little-endian bytes");

// ---------------------------------------------------------------- memory

constexpr uint32_t low_memory_size = 0x40000;   // 0x000000-0x03FFFF
constexpr uint32_t cart_rom_size = 0x400000;    // two 2 MiB halves
constexpr uint32_t cart_half_size = 0x200000;
constexpr uint32_t bios_rom_size = 0x10000;     // 0xFF0000-0xFFFFFF

constexpr uint32_t address_mask = 0xFFFFFF;
constexpr uint32_t cart_low_start = 0x200000;   // image offset 0
constexpr uint32_t cart_low_end = 0x3FFFFF;
constexpr uint32_t cart_high_start = 0x800000;  // image offset 0x200000
constexpr uint32_t cart_high_end = 0x9FFFFF;
constexpr uint32_t bios_start = 0xFF0000;

constexpr uint32_t joypad_address = 0x6F82;

extern uint8_t* low_memory;
extern uint8_t* cart_rom;
extern uint8_t* bios_rom;

// Last bus fault or not-emulated report of the current instruction; emptied
// at the start of every instruction.
constexpr size_t status_text_size = 256;
extern char status_text[status_text_size];

bool allocate_memory();
void clear_memory();
void free_memory();

uint8_t mem_read8(uint32_t address);
void mem_write8(uint32_t address, uint8_t value);
uint16_t mem_read16(uint32_t address);
uint32_t mem_read32(uint32_t address);
void mem_write16(uint32_t address, uint16_t value);
void mem_write32(uint32_t address, uint32_t value);

uint8_t fetch8();
uint16_t fetch16();
uint32_t fetch24();
uint32_t fetch32();

void push8(uint8_t value);
void push16(uint16_t value);
void push32(uint32_t value);
uint8_t pop8();
uint16_t pop16();
uint32_t pop32();

// ------------------------------------------------------------- registers

struct CpuState {
    uint32_t xwa[4];
    uint32_t xbc[4];
    uint32_t xde[4];
    uint32_t xhl[4];
    uint32_t xix, xiy, xiz;
    uint32_t xsp;
    uint32_t pc;
    uint16_t sr;
    uint8_t iff;   // interrupt mask, bits 12-14 of sr
    uint8_t rfp;   // current register bank, bits 8-10 of sr
    bool interrupts_enabled;   // the vertical-blank gate
};

extern CpuState cpu;

// Flag bits of the low byte of sr. Bits 0x20 and 0x08 belong to no flag.
constexpr uint8_t flag_s = 0x80;
constexpr uint8_t flag_z = 0x40;
constexpr uint8_t flag_h = 0x10;
constexpr uint8_t flag_v = 0x04;
constexpr uint8_t flag_n = 0x02;
constexpr uint8_t flag_c = 0x01;

// A word register is 16 bits inside a 32-bit register, reached through the
// address of its low byte; these read and write it without type punning.
inline uint16_t load16(const uint8_t* reg) {
    uint16_t v;
    std::memcpy(&v, reg, 2);
    return v;
}
inline void store16(uint8_t* reg, uint16_t v) { std::memcpy(reg, &v, 2); }

// References to the registers that register codes name. Codes 0x40-0xCF name
// no register: their entries stay null.
struct RegisterMaps {
    uint8_t* byte_map[256];    // by code byte
    uint8_t* word_map[128];    // by code >> 1; low byte of the 16-bit register
    uint32_t* long_map[64];    // by code >> 2
    uint8_t* r8_map[8];        // W A B C D E H L of the current bank
    uint32_t* r32_map[8];      // XWA XBC XDE XHL (current bank) XIX XIY XIZ XSP
};

extern RegisterMaps maps;
extern uint8_t parity_table[256];

void build_register_maps();
void rebuild_bank_maps();
void build_parity_table();

// Registers of the current bank by their names.
inline uint8_t& reg_a() { return reinterpret_cast<uint8_t*>(&cpu.xwa[cpu.rfp])[0]; }
inline uint8_t flags() { return static_cast<uint8_t>(cpu.sr); }
inline void set_flags(uint8_t f) { cpu.sr = static_cast<uint16_t>((cpu.sr & 0xFF00) | f); }

// ------------------------------------------------------------- settings

struct EmulatorSettings {
    int32_t autofire_a;
    int32_t autofire_b;
    int32_t show_plane1;
    int32_t show_plane2;
    int32_t show_sprites;
    int32_t colour_mode;       // 1 colour cartridge, 0 monochrome
    int32_t english_language;
    int32_t pace_with_timer;
    int32_t frame_skip;
};

extern EmulatorSettings settings;

void init_settings();

// Start-up of the core: memory, frame buffers, settings, cartridge texts,
// palette and the RGB picture. False when an allocation fails.
bool core_init();
// Releases everything core_init allocated.
void core_release();

// ---------------------------------------------------------------- reset

void start_cartridge();
void reset_cpu();
