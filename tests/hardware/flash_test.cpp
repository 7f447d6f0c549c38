// The cartridge flash: command sequences, block layout, the AND rule of
// programming, protection, and the save file's round trip and refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include <zlib.h>

#include "cart/cart.h"
#include "hardware/flash.h"
#include "hardware/flash_bios.h"
#include "hardware/flash_save.h"
#include "hardware/profile.h"
#include "snapshot/snapshot.h"
#include "tests/support/asm_destination.h"
#include "tests/support/asm_first_byte.h"
#include "tests/support/asm_memory.h"
#include "tests/hardware/full_machine.h"
#include "tests/support/machine.h"

namespace {

// Tests the cartridge flash at three levels: single chip writes, BIOS calls taking their arguments
// from register bank 3, and a guest program run on the full machine. The chips' contents are
// cart_rom itself, while the global flash holds each chip's size, mode, command cycle and
// protected blocks. The direct tests call start first, which fills the image, resets the chips and
// captures the original that saves are measured against. The helpers build on each other: unlock
// opens a command, and erasing or programming adds its own final writes. Saves and snapshots are
// then checked by changing the chips and restoring them.
class FlashTest : public MachineTest {
protected:
    // The fill comes before the capture, so 0x5A counts as the unchanged content. That value mixes
    // 0 and 1 bits, which sets it apart from erased 0xFF and from bytes programmed to 0x00. A
    // failing ASSERT here leaves only this helper, not the calling test.
    void start(uint32_t image_size) {
        std::memset(cart_rom, 0x5A, image_size);
        reset_flash(image_size);
        ASSERT_TRUE(capture_flash_original());
    }
    // Both writes must arrive in this order with exactly these values; one wrong address or value
    // makes the chip drop the sequence, as BrokenSequencesChangeNothing shows.
    void unlock(unsigned chip) {
        flash_write(chip, flash_unlock_address1, 0xAA);
        flash_write(chip, flash_unlock_address2, 0x55);
    }
    void command(unsigned chip, uint8_t byte) {
        unlock(chip);
        flash_write(chip, flash_unlock_address1, byte);
    }
    // Takes six writes: unlock, 0x80, a second unlock, then 0x30 at an address in the block.
    // Unlike the other commands, the last write goes to the target and not to an unlock address.
    void erase_block_at(unsigned chip, uint32_t offset) {
        command(chip, 0x80);
        unlock(chip);
        flash_write(chip, offset, 0x30);
    }
    // Programs one byte per four-write sequence. The stored result is the old byte AND value, so a
    // location needs an erase first if any bit must go from 0 to 1.
    void program(unsigned chip, uint32_t offset, uint8_t value) {
        command(chip, 0xA0);
        flash_write(chip, offset, value);
    }
};

TEST_F(FlashTest, ReadIdAnswersForEachChipSize) {
    struct Case {
        uint32_t image_size;
        uint8_t device;
        uint8_t size_code;
        bool second_chip;
    } cases[] = {
        {0x40000, flash_device_4mbit, 1, false},  {0x80000, flash_device_4mbit, 1, false},
        {0x80001, flash_device_8mbit, 2, false},  {0x100000, flash_device_8mbit, 2, false},
        {0x180000, flash_device_16mbit, 3, false}, {0x200000, flash_device_16mbit, 3, false},
        {0x400000, flash_device_16mbit, 3, true},
    };
    // An image gets the smallest chip that holds it: 0x80000 bytes still fit 4 Mbit, and one byte
    // more moves to 8 Mbit. At 0x400000 the image needs two 16 Mbit chips.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.image_size);
        start(c.image_size);
        EXPECT_EQ(flash_size_code(flash.chips[0].size), c.size_code);
        // After this command reads return identification instead of contents: offset 0 the maker,
        // 1 the device, 2 the block's protection. That lasts until 0xF0 is written.
        command(0, 0x90);
        EXPECT_EQ(flash_read(0, 0), flash_maker_toshiba);
        EXPECT_EQ(flash_read(0, 1), c.device);
        EXPECT_EQ(flash_read(0, 2), 0) << "block 0 is not protected";
        flash_write(0, 0, 0xF0);
        EXPECT_EQ(flash_read(0, 0), 0x5A) << "0xF0 returns to read mode";
        EXPECT_EQ(flash.chips[1].size != 0, c.second_chip);
    }
}

