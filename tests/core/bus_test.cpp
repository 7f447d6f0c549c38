// The bus: which array each address reaches, the fault texts of unmapped
// accesses, multi-byte accesses that straddle an area's edge, the joypad
// byte, the fetches and the stack.
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "input/input.h"
#include "tests/support/machine.h"

namespace {

// Drives the memory bus and checks its effect on the three arrays, low_memory, cart_rom and
// bios_rom, and on status_text. The table-driven tests fill or clear the arrays, make an access,
// then compare the value, and where it matters the fault text, and look for bytes changed
// elsewhere. Wider accesses, fetches and the stack are checked against the same arrays byte by
// byte. The arrays, cpu, the page table and the slow handlers are globals, so a case sets up what
// it needs itself, and the last test puts handlers and pages back.
enum class Area { low, cart, bios, none };

// Gives null for Area::none, which lets the read test skip the planting of its byte for unmapped
// addresses.
uint8_t* array_of(Area area) {
    switch (area) {
    case Area::low: return low_memory;
    case Area::cart: return cart_rom;
    case Area::bios: return bios_rom;
    default: return nullptr;
    }
}

class BusTest : public MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        // An empty text stands for no fault, so the text of an earlier access must not be left in
        // it.
        status_text[0] = 0;
    }
    // Every byte non-zero, so a read that lands in the wrong place shows.
    static void fill_all(uint8_t v) {
        std::memset(low_memory, v, low_memory_size);
        std::memset(cart_rom, v, cart_rom_size);
        std::memset(bios_rom, v, bios_rom_size);
    }
};

// Copies the three arrays at the moment it is constructed, so it has to be declared after the
// arrays are filled and before the access under test. unchanged then compares them byte for byte.
struct Snapshot {
    std::vector<uint8_t> low{low_memory, low_memory + low_memory_size};
    std::vector<uint8_t> cart{cart_rom, cart_rom + cart_rom_size};
    std::vector<uint8_t> bios{bios_rom, bios_rom + bios_rom_size};
    bool unchanged() const {
        return std::memcmp(low.data(), low_memory, low_memory_size) == 0 &&
               std::memcmp(cart.data(), cart_rom, cart_rom_size) == 0 &&
               std::memcmp(bios.data(), bios_rom, bios_rom_size) == 0;
    }
};

bool all_zero(const uint8_t* p, size_t n) {
    return std::all_of(p, p + n, [](uint8_t b) { return b == 0; });
}

bool all_memory_zero() {
    return all_zero(low_memory, low_memory_size) && all_zero(cart_rom, cart_rom_size) &&
           all_zero(bios_rom, bios_rom_size);
}

struct ReadCase {
    const char* name;
    uint32_t address;
    Area area;        // where the byte should come from
    uint32_t index;   // its index there
};

TEST_F(BusTest, ByteReadsReachTheirArrayOrFault) {
    // The addresses stand on both sides of the areas' edges. The cartridge is split on the bus:
    // image offset 0x1FFFFF is at 0x3FFFFF, and the next, 0x200000, at 0x800000.
    const ReadCase cases[] = {
        {"first low byte", 0x000000, Area::low, 0x000000},
        {"last low byte", 0x03FFFF, Area::low, 0x03FFFF},
        {"first cartridge byte", 0x200000, Area::cart, 0x000000},
        {"end of first half", 0x3FFFFF, Area::cart, 0x1FFFFF},
        {"second half starts at image offset 2 MiB", 0x800000, Area::cart, 0x200000},
        {"last cartridge byte", 0x9FFFFF, Area::cart, 0x3FFFFF},
        {"BIOS entry", 0xFF0000, Area::bios, 0x0000},
        {"last BIOS byte", 0xFFFFFF, Area::bios, 0xFFFF},
        {"top byte of the address ignored (low)", 0x01000123, Area::low, 0x000123},
        {"top byte of the address ignored (cart)", 0xFF200010, Area::cart, 0x000010},
        {"above low memory", 0x040000, Area::none, 0},
        {"below the cartridge", 0x1FFFFF, Area::none, 0},
        {"after the first half", 0x400000, Area::none, 0},
        {"before the second half", 0x7FFFFF, Area::none, 0},
        {"after the second half", 0xA00000, Area::none, 0},
        {"below the BIOS", 0xFEFFFF, Area::none, 0},
    };
    for (const ReadCase& c : cases) {
        // With 0xA5 everywhere and 0x5C in the one expected place, a read of a wrong byte gives
        // 0xA5, and an unmapped read has to give 0, which no array holds.
        fill_all(0xA5);
        status_text[0] = 0;
        if (uint8_t* a = array_of(c.area)) a[c.index] = 0x5C;
        uint8_t v = mem_read8(c.address);
        if (c.area == Area::none) {
            EXPECT_EQ(v, 0) << c.name;
            EXPECT_STREQ(status_text, "FATAL READ MEMORY") << c.name;
        } else {
            EXPECT_EQ(v, 0x5C) << c.name;
            EXPECT_STREQ(status_text, "") << c.name;
        }
    }
}

