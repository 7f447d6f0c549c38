/*
 * Keeps one pending run mode and a set of breakpoint addresses, and decides from them before each
 * instruction whether the emulation stops. A command only writes the mode and the values it is
 * compared with later; stop_before reads them, and a stop puts the mode back to run. A new command
 * replaces the one before it. Each method takes the lock, which keeps mode, target, stack and pass
 * consistent between threads; the mutex is not recursive, so no method may call another one while
 * holding it.
 */
#include "debug/debugger.h"

#include "core/machine.h"

namespace dbg {

void Debugger::set_breakpoint(uint32_t address, bool on) {
    std::lock_guard lock(mutex_);
    if (on) breakpoints_.insert(address & address_mask);
    else breakpoints_.erase(address & address_mask);
}

bool Debugger::toggle_breakpoint(uint32_t address) {
    std::lock_guard lock(mutex_);
    // insert adds nothing when the address is already there and hands back its position, so one
    // search serves both the adding and the removal.
    auto [it, added] = breakpoints_.insert(address & address_mask);
    if (!added) breakpoints_.erase(it);
    return added;
}

bool Debugger::has_breakpoint(uint32_t address) const {
    std::lock_guard lock(mutex_);
    return breakpoints_.count(address & address_mask) != 0;
}

std::vector<uint32_t> Debugger::breakpoints() const {
    std::lock_guard lock(mutex_);
    return {breakpoints_.begin(), breakpoints_.end()};
}

void Debugger::clear_breakpoints() {
    std::lock_guard lock(mutex_);
    breakpoints_.clear();
}

void Debugger::step_instruction() {
    std::lock_guard lock(mutex_);
    mode_ = Mode::instruction;
}

void Debugger::step_over(uint32_t pc, unsigned call_length, uint32_t sp) {
    std::lock_guard lock(mutex_);
    if (call_length == 0) {
        mode_ = Mode::instruction;
        return;
    }
    mode_ = Mode::over;
    target_ = (pc + call_length) & address_mask;
    stack_ = sp;
}

void Debugger::step_pass(uint32_t current_pass) {
    std::lock_guard lock(mutex_);
    mode_ = Mode::pass;
    pass_ = current_pass;
}

void Debugger::run_to(uint32_t address) {
    std::lock_guard lock(mutex_);
    mode_ = Mode::cursor;
    target_ = address & address_mask;
}

void Debugger::resume() {
    std::lock_guard lock(mutex_);
    mode_ = Mode::run;
}

void Debugger::pause() {
    std::lock_guard lock(mutex_);
    mode_ = Mode::pause;
}

bool Debugger::stop_before(uint32_t pc, uint32_t sp, uint32_t pass) {
    std::lock_guard lock(mutex_);
    pc &= address_mask;
    StopReason reason = StopReason::none;
    switch (mode_) {
    case Mode::run: break;
    case Mode::instruction: reason = StopReason::step; break;
    case Mode::pause: reason = StopReason::request; break;
    // The call has returned when its return address comes up with the stack
    // no deeper than before the call; a recursive call of the same routine
    // passes that address deeper down first.
    case Mode::over:
        if (pc == target_ && sp >= stack_) reason = StopReason::step;
        break;
    case Mode::pass:
        if (pass != pass_) reason = StopReason::pass;
        break;
    case Mode::cursor:
        if (pc == target_) reason = StopReason::cursor;
        break;
    }
    // The mode's own reason comes first: a step that ends on a breakpoint is reported as a step.
    if (reason == StopReason::none && breakpoints_.count(pc)) reason = StopReason::breakpoint;
    if (reason == StopReason::none) return false;
    // A stop at a breakpoint also drops a step over, step pass or run to cursor that has not
    // finished.
    mode_ = Mode::run;
    last_stop_ = reason;
    return true;
}

StopReason Debugger::last_stop() const {
    std::lock_guard lock(mutex_);
    return last_stop_;
}

}  // namespace dbg
