/*
 * Assembles short Z80 programs as raw bytes, runs the sound system on them and collects its
 * samples. The builder methods append to `bytes` and return the same object, so calls chain. A
 * test loads the program, releases the Z80, then records; `now` is the shared clock that stamps
 * the register writes and that recording moves forward.
 */
#include "tests/sound/sound_fixture.h"

#include <algorithm>

#include "core/machine.h"

Z80Program& Z80Program::raw(std::initializer_list<uint8_t> b) {
    bytes.insert(bytes.end(), b);
    return *this;
}

Z80Program& Z80Program::store(uint16_t address, uint8_t value) {
    return raw({0x3E, value, 0x32, static_cast<uint8_t>(address), static_cast<uint8_t>(address >> 8)});
}

// The port's numeric value is its offset from 0x4000 in the Z80's address space.
Z80Program& Z80Program::psg(PsgPort port, uint8_t value) { return store(static_cast<uint16_t>(0x4000 + port), value); }

Z80Program& Z80Program::psg_bytes(PsgPort port, const std::vector<uint8_t>& values) {
    for (uint8_t v : values) psg(port, v);
    return *this;
}

Z80Program& Z80Program::spin() { return raw({0x18, 0xFE}); }

std::vector<uint8_t> tone_divider(unsigned channel, uint16_t divider) {
    // Low four bits first, then the upper six: 218 on channel 0 becomes 0x8A, 0x0D.
    return {static_cast<uint8_t>(0x80 | channel << 5 | (divider & 0x0F)), static_cast<uint8_t>(divider >> 4 & 0x3F)};
}

uint8_t volume(unsigned channel, uint8_t attenuation) {
    return static_cast<uint8_t>(0x90 | channel << 5 | (attenuation & 0x0F));
}

void SoundTest::SetUp() {
    ASSERT_TRUE(core_init());
    ASSERT_TRUE(sound_init());
    clear_memory();
    sound_reset();
}

void SoundTest::TearDown() {
    sound_release();
    core_release();
}

void SoundTest::load_z80(const Z80Program& program, uint16_t at) {
    for (size_t i = 0; i < program.bytes.size(); ++i) low_memory[z80_ram_base + at + i] = program.bytes[i];
}

void SoundTest::start_z80() { sound_io_write(z80_control_register, sound_switch_on, now); }

Recording SoundTest::record(uint64_t tstates) {
    Recording out;
    uint64_t end = now + tstates;
    // In steps of a tenth of a second, well inside the sample buffer.
    constexpr uint64_t step = sound_clock_hz / 10;
    std::vector<int16_t> chunk(sample_buffer_frames * sides);
    while (now < end) {
        // The last step is cut short to stop exactly at `end`.
        now = std::min(end, now + step);
        sound_advance(now);
        size_t n = sound_take_samples(chunk.data(), sample_buffer_frames);
        // `n` counts frames, each holding one sample per side.
        out.insert(out.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(n * sides));
    }
    return out;
}
