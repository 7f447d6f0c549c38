// Register codes: each map entry must reach exactly the bytes of the
// register the code names, for the bank current when the maps were rebuilt.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/machine.h"

namespace {

// Which 32-bit register of a CpuState a case expects to change.
using RegisterOf = uint32_t* (*)(CpuState&);
using RegisterSelector = std::function<uint32_t*(CpuState&)>;

// Writes marker bytes through a map entry, then compares all twenty 32-bit registers with a copy
// of the CPU state that had the same bytes put at the expected place. A check therefore fails when
// a write lands in the wrong register and also when it spills into a neighbour. The map entries
// point into the global cpu and follow cpu.rfp only when rebuild_bank_maps runs, so the tests set
// rfp, rebuild, and only then look an entry up. The parity table has a test of its own at the end.
class RegistersTest : public MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        cpu.rfp = 0;
        // The tests call only rebuild_bank_maps after this, so the entries filled here must stay
        // right through later bank changes.
        build_register_maps();
        rebuild_bank_maps();
    }
    // Distinct bytes in every register, so a write to the wrong one shows.
    static void fill_registers() {
        // Twenty registers of four bytes take the values 1 to 80, so v never wraps and no byte
        // equals a marker, the lowest of which is 0xA1.
        uint8_t v = 1;
        for (uint32_t* r : all_registers(cpu)) {
            uint8_t bytes[4] = {v, uint8_t(v + 1), uint8_t(v + 2), uint8_t(v + 3)};
            std::memcpy(r, bytes, 4);
            v = static_cast<uint8_t>(v + 4);
        }
    }
    static std::vector<uint32_t*> all_registers(CpuState& c) {
        return {&c.xwa[0], &c.xwa[1], &c.xwa[2], &c.xwa[3], &c.xbc[0], &c.xbc[1], &c.xbc[2],
                &c.xbc[3], &c.xde[0], &c.xde[1], &c.xde[2], &c.xde[3], &c.xhl[0], &c.xhl[1],
                &c.xhl[2], &c.xhl[3], &c.xix,     &c.xiy,     &c.xiz,     &c.xsp};
    }
    // Writes `width` marker bytes through `target` and checks that they
    // landed at `offset` of the register `expected` names and nowhere else.
    static void check_write(uint8_t* target, unsigned width, const RegisterSelector& expected, unsigned offset,
                            const std::string& name) {
        ASSERT_NE(target, nullptr) << name;
        fill_registers();
        // The copy must be taken after the fill and before the write through `target`, or the two
        // states would differ by more than the marker bytes.
        CpuState want = cpu;
        const uint8_t marker[4] = {0xA1, 0xB2, 0xC3, 0xD4};
        std::memcpy(target, marker, width);
        // The selector is given the copy, not cpu, which is why callers pass a function instead of
        // a pointer. For QB2 it yields xbc[2] of the copy, and offset 3 picks the last byte.
        std::memcpy(reinterpret_cast<uint8_t*>(expected(want)) + offset, marker, width);
        std::vector<uint32_t*> got = all_registers(cpu), exp = all_registers(want);
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_EQ(*got[i], *exp[i]) << name << ": register " << i << " of the list";
    }
};

// Selects the table to look in and with it the width written: 1, 2 or 4 bytes.
enum class Map { byte, word, long_ };

struct CodeCase {
    const char* name;
    Map map;
    uint8_t code;
    uint8_t rfp;
    RegisterOf reg;
    unsigned offset;   // first byte of the named register inside `reg`
};

