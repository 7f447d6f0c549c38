// What an instruction costs in CPU states (1 state = 2 master clocks at
// full speed), by the form the decoder found it in.
#pragma once

#include <cstdint>

// What one element of a block transfer or compare costs. An estimate.
constexpr unsigned block_element_states = 7;

// The instruction execute_instruction has just run, from its decoded first
// byte and operation byte, with every element of a repeated block transfer
// or compare it ran (block_elements, which this clears).
unsigned instruction_states();

// The interrupt entry sequence (stack frame and vector fetch). An estimate.
constexpr unsigned interrupt_entry_states = 18;
