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

// Fills the 16 byte entries, 8 word entries and 4 long entries of a group of
// codes, given from its first entry of each map, with the four registers
// returned by reg(0..3).
template <class Registers>
static void map_group(uint8_t** bytes, uint8_t** words, uint32_t** longs, Registers reg) {
    for (unsigned k = 0; k < 4; ++k) {
        uint32_t* r = reg(k);
        for (unsigned j = 0; j < 4; ++j) bytes[4 * k + j] = byte_of(*r, j);
        words[2 * k] = byte_of(*r, 0);
        words[2 * k + 1] = byte_of(*r, 2);
        longs[k] = r;
    }
}

template <class Registers>
static void map_group(unsigned code, Registers reg) {
    map_group(maps.byte_map + code, maps.word_map + (code >> 1), maps.long_map + (code >> 2), reg);
}

void build_register_maps() {
    for (unsigned b = 0; b < 4; ++b)
        map_group(16 * b, [b](unsigned k) { return bank_register(b, k); });
    uint32_t* index[4] = {&cpu.xix, &cpu.xiy, &cpu.xiz, &cpu.xsp};
    map_group(0xF0, [&index](unsigned k) { return index[k]; });
}

namespace {

// The entries that follow the current bank: codes 0xD0-0xDF name the bank
// before it, 0xE0-0xEF the bank itself, and the register fields its eight
// byte and four 32-bit registers. They are worked out once per bank, so
// that a bank change (INCF, DECF, LDF, POP SR, RETI) is a copy.
constexpr unsigned previous_bank_code = 0xD0;
constexpr unsigned bank_code_count = 0x20;
constexpr unsigned bank_register_count = 4;

struct BankEntries {
    uint8_t* byte_map[bank_code_count];
    uint8_t* word_map[bank_code_count / 2];
    uint32_t* long_map[bank_code_count / 4];
    uint8_t* r8_map[2 * bank_register_count];
    uint32_t* r32_map[bank_register_count];
};

BankEntries entries_of_bank(unsigned cur) {
    BankEntries e{};
    unsigned prev = cur == 0 ? 3 : cur - 1;
    map_group(e.byte_map, e.word_map, e.long_map, [prev](unsigned k) { return bank_register(prev, k); });
    map_group(e.byte_map + 16, e.word_map + 8, e.long_map + 4, [cur](unsigned k) { return bank_register(cur, k); });
    for (unsigned k = 0; k < bank_register_count; ++k) {
        uint32_t* r = bank_register(cur, k);
        e.r8_map[2 * k] = byte_of(*r, 1);
        e.r8_map[2 * k + 1] = byte_of(*r, 0);
        e.r32_map[k] = r;
    }
    return e;
}

const BankEntries bank_entries[4] = {entries_of_bank(0), entries_of_bank(1), entries_of_bank(2), entries_of_bank(3)};

}  // namespace

void rebuild_bank_maps() {
    const BankEntries& e = bank_entries[cpu.rfp & 3];
    std::memcpy(maps.byte_map + previous_bank_code, e.byte_map, sizeof e.byte_map);
    std::memcpy(maps.word_map + (previous_bank_code >> 1), e.word_map, sizeof e.word_map);
    std::memcpy(maps.long_map + (previous_bank_code >> 2), e.long_map, sizeof e.long_map);
    std::memcpy(maps.r8_map, e.r8_map, sizeof e.r8_map);
    std::memcpy(maps.r32_map, e.r32_map, sizeof e.r32_map);
    maps.r32_map[4] = &cpu.xix;
    maps.r32_map[5] = &cpu.xiy;
    maps.r32_map[6] = &cpu.xiz;
    maps.r32_map[7] = &cpu.xsp;
}

void build_parity_table() {
    for (unsigned i = 0; i < 256; ++i) parity_table[i] = (std::popcount(i) % 2 == 0) ? 1 : 0;
}