TEST_F(RegistersTest, CodesNameTheirRegisters) {
    // Below 0x40 the high digit of a code is the bank, whatever rfp says: 0x27 is bank 2, register
    // 1 (XBC), byte 3. Codes 0xD0 to 0xDF name the bank before the current one, wrapping from 0 to
    // 3, and 0xE0 to 0xEF the current bank. From 0xF0 on the bank plays no part.
    const CodeCase cases[] = {
        {"RA0", Map::byte, 0x00, 0, [](CpuState& c) { return &c.xwa[0]; }, 0},
        {"RH0 (0x0D) is byte 1 of XHL0", Map::byte, 0x0D, 0, [](CpuState& c) { return &c.xhl[0]; }, 1},
        {"QW1", Map::byte, 0x13, 0, [](CpuState& c) { return &c.xwa[1]; }, 3},
        {"QB2", Map::byte, 0x27, 2, [](CpuState& c) { return &c.xbc[2]; }, 3},
        {"QH3", Map::byte, 0x3F, 1, [](CpuState& c) { return &c.xhl[3]; }, 3},
        {"W' at bank 0 is W of bank 3", Map::byte, 0xD1, 0, [](CpuState& c) { return &c.xwa[3]; }, 1},
        {"W at bank 0", Map::byte, 0xE1, 0, [](CpuState& c) { return &c.xwa[0]; }, 1},
        {"W' at bank 1 is W of bank 0", Map::byte, 0xD1, 1, [](CpuState& c) { return &c.xwa[0]; }, 1},
        {"QH' at bank 3", Map::byte, 0xDF, 3, [](CpuState& c) { return &c.xhl[2]; }, 3},
        {"E at bank 2", Map::byte, 0xE8, 2, [](CpuState& c) { return &c.xde[2]; }, 0},
        {"IXL", Map::byte, 0xF0, 0, [](CpuState& c) { return &c.xix; }, 0},
        {"QIYH", Map::byte, 0xF7, 0, [](CpuState& c) { return &c.xiy; }, 3},
        {"IZH", Map::byte, 0xF9, 0, [](CpuState& c) { return &c.xiz; }, 1},
        {"SPH", Map::byte, 0xFD, 0, [](CpuState& c) { return &c.xsp; }, 1},

        {"RWA0", Map::word, 0x00, 0, [](CpuState& c) { return &c.xwa[0]; }, 0},
        {"odd code 0x0D names RHL0", Map::word, 0x0D, 0, [](CpuState& c) { return &c.xhl[0]; }, 0},
        {"QHL3", Map::word, 0x3E, 0, [](CpuState& c) { return &c.xhl[3]; }, 2},
        {"QBC' at bank 0", Map::word, 0xD6, 0, [](CpuState& c) { return &c.xbc[3]; }, 2},
        {"DE at bank 1", Map::word, 0xE8, 1, [](CpuState& c) { return &c.xde[1]; }, 0},
        {"QIX", Map::word, 0xF2, 0, [](CpuState& c) { return &c.xix; }, 2},
        {"SP (0xFC)", Map::word, 0xFC, 0, [](CpuState& c) { return &c.xsp; }, 0},
        {"QSP (0xFE)", Map::word, 0xFE, 0, [](CpuState& c) { return &c.xsp; }, 2},

        {"XWA0", Map::long_, 0x00, 0, [](CpuState& c) { return &c.xwa[0]; }, 0},
        {"XHL2 from a code with low bits set", Map::long_, 0x2F, 0,
         [](CpuState& c) { return &c.xhl[2]; }, 0},
        {"XDE' at bank 0", Map::long_, 0xD8, 0, [](CpuState& c) { return &c.xde[3]; }, 0},
        {"XDE' at bank 2", Map::long_, 0xD8, 2, [](CpuState& c) { return &c.xde[1]; }, 0},
        {"XBC at bank 3", Map::long_, 0xE4, 3, [](CpuState& c) { return &c.xbc[3]; }, 0},
        {"XIZ", Map::long_, 0xFB, 0, [](CpuState& c) { return &c.xiz; }, 0},
        {"XSP", Map::long_, 0xFC, 0, [](CpuState& c) { return &c.xsp; }, 0},
    };
    for (const CodeCase& c : cases) {
        // A bank change rebuilds only the bank maps, as INCF and friends do.
        cpu.rfp = c.rfp;
        rebuild_bank_maps();
        switch (c.map) {
        case Map::byte: check_write(maps.byte_map[c.code], 1, c.reg, c.offset, c.name); break;
        // Dropping the low bit makes 0x0C and 0x0D share entry 6, so an odd code names the whole
        // word.
        case Map::word: check_write(maps.word_map[c.code >> 1], 2, c.reg, c.offset, c.name); break;
        case Map::long_:
            check_write(reinterpret_cast<uint8_t*>(maps.long_map[c.code >> 2]), 4, c.reg, c.offset,
                        c.name);
            break;
        }
    }
}

