// What a snapshot holds, record by record: the register file, the decode
// record, the scanline clock, the colour mode, the work memory and the two
// frame buffers. The cartridge image is named, not stored; the register
// maps, the parity table, the colour table and the RGB picture are derived
// and rebuilt after a restore.
#include "snapshot/sections.h"

#include "core/machine.h"
#include "cpu/cpu.h"
#include "hardware/flash_section.h"
#include "hardware/state_section.h"
#include "sound/profile/state_section.h"
#include "timing/timing.h"
#include "video/video.h"

namespace {

// ----------------------------------------------------------- registers

constexpr size_t cpu_length = 16 * 4 + 5 * 4 + 2 + 3;
constexpr unsigned sr_bank_shift = 8;
constexpr unsigned sr_iff_shift = 12;

size_t cpu_section_length() { return cpu_length; }

void save_cpu(StateWriter& w) {
    for (unsigned b = 0; b < 4; ++b) {
        w.u32(cpu.xwa[b]);
        w.u32(cpu.xbc[b]);
        w.u32(cpu.xde[b]);
        w.u32(cpu.xhl[b]);
    }
    w.u32(cpu.xix);
    w.u32(cpu.xiy);
    w.u32(cpu.xiz);
    w.u32(cpu.xsp);
    w.u32(cpu.pc);
    w.u16(cpu.sr);
    w.u8(cpu.iff);
    w.u8(cpu.rfp);
    w.u8(cpu.interrupts_enabled ? 1 : 0);
}

// The bank selects one of four register sets and the mask is three bits;
// both are copies of fields of SR, which never names banks 4-7.
const char* check_cpu(StateReader r) {
    for (unsigned i = 0; i < 21; ++i) r.u32();
    uint16_t sr = r.u16();
    uint8_t iff = r.u8();
    uint8_t rfp = r.u8();
    uint8_t gate = r.u8();
    if (rfp != ((sr >> sr_bank_shift) & 7) || rfp > 3) return "register bank does not match SR";
    if (iff != ((sr >> sr_iff_shift) & 7)) return "interrupt mask does not match SR";
    if (gate > 1) return "interrupt gate is neither open nor closed";
    return nullptr;
}

void load_cpu(StateReader& r) {
    for (unsigned b = 0; b < 4; ++b) {
        cpu.xwa[b] = r.u32();
        cpu.xbc[b] = r.u32();
        cpu.xde[b] = r.u32();
        cpu.xhl[b] = r.u32();
    }
    cpu.xix = r.u32();
    cpu.xiy = r.u32();
    cpu.xiz = r.u32();
    cpu.xsp = r.u32();
    cpu.pc = r.u32();
    cpu.sr = r.u16();
    cpu.iff = r.u8();
    cpu.rfp = r.u8();
    cpu.interrupts_enabled = r.u8() != 0;
    // The maps point into the register file of this process.
    build_register_maps();
    rebuild_bank_maps();
}

// -------------------------------------------------------------- decode

// The register references are set by every instruction before use and
// point into this process, so only the values are kept.
constexpr size_t decode_length = 4 + 1 + 1 + 4 + 4 + 4 + 1;

size_t decode_section_length() { return decode_length; }

void save_decode(StateWriter& w) {
    w.u32(decode.start_pc);
    w.u8(decode.first_byte);
    w.u8(decode.op_byte);
    w.u32(decode.effective_address);
    w.u32(decode.predec_step);
    w.u32(decode.postinc_step);
    w.u8(decode.ext_code);
}

void load_decode(StateReader& r) {
    decode.start_pc = r.u32();
    decode.first_byte = r.u8();
    decode.op_byte = r.u8();
    decode.effective_address = r.u32();
    decode.predec_step = r.u32();
    decode.postinc_step = r.u32();
    decode.ext_code = r.u8();
}

// --------------------------------------------------------------- clock

constexpr size_t clock_length = 4 + 4;

size_t clock_section_length() { return clock_length; }

void save_clock(StateWriter& w) {
    w.u32(tick_counter);
    w.u32(frame_counter);
}

void load_clock(StateReader& r) {
    tick_counter = r.u32();
    frame_counter = r.u32();
}

// --------------------------------------------------------- colour mode

// Set from the cartridge header at load, but the machine's own: the
// palette conversion and the reset read it.
size_t mode_section_length() { return 4; }

void save_mode(StateWriter& w) { w.u32(static_cast<uint32_t>(settings.colour_mode)); }

void load_mode(StateReader& r) { settings.colour_mode = static_cast<int32_t>(r.u32()); }

// -------------------------------------------------------------- memory

size_t memory_section_length() { return low_memory_size; }

void save_memory(StateWriter& w) { w.bytes(low_memory, low_memory_size); }

void load_memory(StateReader& r) { r.bytes(low_memory, low_memory_size); }

// -------------------------------------------------------- frame buffers

// Both buffers are kept whole. The restored picture is shown at once from
// the indexed one (a rewind shows every step it takes), and a pass ends
// just before line 151 is drawn, which the next pass then draws over the
// sprite priorities the last composition left.
size_t frame_buffer_length() { return frame_buffer_size; }

void save_picture(StateWriter& w) { w.bytes(line_screen, frame_buffer_size); }

void load_picture(StateReader& r) {
    frame_buffers_written();
    r.bytes(line_screen, frame_buffer_size);
}

void save_priorities(StateWriter& w) { w.bytes(priority_buffer, frame_buffer_size); }

void load_priorities(StateReader& r) {
    frame_buffers_written();
    r.bytes(priority_buffer, frame_buffer_size);
}

constexpr StateSection sections[] = {
    {{'C', 'P', 'U', ' '}, cpu_section_length, save_cpu, check_cpu, load_cpu, nullptr},
    {{'D', 'E', 'C', 'O'}, decode_section_length, save_decode, nullptr, load_decode, nullptr},
    {{'C', 'L', 'C', 'K'}, clock_section_length, save_clock, nullptr, load_clock, nullptr},
    {{'M', 'O', 'D', 'E'}, mode_section_length, save_mode, nullptr, load_mode, nullptr},
    {{'R', 'A', 'M', ' '}, memory_section_length, save_memory, nullptr, load_memory, nullptr},
    {{'P', 'I', 'C', 'T'}, frame_buffer_length, save_picture, nullptr, load_picture, nullptr},
    {{'P', 'R', 'I', 'O'}, frame_buffer_length, save_priorities, nullptr, load_priorities, nullptr},
    {{'H', 'A', 'R', 'D'}, hardware_section_length, save_hardware_section, check_hardware_section,
     load_hardware_section, hardware_section_absent},
    {{'F', 'L', 'S', 'H'}, flash_section_length, save_flash_section, check_flash_section, load_flash_section,
     flash_section_absent},
    {{'S', 'N', 'D', ' '}, sound_section_length, save_sound_section, check_sound_section, load_sound_section,
     sound_section_absent},
};

}  // namespace

std::span<const StateSection> state_sections() { return sections; }
