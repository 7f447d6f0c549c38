// The register file and the maps from register codes to registers.
#include "core/machine.h"

CpuState cpu;
RegisterMaps maps;
uint8_t parity_table[256];

static uint8_t* byte_of(uint32_t& reg, unsigned j) { return reinterpret_cast<uint8_t*>(&reg) + j; }

static uint32_t* bank_register(unsigned bank, unsigned k) {
    switch (k) {
    case 0: return &cpu.xwa[bank];
    case 1: return &cpu.xbc[bank];
    case 2: return &cpu.xde[bank];
    default: return &cpu.xhl[bank];
    }
}

// Fills the 16 byte codes, 8 word entries and 4 long entries that start at
// `code` with the four registers returned by reg(0..3).
template <class Registers>
static void map_group(unsigned code, Registers reg) {
    for (unsigned k = 0; k < 4; ++k) {
        uint32_t* r = reg(k);
        for (unsigned j = 0; j < 4; ++j) maps.byte_map[code + 4 * k + j] = byte_of(*r, j);
        maps.word_map[(code >> 1) + 2 * k] = byte_of(*r, 0);
        maps.word_map[(code >> 1) + 2 * k + 1] = byte_of(*r, 2);
        maps.long_map[(code >> 2) + k] = r;
    }
}

void build_register_maps() {
    for (unsigned b = 0; b < 4; ++b)
        map_group(16 * b, [b](unsigned k) { return bank_register(b, k); });
    uint32_t* index[4] = {&cpu.xix, &cpu.xiy, &cpu.xiz, &cpu.xsp};
    map_group(0xF0, [&index](unsigned k) { return index[k]; });
}

void rebuild_bank_maps() {
    unsigned cur = cpu.rfp & 3;
    unsigned prev = cur == 0 ? 3 : cur - 1;
    map_group(0xD0, [prev](unsigned k) { return bank_register(prev, k); });
    map_group(0xE0, [cur](unsigned k) { return bank_register(cur, k); });
    for (unsigned k = 0; k < 4; ++k) {
        uint32_t* r = bank_register(cur, k);
        maps.r8_map[2 * k] = byte_of(*r, 1);
        maps.r8_map[2 * k + 1] = byte_of(*r, 0);
        maps.r32_map[k] = r;
    }
    maps.r32_map[4] = &cpu.xix;
    maps.r32_map[5] = &cpu.xiy;
    maps.r32_map[6] = &cpu.xiz;
    maps.r32_map[7] = &cpu.xsp;
}

void build_parity_table() {
    for (unsigned i = 0; i < 256; ++i) parity_table[i] = (std::popcount(i) % 2 == 0) ? 1 : 0;
}
