#include "frontend/debugging.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "core/machine.h"
#include "debug/machine_view.h"
#include "frontend/frontend.h"
#include "frontend/resources.h"
#include "hardware/machine.h"
#include "timing/timing.h"

std::function<void(DebugView)> open_debug_view;
std::function<void()> debug_snapshot_changed;

namespace {

dbg::Debugger the_debugger;

// Written by the emulation thread, and by the user-interface thread while
// it holds the emulation thread; read by the views.
std::mutex snapshot_mutex;
std::shared_ptr<const DebugSnapshot> latest = std::make_shared<DebugSnapshot>();

std::atomic<bool> follow_pc = true;
std::atomic<uint32_t> code_anchor = 0;
std::atomic<uint32_t> memory_anchor = 0;

// Set by the emulation thread while it stands at a stop.
std::atomic<bool> stopped = false;
uint32_t published_pass = 0;   // emulation thread, or the holder

// User-interface thread only.
bool attached = false;

struct Edit {
    bool memory;
    DebugRegister reg;
    unsigned bank;
    uint32_t address;
    uint32_t value;
};
std::mutex request_mutex;   // guards the two below
std::vector<Edit> edits;
uint32_t run_to_target = 0;

void publish(dbg::StopReason reason) {
    auto s = std::make_shared<DebugSnapshot>();
    s->cpu = cpu;
    s->pass = frame_counter;
    s->stopped = reason != dbg::StopReason::none;
    s->reason = reason;
    s->status.assign(status_text, strnlen(status_text, status_text_size));
    s->notice = full_hardware_notice();
    s->ram.assign(low_memory, low_memory + low_memory_size);
    s->code_address = (follow_pc ? cpu.pc : code_anchor.load()) & address_mask;
    for (unsigned i = 0; i < s->code.size(); ++i) s->code[i] = dbg::peek8(s->code_address + i);
    s->memory_address = memory_anchor & address_mask;
    for (unsigned i = 0; i < s->memory.size(); ++i) s->memory[i] = dbg::peek8(s->memory_address + i);
    published_pass = frame_counter;
    {
        std::lock_guard lock(snapshot_mutex);
        latest = std::move(s);
    }
    if (debug_snapshot_changed) debug_snapshot_changed();
}

// Before every instruction while a view is open: a snapshot at the start of
// each pass, and the stops.
void before_instruction() {
    if (frame_counter != published_pass) publish(dbg::StopReason::none);
    if (!the_debugger.stop_before(cpu.pc, cpu.xsp, frame_counter)) return;
    // The gate closes before the stop is shown, so a command given on the
    // strength of the snapshot is never lost.
    stopped = true;
    reset_event(run_event);
    publish(the_debugger.last_stop());
    wait_event(run_event);
    stopped = false;
}

// Runs `change` with the emulation thread at its gate, then lets a running
// emulation go on; one standing at a stop stays there.
template <class Change>
void with_emulation_held(Change change) {
    bool resume = emulation_running && !emulation_paused && !stopped;
    halt_emulation_thread();
    change();
    if (resume) set_event(run_event);
}

void attach() {
    if (attached) return;
    with_emulation_held([] {
        before_instruction_hook = before_instruction;
        publish(dbg::StopReason::none);
    });
    attached = true;
}

void set_register(const Edit& e) {
    unsigned bank = e.bank & 3;
    switch (e.reg) {
    case DebugRegister::xwa: cpu.xwa[bank] = e.value; break;
    case DebugRegister::xbc: cpu.xbc[bank] = e.value; break;
    case DebugRegister::xde: cpu.xde[bank] = e.value; break;
    case DebugRegister::xhl: cpu.xhl[bank] = e.value; break;
    case DebugRegister::xix: cpu.xix = e.value; break;
    case DebugRegister::xiy: cpu.xiy = e.value; break;
    case DebugRegister::xiz: cpu.xiz = e.value; break;
    case DebugRegister::xsp: cpu.xsp = e.value; break;
    case DebugRegister::pc: cpu.pc = e.value & address_mask; break;
    case DebugRegister::sr:
        // The copies of the bank and mask fields follow, as after POP SR;
        // only banks 0-3 exist.
        cpu.sr = static_cast<uint16_t>(e.value & ~0x0400u);
        cpu.iff = static_cast<uint8_t>((cpu.sr >> 12) & 7);
        cpu.rfp = static_cast<uint8_t>((cpu.sr >> 8) & 3);
        rebuild_bank_maps();
        break;
    case DebugRegister::gate: cpu.interrupts_enabled = e.value != 0; break;
    }
}

void apply_edits() {
    std::vector<Edit> pending;
    {
        std::lock_guard lock(request_mutex);
        pending.swap(edits);
    }
    // With nothing to change, a stopped machine is still shown again: the
    // views may have moved to other addresses.
    if (pending.empty() && !stopped) return;
    with_emulation_held([&] {
        for (const Edit& e : pending) {
            if (e.memory) dbg::poke8(e.address, static_cast<uint8_t>(e.value));
            else set_register(e);
        }
        publish(stopped ? the_debugger.last_stop() : dbg::StopReason::none);
    });
}

// A step or Continue from a stop: the command, then the gate opens. Only
// while the game runs: its display takes the passes a step may finish.
template <class Command>
void go_on(Command command) {
    if (!attached || !stopped || !emulation_running || emulation_paused) return;
    halt_emulation_thread();
    command();
    set_event(run_event);
}

}  // namespace

