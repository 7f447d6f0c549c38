// The command line of quillfrog-run.
#pragma once

#include <cstdint>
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
    bool print_regs = false;
    bool print_report = false;
    bool help = false;
    HardwareProfile hardware = HardwareProfile::design;
    std::vector<ButtonHold> holds;
};

// Fills `options` from argv; false with a one-line reason in `error` when the
// arguments are not understood.
bool parse_runner_options(int argc, char** argv, RunnerOptions& options, std::string& error);

extern const char runner_usage[];
