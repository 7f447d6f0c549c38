// What an instruction costs in CPU states (1 state = 2 master clocks at
// full speed), by the form the decoder found it in.
#pragma once

#include <cstdint>

// The instruction execute_instruction has just run, from its decoded first
// byte and operation byte; block transfers cost one element per call.
unsigned instruction_states();

// The interrupt entry sequence (stack frame and vector fetch). An estimate.
constexpr unsigned interrupt_entry_states = 18;
