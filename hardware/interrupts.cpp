#include "hardware/interrupts.h"

#include "core/machine.h"
#include "hardware/dma.h"
#include "hardware/machine.h"
#include "hardware/watchdog.h"

// Vector numbers and RAM vectors of the console's sources; each register
// holds the even-numbered source of its pair in the low nibble. The end
// interrupts of the micro-DMA channels take the vectors after the serial
// channel's, in channel order.
const InterruptSourceInfo interrupt_sources[interrupt_source_count] = {
    {0x0A, 0x6FC8, 0x70, 0},   // INT0: real-time clock alarm
    {0x0B, 0x6FCC, 0x71, 0},   // INT4: vertical blank
    {0x0C, 0x6FD0, 0x71, 4},   // INT5: from the sound processor
    {0x10, 0x6FD4, 0x73, 0},   // INTT0
    {0x11, 0x6FD8, 0x73, 4},   // INTT1
    {0x12, 0x6FDC, 0x74, 0},   // INTT2
    {0x13, 0x6FE0, 0x74, 4},   // INTT3
    {0x18, 0x6FE4, 0x77, 0},   // serial channel 0, receive
    {0x19, 0x6FE8, 0x77, 4},   // serial channel 0, transmit
    {0x1C, 0x6FF0, 0x79, 0},   // INTTC0
    {0x1D, 0x6FF4, 0x79, 4},   // INTTC1
    {0x1E, 0x6FF8, 0x7A, 0},   // INTTC2
    {0x1F, 0x6FFC, 0x7A, 4},   // INTTC3
};

namespace {

constexpr uint8_t highest_mask = 7;
constexpr uint16_t sr_iff_field = 0x7000;
constexpr unsigned sr_iff_shift = 12;

InterruptState& state() { return full_hardware.interrupts; }

uint16_t bit(unsigned source) { return static_cast<uint16_t>(1u << source); }

// Mirrors the two nibbles of an enable register into memory, where program
// reads find them.
void show_register(uint32_t address) {
    uint8_t value = 0;
    for (unsigned s = 0; s < interrupt_source_count; ++s) {
        const InterruptSourceInfo& info = interrupt_sources[s];
        if (info.enable_register != address) continue;
        uint8_t nibble = state().level[s] | ((state().pending & bit(s)) ? request_flag_bit : 0);
        value |= static_cast<uint8_t>(nibble << info.nibble_shift);
    }
    low_memory[address] = value;
}

bool reaches_processor(unsigned source) {
    uint8_t level = state().level[source];
    return level != 0 && level != highest_mask && level >= cpu.iff;
}

void set_mask(unsigned level) {
    cpu.iff = static_cast<uint8_t>(level);
    cpu.sr = static_cast<uint16_t>((cpu.sr & ~sr_iff_field) | (level << sr_iff_shift));
}

}  // namespace

void reset_interrupts() {
    state() = {};
    state().level[int_vblank] = vblank_level;
    for (uint32_t a = interrupt_enable_first; a <= interrupt_enable_last; ++a) show_register(a);
}

void raise_interrupt(InterruptSource source) {
    state().pending |= bit(source);
    show_register(interrupt_sources[source].enable_register);
}

bool interrupt_pending(InterruptSource source) { return (state().pending & bit(source)) != 0; }

void write_interrupt_enable(uint32_t address, uint8_t value) {
    for (unsigned s = 0; s < interrupt_source_count; ++s) {
        const InterruptSourceInfo& info = interrupt_sources[s];
        if (info.enable_register != address) continue;
        uint8_t nibble = (value >> info.nibble_shift) & 0x0F;
        state().level[s] = nibble & 7;
        if (!(nibble & request_flag_bit)) state().pending &= static_cast<uint16_t>(~bit(s));
    }
    show_register(address);
}

void set_interrupt_level(InterruptSource source, uint8_t level, bool clear_request) {
    state().level[source] = level & 7;
    if (clear_request) state().pending &= static_cast<uint16_t>(~bit(source));
    show_register(interrupt_sources[source].enable_register);
}

bool service_interrupts() {
    if (state().pending == 0) return false;
    if (cpu.iff <= micro_dma_level) {
        for (unsigned s = 0; s < interrupt_source_count; ++s) {
            if (!(state().pending & bit(s))) continue;
            if (!start_micro_dma(interrupt_sources[s].vector)) continue;
            state().pending &= static_cast<uint16_t>(~bit(s));
            show_register(interrupt_sources[s].enable_register);
        }
    }
    int best = -1;
    for (unsigned s = 0; s < interrupt_source_count; ++s) {
        if (!(state().pending & bit(s)) || !reaches_processor(s)) continue;
        // The table is in vector order, so the first of a level has the smallest vector.
        if (best < 0 || state().level[s] > state().level[best]) best = static_cast<int>(s);
    }
    if (best < 0) return false;
    enter_interrupt(static_cast<InterruptSource>(best));
    return true;
}

// The frame is the one RETI takes apart: PC on top, SR above it.
void enter_interrupt(InterruptSource source) {
    const InterruptSourceInfo& info = interrupt_sources[source];
    uint8_t level = state().level[source];
    state().pending &= static_cast<uint16_t>(~bit(source));
    show_register(info.enable_register);
    push16(cpu.sr);
    push32(cpu.pc);
    set_mask(level + 1 < highest_mask ? level + 1u : highest_mask);
    ++state().nest;
    // The system's own vertical-blank duty, before the program's handler:
    // it restarts the watchdog (a micro-DMA that swallows this interrupt
    // starves it).
    if (source == int_vblank) restart_watchdog();
    cpu.pc = mem_read32(info.ram_vector) & address_mask;
    full_hardware.clock.halted = false;
}

void leave_interrupt() {
    if (state().nest > 0) --state().nest;
}
