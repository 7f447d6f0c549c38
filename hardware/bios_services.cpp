// The BIOS services the full-hardware profile adds to the core's: shutdown,
// the clock gear, the real-time clock and its alarms, interrupt levels, the
// video chip's mode and the serial calls. Arguments and results are in bank
// 3, as for the core's services.
#include "core/machine.h"
#include "hardware/flash_bios.h"
#include "hardware/interrupts.h"
#include "hardware/machine.h"
#include "hardware/rtc.h"

namespace {

constexpr unsigned service_bank = 3;
constexpr uint8_t service_ok = 0x00;
constexpr uint8_t service_failed = 0xFF;
constexpr uint8_t clear_request_bit = 0x80;   // of the level argument
// Bit 7: monochrome-compatible mode. The call sets it and programs read it,
// but the picture is drawn in colour mode either way: the compatible mode's
// colour-RAM index (palette code and shade) is only inferred, not
// documented, so it is not modelled.
constexpr uint32_t video_mode_register = 0x87E2;
constexpr uint8_t compatible_mode_bit = 0x80;

// Selectors: the vector number times 4.
constexpr uint8_t shutdown_call = 0x00;
constexpr uint8_t clock_gear_call = 0x04;
constexpr uint8_t clock_read_call = 0x08;
constexpr uint8_t interrupt_level_call = 0x10;
constexpr uint8_t alarm_call = 0x24;
constexpr uint8_t power_on_alarm_call = 0x2C;
constexpr uint8_t video_mode_call = 0x38;
// The serial calls 0x10-0x1A answer as a console with no link cable: what
// is sent goes nowhere and nothing ever arrives. 0x10 (set up), 0x11, 0x12,
// 0x15 and 0x16 succeed with RA3 = 0 and change nothing else; the core
// answers the rest the same way in both profiles: 0x13 RA3 = 0, 0x14
// (receive) RA3 = 1 for no data, 0x17 and 0x18 WA3 = 0 (0x18 also RB3 = 0),
// 0x19 and 0x1A RB3 = 0: empty buffers.
constexpr uint8_t serial_calls_succeeding[] = {0x40, 0x44, 0x48, 0x54, 0x58};
// SHUTDOWN leaves 3 in RA3, as the system does before it powers off.
constexpr uint8_t shutdown_result = 3;

// The level call's source numbers 0-9.
constexpr InterruptSource level_sources[] = {int_rtc_alarm, int_z80,      int_timer0,   int_timer1,   int_timer2,
                                             int_timer3,    int_dma_end0, int_dma_end1, int_dma_end2, int_dma_end3};

bool succeeding_serial_call(uint8_t selector) {
    for (uint8_t s : serial_calls_succeeding)
        if (s == selector) return true;
    return false;
}

uint8_t* bytes(uint32_t& reg) { return reinterpret_cast<uint8_t*>(&reg); }

void read_clock() {
    uint8_t out[clock_bytes];
    clock_bytes_of(host_local_time(), out);
    uint32_t to = cpu.xhl[service_bank];
    for (unsigned i = 0; i < clock_bytes; ++i) mem_write8(to + i, out[i]);
}

}  // namespace

bool serve_full_bios(uint8_t selector) {
    uint8_t* wa3 = bytes(cpu.xwa[service_bank]);
    uint8_t* bc3 = bytes(cpu.xbc[service_bank]);
    if (succeeding_serial_call(selector)) {
        wa3[0] = service_ok;
        return true;
    }
    switch (selector) {
    case shutdown_call:   // the console cannot power off here: the program goes on running
        wa3[0] = shutdown_result;
        break;
    case clock_gear_call:   // RB3 = gear 0-4, RC3 != 0: a joypad press restores gear 0
        full_hardware.clock.gear = bc3[1] > highest_clock_gear ? highest_clock_gear : bc3[1];
        full_hardware.clock.gear_back_on_press = bc3[0] != 0;
        break;
    case clock_read_call:   // XHL3 = where the seven BCD bytes go
        read_clock();
        break;
    case interrupt_level_call: {   // RB3 = level (bit 7: clear a waiting request), RC3 = source
        uint8_t source = bc3[0];
        if (source < sizeof level_sources / sizeof level_sources[0])
            set_interrupt_level(level_sources[source], bc3[1] & 7, (bc3[1] & clear_request_bit) != 0);
        break;
    }
    case alarm_call:   // QC3 = day, RB3 = hour, RC3 = minute
        set_alarm(bc3[2], bc3[1], bc3[0]);
        wa3[0] = service_ok;
        break;
    case power_on_alarm_call:   // the console never powers off here: accepted, never due
        wa3[0] = service_ok;
        break;
    case video_mode_call:   // RA3 = 0 compatible, 0x10 colour
        if (wa3[0] == 0 || wa3[0] == 0x10) {
            low_memory[video_mode_register] = wa3[0] == 0 ? compatible_mode_bit : 0;
            wa3[0] = service_ok;
        } else {
            wa3[0] = service_failed;
        }
        break;
    default:
        return selector % 4 == 0 && flash_bios_call(selector / 4);
    }
    return true;
}