TEST_F(FlashTest, BlockLayoutSplitsTheTop64KiB) {
    struct Case {
        uint32_t chip_size;
        unsigned blocks;
        unsigned block;
        FlashBlock expected;
    } cases[] = {
        {flash_size_4mbit, 11, 6, {0x60000, 0x10000}},   {flash_size_4mbit, 11, 7, {0x70000, 0x8000}},
        {flash_size_4mbit, 11, 10, {0x7C000, 0x4000}},   {flash_size_8mbit, 19, 16, {0xF8000, 0x2000}},
        {flash_size_8mbit, 19, 17, {0xFA000, 0x2000}},   {flash_size_16mbit, 35, 30, {0x1E0000, 0x10000}},
        {flash_size_16mbit, 35, 34, {0x1FC000, 0x4000}},
    };
    // The top 64 KiB is split into 32, 8, 8 and 16 KiB. For 8 Mbit, blocks 0 to 14 are 64 KiB
    // each, block 15 starts at 0xF0000, then come 0xF8000, 0xFA000 and 0xFC000, which makes 19.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.block);
        EXPECT_EQ(flash_block_count(c.chip_size), c.blocks);
        FlashBlock b = flash_block(c.chip_size, c.block);
        EXPECT_EQ(b.offset, c.expected.offset);
        EXPECT_EQ(b.size, c.expected.size);
        // The lookup must give the same block for its first and its last byte, which catches an
        // error of one at either edge.
        EXPECT_EQ(flash_block_at(c.chip_size, b.offset), c.block);
        EXPECT_EQ(flash_block_at(c.chip_size, b.offset + b.size - 1), c.block);
    }
}

TEST_F(FlashTest, EraseThenProgramThenReadBack) {
    start(0x200000);
    // The offset only selects a block: 0x1FA123 lies in block 33, so the erase covers 0x1FA000 to
    // 0x1FBFFF and not just the bytes from 0x123 on.
    erase_block_at(0, 0x1FA123);   // anywhere inside the third small block
    for (uint32_t at = 0x1FA000; at < 0x1FC000; ++at) ASSERT_EQ(cart_rom[at], 0xFF);
    EXPECT_EQ(cart_rom[0x1F9FFF], 0x5A) << "the block below is untouched";
    EXPECT_EQ(cart_rom[0x1FC000], 0x5A) << "the block above is untouched";

    program(0, 0x1FA010, 0x12);
    EXPECT_EQ(flash_read(0, 0x1FA010), 0x12);
    // 0x12 AND 0xFF stays 0x12; the next write gives 0x12 AND 0x02, which is 0x02.
    program(0, 0x1FA010, 0xFF);
    EXPECT_EQ(cart_rom[0x1FA010], 0x12) << "a 0 bit cannot go back to 1 without an erase";
    program(0, 0x1FA010, 0x02);
    EXPECT_EQ(cart_rom[0x1FA010], 0x02) << "programming clears bits";
}

