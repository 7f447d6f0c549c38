// The runner's command line: the input is its arguments, separated by zero
// bytes. Whatever they are, the parser answers with options or a reason,
// and never throws, prints or ends the program.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/runner_options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> args = {"quillfrog-run"};
    std::string arg;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            args.push_back(arg);
            arg.clear();
        } else {
            arg += static_cast<char>(data[i]);
        }
    }
    if (size > 0) args.push_back(arg);
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());

    RunnerOptions options;
    std::string error;
    bool parsed = parse_runner_options(static_cast<int>(argv.size()), argv.data(), options, error);
    if (!parsed && error.empty()) std::abort();
    if (parsed && !options.help && !options.version && options.rom.empty()) std::abort();
    return 0;
}
