// The sound system on its own for tests: the core's memory, a reset sound
// system, small Z80 programs placed in its RAM, and recordings of the
// samples it makes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "sound/sound.h"
#include "tests/sound/recording_measures.h"

// A Z80 program built from a few instruction helpers, assembled at 0x0000
// unless placed elsewhere.
struct Z80Program {
    std::vector<uint8_t> bytes;

    Z80Program& raw(std::initializer_list<uint8_t> b);
    // LD A,value; LD (address),A
    Z80Program& store(uint16_t address, uint8_t value);
    // A byte to one of the chip's ports.
    Z80Program& psg(PsgPort port, uint8_t value);
    // Every byte of `values` to one port, in order.
    Z80Program& psg_bytes(PsgPort port, const std::vector<uint8_t>& values);
    // JR $ (stays here for ever).
    Z80Program& spin();
    uint16_t here() const { return static_cast<uint16_t>(bytes.size()); }
};

// Latch and data bytes that set a tone channel's divider.
std::vector<uint8_t> tone_divider(unsigned channel, uint16_t divider);
// The latch byte of a channel's volume (attenuation 0 loudest, 15 off).
uint8_t volume(unsigned channel, uint8_t attenuation);

class SoundTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Copies a program into the Z80's RAM at `at`.
    void load_z80(const Z80Program& program, uint16_t at = 0);
    // Releases the Z80 at the current time.
    void start_z80();
    // Runs `tstates` further and returns the samples made meanwhile.
    Recording record(uint64_t tstates);
    Recording record_seconds(double seconds) {
        return record(static_cast<uint64_t>(seconds * sound_clock_hz));
    }

    uint64_t now = 0;
};