TEST_F(FlashTest, BrokenSequencesChangeNothing) {
    start(0x100000);
    struct Write {
        uint32_t offset;
        uint8_t value;
    };
    // Each row ends with a write to 0x100 that would program or erase there if the faulty sequence
    // were accepted, so that one byte reveals a mistake. The addresses are spelled out because
    // some rows need them slightly wrong.
    const std::vector<std::vector<Write>> sequences = {
        {{0x5555, 0xAA}, {0x2AAA, 0x54}, {0x5555, 0xA0}, {0x100, 0x00}},   // wrong second byte
        {{0x5554, 0xAA}, {0x2AAA, 0x55}, {0x5555, 0xA0}, {0x100, 0x00}},   // wrong first address
        {{0x5555, 0xAA}, {0x2AAA, 0x55}, {0x5555, 0x77}, {0x100, 0x00}},   // unknown command
        {{0x5555, 0xAA}, {0x2AAA, 0x55}, {0x5555, 0x80}, {0x100, 0x30}},   // erase without second unlock
        {{0x5555, 0xAA}, {0x2AAA, 0x55}, {0x5555, 0x80}, {0x5555, 0xAA}, {0x2AAA, 0x55},
         {0x5555, 0xF0}, {0x100, 0x30}},                                    // reset inside an erase
        {{0x100, 0x00}},                                                    // a plain write
    };
    // The chip is not reset between rows, so each broken sequence must itself fall back to read
    // mode or it would spoil the next one.
    for (size_t i = 0; i < sequences.size(); ++i) {
        SCOPED_TRACE(i);
        for (const Write& w : sequences[i]) flash_write(0, w.offset, w.value);
        EXPECT_EQ(flash.chips[0].mode, FlashMode::read);
        EXPECT_EQ(flash.changes, 0u);
        EXPECT_EQ(cart_rom[0x100], 0x5A);
    }
}

TEST_F(FlashTest, ChipEraseAndProtectionAndSecondChip) {
    start(0x400000);
    // Protects two blocks from block 0 on, that is offsets 0x00000 to 0x1FFFF.
    ASSERT_TRUE(flash_protect(0, 0, 2));
    command(0, 0x90);
    EXPECT_EQ(flash_read(0, 0x10002), 1) << "block 1 reads as protected";
    flash_write(0, 0, 0xF0);
    command(0, 0x80);
    unlock(0);
    // 0x10 at the unlock address erases the whole chip, where 0x30 at an offset erases one block.
    // Protected blocks are skipped and the others are still erased.
    flash_write(0, flash_unlock_address1, 0x10);
    EXPECT_EQ(cart_rom[0x00000], 0x5A) << "protected block 0 kept";
    EXPECT_EQ(cart_rom[0x1FFFF], 0x5A) << "protected block 1 kept";
    EXPECT_EQ(cart_rom[0x20000], 0xFF) << "block 2 erased";
    EXPECT_EQ(cart_rom[0x200000], 0x5A) << "the second chip is another chip";
    EXPECT_EQ(cart_rom[0x1FC000], 0x5A) << "the system's block is never erased";
    // Block 34, the last 16 KiB of a 16 Mbit chip, refuses erasing and programming although no
    // flash_protect call named it.
    EXPECT_FALSE(flash_erase_block(0, 34));
    EXPECT_FALSE(flash_program(0, 0x1FFFFF, 0x00));
    command(0, 0x90);
    EXPECT_EQ(flash_read(0, 0x1FC002), 1) << "and reads as protected";
    flash_write(0, 0, 0xF0);
    EXPECT_FALSE(flash_erase_block(0, 1));
    // Block 34 exists but two blocks from there would reach 35, so the whole request is refused
    // instead of being shortened.
    EXPECT_FALSE(flash_protect(0, 34, 2)) << "past the last block";

    // Offsets count from the start of each chip, so 0x10 on chip 1 is cart_rom 0x200010, and its
    // block 0 ends at 0x20FFFF.
    erase_block_at(1, 0x10);
    EXPECT_EQ(cart_rom[0x200000], 0xFF);
    EXPECT_EQ(cart_rom[0x210000], 0x5A);
}