dbg::Debugger& debugger() { return the_debugger; }

std::shared_ptr<const DebugSnapshot> debug_snapshot() {
    std::lock_guard lock(snapshot_mutex);
    return latest;
}

void debug_look_at(bool follow, uint32_t code, uint32_t memory) {
    follow_pc = follow;
    code_anchor = code;
    memory_anchor = memory;
}

void debug_edit_register(DebugRegister reg, unsigned bank, uint32_t value) {
    std::lock_guard lock(request_mutex);
    edits.push_back({false, reg, bank, 0, value});
}

void debug_edit_memory(uint32_t address, uint8_t value) {
    std::lock_guard lock(request_mutex);
    edits.push_back({true, DebugRegister::pc, 0, address, value});
}

void debug_run_to(uint32_t address) {
    std::lock_guard lock(request_mutex);
    run_to_target = address;
}

bool debug_command(Window*, int command) {
    auto open = [](DebugView view) {
        attach();
        if (open_debug_view) open_debug_view(view);
    };
    switch (command) {
    case command_debug_debugger: open(DebugView::debugger); return true;
    case command_debug_characters: open(DebugView::characters); return true;
    case command_debug_planes: open(DebugView::planes); return true;
    case command_debug_sprites: open(DebugView::sprites); return true;
    case command_debug_palettes: open(DebugView::palettes); return true;
    case command_debug_views_closed: detach_debugger(); return true;
    case command_debug_edit: apply_edits(); return true;
    case command_debug_step: go_on([] { the_debugger.step_instruction(); }); return true;
    case command_debug_step_over:
        go_on([] {
            uint32_t pc = cpu.pc & address_mask;
            the_debugger.step_over(pc, dbg::call_length_at(pc), cpu.xsp);
        });
        return true;
    case command_debug_step_pass: go_on([] { the_debugger.step_pass(frame_counter); }); return true;
    case command_debug_run_to:
        go_on([] {
            std::lock_guard lock(request_mutex);
            the_debugger.run_to(run_to_target);
        });
        return true;
    case command_debug_continue: go_on([] { the_debugger.resume(); }); return true;
    case command_debug_break:
        if (attached && !stopped) the_debugger.pause();
        return true;
    default: return false;
    }
}

void detach_debugger(bool ending) {
    if (!attached) return;
    with_emulation_held([] {
        before_instruction_hook = nullptr;
        the_debugger.resume();
    });
    attached = false;
    // One standing at a stop is inside a pass. It goes on as after Continue
    // while the game runs; stopped with the game display closed it goes on
    // only for Run ROM, which opens the display again, or to end, and the
    // rest of its pass must then draw nothing.
    // The program's end ends its debugging: a program started afresh in the
    // same process starts without breakpoints.
    if (ending) the_debugger.clear_breakpoints();
    if (ending || !emulation_running) {
        if (stopped) display_properties = {};
        return;
    }
    if (stopped && !emulation_paused) set_event(run_event);
}
