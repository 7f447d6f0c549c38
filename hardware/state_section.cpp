/*
 * Saves, checks and restores the full_hardware block as one section of fixed length. The three
 * functions walk the same fields in the same order with no tags between them, so a change to one
 * must be made in the others and in the length sums. The check is meant to run before the load,
 * which stores what it reads with little testing of its own. When a snapshot has no such section,
 * the peripherals are reset instead.
 */
#include "hardware/state_section.h"

#include "core/machine.h"
#include "hardware/machine.h"
#include "hardware/profile.h"
#include "timing/timing.h"

namespace {

// The terms follow the order of the saved fields: 25 bytes for the clock, 14 for the timers, 11
// for each DMA channel, 10 for the watchdog and 8 for the alarm.
constexpr size_t clock_length = 4 + 1 + 1 + 1 + 1 + 1 + 8 + 8;
constexpr size_t timer_length = 4 + 2 * 2 + 4 + 1 + 1;
constexpr size_t interrupt_length = 2 + interrupt_source_count + 1;
constexpr size_t dma_length = dma_channel_count * (4 + 4 + 2 + 1);
constexpr size_t watchdog_length = 4 + 1 + 1 + 4;
constexpr size_t alarm_length = 1 + 1 + 1 + 1 + 4;
constexpr size_t section_length =
    1 + clock_length + timer_length + interrupt_length + dma_length + watchdog_length + alarm_length;

uint8_t flag(bool b) { return b ? 1 : 0; }

// The gear byte carries the gear in its low bits and, in bit 7, whether a
// joypad press restores full speed; files from before that bit read as
// without it.
constexpr uint8_t gear_back_on_press_bit = 0x80;

}  // namespace

size_t hardware_section_length() { return section_length; }

void save_hardware_section(StateWriter& w) {
    const FullHardware& h = full_hardware;
    w.u8(hardware_profile() == HardwareProfile::full ? 1 : 0);
    w.u32(h.clock.line_clocks);
    w.u8(h.clock.line);
    // Gear 3 with the press flag set is stored as 0x83.
    w.u8(static_cast<uint8_t>(h.clock.gear | (h.clock.gear_back_on_press ? gear_back_on_press_bit : 0)));
    w.u8(flag(h.clock.halted));
    w.u8(flag(h.clock.frame_done));
    w.u8(h.clock.alternate_flags);
    w.u64(h.clock.states);
    w.u64(h.clock.clocks);
    for (uint8_t c : h.timers.counter) w.u8(c);
    for (uint16_t c : h.timers.counter16) w.u16(c);
    w.u32(h.timers.prescaler);
    w.u8(flag(h.timers.flip_flop1));
    w.u8(flag(h.timers.flip_flop3));
    w.u16(h.interrupts.pending);
    for (uint8_t level : h.interrupts.level) w.u8(level);
    w.u8(h.interrupts.nest);
    for (const DmaChannel& c : h.dma.channels) {
        w.u32(c.source);
        w.u32(c.destination);
        w.u16(c.count);
        w.u8(c.mode);
    }
    w.u32(h.watchdog.elapsed);
    w.u8(flag(h.watchdog.disabled));
    w.u8(flag(h.watchdog.ran_out));
    w.u32(h.watchdog.ran_out_frame);
    w.u8(flag(h.alarm.armed));
    w.u8(h.alarm.day);
    w.u8(h.alarm.hour);
    w.u8(h.alarm.minute);
    // The -1 of an alarm that has not fired is written as 0xFFFFFFFF, and the cast in the load
    // turns it back.
    w.u32(static_cast<uint32_t>(h.alarm.last_minute));
}