TEST_F(FlashTest, SaveRoundTripHoldsOnlyChangedBlocks) {
    start(0x100000);
    // A save with no changes gives the size of the fixed part, against which the size of one
    // record is measured below.
    std::vector<uint8_t> empty = encode_flash_save(0x100000, 0x1234);
    erase_block_at(0, 0xF8000);
    program(0, 0xF8000, 0x42);
    flash_protect(0, 3, 1);
    std::vector<uint8_t> save = encode_flash_save(0x100000, 0x1234);
    // A record takes 8 bytes plus the whole block, however few bytes changed in it. The protection
    // set above adds nothing to the size, so it is held in the fixed part.
    EXPECT_EQ(save.size(), empty.size() + 8 + 0x2000) << "one 8 KiB block recorded";

    std::vector<uint8_t> changed(cart_rom + 0xF8000, cart_rom + 0xFA000);
    start(0x100000);   // a fresh start of the same cartridge
    std::string error;
    ASSERT_TRUE(apply_flash_save(save.data(), save.size(), 0x100000, 0x1234, error)) << error;
    EXPECT_EQ(0, std::memcmp(cart_rom + 0xF8000, changed.data(), changed.size()));
    EXPECT_EQ(cart_rom[0xF8000], 0x42);
    EXPECT_EQ(flash.chips[0].protected_blocks, uint64_t{1} << 3);
}

TEST_F(FlashTest, DamagedSavesAreRefusedAndChangeNothing) {
    start(0x100000);
    erase_block_at(0, 0xF8000);
    std::vector<uint8_t> good = encode_flash_save(0x100000, 0x1234);
    // Puts 0x5A back in the erased block, so that a refused save which was partly applied would
    // show as 0xFF.
    start(0x100000);
    // The last four bytes hold the CRC of the bytes before them, low byte first. Recomputing it
    // lets a doctored save pass the CRC check and reach the checks behind it.
    auto with_crc = [](std::vector<uint8_t> v) {
        uint32_t crc = static_cast<uint32_t>(crc32(0, v.data(), static_cast<unsigned>(v.size() - 4)));
        for (int i = 0; i < 4; ++i) v[v.size() - 4 + i] = static_cast<uint8_t>(crc >> (8 * i));
        return v;
    };
    auto bad_magic = good, bad_crc = good, truncated = good, bad_version = good, outside = good;
    bad_magic[0] = 'X';
    bad_crc[100] ^= 1;
    truncated.resize(good.size() - 10);
    bad_version[8] = 2;
    // The record's offset is stored low byte first from byte 44. 0x100000 equals the chip's size,
    // so it is the first offset outside.
    outside[44] = 0x00, outside[45] = 0x00, outside[46] = 0x10;   // record offset 0x100000
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        uint64_t hash;
        const char* reason;
    } cases[] = {
        {"empty", {}, 0x1234, "not a quillfrog flash save"},
        {"magic", bad_magic, 0x1234, "not a quillfrog flash save"},
        {"crc", bad_crc, 0x1234, "the file is damaged (CRC mismatch)"},
        {"truncated", truncated, 0x1234, "the file is damaged (CRC mismatch)"},
        {"truncated with its crc", with_crc(truncated), 0x1234, "the file is truncated"},
        {"version", with_crc(bad_version), 0x1234, "unknown save format version 2"},
        {"other cartridge", good, 0x9999, "the save belongs to another cartridge"},
        {"outside", with_crc(outside), 0x1234, "a record lies outside the cartridge's flash"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(apply_flash_save(c.bytes.data(), c.bytes.size(), 0x100000, c.hash, error));
        EXPECT_EQ(error, c.reason);
        EXPECT_EQ(cart_rom[0xF8000], 0x5A) << "nothing applied";
    }
}

