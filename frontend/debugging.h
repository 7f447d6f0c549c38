// The debugger in the front end: while a debug view is open, a hook before
// every instruction asks the debugger whether to stop; a stop closes the
// run gate from the emulation thread and waits at it, so the emulation
// stands exactly before that instruction until a step or Continue opens the
// gate again. The views never touch the machine: they read snapshots the
// emulation thread publishes once per pass and at every stop, and their
// edits are carried out on the user-interface thread while the emulation
// thread is held at the gate. With no view open nothing is hooked.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/machine.h"
#include "debug/debugger.h"

struct Window;

struct DebugSnapshot {
    CpuState cpu{};
    uint32_t pass = 0;                      // passes run so far
    bool stopped = false;                   // standing before the instruction at cpu.pc
    dbg::StopReason reason = dbg::StopReason::none;
    std::string status;                     // status_text of the last instruction
    std::string notice;                     // what the hardware model has to say, or empty
    std::vector<uint8_t> ram;               // 0x000000-0x03FFFF
    uint32_t code_address = 0;              // where `code` starts: PC, or the address asked for
    std::array<uint8_t, 256> code{};
    uint32_t memory_address = 0;            // where `memory` starts
    std::array<uint8_t, 256> memory{};
};

// The registers a view can edit.
enum class DebugRegister : uint8_t { xwa, xbc, xde, xhl, xix, xiy, xiz, xsp, pc, sr, gate };

// The debug views as the front end knows them; the menu's commands name them.
enum class DebugView : uint8_t { debugger, characters, planes, sprites, palettes };

// ---- set once before the program starts (the desktop backend)
// Opens a view's window.
extern std::function<void(DebugView)> open_debug_view;
// Called after each new snapshot, on whichever thread made it.
extern std::function<void()> debug_snapshot_changed;

// ---- any thread
dbg::Debugger& debugger();
std::shared_ptr<const DebugSnapshot> debug_snapshot();
// Where the views look: the disassembly from `code` (or from PC when
// `follow_pc`), the hex view from `memory`.
void debug_look_at(bool follow_pc, uint32_t code, uint32_t memory);
// Edits queued for the next command_debug_edit.
void debug_edit_register(DebugRegister reg, unsigned bank, uint32_t value);
void debug_edit_memory(uint32_t address, uint8_t value);
void debug_run_to(uint32_t address);   // the target of the next command_debug_run_to

// ---- the user-interface thread
// Handles the debug menu's and the views' commands; false for other commands.
bool debug_command(Window* window, int command);
// Removes the hook; the emulation goes on as if never stopped. Before the
// emulation thread ends (`ending`), one standing at a stop stays there and
// draws nothing when it is let go to end.
void detach_debugger(bool ending = false);
