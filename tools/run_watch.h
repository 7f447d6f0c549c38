// Watchers of the frame driver's loop: the instruction trace and the run
// report with its message counts.
#pragma once

#include <cstdint>
#include <string>

// Opens the trace file and starts writing one line per instruction.
bool start_trace(const std::string& path, std::string& error);
// Stops tracing and closes the file; false when a write failed.
bool finish_trace(std::string& error);

// Starts counting instructions and sampling status_text after every step.
void start_report();
// Prints the report on standard error; `bounded` of the passes ended on
// their tick bound.
void print_report(uint64_t passes, uint64_t bounded);
