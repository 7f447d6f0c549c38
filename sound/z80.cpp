// The Z80's memory callbacks and its run loop over libz80ex.
#include "sound/z80.h"

#include <z80ex/z80ex.h>

#include <algorithm>

#include "core/machine.h"
#include "sound/sound.h"

namespace {

constexpr Z80EX_WORD quarter_mask = 0xC000;
constexpr Z80EX_WORD ram_quarter = 0x0000;
constexpr Z80EX_WORD psg_quarter = 0x4000;
constexpr Z80EX_WORD mailbox_quarter = 0x8000;
constexpr Z80EX_WORD interrupt_quarter = 0xC000;
constexpr Z80EX_BYTE open_bus = 0xFF;

Z80EX_CONTEXT* context = nullptr;

// The time within the instruction being run, for writes to the chip.
uint64_t time_now(Z80EX_CONTEXT* cpu) { return sound.z80_time + static_cast<uint64_t>(z80ex_op_tstate(cpu)); }

Z80EX_BYTE read_memory(Z80EX_CONTEXT*, Z80EX_WORD address, int, void*) {
    switch (address & quarter_mask) {
    case ram_quarter: return low_memory[z80_ram_base + (address & (z80_ram_size - 1))];
    case mailbox_quarter: return low_memory[mailbox_register];
    default: return open_bus;
    }
}

void write_memory(Z80EX_CONTEXT* cpu, Z80EX_WORD address, Z80EX_BYTE value, void*) {
    switch (address & quarter_mask) {
    case ram_quarter: low_memory[z80_ram_base + (address & (z80_ram_size - 1))] = value; break;
    case psg_quarter:
        sound_run_chip(time_now(cpu));
        psg_write(sound.psg, (address & 1) ? psg_tone_port : psg_noise_port, value);
        break;
    case mailbox_quarter: low_memory[mailbox_register] = value; break;
    case interrupt_quarter:
        if (z80_main_interrupt_hook) z80_main_interrupt_hook();
        break;
    }
}

// Nothing sits on the Z80's I/O ports.
Z80EX_BYTE read_port(Z80EX_CONTEXT*, Z80EX_WORD, void*) { return open_bus; }
void write_port(Z80EX_CONTEXT*, Z80EX_WORD, Z80EX_BYTE, void*) {}
// The bus holds 0xFF while an interrupt is acknowledged (RST 38 in IM 0).
Z80EX_BYTE read_interrupt_vector(Z80EX_CONTEXT*, void*) { return open_bus; }

// An interrupt taken now costs its entry time; 0 when it cannot be taken.
int take_pending_interrupt() {
    if (sound.nmi_pending) {
        int t = z80ex_nmi(context);
        if (t) {
            sound.nmi_pending = false;
            return t;
        }
    }
    if (sound.interrupt_pending) {
        int t = z80ex_int(context);
        if (t) {
            sound.interrupt_pending = false;
            return t;
        }
    }
    return 0;
}

// A halted Z80 only repeats its HALT until an interrupt it can take comes,
// and those only come through calls that first run it to their time.
bool waits_in_halt() {
    if (!z80ex_doing_halt(context) || sound.nmi_pending) return false;
    return !(sound.interrupt_pending && z80ex_int_possible(context));
}

}  // namespace

bool z80_init() {
    if (!context)
        context = z80ex_create(read_memory, nullptr, write_memory, nullptr, read_port, nullptr, write_port,
                               nullptr, read_interrupt_vector, nullptr);
    return context != nullptr;
}

void z80_release() {
    if (context) z80ex_destroy(context);
    context = nullptr;
}

void z80_start() {
    z80ex_reset(context);
    sound.z80_running = true;
}

void z80_run(uint64_t time) {
    if (!sound.z80_running) {
        sound.z80_time = std::max(sound.z80_time, time);
        return;
    }
    while (sound.z80_time < time || z80ex_last_op_type(context) != 0) {
        if (int t = take_pending_interrupt()) {
            sound.z80_time += static_cast<uint64_t>(t);
        } else if (waits_in_halt()) {
            sound.z80_time = time;
        } else {
            sound.z80_time += static_cast<uint64_t>(z80ex_step(context));
        }
    }
}

static_assert(regIFF2 + 1 == z80_register_count);

Z80Registers z80_save_registers() {
    Z80Registers r{};
    if (!context) return r;
    for (unsigned i = 0; i < z80_register_count; ++i) r.value[i] = z80ex_get_reg(context, static_cast<Z80_REG_T>(i));
    // libz80ex counts R on in a whole word; the Z80's R is its low seven
    // bits (bit 7 is regR7), so two equal machines give equal snapshots.
    r.value[regR] &= 0x7F;
    r.halted = z80ex_doing_halt(context) != 0;
    return r;
}

// The reset clears what libz80ex keeps of the instruction before. A halted
// Z80 sits on its HALT: running that HALT once (its time not counted, R put
// back) halts it again, so an interrupt then returns past it.
void z80_restore_registers(const Z80Registers& registers) {
    if (!context) return;
    z80ex_reset(context);
    auto set_all = [&registers] {
        for (unsigned i = 0; i < z80_register_count; ++i)
            z80ex_set_reg(context, static_cast<Z80_REG_T>(i), registers.value[i]);
    };
    set_all();
    if (registers.halted) {
        z80ex_step(context);
        set_all();
    }
}