struct WriteCase {
    const char* name;
    uint32_t address;
    int32_t stored_at;   // low_memory index written, or -1 when refused
};

TEST_F(BusTest, ByteWritesReachOnlyLowMemory) {
    const WriteCase cases[] = {
        {"first low byte", 0x000000, 0x000000},
        {"last low byte", 0x03FFFF, 0x03FFFF},
        {"top byte of the address ignored", 0x7F006000, 0x006000},
        {"above low memory", 0x040000, -1},
        {"cartridge first half", 0x200000, -1},
        {"cartridge second half", 0x800000, -1},
        {"BIOS entry", 0xFF0000, -1},
        {"last BIOS byte", 0xFFFFFF, -1},
    };
    for (const WriteCase& c : cases) {
        fill_all(0xA5);
        status_text[0] = 0;
        Snapshot before;
        mem_write8(c.address, 0x3C);
        if (c.stored_at < 0) {
            EXPECT_TRUE(before.unchanged()) << c.name;
            EXPECT_STREQ(status_text, "FATAL WRITE MEMORY") << c.name;
        } else {
            EXPECT_EQ(low_memory[c.stored_at], 0x3C) << c.name;
            // Puts the filler back, so that the whole of memory can be compared with the snapshot
            // and a second byte written elsewhere shows.
            low_memory[c.stored_at] = 0xA5;
            EXPECT_TRUE(before.unchanged()) << c.name << ": other bytes changed";
            EXPECT_STREQ(status_text, "") << c.name;
        }
    }
}

// Clearing hands the arrays' pages back to the system instead of writing
// zeros: every byte must read 0 afterwards, on every page, and the pages
// must take writes again, through the bus and directly.
TEST_F(BusTest, ClearedMemoryReadsZeroAndTakesWritesAgain) {
    for (int round = 0; round < 2; ++round) {
        fill_all(0xA5);
        clear_memory();
        EXPECT_TRUE(all_memory_zero()) << "round " << round;
        EXPECT_EQ(mem_read8(0x9FFFFF), 0) << "round " << round;
        mem_write8(0x004000, 0x3C);
        EXPECT_EQ(mem_read8(0x004000), 0x3C) << "round " << round;
        // Written directly because the bus refuses writes to the cartridge; the read at 0x9FFFFF,
        // the bus address of this last byte, must see it.
        cart_rom[cart_rom_size - 1] = 0x77;
        EXPECT_EQ(mem_read8(0x9FFFFF), 0x77) << "round " << round;
    }
}

TEST_F(BusTest, FaultTextReplacesThePreviousOne) {
    mem_write8(0x200000, 1);
    mem_read8(0x040000);
    EXPECT_STREQ(status_text, "FATAL READ MEMORY");
    mem_write8(0xFF0000, 1);
    EXPECT_STREQ(status_text, "FATAL WRITE MEMORY");
}

struct MultiReadCase {
    const char* name;
    unsigned width;   // 16 or 32
    uint32_t address;
    // A plain function pointer, so the lambdas in the table capture nothing. It is called after
    // memory has been cleared, and mapped bytes it does not set read 0.
    void (*set_up)();
    uint32_t expected;
    const char* fault;
};

