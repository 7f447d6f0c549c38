// Watchers of the frame driver's loop: the instruction trace and the run
// report with its message counts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Starts writing one line per instruction, into a temporary file beside the
// trace file.
bool start_trace(const std::string& path, std::string& error);
// Stops tracing and puts the trace in its place, whole lines only when it
// is called between passes; false when a write failed, and the file that
// was there stays.
bool finish_trace(std::string& error);

// Each trace line from now on ends in two spaces and the disassembly of
// the instruction at its PC.
void add_disassembly_to_trace();

// Thrown from inside the pass, before the instruction at a break address
// runs: the pass cannot be left any other way, and nothing of the machine
// is half done at that point.
struct BreakReached {
    uint32_t pc;
};
// The run stops with BreakReached before the first instruction at one of
// these addresses.
void set_breaks(const std::vector<uint32_t>& addresses);

// Starts counting instructions and sampling status_text after every step.
void start_report();
// Prints the report on standard error; `bounded` of the passes ended on
// their tick bound.
void print_report(uint64_t passes, uint64_t bounded);
