// The word and long accesses of the executors with their slow paths as
// calls. A slow path (one byte access after another, each a possible
// call) holds values across calls; inlined into a group's switch it would
// make the executor save registers at its entry, for every row. Each access
// here tests for the plain page as the bus does, runs the bus's own access
// inline when it is one, and otherwise calls the same access out of line,
// where it saves what it needs itself.
#pragma once

#include <cstdint>

#include "core/machine.h"

[[gnu::noinline, gnu::cold]] inline uint16_t fetch16_out_of_line() { return fetch16(); }
[[gnu::noinline, gnu::cold]] inline uint32_t fetch24_out_of_line() { return fetch24(); }
[[gnu::noinline, gnu::cold]] inline uint32_t fetch32_out_of_line() { return fetch32(); }
[[gnu::noinline, gnu::cold]] inline void push16_out_of_line(uint16_t v) { push16(v); }
[[gnu::noinline, gnu::cold]] inline void push32_out_of_line(uint32_t v) { push32(v); }
[[gnu::noinline, gnu::cold]] inline uint16_t pop16_out_of_line() { return pop16(); }
[[gnu::noinline, gnu::cold]] inline uint32_t pop32_out_of_line() { return pop32(); }
[[gnu::noinline, gnu::cold]] inline uint16_t read16_out_of_line(uint32_t a) { return mem_read16(a); }
[[gnu::noinline, gnu::cold]] inline uint32_t read32_out_of_line(uint32_t a) { return mem_read32(a); }
[[gnu::noinline, gnu::cold]] inline void write16_out_of_line(uint32_t a, uint16_t v) { mem_write16(a, v); }
[[gnu::noinline, gnu::cold]] inline void write32_out_of_line(uint32_t a, uint32_t v) { mem_write32(a, v); }

inline uint16_t read_word(uint32_t address) {
    if (whole_page(bus_pages.read, address, 2)) [[likely]] return mem_read16(address);
    return read16_out_of_line(address);
}

inline uint32_t read_long(uint32_t address) {
    if (whole_page(bus_pages.read, address, 4)) [[likely]] return mem_read32(address);
    return read32_out_of_line(address);
}

inline void write_word(uint32_t address, uint16_t v) {
    if (whole_page(bus_pages.write, address, 2)) [[likely]] return mem_write16(address, v);
    write16_out_of_line(address, v);
}

inline void write_long(uint32_t address, uint32_t v) {
    if (whole_page(bus_pages.write, address, 4)) [[likely]] return mem_write32(address, v);
    write32_out_of_line(address, v);
}

inline uint16_t fetch_word() {
    if (whole_page(bus_pages.read, cpu.pc + 1, 2)) [[likely]] return fetch16();
    return fetch16_out_of_line();
}

inline uint32_t fetch_address() {
    if (whole_page(bus_pages.read, cpu.pc + 1, 4)) [[likely]] return fetch24();
    return fetch24_out_of_line();
}

inline uint32_t fetch_long() {
    if (whole_page(bus_pages.read, cpu.pc + 1, 4)) [[likely]] return fetch32();
    return fetch32_out_of_line();
}

inline void push_word(uint16_t v) {
    if (whole_page(bus_pages.write, cpu.xsp - 2, 2)) [[likely]] return push16(v);
    push16_out_of_line(v);
}

inline void push_long(uint32_t v) {
    if (whole_page(bus_pages.write, cpu.xsp - 4, 4)) [[likely]] return push32(v);
    push32_out_of_line(v);
}

inline uint16_t pop_word() {
    if (whole_page(bus_pages.read, cpu.xsp, 2)) [[likely]] return pop16();
    return pop16_out_of_line();
}

inline uint32_t pop_long() {
    if (whole_page(bus_pages.read, cpu.xsp, 4)) [[likely]] return pop32();
    return pop32_out_of_line();
}
