#include "hardware/io.h"

#include "core/machine.h"
#include "core/profile_hooks.h"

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

void register_io_read(uint32_t address, BusReader reader) { io_readers[address % io_page_size] = reader; }
void register_io_write(uint32_t address, BusWriter writer) { io_writers[address % io_page_size] = writer; }
void register_cartridge_read(BusReader reader) { cartridge_reader = reader; }
void register_cartridge_write(BusWriter writer) { cartridge_writer = writer; }

void clear_bus_handlers() {
    for (auto& r : io_readers) r = nullptr;
    for (auto& w : io_writers) w = nullptr;
    cartridge_reader = nullptr;
    cartridge_writer = nullptr;
}

uint8_t full_read8(uint32_t address) {
    uint32_t a = address & address_mask;
    if (a < io_page_size) return io_readers[a] ? io_readers[a](a) : low_memory[a];
    if (cartridge_reader && in_cartridge(a)) return cartridge_reader(a);
    return bus_read8(a);
}

void full_write8(uint32_t address, uint8_t value) {
    uint32_t a = address & address_mask;
    if (a < io_page_size) {
        if (io_writers[a])
            io_writers[a](a, value);
        else
            low_memory[a] = value;
        return;
    }
    if (a == raster_h_register || a == raster_v_register || a == video_status_register) return;
    if (cartridge_writer && in_cartridge(a)) {
        cartridge_writer(a, value);
        return;
    }
    bus_write8(a, value);
}
