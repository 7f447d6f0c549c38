// The T6W28 registers, counters and noise shift register.
#include "sound/psg.h"

#include <bit>

namespace {

constexpr uint8_t latch_bit = 0x80;
constexpr uint8_t volume_bit = 0x10;       // of the latched register number: 1 volume, 0 frequency
constexpr uint8_t low_bits_mask = 0x0F;
constexpr uint8_t high_bits_mask = 0x3F;   // a data byte's upper six divider bits
constexpr uint16_t divider_mask = 0x3FF;
constexpr uint8_t silent = 15;

// The register a latch byte names: bits 6-4 (channel and volume flag).
constexpr uint8_t register_of(uint8_t latch) { return static_cast<uint8_t>(latch & 0x70); }
constexpr unsigned channel_of(uint8_t reg) { return reg >> 5; }

Side side_of(PsgPort port) { return port == psg_noise_port ? noise_port_side : tone_port_side; }

// Tone dividers only reach the chip through the tone port and the noise
// control only through the noise port; the other port ignores them.
bool port_takes(PsgPort port, uint8_t reg) {
    if (reg & volume_bit) return true;
    bool noise = channel_of(reg) == psg_noise_channel;
    return noise == (port == psg_noise_port);
}

void write_register(PsgState& psg, PsgPort port, uint8_t reg, uint8_t value, bool latch) {
    unsigned channel = channel_of(reg);
    if (reg & volume_bit) {
        psg.attenuation[side_of(port)][channel] = value & low_bits_mask;
    } else if (channel == psg_noise_channel) {
        psg.noise_control = value & (noise_white_bit | noise_rate_mask);
        psg.noise_register = noise_register_start;
    } else if (latch) {
        psg.divider[channel] = static_cast<uint16_t>((psg.divider[channel] & ~low_bits_mask) | (value & low_bits_mask));
    } else {
        psg.divider[channel] = static_cast<uint16_t>(((value & high_bits_mask) << 4 | (psg.divider[channel] & low_bits_mask)) & divider_mask);
    }
}

// Counts one tick; true when the counter reached its edge and was reloaded.
bool count(uint16_t& counter, uint16_t reload) {
    if (counter > 1) {
        --counter;
        return false;
    }
    counter = reload;
    return true;
}

uint16_t noise_reload(const PsgState& psg) {
    uint8_t rate = psg.noise_control & noise_rate_mask;
    if (rate == noise_rate_tone3) return psg.divider[2] > 1 ? psg.divider[2] : 1;
    return static_cast<uint16_t>(noise_fixed_divider << rate);
}

void shift_noise(PsgState& psg) {
    uint16_t taps = (psg.noise_control & noise_white_bit) ? noise_white_taps : 1;
    uint16_t feedback = std::popcount(static_cast<uint16_t>(psg.noise_register & taps)) & 1;
    psg.noise_register = static_cast<uint16_t>(psg.noise_register >> 1 | feedback << (noise_register_stages - 1));
    psg.output[psg_noise_channel] = psg.noise_register & 1;
}

}  // namespace

void psg_reset(PsgState& psg) {
    psg = PsgState{};
    for (auto& side : psg.attenuation)
        for (uint8_t& a : side) a = silent;
    psg.noise_register = noise_register_start;
}

void psg_write(PsgState& psg, PsgPort port, uint8_t value) {
    bool latch = (value & latch_bit) != 0;
    if (latch) psg.latched[port] = register_of(value);
    uint8_t reg = psg.latched[port];
    if (port_takes(port, reg)) write_register(psg, port, reg, value, latch);
}

void psg_tick(PsgState& psg) {
    for (unsigned ch = 0; ch < psg_tone_channels; ++ch) {
        if (psg.divider[ch] <= psg_held_divider_limit) {
            psg.output[ch] = 1;
        } else if (count(psg.counter[ch], psg.divider[ch])) {
            psg.output[ch] ^= 1;
        }
    }
    if (count(psg.counter[psg_noise_channel], noise_reload(psg))) {
        psg.noise_clock ^= 1;
        if (psg.noise_clock) shift_noise(psg);
    }
}

int32_t psg_level(const PsgState& psg, Side side) {
    int32_t level = 0;
    for (unsigned ch = 0; ch < psg_channels; ++ch) {
        int32_t amplitude = psg_volume_curve[psg.attenuation[side][ch]];
        level += psg.output[ch] ? amplitude : -amplitude;
    }
    return level;
}
