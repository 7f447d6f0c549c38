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
constexpr uint32_t io_page = 0;   // the I/O registers 0x0000-0x00FF, by the bus's pages

// Low memory is one array at a fixed address, which the frame loop reaches
// with no load of a pointer; low_memory points at it while the memory is
// allocated and is null otherwise, as the other two are.
extern uint8_t low_memory_bytes[low_memory_size];
extern uint8_t* low_memory;
extern uint8_t* cart_rom;
extern uint8_t* bios_rom;

// Last bus fault or not-emulated report of the current instruction; empty
// after an instruction that wrote none. An instruction run on its own
// (execute_instruction, or in the watched pass of the frame loop) empties
// it at its start. The plain pass, which stops for nobody between two
// instructions, empties it instead at the first instruction end after a
// write that has no write of its own; every write goes through
// write_status_text, which sets status_text_written and has the frame loop
// look at the end of the instruction (timing/timing.h).
constexpr size_t status_text_size = 256;
extern char status_text[status_text_size];
extern bool status_text_written;
[[gnu::format(printf, 1, 2)]] void write_status_text(const char* format, ...);

bool allocate_memory();
void clear_memory();
void free_memory();

// The bus looks every address up in a table of 256-byte pages. A page that
// is plain memory for reads (or writes) points at its first host byte; a
// null entry sends the access to bus_read_slow (bus_write_slow), which
// handles the joypad byte, the unmapped areas with their fault texts, and
// whatever a profile routes there. build_bus_pages derives the table from
// the three arrays; it runs after every allocation and holds no state of
// its own. A profile that wants other routing clears the entries of its
// pages after it, forgets the code page (below) and installs its own slow
// handlers, so that the plain pages keep their one-look-up path.
constexpr unsigned bus_page_shift = 8;
constexpr uint32_t bus_page_size = 1u << bus_page_shift;
constexpr uint32_t bus_page_count = (address_mask + 1) >> bus_page_shift;

struct BusPages {
    const uint8_t* read[bus_page_count];
    uint8_t* write[bus_page_count];
};

extern BusPages bus_pages;
extern uint8_t (*bus_read_slow)(uint32_t address);
extern void (*bus_write_slow)(uint32_t address, uint8_t value);

void build_bus_pages();

// The pages of the bytes that the scanline clock changes at every line: the
// raster and video status registers at 0x80xx and the two sound counters at
// 0x70xx. Their reads are sent to the slow handler, which counts them, so
// that the frame loop can tell a loop that reads none of them.
constexpr uint32_t clocked_page_a = 0x7000 >> bus_page_shift;
constexpr uint32_t clocked_page_b = 0x8000 >> bus_page_shift;
constexpr bool in_clocked_page(uint32_t address) {
    return address >> bus_page_shift == clocked_page_a || address >> bus_page_shift == clocked_page_b;
}

// Running counts of what the bus was asked to do that a repeated stretch of
// program could notice or cause: every write that may have changed memory
// (a plain write of the value the byte already holds changes nothing; a
// slow one always counts), every read of a clocked page, and every read
// whose value may change from one access to the next whatever the program
// does (the joypad byte, and the unmapped areas with their fault texts).
// The frame loop compares them across a loop's iteration to know that the
// iteration changed nothing.
struct BusCounts {
    uint32_t changes;
    uint32_t clocked_reads;
    uint32_t volatile_reads;
};
extern BusCounts bus_counts;

// The design profile's handlers of the null pages.
uint8_t design_read_slow(uint32_t address);
void design_write_slow(uint32_t address, uint8_t value);

// Every access is a sequence of byte accesses, each masked to 24 bits on its
// own; the wider ones take one step where all their bytes lie in one plain
// page, which gives the same bytes in the same order.
//
// A byte access of a null page goes to the slow handler out of line
// (core/memory.cpp), which masks the address and counts the write there:
// the way through a plain page then needs neither the masked address nor
// the count beyond its own test.
[[gnu::cold]] uint8_t mem_read8_elsewhere(uint32_t address);
[[gnu::cold]] void mem_write8_elsewhere(uint32_t address, uint8_t value);

inline uint8_t mem_read8(uint32_t address) {
    const uint8_t* page = bus_pages.read[(address & address_mask) >> bus_page_shift];
    if (page) [[likely]] return page[address & (bus_page_size - 1)];
    return mem_read8_elsewhere(address);
}

// The write through a plain page, the way of mem_write8 that makes no
// call: false, having written nothing, when the page is null.
inline bool plain_write8(uint32_t address, uint8_t value) {
    uint8_t* page = bus_pages.write[(address & address_mask) >> bus_page_shift];
    if (!page) [[unlikely]] return false;
    uint8_t& byte = page[address & (bus_page_size - 1)];
    bus_counts.changes += byte != value;
    byte = value;
    return true;
}

inline void mem_write8(uint32_t address, uint8_t value) {
    if (!plain_write8(address, value)) [[unlikely]] mem_write8_elsewhere(address, value);
}

