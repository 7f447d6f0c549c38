// The benchmarks' access to the shared homebrew cartridges: the core started
// once, a cartridge loaded from ../shared/roms, and the console frames a
// number of the default model's instruction ticks stand for.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>

// Loads the named cartridge (core started on first use); false, with the
// benchmark skipped, when the file is absent. The caller starts it.
bool load_shared_cartridge(benchmark::State& state, const char* name);

// The project's source directory (QUILLFROG_SOURCE_DIR), out of line.
const char* source_directory();

// Console frames per second of this machine's time, from instruction ticks.
benchmark::Counter console_frames_rate(uint64_t ticks);
