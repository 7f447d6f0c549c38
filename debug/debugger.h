// Breakpoints and stepping: which instruction the emulation stops before.
// The user's side sets breakpoints and gives step commands from any thread;
// the emulation thread asks before every instruction whether to stop. How
// the thread then waits is its owner's business (the run gate on the
// desktop).
#pragma once

#include <cstdint>
#include <mutex>
#include <set>
#include <vector>

namespace dbg {

enum class StopReason : uint8_t {
    none,
    breakpoint,
    step,      // step instruction or step over
    pass,      // step pass: the first instruction of the next pass
    cursor,    // run to cursor
    request,   // a pause asked for while running
};

class Debugger {
public:
    // ---- breakpoints on PC (24-bit addresses)
    void set_breakpoint(uint32_t address, bool on);
    // Returns whether the address has a breakpoint afterwards.
    bool toggle_breakpoint(uint32_t address);
    bool has_breakpoint(uint32_t address) const;
    std::vector<uint32_t> breakpoints() const;
    void clear_breakpoints();

    // ---- commands; each lets the emulation go on until its stop, and a
    // breakpoint met on the way stops it as well.
    // Stops before the next instruction.
    void step_instruction();
    // For a call (`call_length` > 0, the length of the call at `pc`), stops
    // when it has returned: at pc + call_length with the stack back where it
    // was. Anything else is one instruction.
    void step_over(uint32_t pc, unsigned call_length, uint32_t sp);
    // Stops at the first instruction of a pass after `current_pass` (the
    // count of passes begun when the command is given).
    void step_pass(uint32_t current_pass);
    void run_to(uint32_t address);
    // Stops only at breakpoints.
    void resume();
    // Stops before the next instruction, like a step, counted as a request.
    void pause();

    // ---- the emulation thread, before each instruction: true when it is to
    // stop before the instruction at `pc`. `pass` is the number of passes
    // begun so far (it changes between passes).
    bool stop_before(uint32_t pc, uint32_t sp, uint32_t pass);
    // Why the last true answer of stop_before was given.
    StopReason last_stop() const;

private:
    enum class Mode : uint8_t { run, instruction, over, pass, cursor, pause };

    mutable std::mutex mutex_;
    std::set<uint32_t> breakpoints_;
    Mode mode_ = Mode::run;
    uint32_t target_ = 0;       // over, cursor: where to stop
    uint32_t stack_ = 0;        // over: the stack pointer before the call
    uint32_t pass_ = 0;         // pass: the pass the command was given in
    StopReason last_stop_ = StopReason::none;
};

}  // namespace dbg
