// quillfrog-run: runs a cartridge without a window, the same loop the front
// end runs (run_frame, compose_frame, convert_frame per pass; the conversion
// only where its picture may be written), as fast as the machine allows, and
// writes pictures, memory, traces and reports.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "cart/cart.h"
#include "cart/cartridge_file.h"
#include "core/machine.h"
#include "hardware/flash_save.h"
#include "hardware/machine.h"
#include "hardware/profile.h"
#include "input/input.h"
#include "snapshot/snapshot.h"
#include "sound/sound.h"
#include "sound/wav_writer.h"
#include "timing/timing.h"
#include "tools/listing.h"
#include "tools/png_writer.h"
#include "tools/run_watch.h"
#include "tools/runner_options.h"
#include "util/safe_file.h"
#include "video/video.h"

namespace {

constexpr int exit_run = 0;
constexpr int exit_output_failed = 1;
constexpr int exit_refused = 2;
// A run stopped by a signal ends as a shell reports a process the signal
// ended: 128 + the signal's number.
constexpr int exit_signal_base = 128;

// Control characters (a newline in a file name) are shown as escapes, so
// that every message stays one line.
std::string escaped(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if (c == '\n') out += "\\n";
        else if (c == '\t') out += "\\t";
        else if (c < 0x20 || c == 0x7F) {
            char code[5];
            std::snprintf(code, sizeof code, "\\x%02X", c);
            out += code;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

void complain(const std::string& text) { std::fprintf(stderr, "quillfrog-run: %s\n", escaped(text).c_str()); }

// ---------------------------------------------------------------- signals

// SIGINT or SIGTERM, once one has come: the run stops after its pass.
volatile std::sig_atomic_t stop_signal = 0;

void note_stop_signal(int signal) { stop_signal = signal; }

void catch_stop_signals() {
    struct sigaction action {};
    action.sa_handler = note_stop_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;   // a write the signal interrupts goes on
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

// ------------------------------------------------------------ the files

// Everything that would make an output fail or destroy a file is found
// before the first pass: a target that cannot be written, an output that is
// an input (by device and inode, so also through links), two outputs on one
// file.
bool check_outputs(const RunnerOptions& options) {
    std::vector<RunFile> outputs = output_files(options);
    std::vector<FileIdentity> identities;
    std::string error;
    for (const RunFile& out : outputs) {
        FileIdentity identity;
        if (!check_output_path(out.path, error) || !file_identity(out.path, identity)) {
            complain(out.path + ": cannot write: " + error);
            return false;
        }
        identities.push_back(identity);
    }
    for (const RunFile& in : input_files(options)) {
        FileIdentity input;
        if (!file_identity(in.path, input)) continue;
        for (size_t i = 0; i < outputs.size(); ++i) {
            if (identities[i] == input) {
                complain(outputs[i].path + ": refused as " + outputs[i].option + ": it is the input " + in.path);
                return false;
            }
        }
    }
    for (size_t i = 0; i < outputs.size(); ++i) {
        for (size_t j = i + 1; j < outputs.size(); ++j) {
            if (identities[i] == identities[j]) {
                complain(outputs[j].path + ": refused as " + outputs[j].option + ": " + outputs[i].option +
                         " writes the same file");
                return false;
            }
        }
    }
    return true;
}

bool write_ram(const std::string& path) {
    std::string error;
    if (!write_file_safely(path, low_memory, low_memory_size, error)) {
        complain(path + ": cannot write: " + error);
        return false;
    }
    return true;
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
    catch_stop_signals();
    RunnerOptions options;
    std::string error;
    if (!parse_runner_options(argc, argv, options, error)) {
        complain(error + " (see --help)");
        return exit_refused;
    }
    if (options.help || options.version) {
        std::fputs((options.help ? runner_help() : runner_version()).c_str(), stdout);
        return exit_run;
    }
    if (!core_init()) {
        complain("cannot allocate the emulated machine");
        return exit_output_failed;
    }
    // The image, plain or zipped, is read before anything is written.
    CartridgeLoad load = load_cartridge_file(options.rom.c_str());
    if (!load.loaded) {
        complain(options.rom + (load.opened ? ": refused: " : ": cannot open: ") + load.reason);
        return exit_refused;
    }
    if (options.disassemble) {
        // A listing of the image as loaded; nothing runs.
        bool listed = print_listing(options.disassemble_from, options.disassemble_to, error);
        if (!listed) complain(error);
        core_release();
        return listed ? exit_run : exit_refused;
    }
    if (!check_outputs(options)) return exit_refused;
    if (!looks_like_cartridge())
        complain(options.rom + ": warning: does not look like a cartridge image "
                               "(no licence text, and the start address lies outside the image)");
    select_hardware_profile(options.hardware);
    start_cartridge();
    // The runner has no display to open, so it assigns the buttons itself.
    assign_buttons();
    if (!options.load_flash_path.empty() && !load_flash_save_file(options.load_flash_path, error)) {
        complain("refused: " + error);
        return exit_refused;
    }
    // A snapshot is refused like a cartridge: before anything is written.
    if (!options.load_state_path.empty() && !load_state_file(options.load_state_path, error)) {
        complain(error);
        return exit_refused;
    }

    if (!options.trace_path.empty() && !start_trace(options.trace_path, error)) {
        complain(options.trace_path + ": cannot write: " + error);
        return exit_output_failed;
    }
    if (options.trace_disassembly) add_disassembly_to_trace();
    if (options.print_report) start_report();
    WavWriter wav;
    if (!options.wav_path.empty() && !wav.open(options.wav_path, error)) {
        complain(options.wav_path + ": cannot write: " + error);
        return exit_output_failed;
    }

    uint64_t passes = 0;
    uint64_t bounded = 0;
    std::vector<int16_t> pass_sound(options.wav_path.empty() ? 0 : sample_buffer_frames * sides);
    set_breaks(options.breaks);
    // The converted picture (rgb_frame) is read only by the PNG written after
    // the run, which is that of the last whole pass. A pass's conversion is
    // therefore skipped when no PNG is asked for, and, without breaks, for
    // every pass but the last: a conversion derives each row afresh from the
    // composed picture and the palette of its time (and reuses a row only
    // where both are unchanged since the row was converted), so the last
    // pass's picture comes out the same whether the passes before it were
    // converted or not. A break can end the run inside the next pass, after
    // it has drawn over the composed picture, so with breaks every pass is
    // converted.
    auto picture_needed = [&](uint64_t pass) {
        return !options.png_path.empty() && (pass == options.frames || !options.breaks.empty());
    };
    std::optional<uint32_t> stopped_at;
    while (passes < options.frames && !stop_signal) {
        apply_holds(options, ++passes);
        try {
            if (run_frame() == PassEnd::tick_bound) ++bounded;
        } catch (const BreakReached& reached) {
            // The picture stays the one of the last whole pass.
            stopped_at = reached.pc;
            break;
        }
        compose_frame();
        if (picture_needed(passes)) convert_frame();
        if (!options.wav_path.empty())
            wav.append(pass_sound.data(), sound_take_samples(pass_sound.data(), sample_buffer_frames));
    }
    if (stopped_at) {
        char text[64];
        std::snprintf(text, sizeof text, "stopped at the break at %06X in pass %llu", unsigned(*stopped_at),
                      static_cast<unsigned long long>(passes));
        complain(text);
    }

    int status = exit_run;
    if (!options.trace_path.empty() && !finish_trace(error)) {
        complain(options.trace_path + ": cannot write: " + error);
        status = exit_output_failed;
    }
    // The sound, like the trace, is kept up to the last whole pass of a
    // stopped run.
    if (!options.wav_path.empty() && !wav.finish(error)) {
        complain(options.wav_path + ": cannot write: " + error);
        status = exit_output_failed;
    }
    // A stopped run keeps its trace of whole passes; the picture, the
    // memory and the snapshot of a pass that was not the last are not written.
    if (!stop_signal && !options.png_path.empty() &&
        !write_png(options.png_path, rgb_frame, screen_width, screen_height, error)) {
        complain(options.png_path + ": cannot write: " + error);
        status = exit_output_failed;
    }
    if (!stop_signal && !options.ram_path.empty() && !write_ram(options.ram_path)) status = exit_output_failed;
    if (!stop_signal && !options.save_state_path.empty() && !save_state_file(options.save_state_path, error)) {
        complain(error);
        status = exit_output_failed;
    }
    // The game's saves are kept also when a signal stopped the run: what it
    // wrote to its flash is complete at the end of every pass.
    if (!options.save_flash_path.empty() && !write_flash_save_file(options.save_flash_path, error)) {
        complain(error);
        status = exit_output_failed;
    }
    if (stop_signal) {
        complain(std::string("stopped by SIG") + sigabbrev_np(stop_signal) + " after " + std::to_string(passes) +
                 " passes");
        core_release();
        return exit_signal_base + stop_signal;
    }
    if (options.print_regs || stopped_at) print_registers();
    if (options.print_report) {
        print_report(passes, bounded);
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
