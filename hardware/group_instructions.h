// Register-group instructions the full-hardware profile executes beyond the
// core's set.
#pragma once

// The instruction whose operation byte decode holds, PC on that byte: true
// when it ran it (PC then on the next instruction), false for a form it does
// not know, with nothing changed.
bool execute_group_instruction();

// The same for the source- and destination-memory groups, the operand's
// address decoded.
bool execute_memory_instruction();
