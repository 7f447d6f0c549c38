/*
 * Takes over the bus accesses that have no direct page and gives them to I/O register handlers, a
 * cartridge handler or plain memory. Registration fills the handler tables; route_bus_pages then
 * empties the page entries that must not be read or written directly and installs the two slow
 * functions here. These try a handler first and pass what they do not own to the default model's
 * slow functions.
 */
#include "hardware/io.h"

#include "core/machine.h"

namespace {

// The video registers that only the clock writes: the raster position and
// the status byte with the blank flag.
constexpr uint32_t raster_h_register = 0x8008;
constexpr uint32_t raster_v_register = 0x8009;
constexpr uint32_t video_status_register = 0x8010;

BusReader io_readers[io_page_size];
BusWriter io_writers[io_page_size];
BusReader cartridge_reader;
BusWriter cartridge_writer;

bool in_cartridge(uint32_t a) {
    return (a >= cart_low_start && a <= cart_low_end) || (a >= cart_high_start && a <= cart_high_end);
}

}  // namespace

// The modulo keeps the index inside the table: 0x16F lands on entry 0x6F.
void register_io_read(uint32_t address, BusReader reader) { io_readers[address % io_page_size] = reader; }
void register_io_write(uint32_t address, BusWriter writer) { io_writers[address % io_page_size] = writer; }
void register_cartridge_read(BusReader reader) {
    cartridge_reader = reader;
    // Whether a reader exists decides if the windows keep their direct read pages, so the pages
    // are rebuilt at once. A writer needs no rebuild, as window writes already come the slow way.
    route_bus_pages();
}
void register_cartridge_write(BusWriter writer) { cartridge_writer = writer; }

void clear_bus_handlers() {
    for (auto& r : io_readers) r = nullptr;
    for (auto& w : io_writers) w = nullptr;
    cartridge_reader = nullptr;
    cartridge_writer = nullptr;
}

namespace {

// The slow handlers get the address already masked to 24 bits.
uint8_t full_read_slow(uint32_t a) {
    if (a < io_page_size) return io_readers[a] ? io_readers[a](a) : low_memory[a];
    if (in_cartridge(a)) {
        if (cartridge_reader) return cartridge_reader(a);
        // The windows show two halves of one image: 0x200010 reads byte 0x10, 0x800010 reads byte
        // cart_half_size + 0x10.
        return a <= cart_low_end ? cart_rom[a - cart_low_start] : cart_rom[a - cart_high_start + cart_half_size];
    }
    return design_read_slow(a);
}

void full_write_slow(uint32_t a, uint8_t value) {
    if (a < io_page_size) {
        if (io_writers[a])
            io_writers[a](a, value);
        else
            low_memory[a] = value;
        return;
    }
    // Cartridge pages have no write entry, so their writes come here too.
    if (a == raster_h_register || a == raster_v_register || a == video_status_register) return;
    if (cartridge_writer && in_cartridge(a)) {
        cartridge_writer(a, value);
        return;
    }
    design_write_slow(a, value);
}

constexpr uint32_t video_register_page = 0x8000 >> bus_page_shift;

void clear_read_pages(uint32_t first, uint32_t last) {
    for (uint32_t page = first >> bus_page_shift; page <= last >> bus_page_shift; ++page)
        bus_pages.read[page] = nullptr;
}

}  // namespace

void route_bus_pages() {
    if (!low_memory) return;
    // The rebuild has to come first, because it would fill in again the entries emptied below.
    build_bus_pages();
    bus_pages.read[0] = nullptr;
    bus_pages.write[0] = nullptr;
    bus_pages.write[video_register_page] = nullptr;
    if (cartridge_reader) {
        clear_read_pages(cart_low_start, cart_low_end);
        clear_read_pages(cart_high_start, cart_high_end);
    }
    forget_cached_pages();
    bus_read_slow = full_read_slow;
    bus_write_slow = full_write_slow;
}

void restore_bus_pages() {
    build_bus_pages();
    bus_read_slow = design_read_slow;
    bus_write_slow = design_write_slow;
}
