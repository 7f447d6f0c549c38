// The command line of quillfrog-run.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "hardware/profile.h"

// A console button held during passes from..to (1-based, inclusive).
struct ButtonHold {
    unsigned button;
    uint64_t from;
    uint64_t to;
};

struct RunnerOptions {
    std::string rom;
    uint64_t frames = 60;
    std::string png_path;
    std::string ram_path;
    std::string trace_path;
    std::string load_state_path;
    std::string save_state_path;
    bool print_regs = false;
    bool print_report = false;
    HardwareProfile hardware = HardwareProfile::design;
    std::string load_flash_path;   // full-hardware profile only
    std::string save_flash_path;
    std::string wav_path;          // full-hardware profile only
    bool help = false;
    bool version = false;
    std::vector<ButtonHold> holds;
    // Each trace line followed by the instruction at its PC.
    bool trace_disassembly = false;
    // Addresses (24 bits) before which the run stops.
    std::vector<uint32_t> breaks;
    // A listing of the image from..to (inclusive, in the 0x200000 space)
    // instead of a run; without a TO, to the end of the image.
    bool disassemble = false;
    uint32_t disassemble_from = 0;
    std::optional<uint32_t> disassemble_to;
};

// Fills `options` from argv; false with a one-line reason in `error` when the
// arguments are not understood. Prints nothing.
bool parse_runner_options(int argc, const char* const* argv, RunnerOptions& options, std::string& error);

// The text of --help and of --version.
std::string runner_help();
std::string runner_version();

// A file the run reads or writes, with the option that names it.
struct RunFile {
    std::string option;
    std::string path;
};
// The files named on the command line, for the checks before the run: the
// outputs must be writable, distinct, and none of them an input.
std::vector<RunFile> input_files(const RunnerOptions& options);
std::vector<RunFile> output_files(const RunnerOptions& options);