TEST_F(BusTest, MultiByteReadsAreLittleEndianBytesOnTheirOwnAddresses) {
    // An unmapped byte adds 0 and sets the fault text while the others still count: at 0x3FFFF the
    // low byte 0x9A is read and the high one would be at 0x40000, giving 0x009A. Addresses wrap at
    // 24 bits: from 0xFFFFFE the bytes are 44 33 from the BIOS area and 22 11 from address 0,
    // together 0x11223344.
    const MultiReadCase cases[] = {
        {"16-bit inside low memory", 16, 0x1000,
         [] { low_memory[0x1000] = 0x34; low_memory[0x1001] = 0x12; }, 0x1234, ""},
        {"32-bit inside the cartridge", 32, 0x200004,
         [] { cart_rom[4] = 0x78; cart_rom[5] = 0x56; cart_rom[6] = 0x34; cart_rom[7] = 0x12; },
         0x12345678, ""},
        {"16-bit at 0x3FFFF: high byte unmapped", 16, 0x3FFFF,
         [] { low_memory[0x3FFFF] = 0x9A; }, 0x009A, "FATAL READ MEMORY"},
        {"16-bit at 0x1FFFFF: low byte unmapped", 16, 0x1FFFFF,
         [] { cart_rom[0] = 0x77; }, 0x7700, "FATAL READ MEMORY"},
        {"32-bit at 0x3FFFFE: upper half unmapped", 32, 0x3FFFFE,
         [] { cart_rom[0x1FFFFE] = 0x11; cart_rom[0x1FFFFF] = 0x22; }, 0x00002211,
         "FATAL READ MEMORY"},
        {"32-bit at 0xFFFFFE wraps to address 0", 32, 0xFFFFFE,
         [] {
             bios_rom[0xFFFE] = 0x44; bios_rom[0xFFFF] = 0x33;
             low_memory[0] = 0x22; low_memory[1] = 0x11;
         },
         0x11223344, ""},
        {"16-bit at 0xFFFFFF wraps to address 0", 16, 0xFFFFFF,
         [] { bios_rom[0xFFFF] = 0xCD; low_memory[0] = 0xAB; }, 0xABCD, ""},
    };
    for (const MultiReadCase& c : cases) {
        clear_memory();
        status_text[0] = 0;
        c.set_up();
        uint32_t v = c.width == 16 ? mem_read16(c.address) : mem_read32(c.address);
        EXPECT_EQ(v, c.expected) << c.name;
        EXPECT_STREQ(status_text, c.fault) << c.name;
    }
}

struct MultiWriteCase {
    const char* name;
    unsigned width;
    uint32_t address;
    uint32_t value;
    std::vector<std::pair<uint32_t, uint8_t>> stored;   // low_memory bytes expected
    const char* fault;
};

TEST_F(BusTest, MultiByteWritesAreServedBytePerByte) {
    // Each byte is stored or refused by itself, so a fault does not undo the rest. For 0x12345678
    // at 0xFFFFFE the bytes 78 and 56 fall in the BIOS area and are dropped, and 34 and 12 land at
    // 0 and 1.
    const MultiWriteCase cases[] = {
        {"16-bit inside low memory", 16, 0x2000, 0xBEEF, {{0x2000, 0xEF}, {0x2001, 0xBE}}, ""},
        {"32-bit inside low memory", 32, 0x2000, 0x12345678,
         {{0x2000, 0x78}, {0x2001, 0x56}, {0x2002, 0x34}, {0x2003, 0x12}}, ""},
        {"16-bit at 0x3FFFF stores the low byte only", 16, 0x3FFFF, 0xBEEF, {{0x3FFFF, 0xEF}},
         "FATAL WRITE MEMORY"},
        {"32-bit at 0x3FFFE stores the low half only", 32, 0x3FFFE, 0x12345678,
         {{0x3FFFE, 0x78}, {0x3FFFF, 0x56}}, "FATAL WRITE MEMORY"},
        {"16-bit at 0xFFFFFF stores the high byte at 0", 16, 0xFFFFFF, 0xBEEF, {{0x0000, 0xBE}},
         "FATAL WRITE MEMORY"},
        {"32-bit at 0xFFFFFE stores the upper half at 0", 32, 0xFFFFFE, 0x12345678,
         {{0x0000, 0x34}, {0x0001, 0x12}}, "FATAL WRITE MEMORY"},
    };
    for (const MultiWriteCase& c : cases) {
        clear_memory();
        status_text[0] = 0;
        if (c.width == 16) mem_write16(c.address, static_cast<uint16_t>(c.value));
        else mem_write32(c.address, c.value);
        for (auto [a, v] : c.stored) {
            EXPECT_EQ(low_memory[a], v) << c.name << " at " << a;
            // Taking the expected bytes out leaves memory zero unless something was stored
            // elsewhere.
            low_memory[a] = 0;
        }
        EXPECT_TRUE(all_memory_zero()) << c.name << ": a byte landed where it should not";
        EXPECT_STREQ(status_text, c.fault) << c.name;
    }
}

