// The three memory arrays and the bus's page table with the design
// profile's handlers of the pages that are not plain memory.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/machine.h"
#include "input/input.h"
#include "timing/timing.h"
#include "video/video.h"

uint8_t low_memory_bytes[low_memory_size];
uint8_t* low_memory = nullptr;
uint8_t* cart_rom = nullptr;
uint8_t* bios_rom = nullptr;
char status_text[status_text_size];
bool status_text_written = false;

void write_status_text(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::vsnprintf(status_text, status_text_size, format, args);
    va_end(args);
    status_text_written = true;
    look_at_instruction_end();
}

// The cartridge and BIOS arrays are anonymous mappings of the system's
// zero-filled pages, and clear_memory hands their pages back rather than
// writing zeros: a page is then only backed by memory once something writes
// it. A cartridge image fills a few of the 1,024 pages of the cartridge
// space, and the rest never cost the process a page fault or resident
// memory. Each mapping lies between two pages that cannot be accessed, so
// that a read or write past either end of an array faults at once instead
// of reaching other data (the address sanitizer checks the bounds of heap
// blocks, not of mappings).
static size_t guard_size() { return static_cast<size_t>(sysconf(_SC_PAGESIZE)); }

static uint8_t* map_zero_pages(size_t size) {
    size_t guard = guard_size();
    void* p = mmap(nullptr, size + 2 * guard, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    uint8_t* pages = static_cast<uint8_t*>(p) + guard;
    if (mprotect(pages, size, PROT_READ | PROT_WRITE) != 0) {
        munmap(p, size + 2 * guard);
        return nullptr;
    }
    return pages;
}

// A private anonymous page that is handed back reads as zeros at its next
// touch; where the system refuses, the zeros are written.
static void zero_pages(uint8_t* pages, size_t size) {
    if (pages && madvise(pages, size, MADV_DONTNEED) != 0) std::memset(pages, 0, size);
}

static void unmap_pages(uint8_t*& pages, size_t size) {
    if (pages) munmap(pages - guard_size(), size + 2 * guard_size());
    pages = nullptr;
}

bool allocate_memory() {
    free_memory();
    low_memory = low_memory_bytes;
    cart_rom = map_zero_pages(cart_rom_size);
    bios_rom = map_zero_pages(bios_rom_size);
    build_bus_pages();
    return low_memory && cart_rom && bios_rom;
}

void clear_memory() {
    std::memset(low_memory, 0, low_memory_size);
    zero_pages(cart_rom, cart_rom_size);
    zero_pages(bios_rom, bios_rom_size);
}

void free_memory() {
    low_memory = nullptr;
    unmap_pages(cart_rom, cart_rom_size);
    unmap_pages(bios_rom, bios_rom_size);
    build_bus_pages();
}

static void report_fault(const char* text) { write_status_text("%s", text); }

BusPages bus_pages;
BusCounts bus_counts;
uint8_t (*bus_read_slow)(uint32_t address) = design_read_slow;
void (*bus_write_slow)(uint32_t address, uint8_t value) = design_write_slow;

// The read entries of the pages from `first` to `last` (addresses, whole
// pages) point at the consecutive pages of `bytes`, or are null without the
// array.
static void map_read_pages(uint32_t first, uint32_t last, const uint8_t* bytes) {
    for (uint32_t page = first >> bus_page_shift; page <= last >> bus_page_shift; ++page)
        bus_pages.read[page] = bytes ? bytes + ((page << bus_page_shift) - first) : nullptr;
}

// Reads of low memory, both cartridge halves and the BIOS are plain, except
// the page of the joypad byte, which is read afresh on every access, and
// the clocked pages, whose reads are counted; writes
// are plain in low memory only, except the maps and tiles, whose writes the
// line cache has to know of, the clocked pages, where a store of the
// value a byte holds is still a change for the idle-loop watch (the clock
// changes the byte, and the store sets it again), and the I/O page, which
// holds the byte the frame loop clears after the instruction that wrote it
// (programs write the page a few times a frame). Without the arrays every
// page is null.
//
// Only the entries of those four areas are ever set (a full-hardware
// routing only clears some of them), so the rest keep the nulls they start
// with and are not written: the table's pages for the unmapped areas, most
// of its 1 MiB, are never touched and cost no memory.
void build_bus_pages() {
    for (uint32_t page = 0; page < low_memory_size >> bus_page_shift; ++page) {
        uint32_t a = page << bus_page_shift;
        const uint8_t* read = nullptr;
        uint8_t* write = nullptr;
        if (low_memory) {
            if ((a < video_memory_start || a >= video_memory_end) && !in_clocked_page(a) && page != io_page)
                write = low_memory + a;
            if (page != joypad_address >> bus_page_shift && !in_clocked_page(a)) read = low_memory + a;
        }
        bus_pages.read[page] = read;
        bus_pages.write[page] = write;
    }
    map_read_pages(cart_low_start, cart_low_end, cart_rom);
    map_read_pages(cart_high_start, cart_high_end, cart_rom ? cart_rom + cart_half_size : nullptr);
    map_read_pages(bios_start, address_mask, bios_rom);
    forget_cached_pages();
}

CodePage code_page = {no_code_page, nullptr};
StackPage stack_page = {no_code_page, nullptr};

void forget_cached_pages() {
    code_page = {no_code_page, nullptr};
    stack_page = {no_code_page, nullptr};
}

// A code byte outside the page taken: takes its page when it is plain (and
// the address has no bits above the bus's 24), then reads as every read does.
uint8_t read_code_byte_elsewhere(uint32_t address) {
    if (address <= address_mask) [[likely]] {
        const uint8_t* page = bus_pages.read[address >> bus_page_shift];
        if (page) [[likely]] {
            code_page = {uint64_t{address} & ~uint64_t{bus_page_size - 1}, page};
            return page[address & (bus_page_size - 1)];
        }
    }
    return mem_read8(address);
}

void take_stack_page(uint32_t address) {
    uint32_t a = address & address_mask;
    uint8_t* page = bus_pages.write[a >> bus_page_shift];
    if (page && page == bus_pages.read[a >> bus_page_shift] && a == address)
        stack_page = {a & ~(bus_page_size - 1), page};
}

uint8_t mem_read8_elsewhere(uint32_t address) { return bus_read_slow(address & address_mask); }

void mem_write8_elsewhere(uint32_t address, uint8_t value) {
    ++bus_counts.changes;
    bus_write_slow(address & address_mask, value);
}

uint16_t mem_read16_bytes(uint32_t address) {
    uint16_t lo = mem_read8(address);
    uint16_t hi = mem_read8(address + 1);
    return static_cast<uint16_t>(lo | (hi << 8));
}

uint32_t mem_read24_bytes(uint32_t address) {
    uint32_t v = mem_read8(address);
    v |= uint32_t(mem_read8(address + 1)) << 8;
    return v | uint32_t(mem_read8(address + 2)) << 16;
}

uint32_t mem_read32_bytes(uint32_t address) {
    uint32_t v = 0;
    for (uint32_t i = 0; i < 4; ++i) v |= uint32_t(mem_read8(address + i)) << (8 * i);
    return v;
}

void mem_write16_bytes(uint32_t address, uint16_t value) {
    mem_write8(address, static_cast<uint8_t>(value));
    mem_write8(address + 1, static_cast<uint8_t>(value >> 8));
}

void mem_write32_bytes(uint32_t address, uint32_t value) {
    for (uint32_t i = 0; i < 4; ++i) mem_write8(address + i, static_cast<uint8_t>(value >> (8 * i)));
}

uint8_t design_read_slow(uint32_t a) {
    if (a == joypad_address) {
        ++bus_counts.volatile_reads;
        return read_joypad();
    }
    if (a < low_memory_size) {
        if (in_clocked_page(a)) ++bus_counts.clocked_reads;
        return low_memory[a];
    }
    ++bus_counts.volatile_reads;
    report_fault("FATAL READ MEMORY");
    return 0;
}

void design_write_slow(uint32_t a, uint8_t value) {
    if (a < low_memory_size) {
        // The frame loop acts on the raster line, and clears the 0x00BC
        // byte, at instruction ends.
        if (a == raster_register || a == cleared_io_byte) look_at_instruction_end();
        // A store into the I/O page of the value a byte holds changes
        // nothing, as in a plain page: the count the bus made of it is taken
        // back.
        if (a >> bus_page_shift == io_page && low_memory[a] == value) --bus_counts.changes;
        if (a >= video_memory_start && a < video_memory_end && low_memory[a] != value) note_video_memory_write();
        low_memory[a] = value;
        return;
    }
    report_fault("FATAL WRITE MEMORY");
}