// The plain read page of the last instruction byte read through it, for
// the next: most instructions start in the page of the one before, and a
// byte read through it needs no look-up in the table that hangs on PC, so
// that the jump on a first (or operation) byte waits for that byte alone.
// Every change of the table forgets it (forget_cached_pages, run by
// build_bus_pages and by whatever clears entries after it), so a page the
// table no longer names (a profile's routing, a new allocation) is never
// read through it, and the byte read is the one mem_read8 reads.
struct CodePage {
    uint64_t base;          // address of the page's first byte
    const uint8_t* bytes;   // its entry in bus_pages.read
};
// The base of no page: no 32-bit address lies in the 256 bytes above it.
constexpr uint64_t no_code_page = uint64_t{1} << 32;
extern CodePage code_page;

// The same for the stack: the page, plain for reads and writes alike, of
// the last stack slot a push or pop found outside it, for the next. A push
// or pop whose slot lies in it whole is one load or store with no look-up
// in the table, which is forgotten with the code page.
struct StackPage {
    uint64_t base;    // address of the page's first byte
    uint8_t* bytes;   // its entry in bus_pages.write, the same as in bus_pages.read
};
extern StackPage stack_page;

void forget_cached_pages();
uint8_t read_code_byte_elsewhere(uint32_t address);
// Takes the page of the slot at `address` as the stack page when it is
// plain for reads and writes (and the address has no bits above the bus's
// 24); leaves the stack page as it is otherwise.
void take_stack_page(uint32_t address);

inline uint8_t read_code_byte(uint32_t address) {
    uint64_t offset = uint64_t{address} - code_page.base;
    if (offset < bus_page_size) [[likely]] return code_page.bytes[offset];
    return read_code_byte_elsewhere(address);
}

// The page of an access of `size` bytes at `address` when it is plain and
// the access stays inside it, else null.
template <class Page>
inline Page* whole_page(Page* const* table, uint32_t address, uint32_t size) {
    uint32_t a = address & address_mask;
    if ((a & (bus_page_size - 1)) > bus_page_size - size) return nullptr;
    return table[a >> bus_page_shift];
}

// The wider accesses that are not one step in a plain page, as their byte
// accesses (core/memory.cpp). Out of line, so that the callers' fast paths
// keep their registers for themselves.
[[gnu::cold]] uint16_t mem_read16_bytes(uint32_t address);
[[gnu::cold]] uint32_t mem_read32_bytes(uint32_t address);
[[gnu::cold]] void mem_write16_bytes(uint32_t address, uint16_t value);
[[gnu::cold]] void mem_write32_bytes(uint32_t address, uint32_t value);

// The reads through a plain page, the ways of mem_read8, mem_read16 and
// mem_read32 that make no call: false, having read nothing, otherwise. A
// byte needs no test of the page's end.
template <class T>
inline bool plain_read(uint32_t address, T& value) {
    const uint8_t* page;
    if constexpr (sizeof(T) == 1) page = bus_pages.read[(address & address_mask) >> bus_page_shift];
    else page = whole_page(bus_pages.read, address, sizeof(T));
    if (!page) [[unlikely]] return false;
    std::memcpy(&value, page + (address & (bus_page_size - 1)), sizeof(T));
    return true;
}

inline uint16_t mem_read16(uint32_t address) {
    uint16_t v;
    if (plain_read(address, v)) [[likely]] return v;
    return mem_read16_bytes(address);
}

inline uint32_t mem_read32(uint32_t address) {
    uint32_t v;
    if (plain_read(address, v)) [[likely]] return v;
    return mem_read32_bytes(address);
}

// The one-step writes inside one plain page, the ways of mem_write16 and
// mem_write32 that make no call: false, having written nothing, otherwise.
template <class T>
inline bool plain_write(uint32_t address, T value) {
    uint8_t* page = whole_page(bus_pages.write, address, sizeof(T));
    if (!page) [[unlikely]] return false;
    uint8_t* bytes = page + (address & (bus_page_size - 1));
    T old;
    std::memcpy(&old, bytes, sizeof(T));
    bus_counts.changes += old != value;
    std::memcpy(bytes, &value, sizeof(T));
    return true;
}

inline void mem_write16(uint32_t address, uint16_t value) {
    if (!plain_write(address, value)) [[unlikely]] mem_write16_bytes(address, value);
}

inline void mem_write32(uint32_t address, uint32_t value) {
    if (!plain_write(address, value)) [[unlikely]] mem_write32_bytes(address, value);
}

// The ways of the reads and writes of T (uint8_t, uint16_t, uint32_t) that
// are not through a plain page: the slow handler or the byte accesses.
template <class T>
T read_elsewhere(uint32_t address) {
    if constexpr (sizeof(T) == 1) return mem_read8_elsewhere(address);
    else if constexpr (sizeof(T) == 2) return mem_read16_bytes(address);
    else return mem_read32_bytes(address);
}

template <class T>
void write_elsewhere(uint32_t address, T value) {
    if constexpr (sizeof(T) == 1) mem_write8_elsewhere(address, value);
    else if constexpr (sizeof(T) == 2) mem_write16_bytes(address, value);
    else mem_write32_bytes(address, value);
}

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

