// Micro-DMA: four channels, each moving one element per request of the
// source named in its start vector (0x7C-0x7F), in place of that source's
// interrupt. The channel registers are reached by LDC.
#pragma once

#include <cstdint>

constexpr unsigned dma_channel_count = 4;
constexpr uint32_t dma_start_vector_first = 0x7C;   // DMA0V; 0 means off

struct DmaChannel {
    uint32_t source;        // DMASn
    uint32_t destination;   // DMADn
    uint16_t count;         // DMACn
    uint8_t mode;           // DMAMn: bits 1-0 element size, bits 4-2 address mode
};

struct DmaState {
    DmaChannel channels[dma_channel_count];
};

// Control register codes of LDC cr,r and LDC r,cr. The codes address the
// bytes of a control register file the way register codes address the
// general registers: each channel has a 32-bit source at 0x00 + 4n and a
// 32-bit destination at 0x10 + 4n; the 16-bit counter takes the low half of
// the word at 0x20 + 4n and the 8-bit mode the byte after it, 0x22 + 4n.
// 0x3C is the interrupt nesting counter.
//
//   code  size  register        code  size  register
//   0x00  32    DMAS0           0x20  16    DMAC0
//   0x04  32    DMAS1           0x22   8    DMAM0
//   0x08  32    DMAS2           0x24  16    DMAC1
//   0x0C  32    DMAS3           0x26   8    DMAM1
//   0x10  32    DMAD0           0x28  16    DMAC2
//   0x14  32    DMAD1           0x2A   8    DMAM2
//   0x18  32    DMAD2           0x2C  16    DMAC3
//   0x1C  32    DMAD3           0x2E   8    DMAM3
//                               0x3C  16    INTNEST
//
// LDC cr,r is  zz 1 r, 2E, cr  and LDC r,cr is  zz 1 r, 2F, cr  (zz = C, D or
// E for a byte, word or long r; or C7/D7/E7 with a register code). A code
// that names no register, or a size that does not fit it, is ignored on a
// write and reads 0.
constexpr uint8_t control_intnest = 0x3C;

void reset_dma();
// LDC cr,r with a value of `size` bytes.
void write_control_register(uint8_t code, uint32_t value, unsigned size);
// LDC r,cr.
uint32_t read_control_register(uint8_t code, unsigned size);

// A request from the source with this vector number: when a channel starts
// on it, the channel moves one element (the lowest channel first) and the
// call returns true. A channel whose counter reaches 0 raises its end
// interrupt and clears its start vector.
bool start_micro_dma(uint8_t vector);