// Works on its own reader and changes nothing in full_hardware, so a refusal leaves the machine as
// it was. Returns the reason for the refusal, or null when the section is accepted.
const char* check_hardware_section(StateReader r) {
    uint8_t model = r.u8();
    if (model > 1) return "hardware model is neither default nor full";
    if ((model == 1) != (hardware_profile() == HardwareProfile::full))
        return model == 1 ? "taken in the full hardware model" : "taken in the default hardware model";
    // The clock code subtracts line_clocks from the line length in unsigned arithmetic, so a
    // larger value would wrap round.
    if (r.u32() >= clocks_per_line) return "clock is past the end of its line";
    if (r.u8() >= full_lines_per_frame) return "raster line is past the end of the frame";
    if ((r.u8() & ~gear_back_on_press_bit) > highest_clock_gear) return "clock gear is out of range";
    for (int i = 0; i < 2; ++i)
        if (r.u8() > 1) return "clock flag is neither set nor clear";
    // The alternate flags, the two running totals and the timer counters can hold any value; they
    // are read only to reach the next field.
    r.u8();
    r.u64();
    r.u64();
    for (int i = 0; i < 4; ++i) r.u8();
    for (int i = 0; i < 2; ++i) r.u16();
    // advance_timers keeps the prescaler modulo this period.
    if (r.u32() >= t256_period_clocks) return "prescaler is out of range";
    for (int i = 0; i < 2; ++i)
        if (r.u8() > 1) return "timer flip-flop is neither set nor clear";
    // Each source has one request bit, so a bit left after the shift belongs to none.
    if (r.u16() >> interrupt_source_count) return "interrupt request of no source";
    for (unsigned i = 0; i < interrupt_source_count; ++i)
        if (r.u8() > 7) return "interrupt level is out of range";
    return nullptr;
}

void load_hardware_section(StateReader& r) {
    FullHardware& h = full_hardware;
    // The model byte is skipped here; check_hardware_section compares it with the selected model.
    r.u8();
    h.clock.line_clocks = r.u32();
    h.clock.line = r.u8();
    uint8_t gear = r.u8();
    h.clock.gear = gear & ~gear_back_on_press_bit;
    h.clock.gear_back_on_press = (gear & gear_back_on_press_bit) != 0;
    h.clock.halted = r.u8() != 0;
    h.clock.frame_done = r.u8() != 0;
    h.clock.alternate_flags = r.u8();
    h.clock.states = r.u64();
    h.clock.clocks = r.u64();
    for (uint8_t& c : h.timers.counter) c = r.u8();
    for (uint16_t& c : h.timers.counter16) c = r.u16();
    h.timers.prescaler = r.u32();
    h.timers.flip_flop1 = r.u8() != 0;
    h.timers.flip_flop3 = r.u8() != 0;
    h.interrupts.pending = r.u16();
    for (uint8_t& level : h.interrupts.level) level = r.u8();
    h.interrupts.nest = r.u8();
    for (DmaChannel& c : h.dma.channels) {
        // The mask keeps both channel addresses within the bus range, which the check does not
        // test.
        c.source = r.u32() & address_mask;
        c.destination = r.u32() & address_mask;
        c.count = r.u16();
        c.mode = r.u8();
    }
    h.watchdog.elapsed = r.u32();
    h.watchdog.disabled = r.u8() != 0;
    h.watchdog.ran_out = r.u8() != 0;
    h.watchdog.ran_out_frame = r.u32();
    h.alarm.armed = r.u8() != 0;
    h.alarm.day = r.u8();
    h.alarm.hour = r.u8();
    h.alarm.minute = r.u8();
    h.alarm.last_minute = static_cast<int32_t>(r.u32());
}

// A file from before the section knew only the default model; the full
// model then starts its peripherals afresh at the restored raster line.
void hardware_section_absent() {
    if (hardware_profile() != HardwareProfile::full) return;
    full_hardware = {};
    reset_timers();
    reset_interrupts();
    reset_dma();
    reset_watchdog();
    full_hardware.clock.line = static_cast<uint8_t>(low_memory[raster_register] % full_lines_per_frame);
}
