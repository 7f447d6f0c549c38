/*
 * Turns the state of the sound system into a fixed-length run of bytes and back. Saving, checking
 * and loading walk the same fields in the same order with no tags between them, so a change to one
 * must be made in all three and in the length sums. Checking works on a copy of the reader and
 * touches no machine state, while loading stores the values without judging them, apart from the
 * two clocks. Those are compared with the machine's current time, so the hardware clock has to be
 * restored before this section is loaded or defaulted.
 */
#include "sound/profile/state_section.h"

#include <z80ex/z80ex.h>

#include "core/machine.h"
#include "hardware/machine.h"
#include "sound/profile/full_sound.h"
#include "sound/sound.h"
#include "sound/z80.h"

namespace {

// In order: dividers 6, counters 8, output bits 4, attenuations 8, then noise control 1, noise
// register 2, noise clock 1 and the two latches 2, 32 bytes in all.
constexpr size_t psg_length = 2 * psg_tone_channels + 2 * psg_channels + psg_channels + sides * psg_channels + 1 + 2 + 1 + 2;
constexpr size_t mixer_length = 4 * sides + 4;
constexpr size_t switches_length = sides + 4 + 8 + 8;
constexpr size_t z80_length = 2 * z80_register_count + 1;
constexpr size_t section_length = psg_length + mixer_length + switches_length + z80_length;

constexpr uint16_t divider_limit = 0x3FF;
constexpr uint16_t noise_register_limit = uint16_t{1} << noise_register_stages;
constexpr uint8_t latch_register_bits = 0x70;
constexpr uint8_t highest_interrupt_mode = 2;
// Four ticks of a full 16-bit swing: 4 * 32768 = 131072. The signed 64-bit cast keeps the unsigned
// tick count from making the product unsigned, so that -sum_limit is truly negative.
constexpr int64_t sum_limit = int64_t{psg_ticks_per_sample} * -INT16_MIN;
// Between passes the sound clock stands within an instruction of the
// machine's; one further than a line from it is taken as the machine's, so
// no snapshot can make the Z80 run for hours to catch up.
constexpr uint64_t tstates_per_line = clocks_per_line / 2 + 1;

uint64_t near_the_machine(uint64_t time) {
    uint64_t now = full_sound_time();
    // Both tests add instead of subtracting, because the times are unsigned: with the machine at
    // 0, now - tstates_per_line would wrap to a huge number.
    return time + tstates_per_line < now || time > now + tstates_per_line ? now : time;
}

uint8_t flag(bool b) { return b ? 1 : 0; }

}  // namespace

size_t sound_section_length() { return section_length; }

void save_sound_section(StateWriter& w) {
    const PsgState& p = sound.psg;
    for (uint16_t d : p.divider) w.u16(d);
    for (uint16_t c : p.counter) w.u16(c);
    for (uint8_t o : p.output) w.u8(o);
    for (const auto& side : p.attenuation)
        for (uint8_t a : side) w.u8(a);
    w.u8(p.noise_control);
    w.u16(p.noise_register);
    w.u8(p.noise_clock);
    for (uint8_t l : p.latched) w.u8(l);
    for (int32_t s : sound.mixer.sum) w.u32(static_cast<uint32_t>(s));
    w.u32(sound.mixer.ticks);
    for (uint8_t d : sound.dac) w.u8(d);
    w.u8(flag(sound.z80_running));
    w.u8(flag(sound.output_on));
    w.u8(flag(sound.nmi_pending));
    w.u8(flag(sound.interrupt_pending));
    w.u64(sound.z80_time);
    w.u64(sound.psg_time);
    // The Z80's registers are not fields of `sound`, so they are fetched as a copy here and handed
    // back whole at the end of a load.
    Z80Registers z = z80_save_registers();
    for (uint16_t v : z.value) w.u16(v);
    w.u8(flag(z.halted));
}