// The gap starts and ends on a multiple of four: 0x3F >> 2 is 0x0F but 0x40 >> 2 is 0x10, and 0xCF
// >> 2 is 0x33 but 0xD0 >> 2 is 0x34. No word or long entry is shared by codes inside and outside
// it, so one condition serves all three maps.
TEST_F(RegistersTest, CodesFrom0x40To0xCFHaveNoEntry) {
    for (unsigned bank = 0; bank < 4; ++bank) {
        cpu.rfp = static_cast<uint8_t>(bank);
        rebuild_bank_maps();
        for (unsigned code = 0; code < 256; ++code) {
            bool none = code >= 0x40 && code <= 0xCF;
            EXPECT_EQ(maps.byte_map[code] == nullptr, none) << "byte code " << code;
            EXPECT_EQ(maps.word_map[code >> 1] == nullptr, none) << "word code " << code;
            EXPECT_EQ(maps.long_map[code >> 2] == nullptr, none) << "long code " << code;
        }
    }
}

TEST_F(RegistersTest, ThreeBitFieldsNameTheCurrentBank) {
    using BankRegister = uint32_t* (*)(CpuState&, unsigned);
    const BankRegister bank_reg[4] = {
        [](CpuState& c, unsigned b) { return &c.xwa[b]; },
        [](CpuState& c, unsigned b) { return &c.xbc[b]; },
        [](CpuState& c, unsigned b) { return &c.xde[b]; },
        [](CpuState& c, unsigned b) { return &c.xhl[b]; },
    };
    const RegisterOf index_reg[4] = {
        [](CpuState& c) { return &c.xix; }, [](CpuState& c) { return &c.xiy; },
        [](CpuState& c) { return &c.xiz; }, [](CpuState& c) { return &c.xsp; }};
    // The byte fields in order, with their byte inside XWA, XBC, XDE, XHL.
    const struct { const char* name; unsigned offset; } r8[8] = {
        {"W", 1}, {"A", 0}, {"B", 1}, {"C", 0}, {"D", 1}, {"E", 0}, {"H", 1}, {"L", 0}};

    for (unsigned bank = 0; bank < 4; ++bank) {
        cpu.rfp = static_cast<uint8_t>(bank);
        rebuild_bank_maps();
        std::string at = " at bank " + std::to_string(bank);
        // Two byte fields share a register, so r / 2 picks it: field 5 (E) gives XDE, byte 0. The
        // lambda holds r and bank by reference, which works because check_write calls it before
        // returning.
        for (unsigned r = 0; r < 8; ++r)
            check_write(maps.r8_map[r], 1, [&](CpuState& c) { return bank_reg[r / 2](c, bank); },
                        r8[r].offset, r8[r].name + at);
        for (unsigned r = 0; r < 4; ++r)
            check_write(reinterpret_cast<uint8_t*>(maps.r32_map[r]), 4,
                        [&](CpuState& c) { return bank_reg[r](c, bank); }, 0,
                        "long field " + std::to_string(r) + at);
        for (unsigned r = 4; r < 8; ++r)
            check_write(reinterpret_cast<uint8_t*>(maps.r32_map[r]), 4, index_reg[r - 4], 0,
                        "long field " + std::to_string(r) + at);
    }
}

// An entry is 1 for an even count of set bits and 0 for an odd one. With entry 0 fixed at 1,
// single-bit flips reach every index, so the loop settles the whole table: 0x03 is two flips from
// 0 and must be 1 again.
TEST_F(RegistersTest, ParityTableMarksEvenBitCounts) {
    build_parity_table();
    EXPECT_EQ(parity_table[0x00], 1);
    EXPECT_EQ(parity_table[0x03], 1);
    EXPECT_EQ(parity_table[0xFF], 1);
    EXPECT_EQ(parity_table[0x01], 0);
    EXPECT_EQ(parity_table[0x80], 0);
    // Flipping any one bit flips the parity.
    for (unsigned i = 0; i < 256; ++i)
        for (unsigned bit = 0; bit < 8; ++bit)
            ASSERT_EQ(parity_table[i] ^ parity_table[i ^ (1u << bit)], 1) << i << " bit " << bit;
}

}  // namespace
