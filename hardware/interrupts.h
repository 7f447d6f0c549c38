// The interrupt controller: one request flag and one priority level per
// source, kept in the nibbles of the enable registers 0x70-0x7A, and the
// processor's acceptance of the highest pending request its mask allows.
#pragma once

#include <cstdint>

enum InterruptSource : uint8_t {
    int_rtc_alarm,
    int_vblank,
    int_z80,
    int_timer0,
    int_timer1,
    int_timer2,
    int_timer3,
    int_serial_receive,
    int_serial_transmit,
    int_dma_end0,
    int_dma_end1,
    int_dma_end2,
    int_dma_end3,
    interrupt_source_count
};

struct InterruptSourceInfo {
    uint8_t vector;          // the processor's vector number; also the micro-DMA start value
    uint16_t ram_vector;     // where the program stores its handler's address
    uint8_t enable_register; // 0x70-0x7A
    uint8_t nibble_shift;    // 0 for the low nibble, 4 for the high one
};

extern const InterruptSourceInfo interrupt_sources[interrupt_source_count];

struct InterruptState {
    uint16_t pending;                       // bit n: source n has requested
    uint8_t level[interrupt_source_count];  // 0-7; 0 and 7 keep the source from the processor
    uint8_t nest;                           // INTNEST: entries not yet left by RETI
};

constexpr uint32_t interrupt_enable_first = 0x70;
constexpr uint32_t interrupt_enable_last = 0x7A;
constexpr uint8_t request_flag_bit = 0x08;   // of a nibble; bits 2-0 are the level
// Micro-DMA is served at this level, whatever the source's own.
constexpr uint8_t micro_dma_level = 6;
// The level the system gives the vertical blank before the program starts.
constexpr uint8_t vblank_level = 4;

void reset_interrupts();
void raise_interrupt(InterruptSource source);
// A program write to an enable register: the level bits are taken, a 0 in
// a request bit clears that request and a 1 leaves it as it is.
void write_interrupt_enable(uint32_t address, uint8_t value);
// The BIOS level call: level 0-7, optionally clearing a waiting request.
void set_interrupt_level(InterruptSource source, uint8_t level, bool clear_request);
bool interrupt_pending(InterruptSource source);

// At an instruction boundary: serves waiting micro-DMA requests, then
// enters the highest-level request whose level is at least the mask IFF
// (ties go to the smaller vector). True when an interrupt was entered.
bool service_interrupts();

// The entry sequence the BIOS completes: SR and PC on the stack, IFF set
// to the accepted level + 1, PC from the program's RAM vector.
void enter_interrupt(InterruptSource source);
// RETI has left a handler.
void leave_interrupt();