TEST_F(BusTest, JoypadAddressReadsTheJoypadNotTheStoredByte) {
    low_memory[joypad_address] = 0xA7;
    low_memory[joypad_address - 1] = 0x3C;
    uint8_t pad = read_joypad();
    // If the joypad happened to read as the stored 0xA7, the checks below could not tell the two
    // apart.
    ASSERT_NE(pad, 0xA7);
    EXPECT_EQ(mem_read8(0x6F82), pad);
    EXPECT_EQ(mem_read8(0x5A006F82), pad) << "only the low 24 bits select the joypad";
    EXPECT_EQ(mem_read16(0x6F81), 0x3C | (pad << 8)) << "high byte from the joypad";
    EXPECT_EQ(mem_read8(0x6F83), 0) << "the neighbours read as stored";
    mem_write8(0x6F82, 0x55);
    EXPECT_EQ(low_memory[joypad_address], 0x55) << "a write stores like any RAM byte";
    EXPECT_EQ(mem_read8(0x6F82), pad);
}

struct FetchCase {
    const char* name;
    uint32_t pc;
    uint32_t (*fetch)();
    uint32_t expected;
    uint32_t pc_after;
};

TEST_F(BusTest, FetchesReadAfterPcAndLeavePcOnTheLastByte) {
    // PC moves on before a byte is read: from 0x200040 fetch16 takes 0x200041 and 0x200042 and
    // stops there. In the last case the bytes come from 0xFFFFFF and address 0, yet PC itself is
    // not cut to 24 bits and ends at 0x1000000.
    const FetchCase cases[] = {
        {"fetch8", 0x200040, [] { return uint32_t(fetch8()); }, 0x11, 0x200041},
        {"fetch16", 0x200040, [] { return uint32_t(fetch16()); }, 0x2211, 0x200042},
        {"fetch24", 0x200040, fetch24, 0x332211, 0x200043},
        {"fetch32", 0x200040, fetch32, 0x44332211, 0x200044},
        {"fetch16 across 0xFFFFFF", 0xFFFFFE, [] { return uint32_t(fetch16()); }, 0xABCD,
         0x1000000},
    };
    for (const FetchCase& c : cases) {
        clear_memory();
        cart_rom[0x40] = 0xEE;   // the byte at PC itself is never read
        cart_rom[0x41] = 0x11;
        cart_rom[0x42] = 0x22;
        cart_rom[0x43] = 0x33;
        cart_rom[0x44] = 0x44;
        cart_rom[0x45] = 0x55;
        bios_rom[0xFFFF] = 0xCD;
        low_memory[0] = 0xAB;
        cpu.pc = c.pc;
        EXPECT_EQ(c.fetch(), c.expected) << c.name;
        EXPECT_EQ(cpu.pc, c.pc_after) << c.name;
    }
}

struct StackCase {
    const char* name;
    uint32_t xsp;
    unsigned size;
    uint32_t value;
    uint32_t xsp_after_push;
    std::vector<std::pair<uint32_t, uint8_t>> stored;
    uint32_t popped;   // what the pop of the same size then returns
};

TEST_F(BusTest, PushLowersXspThenWritesAndPopReadsThenRaises) {
    // The value lies low byte first from the new XSP upwards: push16 at 0x6C00 puts 0x34 at 0x6BFE
    // and 0x12 at 0x6BFF. In the last case the dropped low byte reads back as 0 from the cleared
    // BIOS area, so 0x1234 is popped as 0x1200.
    const StackCase cases[] = {
        {"push8", 0x6C00, 1, 0xAB, 0x6BFF, {{0x6BFF, 0xAB}}, 0xAB},
        {"push16", 0x6C00, 2, 0x1234, 0x6BFE, {{0x6BFE, 0x34}, {0x6BFF, 0x12}}, 0x1234},
        {"push32", 0x6C00, 4, 0x89ABCDEF, 0x6BFC,
         {{0x6BFC, 0xEF}, {0x6BFD, 0xCD}, {0x6BFE, 0xAB}, {0x6BFF, 0x89}}, 0x89ABCDEF},
        // Nothing checks XSP: the push wraps below 0 and its low byte lands
        // in the BIOS area, where it is dropped.
        {"push16 below address 0", 0x0001, 2, 0x1234, 0xFFFFFFFF, {{0x0000, 0x12}}, 0x1200},
    };
    for (const StackCase& c : cases) {
        clear_memory();
        cpu.xsp = c.xsp;
        if (c.size == 1) push8(static_cast<uint8_t>(c.value));
        else if (c.size == 2) push16(static_cast<uint16_t>(c.value));
        else push32(c.value);
        EXPECT_EQ(cpu.xsp, c.xsp_after_push) << c.name;
        for (auto [a, v] : c.stored) EXPECT_EQ(low_memory[a], v) << c.name << " at " << a;
        uint32_t popped = c.size == 1 ? pop8() : c.size == 2 ? pop16() : pop32();
        EXPECT_EQ(popped, c.popped) << c.name;
        EXPECT_EQ(cpu.xsp, c.xsp) << c.name;
    }
}