TEST_F(FlashTest, RandomSavesNeverReadOutsideTheirBytes) {
    start(0x100000);
    erase_block_at(0, 0xF8000);
    std::vector<uint8_t> good = encode_flash_save(0x100000, 7);
    // The fixed seed gives the same 2000 damaged saves on each run, so a failure can be repeated.
    std::mt19937 rng(11);
    for (int i = 0; i < 2000; ++i) {
        std::vector<uint8_t> v = good;
        // Lengths run from 0 to 63 bytes beyond the good save. Bytes added by growing are zero
        // until the loop below changes some.
        v.resize(rng() % (good.size() + 64));
        for (int k = 0; k < 4; ++k)
            if (!v.empty()) v[rng() % v.size()] = static_cast<uint8_t>(rng());
        // The size test comes first because v.size() - 4 would wrap around for shorter inputs.
        if (v.size() >= 4 && rng() % 2) {   // fix the CRC so the record checks are reached
            uint32_t crc = static_cast<uint32_t>(crc32(0, v.data(), static_cast<unsigned>(v.size() - 4)));
            for (int k = 0; k < 4; ++k) v[v.size() - 4 + k] = static_cast<uint8_t>(crc >> (8 * k));
        }
        std::string error;
        // The result is left unchecked, since damage inside a block's data with a corrected CRC
        // can still make a valid save. A stray read shows only as a crash or in a memory checker's
        // report.
        apply_flash_save(v.data(), v.size(), 0x100000, 7, error);
    }
}

}  // namespace

namespace {

class FlashBiosTest : public FlashTest {
protected:
    // Loads register bank 3 the way a guest program would and returns RA3, the low byte of XWA, as
    // the status. In bc3 the high byte is RB3 and the low byte RC3, so a block number is passed as
    // block << 8. The number must be a flash call, since others make flash_bios_call return false.
    uint8_t call(uint8_t number, uint8_t ra3, uint16_t bc3 = 0, uint32_t xde3 = 0, uint32_t xhl3 = 0) {
        cpu.xwa[3] = ra3;
        cpu.xbc[3] = bc3;
        cpu.xde[3] = xde3;
        cpu.xhl[3] = xhl3;
        EXPECT_TRUE(flash_bios_call(number));
        return static_cast<uint8_t>(cpu.xwa[3]);
    }
};

TEST_F(FlashBiosTest, EraseThenWritePagesFromRam) {
    start(0x200000);
    // Multiplying by 7 modulo 256 gives each byte value once per page, so a shifted or repeated
    // copy would be noticed.
    for (uint32_t k = 0; k < 512; ++k) low_memory[0x5000 + k] = static_cast<uint8_t>(k * 7);
    EXPECT_EQ(call(bios_flash_erase, 0, 30 << 8), bios_success);   // RB3 = block 30
    EXPECT_EQ(cart_rom[0x1E0000], 0xFF);
    // BC3 counts pages of 256 bytes, XDE3 is the offset within the chip and XHL3 the source
    // address in RAM.
    EXPECT_EQ(call(bios_flash_write, 0, 2, 0x1E0000, 0x5000), bios_success);
    for (uint32_t k = 0; k < 512; ++k) ASSERT_EQ(cart_rom[0x1E0000 + k], static_cast<uint8_t>(k * 7));
    EXPECT_EQ(cart_rom[0x1E0200], 0xFF) << "only two pages written";

    // Block 31 still holds 0x5A. The source's second byte is 0x07, and 0x5A AND 0x07 gives 0x02,
    // so the page cannot match its source.
    EXPECT_EQ(call(bios_flash_write, 0, 1, 0x1F0000, 0x5000), bios_failure)
        << "a page over data that was not erased cannot take the source's 1 bits";
    // Two pages from 0x1FFF00 would end at 0x200100, which is 256 bytes beyond the chip.
    EXPECT_EQ(call(bios_flash_write, 0, 2, 0x1FFF00, 0x5000), bios_failure) << "past the chip's end";
    EXPECT_EQ(call(bios_flash_write, 1, 1, 0, 0x5000), bios_failure) << "no second chip";
    EXPECT_EQ(call(bios_flash_erase, 0, 35 << 8), bios_failure) << "no block 35";
    EXPECT_FALSE(flash_bios_call(0x05)) << "not a flash call";
}

TEST_F(FlashBiosTest, ProtectAndEraseAllAndSizeCodes) {
    start(0x400000);
    write_flash_size_codes();
    EXPECT_EQ(low_memory[flash_size_code_address], 3);
    EXPECT_EQ(low_memory[flash_size_code_address + 1], 3);
    // Two blocks from block 4 cover 0x40000 to 0x5FFFF, and the bytes checked below sit on both
    // sides of each edge.
    cpu.xde[3] = 2 << 8;   // RD3: two blocks
    cpu.xwa[3] = 1;
    cpu.xbc[3] = 4 << 8 | 2;   // RB3 = block 4, RC3 = 16 Mbit
    ASSERT_TRUE(flash_bios_call(bios_flash_protect));
    EXPECT_EQ(cpu.xwa[3] & 0xFF, bios_success);
    // Erasing everything reports success even though it passes over protected blocks, while
    // erasing one protected block by number, as at the end of this test, reports failure.
    EXPECT_EQ(call(bios_flash_erase_all, 0), bios_success);
    EXPECT_EQ(cart_rom[0x30000], 0xFF);
    EXPECT_EQ(cart_rom[0x40000], 0x5A) << "block 4 protected";
    EXPECT_EQ(cart_rom[0x5FFFF], 0x5A) << "block 5 protected";
    EXPECT_EQ(cart_rom[0x60000], 0xFF);
    EXPECT_EQ(call(bios_flash_erase, 0, 4 << 8), bios_failure);
}

}  // namespace

