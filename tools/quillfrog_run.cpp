// quillfrog-run: runs a cartridge without a window, the same loop the front
// end runs (run_frame, compose_frame, convert_frame per pass), as fast as the
// machine allows, and writes pictures, memory, traces and reports.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "cart/cart.h"
#include "core/machine.h"
#include "hardware/machine.h"
#include "hardware/profile.h"
#include "input/input.h"
#include "timing/timing.h"
#include "tools/png_writer.h"
#include "tools/run_watch.h"
#include "tools/runner_options.h"
#include "video/video.h"

namespace {

constexpr int exit_run = 0;
constexpr int exit_output_failed = 1;
constexpr int exit_refused = 2;

void complain(const std::string& text) { std::fprintf(stderr, "quillfrog-run: %s\n", text.c_str()); }

// The loader answers only yes or no, so the reasons it would refuse a file
// for are checked here first, to name them.
bool check_rom_file(const std::string& path) {
    std::error_code ec;
    auto status = std::filesystem::status(path, ec);
    if (ec) {
        complain(path + ": cannot open: " + ec.message());
        return false;
    }
    if (!std::filesystem::is_regular_file(status)) {
        complain(path + ": cannot read: not a regular file");
        return false;
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        complain(path + ": cannot open: " + std::strerror(errno));
        return false;
    }
    std::fclose(file);
    auto size = std::filesystem::file_size(path, ec);
    if (ec) {
        complain(path + ": cannot read: " + ec.message());
        return false;
    }
    if (size > cart_rom_size) {
        complain(path + ": refused: " + std::to_string(size) + " bytes is larger than 4 MiB");
        return false;
    }
    return true;
}

bool write_ram(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        complain(path + ": cannot write: " + std::strerror(errno));
        return false;
    }
    bool ok = std::fwrite(low_memory, 1, low_memory_size, file) == low_memory_size;
    ok = std::fclose(file) == 0 && ok;
    if (!ok) complain(path + ": cannot write: " + std::strerror(errno));
    return ok;
}

void print_registers() {
    std::printf("PC=%06X SR=%04X RFP=%u IFF=%u GATE=%u\n", unsigned(cpu.pc & address_mask), unsigned(cpu.sr),
                unsigned(cpu.rfp), unsigned(cpu.iff), cpu.interrupts_enabled ? 1u : 0u);
    std::printf("XIX=%08X XIY=%08X XIZ=%08X XSP=%08X\n", unsigned(cpu.xix), unsigned(cpu.xiy),
                unsigned(cpu.xiz), unsigned(cpu.xsp));
    for (unsigned b = 0; b < 4; ++b)
        std::printf("BANK%u XWA=%08X XBC=%08X XDE=%08X XHL=%08X\n", b, unsigned(cpu.xwa[b]),
                    unsigned(cpu.xbc[b]), unsigned(cpu.xde[b]), unsigned(cpu.xhl[b]));
}

// Before each pass the releases due then come first, then the presses.
void apply_holds(const RunnerOptions& options, uint64_t pass) {
    for (const ButtonHold& hold : options.holds)
        if (hold.to + 1 == pass) release_button(hold.button);
    for (const ButtonHold& hold : options.holds)
        if (hold.from == pass) press_button(hold.button);
}

}  // namespace

int main(int argc, char** argv) {
    RunnerOptions options;
    std::string error;
    if (!parse_runner_options(argc, argv, options, error)) {
        complain(error + " (see --help)");
        return exit_refused;
    }
    if (options.help) {
        std::fputs(runner_usage, stdout);
        return exit_run;
    }
    if (!check_rom_file(options.rom)) return exit_refused;

    if (!core_init()) {
        complain("cannot allocate the emulated machine");
        return exit_output_failed;
    }
    if (!load_cartridge(options.rom.c_str())) {
        complain(options.rom + ": refused by the cartridge loader");
        return exit_refused;
    }
    select_hardware_profile(options.hardware);
    start_cartridge();
    // The runner has no display to open, so it assigns the buttons itself.
    assign_buttons();

    if (!options.trace_path.empty() && !start_trace(options.trace_path, error)) {
        complain(options.trace_path + ": cannot write: " + error);
        return exit_output_failed;
    }
    if (options.print_report) start_report();

    uint64_t bounded = 0;
    for (uint64_t pass = 1; pass <= options.frames; ++pass) {
        apply_holds(options, pass);
        if (run_frame() == PassEnd::tick_bound) ++bounded;
        compose_frame();
        convert_frame();
    }

    int status = exit_run;
    if (!options.trace_path.empty() && !finish_trace(error)) {
        complain(options.trace_path + ": cannot write: " + error);
        status = exit_output_failed;
    }
    if (!options.png_path.empty() && !write_png(options.png_path, rgb_frame, screen_width, screen_height, error)) {
        complain(options.png_path + ": cannot write: " + error);
        status = exit_output_failed;
    }
    if (!options.ram_path.empty() && !write_ram(options.ram_path)) status = exit_output_failed;
    if (options.print_regs) print_registers();
    if (options.print_report) {
        print_report(options.frames, bounded);
        // The default model's report stays as it always was; the other one names itself.
        if (options.hardware == HardwareProfile::full) {
            std::fprintf(stderr, "hardware: full\n");
            std::string notice = full_hardware_notice();
            if (!notice.empty()) std::fprintf(stderr, "notice: %s\n", notice.c_str());
        }
    }
    core_release();
    return status;
}
