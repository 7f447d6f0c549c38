// The BIOS replacement. Cartridge programs reach the BIOS by SWI 1 or by a
// call of the entry address; instead of running BIOS code, bios_call carries
// out the service at once, and the caller then lands on the RET that the
// reset placed at the entry. Services read and write bank 3's registers
// whatever bank is current, and touch neither the stack nor PC nor the flags.
#include "bios/bios.h"

#include <cstring>

#include "core/machine.h"
#include "core/profile_hooks.h"
#include "timing/timing.h"
#include "video/video.h"

constexpr unsigned service_bank = 3;

// The bytes of a 32-bit register: byte 0 is the low byte (RA3, RC3, ...).
static uint8_t* register_bytes(uint32_t& reg) { return reinterpret_cast<uint8_t*>(&reg); }

// BC3 pages of 256 bytes from the cartridge image (its second half when RA3
// is not 0) straight into low_memory. Offsets are 32-bit sums that wrap;
// a byte whose source or destination lies outside its array is skipped.
static void copy_from_cartridge() {
    uint8_t* wa3 = register_bytes(cpu.xwa[service_bank]);
    uint32_t count = uint32_t{load16(register_bytes(cpu.xbc[service_bank]))} * 256;
    uint32_t source = cpu.xde[service_bank] + (wa3[0] != 0 ? cart_half_size : 0);
    uint32_t destination = cpu.xhl[service_bank];
    for (uint32_t k = 0; k < count; ++k) {
        uint32_t from = source + k;
        uint32_t to = destination + k;
        if (from < cart_rom_size && to < low_memory_size) low_memory[to] = cart_rom[from];
    }
    note_video_memory_write();   // the copy may have reached the maps or tiles
}

void bios_call(uint32_t target) {
    if (target != bios_entry) return;
    // Services write memory around the bus; each counts as a change, so
    // that the frame loop never takes a loop that calls one for an idle one.
    ++bus_counts.changes;
    // And they may write the raster register, on whose line the frame loop
    // acts at the instruction's end.
    look_at_instruction_end();
    uint8_t* wa3 = register_bytes(cpu.xwa[service_bank]);
    uint8_t* bc3 = register_bytes(cpu.xbc[service_bank]);
    // A profile's services come first, so it may also serve a call differently.
    if (profile_hooks.bios_service && profile_hooks.bios_service(wa3[1])) return;
    switch (wa3[1]) {   // RW3: the vector number times 4
    case 0x14:   // VECT_SYSFONTSET: the system font into tiles 0-255
        std::memcpy(low_memory + character_ram, system_font, system_font_size);
        note_video_memory_write();
        break;
    case 0x18:   // vector 6: block copy from the cartridge
        copy_from_cartridge();
        wa3[0] = 0;
        break;
    case 0x1C:   // vectors 7, 8 and 0x13: RA3 = 0
    case 0x20:
    case 0x4C:
        wa3[0] = 0;
        break;
    case 0x50:   // VECT_COMGETDATA: RA3 = 1
        wa3[0] = 1;
        break;
    case 0x5C:   // vector 0x17: WA3 = 0
        store16(wa3, 0);
        break;
    case 0x60:   // vector 0x18: WA3 = 0, RB3 = 0
        store16(wa3, 0);
        bc3[1] = 0;
        break;
    case 0x64:   // vectors 0x19 and 0x1A: RB3 = 0
    case 0x68:
        bc3[1] = 0;
        break;
    default:
        break;
    }
}