namespace {

using namespace asm900;

// A program of the full-hardware profile that identifies its chip, erases a
// block, programs a byte by the chip's commands, and writes a RAM page by the
// BIOS call, leaving what it read at 0x4000.
class FlashProgramTest : public FullMachineTest {
protected:
    // The same three writes as guest instructions. Chip 0 appears at 0x200000 in the processor's
    // address space, so 0x205555 reaches offset 0x5555.
    static Bytes command(uint8_t byte) {
        return cat({st_imm8(abs24(0x205555), 0xAA), st_imm8(abs24(0x202AAA), 0x55), st_imm8(abs24(0x205555), byte)});
    }
    // The order matters: 0xF0 ends identification before the erase, and the erase of 0x1FA000 to
    // 0x1FBFFF also clears the page at 0x1FA100 that the BIOS call fills later. The final jump
    // goes back to itself, so the program has no end to run past.
    static Program program() {
        Program p;
        p << command(0x90) << ld(A, abs24(0x200000)) << st(abs16(0x4000), A) << ld(A, abs24(0x200001))
          << st(abs16(0x4001), A) << st_imm8(abs24(0x200000), 0xF0)
          << command(0x80) << st_imm8(abs24(0x205555), 0xAA) << st_imm8(abs24(0x202AAA), 0x55)
          << st_imm8(abs24(0x3FA000), 0x30) << command(0xA0) << st_imm8(abs24(0x3FA000), 0x42)
          << ld(A, abs24(0x3FA000)) << st(abs16(0x4002), A)
          // FLASHWRITE through SWI 1, which takes the call's number in RW3:
          // one page from 0x5000 to offset 0x1FA100 of chip 0.
          << ldf(3) << ld(W, bios_flash_write) << ld(A, 0) << ld(BC, 1) << ld(XDE, 0x1FA100) << ld(XHL, 0x5000) << ldf(0)
          << swi(1) << jr(Cond::T, -2);
        return p;
    }
    // The size and hash are set before load, which starts the cartridge with them. 200 steps are
    // more than the program needs; the surplus is spent in its closing loop.
    void run_program() {
        cartridge_size = 0x200000;
        cartridge_hash = 0xC0FFEE;
        load(program());
        for (uint32_t k = 0; k < 256; ++k) low_memory[0x5000 + k] = static_cast<uint8_t>(0xFF - k);
        step(200);
    }
};

TEST_F(FlashProgramTest, CommandsAndTheBiosWriteReachTheChip) {
    run_program();
    EXPECT_EQ(status(), "");
    EXPECT_EQ(low_memory[0x4000], flash_maker_toshiba);
    EXPECT_EQ(low_memory[0x4001], flash_device_16mbit);
    EXPECT_EQ(low_memory[0x6C58], 3) << "size code of chip 0";
    EXPECT_EQ(low_memory[0x6C59], 0) << "no chip 1";
    EXPECT_EQ(low_memory[0x4002], 0x42);
    // This byte is next to the single programmed one, so it shows the erase without the later
    // writes.
    EXPECT_EQ(cart_rom[0x1FA001], 0xFF) << "the rest of the block erased";
    for (uint32_t k = 0; k < 256; ++k) ASSERT_EQ(cart_rom[0x1FA100 + k], 0xFF - k);
    EXPECT_EQ(cpu.xwa[3] & 0xFF, 0u) << "RA3 = 0: the call succeeded";
}

TEST_F(FlashProgramTest, SavedBlocksComeBackInAFreshStartAndARestartKeepsThem) {
    run_program();
    std::vector<uint8_t> save = encode_flash_save(0x200000, 0xC0FFEE);

    cartridge_hash = 0xBEEF;   // another cartridge in between: its start forgets this one's chips
    load(Program());
    cartridge_hash = 0xC0FFEE;
    load(Program());
    // The image's own byte is back, so the 0x42 found below can only come from the save.
    EXPECT_EQ(cart_rom[0x1FA000], 0x00);
    std::string error;
    ASSERT_TRUE(apply_flash_save(save.data(), save.size(), 0x200000, 0xC0FFEE, error)) << error;
    EXPECT_EQ(cart_rom[0x1FA000], 0x42);
    // The first byte of the page written by the BIOS call: 0xFF - 0.
    EXPECT_EQ(cart_rom[0x1FA100], 0xFF);

    start_cartridge();   // a reset: the chips keep what was written
    EXPECT_EQ(cart_rom[0x1FA000], 0x42);
    // An identical save after the reset shows that the original it is compared with was kept as
    // well as the chips' contents.
    EXPECT_EQ(encode_flash_save(0x200000, 0xC0FFEE), save);
}

TEST_F(FlashProgramTest, SnapshotsCarryTheChipsAndTheirCommandState) {
    run_program();
    // Only the first unlock write is made, so the snapshot must record a chip that is one cycle
    // into a command.
    flash_write(0, flash_unlock_address1, 0xAA);   // a command sequence under way
    std::vector<uint8_t> snapshot = save_state();
    std::vector<uint8_t> chips(cart_rom, cart_rom + 0x200000);

    // These three calls upset the command cycle, the contents of block 33 and the protection, and
    // each is compared after the restore.
    flash_write(0, 0, 0xF0);
    flash_erase_block(0, 33);
    flash_protect(0, 0, 1);
    std::string reason;
    ASSERT_TRUE(load_state(snapshot, reason)) << reason;
    EXPECT_EQ(0, std::memcmp(cart_rom, chips.data(), chips.size()));
    EXPECT_EQ(flash.chips[0].cycle, 1) << "the sequence goes on after the restore";
    EXPECT_EQ(flash.chips[0].protected_blocks, 0u);

    // The profile is switched before load so that the machine starts without flash chips, and a
    // snapshot that contains them must then be refused.
    select_hardware_profile(HardwareProfile::design);
    load(Program());
    EXPECT_FALSE(load_state(snapshot, reason)) << "the default model has no flash chips";
}

TEST_F(FlashProgramTest, TheDefaultModelKeepsTheCartridgeReadOnly) {
    // The same guest program runs here, but its flash commands change nothing and its
    // identification reads return the image's own bytes.
    select_hardware_profile(HardwareProfile::design);
    run_program();
    EXPECT_EQ(cart_rom[0x1FA000], 0x00);
    EXPECT_EQ(low_memory[0x4000], 0x00) << "no identification either";
}

}  // namespace