const char* check_sound_section(StateReader r) {
    for (unsigned i = 0; i < psg_tone_channels; ++i)
        if (r.u16() > divider_limit) return "sound divider is out of range";
    // The noise counter shares the tone bound: it reloads from 16, 32 or 64, or from tone 3's
    // divider.
    for (unsigned i = 0; i < psg_channels; ++i)
        if (r.u16() > divider_limit) return "sound counter is out of range";
    for (unsigned i = 0; i < psg_channels; ++i)
        if (r.u8() > 1) return "sound output is neither high nor low";
    // Each value indexes psg_volume_curve, so 16 or more would read past its end.
    for (unsigned i = 0; i < sides * psg_channels; ++i)
        if (r.u8() >= psg_volume_curve.size()) return "sound volume is out of range";
    if (r.u8() > (noise_white_bit | noise_rate_mask)) return "noise control is out of range";
    if (r.u16() >= noise_register_limit) return "noise register is wider than its stages";
    if (r.u8() > 1) return "noise clock is neither high nor low";
    for (int i = 0; i < 2; ++i)
        if (r.u8() & ~latch_register_bits) return "sound latch names no register";
    for (unsigned i = 0; i < sides; ++i) {
        // The sum was stored as its unsigned bit pattern; going through int32_t brings the sign
        // back, so 0xFFFFFFFF is -1.
        int64_t sum = static_cast<int32_t>(r.u32());
        if (sum > sum_limit || sum < -sum_limit) return "sound sample sum is out of range";
    }
    // mixer_tick starts a new sample on reaching the fourth tick, so only 0 to 3 can stand between
    // ticks.
    if (r.u32() >= psg_ticks_per_sample) return "sound sample is past its ticks";
    for (unsigned i = 0; i < sides; ++i) r.u8();
    for (int i = 0; i < 4; ++i)
        if (r.u8() > 1) return "sound switch is neither on nor off";
    // No clock value is refused here, since loading replaces one that is too far from the
    // machine's.
    r.u64();
    r.u64();
    for (unsigned i = 0; i < z80_register_count; ++i) {
        uint16_t v = r.u16();
        if (i == regIM && v > highest_interrupt_mode) return "Z80 interrupt mode is out of range";
        if ((i == regIFF1 || i == regIFF2) && v > 1) return "Z80 interrupt flip-flop is neither set nor clear";
    }
    if (r.u8() > 1) return "Z80 halt is neither set nor clear";
    return nullptr;
}

void load_sound_section(StateReader& r) {
    PsgState& p = sound.psg;
    for (uint16_t& d : p.divider) d = r.u16();
    for (uint16_t& c : p.counter) c = r.u16();
    for (uint8_t& o : p.output) o = r.u8();
    for (auto& side : p.attenuation)
        for (uint8_t& a : side) a = r.u8();
    p.noise_control = r.u8();
    p.noise_register = r.u16();
    p.noise_clock = r.u8();
    for (uint8_t& l : p.latched) l = r.u8();
    for (int32_t& s : sound.mixer.sum) s = static_cast<int32_t>(r.u32());
    sound.mixer.ticks = r.u32();
    for (uint8_t& d : sound.dac) d = r.u8();
    sound.z80_running = r.u8() != 0;
    sound.output_on = r.u8() != 0;
    sound.nmi_pending = r.u8() != 0;
    sound.interrupt_pending = r.u8() != 0;
    sound.z80_time = near_the_machine(r.u64());
    sound.psg_time = near_the_machine(r.u64());
    Z80Registers z{};
    for (uint16_t& v : z.value) v = r.u16();
    z.halted = r.u8() != 0;
    z80_restore_registers(z);
    // What the last pass made before the snapshot is not the restored machine's.
    sound_samples.frames = 0;
}

// A file from before the section: the sound system as at a start, its
// clock where the restored machine's stands and the mailbox as restored.
void sound_section_absent() {
    // Held across sound_reset and put back after it, so the byte that came with the work memory is
    // the one that stays.
    uint8_t mailbox = low_memory[mailbox_register];
    sound_reset();
    low_memory[mailbox_register] = mailbox;
    sound.z80_time = sound.psg_time = full_sound_time();
}