TEST_F(BusTest, StackIsLastInFirstOut) {
    // The three widths take 2 + 4 + 1 = 7 bytes, down to 0x6BF9; the pops must use the same widths
    // in reverse, or they would cut through the values.
    cpu.xsp = 0x6C00;
    push16(0x1234);
    push32(0xCAFEF00D);
    push8(0x5A);
    EXPECT_EQ(pop8(), 0x5A);
    EXPECT_EQ(pop32(), 0xCAFEF00Du);
    EXPECT_EQ(pop16(), 0x1234);
    EXPECT_EQ(cpu.xsp, 0x6C00u);
}

// Slow handlers that count the accesses sent to them and hand them on.
unsigned slow_reads, slow_writes;
// Passing the access on keeps the result unchanged, so the test counts slow accesses without
// altering what is stored or read.
uint8_t counting_read_slow(uint32_t address) {
    ++slow_reads;
    return design_read_slow(address);
}
void counting_write_slow(uint32_t address, uint8_t value) {
    ++slow_writes;
    design_write_slow(address, value);
}

// A push and pop take the page of their slot when it is plain for reads and
// writes alike, and the next ones in it go through it with no look-up; once
// an entry of that page is cleared (as a profile that routes the page
// elsewhere does, forgetting the cached pages after it) they reach the slow
// handler again. Pages plain one way only, the I/O page (written slowly)
// and the joypad page (read slowly), are never taken.
TEST_F(BusTest, StackPageFollowsTheTable) {
    struct Case {
        const char* name;
        uint32_t xsp;
        std::function<void()> change;   // after a first push and pop
        unsigned reads, writes;         // slow ones of the push and pop after it
    };
    // Clearing a table entry alone is not enough: a push or pop may still go through the page it
    // cached, so the cached pages are forgotten in the same step.
    auto clear_read = [](uint32_t a) { return [a] { bus_pages.read[a >> bus_page_shift] = nullptr; forget_cached_pages(); }; };
    auto clear_write = [](uint32_t a) { return [a] { bus_pages.write[a >> bus_page_shift] = nullptr; forget_cached_pages(); }; };
    // A 32-bit access handled slowly counts 4, one for each byte. At 0x6C00 the slot begins at
    // 0x6BFC, hence the address whose page entry is cleared.
    const Case cases[] = {
        {"a page of low memory", 0x6C00, {}, 0, 0},
        {"its write entry cleared", 0x6C00, clear_write(0x6BFC), 0, 4},
        {"its read entry cleared", 0x6C00, clear_read(0x6BFC), 4, 0},
        {"moved to another page", 0x6C00, [] { cpu.xsp = 0x6004; }, 0, 0},
        {"the I/O page", 0x0080, {}, 0, 4},
        {"the joypad page", 0x6F40, {}, 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clear_memory();
        cpu.xsp = c.xsp;
        push32(0x11223344);
        EXPECT_EQ(pop32(), 0x11223344u);
        if (c.change) c.change();
        // The first push and pop are done by now, so the counters cover the second pair alone.
        slow_reads = slow_writes = 0;
        bus_read_slow = counting_read_slow;
        bus_write_slow = counting_write_slow;
        // Read after the change, since one case moves XSP.
        uint32_t xsp = cpu.xsp;
        push32(0xCAFEF00D);
        uint32_t stored;
        // Read straight from the array, so that the look does not count as a slow read; the
        // comparison expects a host that stores the low byte first.
        std::memcpy(&stored, low_memory + xsp - 4, 4);
        uint32_t popped = pop32();
        // The handlers and the page table outlive the test, so they are put back before the
        // expectations; build_bus_pages fills in the entries a case cleared.
        bus_read_slow = design_read_slow;
        bus_write_slow = design_write_slow;
        build_bus_pages();
        EXPECT_EQ(stored, 0xCAFEF00Du);
        EXPECT_EQ(popped, 0xCAFEF00Du);
        EXPECT_EQ(cpu.xsp, xsp);
        EXPECT_EQ(slow_reads, c.reads);
        EXPECT_EQ(slow_writes, c.writes);
    }
}

}  // namespace
