/*
 * Moves data in answer to interrupt requests and gives programs access to the channel registers. A
 * program sets source, destination, count and mode through write_control_register and puts a
 * vector number in low_memory; start_micro_dma then compares a request with those start vectors,
 * moves one element and counts down. The registers live in full_hardware.dma but the start vectors
 * in low_memory, so reset_dma clears the first and leaves the second alone.
 */
#include "hardware/dma.h"

#include "core/machine.h"
#include "hardware/interrupts.h"
#include "hardware/machine.h"

namespace {

constexpr uint8_t code_sources = 0x00;
constexpr uint8_t code_destinations = 0x10;
constexpr uint8_t code_counters = 0x20;
constexpr uint8_t counter_to_mode = 2;

// Address modes, bits 4-2 of DMAMn.
enum DmaAddressMode : uint8_t {
    // The order is the encoding, because move_element casts the three mode bits straight to this
    // type. Mode 0x09 has size bits 1 and address bits 2, so it moves two bytes and steps the
    // source up.
    destination_up,
    destination_down,
    source_up,
    source_down,
    both_up,
    both_down,
    both_fixed,
    counter_only,
};

DmaChannel* channels() { return full_hardware.dma.channels; }

unsigned element_size(uint8_t mode) {
    switch (mode & 3) {
    case 0: return 1;
    case 1: return 2;
    default: return 4;
    }
}

void move_element(DmaChannel& c) {
    unsigned size = element_size(c.mode);
    auto mode = static_cast<DmaAddressMode>((c.mode >> 2) & 7);
    if (mode == counter_only) {
        ++c.source;   // counts requests; nothing moves
        return;
    }
    // Bytes are copied in ascending order even in the down modes; only the step after the whole
    // element is subtracted.
    for (unsigned i = 0; i < size; ++i) mem_write8(c.destination + i, mem_read8(c.source + i));
    switch (mode) {
    case destination_up: c.destination += size; break;
    case destination_down: c.destination -= size; break;
    case source_up: c.source += size; break;
    case source_down: c.source -= size; break;
    case both_up: c.source += size; c.destination += size; break;
    case both_down: c.source -= size; c.destination -= size; break;
    default: break;
    }
}

}  // namespace

void reset_dma() { full_hardware.dma = {}; }

void write_control_register(uint8_t code, uint32_t value, unsigned size) {
    if (code < code_destinations && code % 4 == 0 && size == 4) {
        channels()[(code - code_sources) / 4].source = value & address_mask;
    } else if (code >= code_destinations && code < code_counters && code % 4 == 0 && size == 4) {
        channels()[(code - code_destinations) / 4].destination = value & address_mask;
    } else if (code >= code_counters && code < control_intnest && code % 4 == 0 && size == 2) {
        channels()[(code - code_counters) / 4].count = static_cast<uint16_t>(value);
    } else if (code >= code_counters && code < control_intnest && code % 4 == counter_to_mode && size == 1) {
        // For code 0x26, (0x26 - 0x20) / 4 gives channel 1 and the remainder 2 selects its mode.
        channels()[(code - code_counters) / 4].mode = static_cast<uint8_t>(value);
    } else if (code == control_intnest && size == 2) {
        full_hardware.interrupts.nest = static_cast<uint8_t>(value);
    }
}

uint32_t read_control_register(uint8_t code, unsigned size) {
    if (code < code_destinations && code % 4 == 0 && size == 4) return channels()[(code - code_sources) / 4].source;
    if (code >= code_destinations && code < code_counters && code % 4 == 0 && size == 4)
        return channels()[(code - code_destinations) / 4].destination;
    if (code >= code_counters && code < control_intnest && code % 4 == 0 && size == 2)
        return channels()[(code - code_counters) / 4].count;
    if (code >= code_counters && code < control_intnest && code % 4 == counter_to_mode && size == 1)
        return channels()[(code - code_counters) / 4].mode;
    if (code == control_intnest && size == 2) return full_hardware.interrupts.nest;
    return 0;
}

bool start_micro_dma(uint8_t vector) {
    // A channel that is off holds 0 in its start vector, so vector 0 would otherwise match it.
    if (vector == 0) return false;
    for (unsigned n = 0; n < dma_channel_count; ++n) {
        if (low_memory[dma_start_vector_first + n] != vector) continue;
        DmaChannel& c = channels()[n];
        move_element(c);
        // The count drops before the test: 1 ends with this element, while 0 wraps to 65535 and
        // gives 65536 requests in all.
        if (--c.count == 0) {
            low_memory[dma_start_vector_first + n] = 0;
            raise_interrupt(static_cast<InterruptSource>(int_dma_end0 + n));
        }
        return true;
    }
    return false;
}