// Fetches read the bytes after PC and leave PC on the last byte read.
inline uint8_t fetch8() {
    cpu.pc += 1;
    return read_code_byte(cpu.pc);
}

// The wider fetches read through the code page too when all their bytes
// lie in it, and else as the bytes their reads are made of (the same bytes
// a plain read takes at once).
[[gnu::cold]] uint32_t mem_read24_bytes(uint32_t address);

// The offset of `address` in the code page: the `size` bytes from it all
// lie in the page when it is at most bus_page_size - size (never for no
// page, whose base no 32-bit address reaches).
inline uint64_t code_page_offset(uint32_t address) { return uint64_t{address} - code_page.base; }

// The 16, 24 and 32 bits of code at `address`.
inline uint16_t read_code16(uint32_t address) {
    uint16_t v;
    uint64_t offset = code_page_offset(address);
    if (offset <= bus_page_size - 2) [[likely]] std::memcpy(&v, code_page.bytes + offset, 2);
    else v = mem_read16_bytes(address);
    return v;
}

// Three bytes, low first: a 32-bit read where the fourth byte is in the
// code page as well (it is read but not used, and a plain read has no effect).
inline uint32_t read_code24(uint32_t address) {
    uint32_t v;
    uint64_t offset = code_page_offset(address);
    if (offset <= bus_page_size - 4) [[likely]] {
        std::memcpy(&v, code_page.bytes + offset, 4);
        v &= 0xFFFFFF;
    } else {
        v = mem_read24_bytes(address);
    }
    return v;
}

inline uint32_t read_code32(uint32_t address) {
    uint32_t v;
    uint64_t offset = code_page_offset(address);
    if (offset <= bus_page_size - 4) [[likely]] std::memcpy(&v, code_page.bytes + offset, 4);
    else v = mem_read32_bytes(address);
    return v;
}

inline uint16_t fetch16() {
    uint16_t v = read_code16(cpu.pc + 1);
    cpu.pc += 2;
    return v;
}

inline uint32_t fetch24() {
    uint32_t v = read_code24(cpu.pc + 1);
    cpu.pc += 3;
    return v;
}

inline uint32_t fetch32() {
    uint32_t v = read_code32(cpu.pc + 1);
    cpu.pc += 4;
    return v;
}

// A stack slot of T (uint8_t, uint16_t, uint32_t) through the stack page:
// false, having done nothing, when the slot does not lie in it whole. A
// write counts a change as plain_write does.
template <class T>
inline bool read_stack_page(uint32_t address, T& value) {
    uint64_t offset = uint64_t{address} - stack_page.base;
    if (offset > bus_page_size - sizeof(T)) [[unlikely]] return false;
    std::memcpy(&value, stack_page.bytes + offset, sizeof(T));
    return true;
}

template <class T>
inline bool write_stack_page(uint32_t address, T value) {
    uint64_t offset = uint64_t{address} - stack_page.base;
    if (offset > bus_page_size - sizeof(T)) [[unlikely]] return false;
    uint8_t* bytes = stack_page.bytes + offset;
    T old;
    std::memcpy(&old, bytes, sizeof(T));
    bus_counts.changes += old != value;
    std::memcpy(bytes, &value, sizeof(T));
    return true;
}

// A slot outside the stack page (or across its end): its page taken when
// it can be the stack page, then the access every access makes.
template <class T>
[[gnu::noinline, gnu::cold]] T read_stack_elsewhere(uint32_t address) {
    take_stack_page(address);
    T value;
    if (plain_read(address, value)) return value;
    return read_elsewhere<T>(address);
}

template <class T>
[[gnu::noinline, gnu::cold]] void write_stack_elsewhere(uint32_t address, T value) {
    take_stack_page(address);
    if (!plain_write(address, value)) write_elsewhere(address, value);
}

template <class T>
inline void push(T value) {
    cpu.xsp -= sizeof(T);
    if (!write_stack_page(cpu.xsp, value)) [[unlikely]] write_stack_elsewhere(cpu.xsp, value);
}

template <class T>
inline T pop() {
    T value;
    if (!read_stack_page(cpu.xsp, value)) [[unlikely]] value = read_stack_elsewhere<T>(cpu.xsp);
    cpu.xsp += sizeof(T);
    return value;
}

inline void push8(uint8_t value) { push(value); }
inline void push16(uint16_t value) { push(value); }
inline void push32(uint32_t value) { push(value); }
inline uint8_t pop8() { return pop<uint8_t>(); }
inline uint16_t pop16() { return pop<uint16_t>(); }
inline uint32_t pop32() { return pop<uint32_t>(); }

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

// The low half of a 32-bit register, read and written as its two bytes
// alone: a 32-bit read of bytes that a 16-bit store has just written waits
// until that store has left for the cache, as the processor cannot forward
// a narrower store to a wider load.
inline uint16_t low_half(const uint32_t& reg) { return load16(reinterpret_cast<const uint8_t*>(&reg)); }
inline void set_low_half(uint32_t& reg, uint16_t v) { store16(reinterpret_cast<uint8_t*>(&reg), v); }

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
